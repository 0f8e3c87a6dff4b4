// SPDX-License-Identifier: MIT
// The pager's platform operations on a system with an operating system under
// it, over the raw calls of os.hpp.
//
// File text and the standard output stream's bytes go out through one
// queue of parts, in the order of the calls. Text that lies in the input
// block is queued where it lies; anything else is copied into the queue's
// own room first. The queue is written out when it is full, before the next
// read overwrites the block, whenever the program is about to wait (so the
// screen shows everything written so far) and at the end. Before a read
// that cannot wait, only whole pages go out and the rest is held over: a
// pipe takes a write of whole pages into as many of its page-sized slots,
// while a write that begins inside a page needs one slot more than a
// pipe of 64 KiB has for a block.
#include "os.hpp"
#include "platform.hpp"

#include <stdint.h>
#include <string.h>

namespace {

constexpr size_t input_block_size = 64 * 1024;
constexpr int most_parts = 256;
constexpr size_t copy_room_size = 4096;
constexpr size_t page_size = 4096;
constexpr size_t key_buffer_size = 4096;

// The process has one input, one standard output and one standard input,
// and these are theirs for the whole run.
char input_block[input_block_size];
bool input_may_block;

os::output_part parts[most_parts];
int part_count;
size_t queued;
char copy_room[copy_room_size];
size_t copied;
// The bytes held over: in turn in one room and the other, because the
// queue's first part may still point into the last one used.
char held_over[2][page_size];
int held_over_turn;
bool output_failed;

enum class key_source { unknown, terminal, disk_file, other };
key_source keys_from = key_source::unknown;
bool in_key_mode;
char key_buffer[key_buffer_size];
size_t key_next;
size_t key_count;

// Cuts the last keep bytes off the queue's parts and copies them into a
// room of held_over. Gives the room.
char *hold_over(size_t keep) {
    held_over_turn ^= 1;
    char *room = held_over[held_over_turn];
    for (size_t at = keep; at > 0;) {
        os::output_part &part = parts[part_count - 1];
        const size_t taken = part.length < at ? part.length : at;
        at -= taken;
        memcpy(room + at, part.bytes + part.length - taken, taken);
        part.length -= taken;
        if (part.length == 0)
            --part_count;
    }
    return room;
}

// Writes the queue out but for its last keep bytes, which stay queued.
bool write_queue(size_t keep = 0) {
    char *const kept = keep != 0 ? hold_over(keep) : nullptr;
    os::output_part *part = parts;
    int left = part_count;
    part_count = 0;
    queued = 0;
    copied = 0;
    while (left > 0 && !output_failed) {
        const long written = os::write_standard_output(part, left);
        if (written <= 0) {
            output_failed = true;
            break;
        }
        size_t done = static_cast<size_t>(written);
        while (left > 0 && done >= part->length) {
            done -= part->length;
            ++part;
            --left;
        }
        if (left > 0) {
            part->bytes += done;
            part->length -= done;
        }
    }
    if (keep != 0) {
        parts[part_count++] = {kept, keep};
        queued = keep;
    }
    return !output_failed;
}

bool lies_in_input_block(const char *bytes, size_t length) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(bytes);
    const uintptr_t block = reinterpret_cast<uintptr_t>(input_block);
    return at >= block && at - block <= input_block_size &&
           length <= input_block_size - (at - block);
}

bool queue(const char *bytes, size_t length) {
    if (output_failed)
        return false;
    if (length == 0)
        return true;
    const bool must_copy = !lies_in_input_block(bytes, length);
    if (part_count == most_parts || (must_copy && length > copy_room_size - copied))
        if (!write_queue())
            return false;
    if (must_copy && length <= copy_room_size) {
        memcpy(copy_room + copied, bytes, length);
        bytes = copy_room + copied;
        copied += length;
    }
    queued += length;
    os::output_part *last = part_count > 0 ? &parts[part_count - 1] : nullptr;
    if (last != nullptr && last->bytes + last->length == bytes)
        last->length += length;
    else
        parts[part_count++] = {bytes, length};
    // Bytes too long for the room are written while the caller still has them.
    return must_copy && length > copy_room_size ? write_queue() : true;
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
        if (keys_from == key_source::other && !write_queue())
            return -1;
        const long got = os::read_standard_input(key_buffer, sizeof key_buffer);
        if (got <= 0)
            return -1;
        key_next = 0;
        key_count = static_cast<size_t>(got);
    }
    return static_cast<unsigned char>(key_buffer[key_next++]);
}

key_source find_key_source() {
    switch (os::standard_input_kind()) {
    case os::key_input::terminal: return key_source::terminal;
    case os::key_input::disk_file: return key_source::disk_file;
    case os::key_input::other: break;
    }
    return key_source::other;
}

} // namespace

namespace platform {

opened open_input(const char *name) {
    return os::open_input(name, &input_may_block);
}

long read_input(const char **block) {
    // The queue may point into the block that this read overwrites; and if
    // the read may wait, the screen shows all that was written before it.
    const size_t keep = input_may_block ? 0 : queued % page_size;
    if (part_count != 0 && !write_queue(keep))
        return -1;
    *block = input_block;
    return os::read_input(input_block, sizeof input_block);
}

bool close_input() {
    return os::close_input();
}

bool write_text(const char *begin, const char *end) {
    leave_key_mode();
    return queue(begin, static_cast<size_t>(end - begin));
}

bool write_stream(const char *bytes, size_t length) {
    leave_key_mode();
    return queue(bytes, length);
}

bool output_is_character_device() {
    return os::standard_output_is_device();
}

int read_key() {
    if (keys_from == key_source::unknown)
        keys_from = find_key_source();
    if (keys_from != key_source::terminal)
        return next_redirected_key();
    if (!write_queue())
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
    const bool written = write_queue();
    output_failed = false;
    keys_from = key_source::unknown;
    key_next = key_count = 0;
    return written;
}

const char *find_byte(const char *begin, const char *end, char byte) {
    const void *found = memchr(begin, byte, static_cast<size_t>(end - begin));
    return found != nullptr ? static_cast<const char *>(found) : end;
}

} // namespace platform
