// SPDX-License-Identifier: MIT
// The pager's platform operations on a system with an operating system under
// it, over the raw calls of os.hpp. Reads go into two input blocks in turn,
// so that the output queue can still write the last block's text straight
// from it while the next block is read.
#include "os.hpp"
#include "output_queue.hpp"
#include "platform.hpp"

#include <stdint.h>
#include <string.h>

namespace {

// Reads as long as the queue's writes pay where the input is a file.
constexpr size_t input_block_size = output_queue::largest_write_size;
constexpr size_t key_buffer_size = 4096;

// The process has one input and one standard input, and these are theirs
// for the whole run.
char input_blocks[2][input_block_size];
int input_turn;
bool input_may_block;

bool keys_known;
os::key_input keys_from;
bool in_key_mode;
char key_buffer[key_buffer_size];
size_t key_next;
size_t key_count;

bool lies_in_an_input_block(const char *bytes) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(bytes);
    const uintptr_t start = reinterpret_cast<uintptr_t>(input_blocks);
    return at >= start && at - start < sizeof input_blocks;
}

// Before a wait, and before anything more reaches a terminal in key mode.
void leave_key_mode() {
    if (in_key_mode) {
        os::leave_key_mode();
        in_key_mode = false;
    }
}

int next_redirected_key() {
    if (key_next == key_count) {
        if (keys_from == os::key_input::other && !output_queue::write_all())
            return -1;
        const long got = os::read_standard_input(key_buffer, sizeof key_buffer);
        if (got <= 0)
            return -1;
        key_next = 0;
        key_count = static_cast<size_t>(got);
    }
    return static_cast<unsigned char>(key_buffer[key_next++]);
}

} // namespace

namespace platform {

opened open_input(const char *name) {
    output_queue::start(os::prepare_output_pipe(output_queue::largest_write_size));
    return os::open_input(name, &input_may_block);
}

long read_input(const char **block) {
    input_turn ^= 1;
    char *const next = input_blocks[input_turn];
    // The queue may still point into the block that this read overwrites;
    // and if the read may wait, the screen shows all written before it.
    if (!(input_may_block ? output_queue::write_all()
                          : output_queue::release(next, input_block_size)))
        return -1;
    *block = next;
    return os::read_input(next, input_block_size);
}

bool close_input() {
    return os::close_input();
}

bool write_text(const char *begin, const char *end) {
    leave_key_mode();
    return output_queue::add(begin, static_cast<size_t>(end - begin),
                             lies_in_an_input_block(begin));
}

bool write_stream(const char *bytes, size_t length) {
    leave_key_mode();
    return output_queue::add(bytes, length, false);
}

bool output_is_character_device() {
    return os::standard_output_is_device();
}

int read_key() {
    if (!keys_known) {
        keys_from = os::standard_input_kind();
        keys_known = true;
    }
    if (keys_from != os::key_input::terminal)
        return next_redirected_key();
    if (!output_queue::write_all())
        return -1;
    in_key_mode = true;
    const int key = os::read_terminal_key();
    if (key < 0)
        leave_key_mode();
    return key;
}

// The run is over: a process that runs the pager again (the tests do)
// starts the next run afresh.
bool flush_output() {
    leave_key_mode();
    const bool written = output_queue::write_all();
    output_queue::start_over();
    keys_known = false;
    key_next = key_count = 0;
    return written;
}

const char *find_byte(const char *begin, const char *end, char byte) {
    const void *found = memchr(begin, byte, static_cast<size_t>(end - begin));
    return found != nullptr ? static_cast<const char *>(found) : end;
}

const char *find_last_byte(const char *begin, const char *end, char byte) {
#if defined(__GLIBC__) || defined(__linux__)
    // memrchr is not standard C, but glibc and musl give it, vectorised.
    const void *found = memrchr(begin, byte, static_cast<size_t>(end - begin));
    return found != nullptr ? static_cast<const char *>(found) : end;
#else
    for (const char *at = end; at != begin;)
        if (*--at == byte)
            return at;
    return end;
#endif
}

} // namespace platform
