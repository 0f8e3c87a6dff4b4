// SPDX-License-Identifier: MIT
// The raw calls that an operating system under the pager offers (POSIX and
// Windows, and the system in memory of the tests). hosted.cpp builds the
// pager's platform operations on them, once for all of these systems.
#pragma once

#include "platform.hpp"

#include <stddef.h>

namespace os {

// What reads of the input may do: wait for a writer (a pipe, a terminal),
// which a file on a disk never does; and take what is typed on the
// terminal that gives the keys, which then has the user's own settings
// for them (line editing, echo, Ctrl-D for the end).
struct input_reads {
    bool may_block = false;
    bool from_key_terminal = false;
};

// Opens the input file read-only, as platform::open_input says, and tells
// what its reads may do.
platform::opened::value open_input(const char *name, input_reads *reads);

// Reads up to size bytes of the input. Returns the count, 0 at its end, or
// -1 on an error.
long read_input(char *buffer, size_t size);

// Returns false when the system reports that closing failed.
bool close_input();

enum class key_input { terminal, disk_file, messages, closed, other };

// What standard input is: a terminal or console, whose keys come singly
// through read_terminal_key; a file on a disk, whose reads never wait; a
// socket of messages (datagrams, sequenced packets), where a read takes
// one message whole and drops what does not fit; a closed descriptor,
// whose keys have ended; or anything else (a pipe, a stream socket, a
// device).
key_input standard_input_kind();

// Reads up to size bytes of a standard input that is not a terminal.
// Returns the count, 0 at its end, or -1 on an error.
long read_standard_input(char *buffer, size_t size);

// How many bytes reads of standard input can give at once, without waiting
// for a writer: at least 1 when a read would give bytes or their end at
// once, 0 when it would wait or the system cannot tell.
size_t standard_input_bytes_ready();

// Moves a standard input that is a disk file back by count bytes, so that
// they are read again by whoever reads it next. Returns false if it cannot.
bool give_back_standard_input(size_t count);

// Keys are about to be read ahead from standard input, a disk file; *used
// counts those used from here on. Until the call with nullptr, a signal
// that ends the process moves standard input back to the first key not
// used before it ends the process as it would have, so that the keys not
// used stay for the next reader whatever ends the program.
void give_back_keys_on_ending_signal(const volatile long *used);

// Reads one key from the terminal or console, switching it to key mode (no
// line editing, no echo) if it is not in it yet. Returns
// platform::keys_ended, platform::key_read_failed or
// platform::key_wait_resumed when there is no key.
int read_terminal_key();

// Ends a key wait: the terminal takes the program's text. Keys typed from
// now to the next key wait are kept for it, unechoed, and the keys that
// signal (Ctrl-C, Ctrl-Z) act again. Harmless when it is not in key mode.
void leave_key_mode();

// Puts the terminal or console back as it was before the first key wait,
// for the end of the run. Harmless when it was never changed.
void restore_terminal();

struct output_part {
    const char *bytes;
    size_t length;
};

// Writes the parts, or some of them, to standard output, in order. Returns
// the number of bytes written, which may be fewer than they hold, or -1 when
// writing failed or made no progress.
long write_standard_output(const output_part *parts, int count);

// Whether standard output is a character device.
bool standard_output_is_device();

// What a pipe holds on most systems, where it cannot be asked.
constexpr size_t usual_pipe_size = 64 * 1024;

// When standard output is a pipe, asks that it hold wanted bytes (the
// system may refuse) and returns how much it holds; otherwise returns 0.
size_t prepare_output_pipe(size_t wanted);

} // namespace os
