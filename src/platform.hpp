// SPDX-License-Identifier: MIT
// The operations the pager needs from the machine it runs on. Each platform
// defines them in one place of its own; the build links exactly one of them.
//
// The core (src/) is compiled freestanding for DOS by g++ and by Open
// Watcom's wpp, so it keeps to the C++ that both take: const rather than
// constexpr, struct-wrapped plain enums rather than enum class, no
// range-for, no default member initialisers, no enum base types; and no
// exceptions, RTTI or library calls.
#pragma once

#include <stddef.h>

namespace platform {

struct opened {
    enum value { yes, no, is_standard_output };
};

// Opens the one input, the named file, for binary, read-only reading. A
// directory cannot be opened. is_standard_output: the file is the one that
// standard output writes to, so paging it would read its own output.
opened::value open_input(const char *name);

// Reads the next block of the input into the platform's own buffer and points
// *block at it. Returns the number of bytes, 0 at end of file, -1 on error.
// The block stays valid until the next call.
long read_input(const char **block);

// Returns false when the system reports that closing failed.
bool close_input();

// Writes file text, [begin, end), to standard output, byte for byte. The
// platform may hold it back, but it keeps its order against everything else
// written to standard output, and what is on the screen while the program
// waits is what one write per byte would have shown. Returns false once any
// write to standard output has failed.
bool write_text(const char *begin, const char *end);

// Where the standard output stream collects its next bytes: room for
// stream_buffer_size of them, which the platform leaves alone until
// write_stream is given them. It may give a new place after each
// write_stream.
char *stream_buffer();

// Writes the standard output stream's bytes as they are, in order with the
// file text: bytes it collected at the place stream_buffer gave last, or
// (on a character device) a message's own, which stay as they are until
// the run ends. Returns false if they could not all be written.
bool write_stream(const char *bytes, size_t length);

// Whether standard output is a character device (a terminal, a console,
// /dev/null).
bool output_is_character_device();

// What read_key gives when there is no key: the keys have ended (end of
// file, a closed standard input), reading them failed, or the wait went on
// after the program was stopped, on a terminal whose screen the shell has
// written over meanwhile (the prompt is shown again).
const int keys_ended = -1;
const int key_read_failed = -2;
const int key_wait_resumed = -3;

// Reads one key code (0 to 255) without echo from standard input, or gives
// keys_ended or key_read_failed. What follows the last key read stays for
// whoever reads standard input next.
int read_key();

// Writes out everything still held back, as the run ends. Returns false if
// any write to standard output failed during the run.
bool flush_output();

// Returns the first position in [begin, end) that holds byte, or end. Every
// byte of the file passes through it, so each platform gives its fastest form.
const char *find_byte(const char *begin, const char *end, char byte);

// Returns the position of the number-th (from 1) of the count line feeds in
// [begin, end); 1 <= number <= count. The display loop finds where a pause
// falls, and where a window's last chunk ends, with it.
const char *find_line_feed_number(const char *begin, const char *end, unsigned number,
                                  unsigned count);

// Copies count bytes from from to to, which do not overlap. The stream
// copies the messages for a redirected output through it, so each platform
// gives its fastest form.
void copy_bytes(char *to, const char *from, size_t count);

// find_line_feed_number for a platform that has no faster way of its own:
// from the end, since most searches are for the last line feed.
inline const char *find_line_feed_number_from_the_end(const char *end, unsigned number,
                                                      unsigned count) {
    for (unsigned steps = count - number + 1;;)
        if (*--end == '\n' && --steps == 0)
            return end;
}

} // namespace platform
