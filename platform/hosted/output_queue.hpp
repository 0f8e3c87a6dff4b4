// SPDX-License-Identifier: MIT
// Standard output's queue on the hosted systems. File text and the standard
// output stream's bytes go out through it, in the order they came. Bytes
// that stay put until the caller releases them (text in an input block) are
// queued where they lie, and so are the stream's, which it collects in
// slots of the queue's own or (on a device) sends from where the messages
// lie; anything else is copied into a ring of the queue's own. The queue
// writes a pipe's worth at a time, in whole pages, while it fills; the rest
// goes out when the caller asks for it.
#pragma once

#include <stddef.h>

namespace output_queue {

// The most that the queue writes at once; a pipe is asked to hold as much.
constexpr size_t largest_write_size = 256 * 1024;

// Sets the size of the queue's writes for the run: what the pipe on
// standard output holds, or (0) the largest when it is not a pipe.
void start(size_t pipe_holds);

// Queues bytes. stays_put: they stay as they are until release is called
// for them. Returns false once any write to standard output has failed.
bool add(const char *bytes, size_t length, bool stays_put);

// A slot of stream_slot_size bytes for the stream to collect its next bytes
// in; nothing queued lies there.
constexpr size_t stream_slot_size = 512;
char *stream_slot();

// Queues the stream's bytes where they lie: bytes collected in the slot that
// stream_slot gave last, or a message's own, which stay as they are
// until the run ends. Returns false once any write has failed.
bool add_from_stream(const char *bytes, size_t length);

// Writes out whatever is queued from [begin, begin + length), so that the
// caller may overwrite it.
bool release(const char *begin, size_t length);

// Writes out everything, as before a wait and at the end.
bool write_all();

// Gives the next run a fresh queue: a process may run the pager more than
// once (the tests do).
void start_over();

} // namespace output_queue
