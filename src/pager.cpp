// SPDX-License-Identifier: MIT
// The entry routine and the display loop. The file is read in the platform's
// blocks; a chunk is the bytes up to and including the next line feed, at
// most longest_chunk of them. Chunks that lie inside one block are written
// straight from it, as long spans, and away from pauses and zero bytes they
// are counted a window of line feeds at a time; only a chunk that a block
// boundary cuts is copied into the chunk buffer. A zero byte hides the rest
// of its chunk.
#include "pager.hpp"

#include "command_line.hpp"
#include "output_stream.hpp"
#include "platform.hpp"
#include "screenful.hpp"

namespace {

const unsigned chunk_buffer_size = 512;
const unsigned longest_chunk = 509;
static_assert(longest_chunk < chunk_buffer_size, "a chunk fits the chunk buffer");

const char usage[] = "Usage: vorle filename [numlines]\n\n"
                     "       where \"numlines\" is the number of text lines\n"
                     "       of a screenful (default=20)\n";

bool write_usage(output_stream &stream) {
    return write_message(stream, usage, sizeof usage - 1);
}

bool write_open_failure(output_stream &stream, const char *name) {
    return write_zero_terminated_message(stream, "Can't open file: ") &&
           write_zero_terminated_message(stream, name) &&
           write_zero_terminated_message(stream, "\n");
}

// The run's state: the stream, the screenful count, and what the display
// loop keeps from one block to the next.
struct run_state {
    explicit run_state(uint16_t screenful_size) : screen(screenful_size), carried(0) {
        open_stream(stream);
    }

