// SPDX-License-Identifier: MIT
// A pipe takes a write of whole pages into as many of its page-sized slots;
// a write that begins inside a page, or that is longer than the pipe, waits
// for the reader half-way, and so the writer sleeps more than once for each
// pipe's worth. Hence writes of exactly write_size while the queue fills.
#include "output_queue.hpp"

#include "os.hpp"

#include <stdint.h>
#include <string.h>

namespace {

constexpr size_t page_size = 4096;
constexpr size_t default_write_size = os::usual_pipe_size;
static_assert(default_write_size % page_size == 0, "whole pages");
constexpr size_t largest_write_size = output_queue::largest_write_size;
static_assert(largest_write_size % page_size == 0, "whole pages");
// The ring holds the copied bytes still queued. Between prompts they are a
// small part of a write (a chunk that a block boundary cut, a 512-byte
// batch of the stream); when they are not, the queue sends its whole pages
// early.
constexpr size_t ring_size = 64 * 1024;
// Bytes shorter than this are copied even where they stay put: a copy of
// them costs less than a part of their own, and copies that follow each
// other in the ring make one part.
constexpr size_t shortest_part = 512;
// Writes of fewer parts than this are no slower; a queue with more parts is
// one of many short spans (zero bytes), and its whole pages go out early.
constexpr int most_parts = 1024;
// The stream's slots, taken in turn: room for its batches in the largest
// write, at the share of text to prompts that a small screenful gives.
constexpr int stream_slot_count = 128;
constexpr size_t stream_slot_size = output_queue::stream_slot_size;

// The queue of one run. Its parts, in order, are the bytes not yet written;
// each lies in the caller's bytes (until it releases them), in the ring, in
// the stream's slots, or in held_over, which only the first part uses.
// Always:
// - queued is the sum of the parts' lengths;
// - ring_queued is the sum of the lengths of the parts in the ring, and those
//   bytes end at ring_end (taken modulo ring_size);
// - slot_queued[n] is how many bytes of parts lie in slot n; next_slot is
//   the slot that stream_slot gave last;
// - once failed is set nothing more is written, and every call fails.
struct queue_state {
    size_t write_size = default_write_size;
    int part_count = 0;
    size_t queued = 0;
    size_t ring_end = 0;
    size_t ring_queued = 0;
    int next_slot = 0;
    size_t slot_queued[stream_slot_count] = {};
    bool failed = false;
};

// The space that the parts of queue_state describe: nothing there needs
// clearing for a new run, since no byte outside a part is ever read.
struct queue_space {
    os::output_part parts[most_parts];
    char ring[ring_size];
    // The queue's front, copied when the caller releases bytes that it still
    // holds. The front may begin with bytes held over before, which move down.
    char held_over[page_size];
    char stream_slots[stream_slot_count][stream_slot_size];
};

// Standard output is one for the whole process, and so is its queue; each
// run of the pager starts with a fresh queue_state.
queue_state queue;
queue_space space;

bool lies_in(const char *bytes, const char *begin, size_t length) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(bytes);
    const uintptr_t start = reinterpret_cast<uintptr_t>(begin);
    return at >= start && at - start < length;
}

bool lies_in_slots(const char *bytes) {
    return lies_in(bytes, space.stream_slots[0], sizeof space.stream_slots);
}

// The bytes [bytes, bytes + length) of a part leave the queue: the counts of
// the ring and of the slots they lie in go down. (A part may run across
// slots that follow each other.)
void count_out(const os::output_part &part, size_t length) {
    if (lies_in(part.bytes, space.ring, ring_size)) {
        queue.ring_queued -= length;
        return;
    }
    if (!lies_in_slots(part.bytes))
        return;
    size_t offset = static_cast<size_t>(part.bytes - space.stream_slots[0]);
    while (length > 0) {
        const size_t in_slot = stream_slot_size - offset % stream_slot_size;
        const size_t piece = length < in_slot ? length : in_slot;
        queue.slot_queued[offset / stream_slot_size] -= piece;
        offset += piece;
        length -= piece;
    }
}

// Writes the first length bytes of the queue; the rest stays queued.
bool write_front(size_t length) {
    int count = 0; // the parts that hold the bytes, the last perhaps in part
    size_t in_last = 0;
    for (size_t left = length; left > 0; ++count) {
        in_last = space.parts[count].length < left ? space.parts[count].length : left;
        left -= in_last;
        count_out(space.parts[count], in_last);
    }
    os::output_part rest_of_last = {nullptr, 0};
    if (count > 0 && in_last < space.parts[count - 1].length) {
        rest_of_last = {space.parts[count - 1].bytes + in_last,
                        space.parts[count - 1].length - in_last};
        space.parts[count - 1].length = in_last;
    }
    os::output_part *part = space.parts;
    for (int left = count; left > 0 && !queue.failed;) {
        const long written = os::write_standard_output(part, left);
        if (written <= 0) {
            queue.failed = true;
            break;
        }
        size_t done = static_cast<size_t>(written);
        for (; left > 0 && done >= part->length; ++part, --left)
            done -= part->length;
        if (left > 0) {
            part->bytes += done;
            part->length -= done;
        }
    }
    if (rest_of_last.length != 0)
        space.parts[--count] = rest_of_last;
    memmove(space.parts, space.parts + count,
            static_cast<size_t>(queue.part_count - count) * sizeof *space.parts);
    queue.part_count -= count;
    queue.queued -= length;
    return !queue.failed;
}

