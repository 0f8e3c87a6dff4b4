// The operations the pager needs from the machine it runs on. Each platform
// defines them in one file of its own; the build links exactly one of them.
#pragma once

namespace platform {

// Opens the named file for binary, read-only reading. Returns a handle, or -1
// when the file cannot be opened (a directory cannot be opened either).
int open_input(const char *name);

// Reads the next block of the input into the platform's own buffer and points
// *bytes at it. Returns the number of bytes, 0 at end of file, -1 on error.
// The block stays valid until the next call.
long read_input(int handle, const char **bytes);

// Returns false when the system reports that closing failed.
bool close_input(int handle);

// Writes file text to standard output, byte for byte. The platform may hold
// it back, but it keeps its order against everything else written to
// standard output, and what is on the screen while the program waits is what
// one write per byte would have shown. Returns false once any write to
// standard output has failed.
bool write_text(const char *text, unsigned long length);

// Writes a zero-terminated message to the standard output stream, a text
// stream that sends each line feed as CR LF. On a character device it goes
// out at once; otherwise it collects in a buffer of stream_buffer_size bytes
// that goes out when it is full and at the end. Returns false once any write
// to standard output has failed.
bool write_message(const char *message);

// Reads one key code (0 to 255) without echo from standard input. Returns -1
// when key input has ended or failed.
int read_key();

// Writes out everything still held back. Returns false if any write to
// standard output failed during the run.
bool flush_output();

// Returns the first position in [begin, end) that holds byte, or end. Every
// byte of the file passes through it, so each platform gives its fastest form.
const char *find_byte(const char *begin, const char *end, char byte);

// The size of the standard output stream's buffer when it is not a device.
constexpr unsigned stream_buffer_size = 512;

} // namespace platform