    screenful screen;
    unsigned carried; // bytes of a chunk that the last block boundary cut
    output_stream stream;
    char chunk_buffer[chunk_buffer_size];
};

// A zero byte hides the rest of its chunk.
bool write_text_before_zero(const char *begin, const char *end) {
    return platform::write_text(begin, platform::find_byte(begin, end, '\0'));
}

progress::value show_carried_chunk(run_state &run) {
    const progress::value answer = run.screen.let_through(run.stream);
    if (answer != progress::go_on)
        return answer;
    const unsigned length = run.carried;
    run.carried = 0;
    return write_text_before_zero(run.chunk_buffer, run.chunk_buffer + length) ? progress::go_on
                                                                               : progress::failed;
}

// Where the chunk that begins at p ends when room more bytes may join it:
// behind its line feed, or after room bytes. nullptr when the block ends
// first and the chunk goes on in the next block.
const char *chunk_end_within(const char *p, const char *end, unsigned room) {
    const char *limit = static_cast<unsigned long>(end - p) > room ? p + room : end;
    const char *line_feed = platform::find_byte(p, limit, '\n');
    if (line_feed != limit)
        return line_feed + 1;
    return static_cast<unsigned long>(limit - p) == room ? limit : nullptr;
}

void carry(run_state &run, const char *from, const char *to) {
    const size_t length = static_cast<size_t>(to - from);
    platform::copy_bytes(run.chunk_buffer + run.carried, from, length);
    run.carried += static_cast<unsigned>(length);
}

// Completes the chunk that the last block boundary cut with the first bytes
// of this block and shows it. *p moves behind them: to end when the chunk
// goes on in the next block.
progress::value finish_cut_chunk(run_state &run, const char **p, const char *end) {
    const char *chunk_end = chunk_end_within(*p, end, longest_chunk - run.carried);
    carry(run, *p, chunk_end != nullptr ? chunk_end : end);
    if (chunk_end == nullptr) {
        *p = end;
        return progress::go_on;
    }
    *p = chunk_end;
    return show_carried_chunk(run);
}

// The windows in which line feeds are counted in bulk: shorter than a
// chunk, so that no chunk is cut inside one, and made of parts whose counts
// fit a byte. Byte-wide sums over whole vectors are what optimising
// compilers turn this plain loop into.
const unsigned window_part_size = 240;
const unsigned window_size = 2 * window_part_size;
static_assert(window_size < longest_chunk, "a window holds no cut chunk");

unsigned count_line_feeds_in_window(const char *window) {
    unsigned count = 0;
    for (unsigned part = 0; part != window_size; part += window_part_size) {
        unsigned char part_count = 0;
        for (unsigned n = 0; n != window_part_size; ++n)
            part_count = static_cast<unsigned char>(part_count + (window[part + n] == '\n'));
        count += part_count;
    }
    return count;
}

// A window that begins a chunk holds whole chunks up to its last line feed:
// those before the next pause are let through at once, all of them when the
// pause comes later. Returns where they end, or nullptr when there are none.
// The caller lets the chunk before a pause through by itself, so at least
// one chunk comes before the pause here.
const char *let_window_through(screenful &screen, const char *window) {
    const char *const window_end = window + window_size;
    const unsigned line_feeds = count_line_feeds_in_window(window);
    if (screen.let_through_without_pause(line_feeds))
        return line_feeds != 0
                   ? platform::find_line_feed_number(window, window_end, line_feeds, line_feeds) + 1
                   : 0;
    const unsigned before_pause = screen.chunks_before_pause();
    screen.let_through_without_pause(before_pause);
    return platform::find_line_feed_number(window, window_end, before_pause, line_feeds) + 1;
}

// Shows the chunks that begin in [p, end), writing their text as spans of
// the block, and carries the bytes of a chunk that the block's end cuts.
progress::value show_block(run_state &run, const char *p, const char *const end) {
    const char *span = p; // text let through but not yet written
    const char *zero = platform::find_byte(p, end, '\0');
    while (p != end) {
        // One chunk goes alone where a window lets none through: the one
        // before which the prompt comes, or one as long as the window.
        if (static_cast<unsigned long>(zero - p) >= window_size && !run.screen.pause_is_next()) {
            if (const char *counted = let_window_through(run.screen, p)) {
                p = counted;
                continue;
            }
        }
        const char *chunk_end = chunk_end_within(p, end, longest_chunk);
        if (chunk_end == nullptr)
            break;
        if (run.screen.pause_is_next()) {
            // The text before the prompt must be out before the prompt.
            if (!platform::write_text(span, p))
                return progress::failed;
            span = p;
        }
        const progress::value answer = run.screen.let_through(run.stream);
        if (answer != progress::go_on)
            return answer;
        if (zero < chunk_end) {
            if (!platform::write_text(span, zero))
                return progress::failed;
            span = chunk_end;
            zero = platform::find_byte(chunk_end, end, '\0');
        }
        p = chunk_end;
    }
    if (!platform::write_text(span, p))
        return progress::failed;
    carry(run, p, end);
    return progress::go_on;
}

progress::value display_file(run_state &run) {
    for (;;) {
        const char *p;
        const long count = platform::read_input(&p);
        if (count < 0)
            return progress::failed;
        if (count == 0)
            break;
        const char *const end = p + count;
        progress::value step = run.carried != 0 ? finish_cut_chunk(run, &p, end) : progress::go_on;
        if (step == progress::go_on)
            step = show_block(run, p, end);
        if (step != progress::go_on)
            return step;
    }
    // A last line without a line feed is a chunk of its own.
    return run.carried != 0 ? show_carried_chunk(run) : progress::ended;
}

// Standard output is flushed before the run ends; if anything written to it
// was lost, the run has failed whatever it did otherwise.
int finish(output_stream &stream, int status) {
    const bool stream_written = flush_stream(stream);
    return platform::flush_output() && stream_written ? status : status_failure;
}

} // namespace

int run_pager(int argument_count, char **words) {
    run_state run(screenful_size_for(argument_count, words));
    output_stream &stream = run.stream;
    // A count below 1 only comes from a caller that passes no program name;
    // it has no file name either.
    if (argument_count < 2)
        return finish(stream, write_usage(stream) ? status_misuse : status_failure);

    const platform::opened::value opened = platform::open_input(words[1]);
    if (opened != platform::opened::yes) {
        // A file that is standard output gets no message: it would land in
        // the file itself.
        const bool told =
            opened == platform::opened::is_standard_output || write_open_failure(stream, words[1]);
        return finish(stream, told ? status_misuse : status_failure);
    }

    const progress::value end = display_file(run);
    const bool closed = platform::close_input();
    return finish(stream, end != progress::failed && closed ? status_ok : status_failure);
}