// Copies the first length bytes of the queue, under a page, into
// held_over, where they stay queued as one part.
void hold_over_front(size_t length) {
    size_t at = 0;
    int count = 0;
    while (at != length) {
        os::output_part &part = space.parts[count];
        const size_t piece = part.length < length - at ? part.length : length - at;
        memmove(space.held_over + at, part.bytes, piece);
        count_out(part, piece);
        at += piece;
        part.bytes += piece;
        part.length -= piece;
        if (part.length == 0)
            ++count;
    }
    // The copied parts make room for the one that holds their bytes.
    if (count == 0) {
        memmove(space.parts + 1, space.parts,
                static_cast<size_t>(queue.part_count) * sizeof *space.parts);
        ++queue.part_count;
    } else {
        memmove(space.parts + 1, space.parts + count,
                static_cast<size_t>(queue.part_count - count) * sizeof *space.parts);
        queue.part_count -= count - 1;
    }
    space.parts[0] = {space.held_over, length};
}

void append_part(const char *bytes, size_t length) {
    queue.queued += length;
    os::output_part *last = queue.part_count > 0 ? &space.parts[queue.part_count - 1] : nullptr;
    if (last != nullptr && last->bytes + last->length == bytes)
        last->length += length;
    else
        space.parts[queue.part_count++] = {bytes, length};
}

// Copies into the ring, in two parts where it wraps.
void append_copy(const char *bytes, size_t length) {
    const size_t at = queue.ring_end % ring_size;
    const size_t first = length < ring_size - at ? length : ring_size - at;
    memcpy(space.ring + at, bytes, first);
    append_part(space.ring + at, first);
    if (first != length) {
        memcpy(space.ring, bytes + first, length - first);
        append_part(space.ring, length - first);
    }
    queue.ring_end += length;
    queue.ring_queued += length;
}

// Whether the queue lacks room for two more parts, or in the ring for
// ring_bytes more.
bool crowded(size_t ring_bytes) {
    return queue.part_count + 2 > most_parts || ring_bytes > ring_size - queue.ring_queued;
}

// A queue of many short parts, or of many copies, sends its whole pages
// early, or all of itself when that is not enough.
bool make_room(size_t ring_bytes) {
    if (queue.queued >= page_size && !write_front(queue.queued - queue.queued % page_size))
        return false;
    return !crowded(ring_bytes) || output_queue::write_all();
}

bool write_whole_writes() {
    while (queue.queued >= queue.write_size)
        if (!write_front(queue.write_size))
            return false;
    return true;
}

} // namespace

namespace output_queue {

bool add(const char *bytes, size_t length, bool stays_put) {
    if (queue.failed)
        return false;
    if (length == 0)
        return true;
    const bool copied = length < shortest_part || (!stays_put && length <= ring_size);
    const size_t ring_bytes = copied ? length : 0;
    if (crowded(ring_bytes) && !make_room(ring_bytes))
        return false;
    if (copied) {
        append_copy(bytes, length);
    } else {
        append_part(bytes, length);
        // Bytes too long for the ring go out while the caller still has them.
        if (!stays_put)
            return write_all();
    }
    return write_whole_writes();
}

char *stream_slot() {
    queue.next_slot = (queue.next_slot + 1) % stream_slot_count;
    // The slot's last bytes go out first, with the whole pages before them,
    // or everything when they lie in the last page.
    if (queue.slot_queued[queue.next_slot] != 0 && queue.queued >= page_size)
        write_front(queue.queued - queue.queued % page_size);
    if (queue.slot_queued[queue.next_slot] != 0)
        write_all();
    return space.stream_slots[queue.next_slot];
}

// The stream's bytes are queued where they lie, however short: those that
// follow each other make one part.
bool add_from_stream(const char *bytes, size_t length) {
    if (queue.failed)
        return false;
    // Counted first: the bytes may go out at once.
    if (lies_in_slots(bytes))
        queue.slot_queued[queue.next_slot] += length;
    if (crowded(0) && !make_room(0))
        return false;
    append_part(bytes, length);
    return write_whole_writes();
}

bool release(const char *begin, size_t length) {
    size_t through = 0, at = 0;
    for (int n = 0; n != queue.part_count; ++n) {
        at += space.parts[n].length;
        if (lies_in(space.parts[n].bytes, begin, length))
            through = at;
    }
    if (through == 0)
        return !queue.failed;
    // Whole pages go out; the rest, under a page, is held over, since a
    // write of it would begin the next write inside a page.
    if (!write_front(through - through % page_size))
        return false;
    if (queue.part_count == most_parts)
        return write_all();
    hold_over_front(through % page_size);
    return !queue.failed;
}

bool write_all() {
    return queue.queued == 0 ? !queue.failed : write_front(queue.queued);
}

void start(size_t pipe_holds) {
    queue.write_size = pipe_holds == 0                   ? largest_write_size
                       : pipe_holds < default_write_size ? default_write_size
                       : pipe_holds > largest_write_size ? largest_write_size
                                                         : pipe_holds - pipe_holds % page_size;
}

void start_over() {
    queue = queue_state();
}

} // namespace output_queue
