// The entry routine and the display loop. The file is read in the platform's
// blocks; a chunk is the bytes up to and including the next line feed, at
// most longest_chunk of them. Chunks that lie inside one block are written
// straight from it, as long spans, and away from pauses and zero bytes they
// are counted a window of line feeds at a time; only a chunk that a block
// boundary cuts is copied into the chunk buffer. A zero byte hides the rest
// of its chunk.
#include "pager.hpp"

#include "command_line.hpp"
#include "platform.hpp"
#include "screenful.hpp"

namespace {

constexpr unsigned chunk_buffer_size = 512;
// Each read of a chunk is limited to 510 bytes with the terminating zero.
constexpr unsigned longest_chunk = 509;
static_assert(longest_chunk + 1 < chunk_buffer_size, "a chunk and its zero fit");

constexpr const char *usage_lines[] = {
    "Usage: vorle filename [numlines]\n\n",
    "       where \"numlines\" is the number of text lines\n",
    "       of a screenful (default=20)\n",
};

enum class display_end { finished, failed };

bool write_usage() {
    for (const char *line : usage_lines)
        if (!platform::write_message(line))
            return false;
    return true;
}

bool write_open_failure(const char *name) {
    return platform::write_message("Can't open file: ") && platform::write_message(name) &&
           platform::write_message("\n");
}

display_end end_of(check_answer answer) {
    return answer == check_answer::write_failed ? display_end::failed : display_end::finished;
}

// Lets a chunk held in the chunk buffer through the screenful check and
// writes its text: its bytes up to the first zero byte.
check_answer show_buffered_chunk(const char *chunk, unsigned length, uint16_t &chunk_counter,
                                 uint16_t &pause_at, uint16_t screenful_size) {
    const check_answer answer = screenful_check(chunk_counter, pause_at, screenful_size);
    if (answer != check_answer::go_on)
        return answer;
    const char *zero = platform::find_byte(chunk, chunk + length, '\0');
    return platform::write_text(chunk, static_cast<unsigned long>(zero - chunk))
               ? check_answer::go_on
               : check_answer::write_failed;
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

// The windows in which line feeds are counted in bulk: shorter than a
// chunk, so that no chunk is cut inside one, and made of parts whose counts
// fit a byte. Byte-wide sums over whole vectors are what optimising
// compilers turn this plain loop into.
constexpr unsigned window_part_size = 240;
constexpr unsigned window_size = 2 * window_part_size;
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

const char *after_last_line_feed(const char *begin, const char *end) {
    while (end != begin && end[-1] != '\n')
        --end;
    return end;
}

// Appends [from, to) to the carried bytes of a chunk; gives their new count.
unsigned carry(char *chunk_buffer, unsigned carried, const char *from, const char *to) {
    while (from != to)
        chunk_buffer[carried++] = *from++;
    return carried;
}

display_end display(int input, uint16_t screenful_size) {
    char chunk_buffer[chunk_buffer_size];
    unsigned carried = 0; // bytes of a chunk that the last block boundary cut
    uint16_t chunk_counter = 0;
    uint16_t pause_at = next_pause(chunk_counter, screenful_size);

    for (;;) {
        const char *block;
        const long count = platform::read_input(input, &block);
        if (count < 0)
            return display_end::failed;
        if (count == 0)
            break;
        const char *p = block;
        const char *const end = block + count;

        if (carried != 0) {
            const char *chunk_end = chunk_end_within(p, end, longest_chunk - carried);
            carried = carry(chunk_buffer, carried, p, chunk_end != nullptr ? chunk_end : end);
            if (chunk_end == nullptr)
                continue;
            const check_answer answer =
                show_buffered_chunk(chunk_buffer, carried, chunk_counter, pause_at, screenful_size);
            if (answer != check_answer::go_on)
                return end_of(answer);
            carried = 0;
            p = chunk_end;
        }

        const char *span = p; // text let through but not yet written
        const char *zero = platform::find_byte(p, end, '\0');
        const char *counted_to = p; // windows before here reach the next pause
        while (p != end) {
            // Within a window, the chunks that end there are its line
            // feeds. Windows with no zero byte, with a line feed, and whose
            // chunks all come before the chunk of the next pause are counted
            // whole instead of chunk by chunk.
            if (p >= counted_to && static_cast<unsigned long>(zero - p) >= window_size) {
                const unsigned line_feeds = count_line_feeds_in_window(p);
                if (line_feeds != 0 &&
                    line_feeds <= static_cast<uint16_t>(pause_at - chunk_counter)) {
                    chunk_counter = static_cast<uint16_t>(chunk_counter + line_feeds);
                    p = after_last_line_feed(p, p + window_size);
                    continue;
                }
                counted_to = p + window_size;
            }
            const char *chunk_end = chunk_end_within(p, end, longest_chunk);
            if (chunk_end == nullptr)
                break;
            if (chunk_counter == pause_at) {
                // The text before the prompt must be out before the prompt.
                if (!platform::write_text(span, static_cast<unsigned long>(p - span)))
                    return display_end::failed;
                span = p;
                counted_to = p;
            }
            const check_answer answer = screenful_check(chunk_counter, pause_at, screenful_size);
            if (answer != check_answer::go_on)
                return end_of(answer);
            if (zero < chunk_end) {
                if (!platform::write_text(span, static_cast<unsigned long>(zero - span)))
                    return display_end::failed;
                span = chunk_end;
                zero = platform::find_byte(chunk_end, end, '\0');
            }
            p = chunk_end;
        }
        if (!platform::write_text(span, static_cast<unsigned long>(p - span)))
            return display_end::failed;
        carried = carry(chunk_buffer, 0, p, end);
    }

    // A last line without a line feed is a chunk of its own.
    if (carried != 0)
        return end_of(
            show_buffered_chunk(chunk_buffer, carried, chunk_counter, pause_at, screenful_size));
    return display_end::finished;
}

// Standard output is flushed before the run ends; if anything written to it
// was lost, the run has failed whatever it did otherwise.
int finish(int status) {
    return platform::flush_output() ? status : status_failure;
}

} // namespace

int run_pager(int argument_count, char **words) {
    // A count below 1 only comes from a caller that passes no program name;
    // it has no file name either.
    if (argument_count < 2)
        return finish(write_usage() ? status_misuse : status_failure);

    const uint16_t screenful_size = screenful_size_for(argument_count, words);
    const int input = platform::open_input(words[1]);
    if (input < 0)
        return finish(write_open_failure(words[1]) ? status_misuse : status_failure);

    const display_end end = display(input, screenful_size);
    const bool closed = platform::close_input(input);
    return finish(end == display_end::finished && closed ? status_ok : status_failure);
}
