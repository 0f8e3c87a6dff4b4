// SPDX-License-Identifier: MIT
#include "memory_system.hpp"

#include "os.hpp"

#include <cstring>
#include <map>

namespace {

memory_system::setup current;
std::string written;
size_t file_position;
size_t block_turn;
size_t write_turn;
bool open_now;
size_t key_position;
// How much of each buffer that reads were given the last read filled.
std::map<const char *, size_t> filled;

// Gives the next size of the list, cut to what is wanted, and moves turn on; an empty list leaves
// turn alone. Code 130 means 192 bytes, so a wish for 100 gets 100 and one for 500 gets 192.
size_t size_for(const std::string &sizes, size_t &turn, size_t wanted) {
    if (sizes.empty())
        return wanted;
    const size_t code = static_cast<unsigned char>(sizes[turn++ % sizes.size()]);
    const size_t size = code == 0 ? 1 : code < 128 ? code : (code - 127) * 64;
    return size < wanted ? size : wanted;
}

} // namespace

namespace memory_system {

void reset(const setup &run) {
    current = run;
    written.clear();
    file_position = 0;
    block_turn = 0;
    write_turn = 0;
    open_now = false;
    key_position = 0;
    // The entries are keyed by buffer address, and a new run may have another buffer at an old
    // address.
    filled.clear();
}

const std::string &output() {
    return written;
}

bool input_open() {
    return open_now;
}

// Reads move key_position at most to the end of the keys, where substr() still gives an empty
// string.
std::string keys_left() {
    return current.keys.substr(key_position);
}

} // namespace memory_system

namespace os {

platform::opened::value open_input(const char *, input_reads *reads) {
    if (!current.file_exists)
        return platform::opened::no;
    if (current.file_is_output)
        return platform::opened::is_standard_output;
    open_now = true;
    reads->may_block = current.reads_may_block;
    return platform::opened::yes;
}

long read_input(char *buffer, size_t size) {
    if (!open_now)
        return -1;
    if (file_position == current.file.size() && current.read_fails_at_end)
        return -1;
    // What the buffer held is spoilt first, so that a layer that still
    // meant to write it would show that in its output.
    std::memset(buffer, 0x55, std::min(size, filled[buffer]));
    // At the end of the file the wish is 0 and stays 0 whatever the list says; before it at least
    // one byte is read, so 0 means the end alone.
    const size_t count = size_for(current.block_sizes, block_turn,
                                  std::min(size, current.file.size() - file_position));
    std::memcpy(buffer, current.file.data() + file_position, count);
    file_position += count;
    filled[buffer] = count;
    return static_cast<long>(count);
}

bool close_input() {
    const bool was_open = open_now;
    open_now = false;
    return was_open;
}

key_input standard_input_kind() {
    return current.keys_from_pipe ? key_input::other : key_input::disk_file;
}

long read_standard_input(char *buffer, size_t size) {
    if (key_position == current.keys.size() && current.key_read_fails_at_end)
        return -1;
    const size_t count = std::min(size, current.keys.size() - key_position);
    std::memcpy(buffer, current.keys.data() + key_position, count);
    key_position += count;
    return static_cast<long>(count);
}

size_t standard_input_bytes_ready() {
    return 0;
}

// Moves the position back, so that keys_left() and the next read see those keys again: after "abc"
// is read, giving back 2 leaves "bc". A pipe cannot take bytes back, and more than was read is
// refused.
bool give_back_standard_input(size_t count) {
    if (current.keys_from_pipe || count > key_position)
        return false;
    key_position -= count;
    return true;
}

// The system in memory sends no signals.
void give_back_keys_on_ending_signal(const volatile long *) {}

// standard_input_kind() reports a disk file or another kind here, so there is no terminal to read
// from.
int read_terminal_key() {
    return platform::key_read_failed;
}

void leave_key_mode() {}

void restore_terminal() {}

long write_standard_output(const output_part *parts, int count) {
    size_t total = 0;
    for (int n = 0; n != count; ++n)
        total += parts[n].length;
    size_t left = size_for(current.write_sizes, write_turn, total);
    const size_t taken = left;
    // The loop needs no look at count, because left is at most the sum of the parts. Parts of 3
    // and 5 bytes with a limit of 4 give 3 bytes of the first and 1 of the second.
    for (; left > 0; ++parts) {
        const size_t part = std::min(left, parts->length);
        written.append(parts->bytes, part);
        left -= part;
    }
    // Code 0 counts as 1, so a write with bytes in it takes at least one; -1 comes back only when
    // the parts are all empty.
    return taken > 0 ? static_cast<long>(taken) : -1;
}

bool standard_output_is_device() {
    return current.output_is_device;
}

// Gives the pipe's size after the request, 0 for no pipe. A pipe of 4096 asked for 65536 answers
// 65536 if it grows and 4096 if not; the setup itself stays as it is.
size_t prepare_output_pipe(size_t wanted) {
    // A pipe that refuses to grow keeps what it holds.
    return current.pipe_holds >= wanted || current.pipe_holds == 0 ? current.pipe_holds
           : current.pipe_grows                                    ? wanted
                                                                   : current.pipe_holds;
}

} // namespace os
