// SPDX-License-Identifier: MIT
// The pager's platform operations on a system with an operating system under
// it, over the raw calls of os.hpp. Reads go into two input blocks in turn,
// so that the output queue can still write the last block's text straight
// from it while the next block is read.
#include "os.hpp"
#include "output_queue.hpp"
#include "output_stream.hpp"
#include "platform.hpp"

static_assert(output_queue::stream_slot_size == stream_buffer_size, "a slot holds a batch");

#include <stdint.h>
#include <string.h>

namespace {

// A read of the input fills a whole input block: as much as the queue
// writes at once, so that a file's text goes out straight from the block.
constexpr size_t input_block_size = output_queue::largest_write_size;
// Keys from a disk file are read ahead this many at a time, and what was not
// used is given back at the end; a socket's message is read into as much
// (a longer one loses the rest, as the socket drops it).
constexpr size_t key_buffer_size = 4096;

// The two blocks that reads of the input fill in turn.
struct input_state {
    int turn = 0; // the block that the last read filled
    os::input_reads reads;
};

// Where the keys come from, and those read ahead from a disk file that were
// not yet used: key_buffer[next, count). used counts the keys taken from a
// disk file, for the signals that end the process to give back the rest.
// Of keys from elsewhere, ready are known to be there, so that reading them
// waits for no writer.
struct key_source {
    bool known = false;
    os::key_input kind = os::key_input::other;
    size_t next = 0;
    size_t count = 0;
    size_t ready = 0;
    volatile long used = 0;
};

// The process has one input and one standard input; each run of the pager
// starts with fresh states of both. The buffers need no clearing: only the
// bytes that the states count are ever read.
input_state input;
key_source keys;
char input_blocks[2][input_block_size];
char key_buffer[key_buffer_size];

bool lies_in_an_input_block(const char *bytes) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(bytes);
    const uintptr_t start = reinterpret_cast<uintptr_t>(input_blocks);
    return at >= start && at - start < sizeof input_blocks;
}

int key_or_end(long got, const char *key) {
    return got > 0    ? static_cast<unsigned char>(*key)
           : got == 0 ? platform::keys_ended
                      : platform::key_read_failed;
}

// The next of the keys read into key_buffer, reading more when they are
// used up.
int next_buffered_key() {
    if (keys.next == keys.count) {
        const long got = os::read_standard_input(key_buffer, sizeof key_buffer);
        if (got <= 0)
            return key_or_end(got, nullptr);
        keys.next = 0;
        keys.count = static_cast<size_t>(got);
    }
    keys.used = keys.used + 1;
    return static_cast<unsigned char>(key_buffer[keys.next++]);
}

// Keys from anything but a disk file or a socket of messages are read one
// at a time, so that the bytes behind the last key used stay for the next
// reader; a socket's read takes a whole message, each of its bytes a key. A
// read that would wait for a writer, who may wait to see what was written
// first, writes everything out before it.
int next_redirected_key() {
    if (keys.kind == os::key_input::closed)
        return platform::keys_ended;
    if (keys.kind == os::key_input::messages) {
        if (keys.next == keys.count && os::standard_input_bytes_ready() == 0 &&
            !output_queue::write_all())
            return platform::key_read_failed;
        return next_buffered_key();
    }
    if (keys.kind != os::key_input::disk_file) {
        if (keys.ready == 0)
            keys.ready = os::standard_input_bytes_ready();
        if (keys.ready == 0 && !output_queue::write_all())
            return platform::key_read_failed;
        if (keys.ready > 0)
            --keys.ready;
        char key;
        return key_or_end(os::read_standard_input(&key, 1), &key);
    }
    return next_buffered_key();
}

} // namespace

namespace platform {

opened::value open_input(const char *name) {
    output_queue::start(os::prepare_output_pipe(output_queue::largest_write_size));
    return os::open_input(name, &input.reads);
}

long read_input(const char **block) {
    input.turn ^= 1;
    char *const next = input_blocks[input.turn];
    // The queue may still point into the block that this read overwrites;
    // and if the read may wait, the screen shows all written before it, and
    // the terminal is out of key mode, so that Ctrl-C can end the wait. A
    // read of what is typed on the terminal of the keys has the user's own
    // settings for it; the next prompt takes them again.
    if (input.reads.from_key_terminal)
        os::restore_terminal();
    else if (input.reads.may_block)
        os::leave_key_mode();
    if (!(input.reads.may_block ? output_queue::write_all()
                                : output_queue::release(next, input_block_size)))
        return -1;
    *block = next;
    return os::read_input(next, input_block_size);
}

bool close_input() {
    return os::close_input();
}

// Nothing more reaches a terminal in key mode.
bool write_text(const char *begin, const char *end) {
    os::leave_key_mode();
    return output_queue::add(begin, static_cast<size_t>(end - begin),
                             lies_in_an_input_block(begin));
}

char *stream_buffer() {
    return output_queue::stream_slot();
}

bool write_stream(const char *bytes, size_t length) {
    os::leave_key_mode();
    return output_queue::add_from_stream(bytes, length);
}

bool output_is_character_device() {
    return os::standard_output_is_device();
}

int read_key() {
    if (!keys.known) {
        keys.kind = os::standard_input_kind();
        keys.known = true;
        if (keys.kind == os::key_input::disk_file)
            os::give_back_keys_on_ending_signal(&keys.used);
    }
    if (keys.kind != os::key_input::terminal)
        return next_redirected_key();
    // The screen shows everything before the wait.
    if (!output_queue::write_all())
        return key_read_failed;
    const int key = os::read_terminal_key();
    if (key == keys_ended || key == key_read_failed)
        os::restore_terminal();
    return key;
}

// The run is over: a process that runs the pager again (the tests do)
// starts the next run afresh.
bool flush_output() {
    os::restore_terminal();
    // A message's keys behind the last one used went with it.
    const bool keys_given_back = keys.next == keys.count || keys.kind == os::key_input::messages ||
                                 os::give_back_standard_input(keys.count - keys.next);
    if (keys.kind == os::key_input::disk_file)
        os::give_back_keys_on_ending_signal(nullptr);
    const bool written = output_queue::write_all() && keys_given_back;
    output_queue::start_over();
    input = input_state();
    keys = key_source();
    return written;
}

const char *find_byte(const char *begin, const char *end, char byte) {
    const void *found = memchr(begin, byte, static_cast<size_t>(end - begin));
    return found != nullptr ? static_cast<const char *>(found) : end;
}

void copy_bytes(char *to, const char *from, size_t count) {
    memcpy(to, from, count);
}

// From whichever end is nearer: each step is a vectorised search.
const char *find_line_feed_number(const char *begin, const char *end, unsigned number,
                                  unsigned count) {
    if (number * 2 <= count) {
        for (;; ++begin) {
            begin = find_byte(begin, end, '\n');
            if (--number == 0)
                return begin;
        }
    }
#if defined(__GLIBC__) || defined(__linux__)
    // memrchr is not standard C, but glibc and musl give it, vectorised.
    unsigned steps = count - number + 1;
    do
        end = static_cast<const char *>(memrchr(begin, '\n', static_cast<size_t>(end - begin)));
    while (--steps != 0);
    return end;
#else
    return find_line_feed_number_from_the_end(end, number, count);
#endif
}

} // namespace platform
