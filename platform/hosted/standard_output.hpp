// Standard output on the platforms with an operating system under them
// (POSIX, Windows). File text and the standard output stream go through one
// queue, so what reaches standard output is in the order of the calls. The
// queue is written out when it is full, when a message goes to a character
// device, whenever the platform is about to wait (so the screen shows all
// that was written so far) and at the end.
#pragma once

#include <stddef.h>

namespace standard_output {

// Defined by each platform: whether standard output is a character device.
// The stream asks once, at its first write.
bool is_character_device();

// Defined by each platform: writes all of first, then all of second, to
// standard output. Returns false if a write fails or makes no progress.
bool write_both(const char *first, size_t first_length, const char *second, size_t second_length);

// Queues file text. Returns false once any write to standard output failed.
bool write_text(const char *text, size_t length);

// Writes a message through the stream, which sends each line feed as CR LF.
// To a character device it goes out at once; otherwise it collects in the
// stream's buffer, which joins the queue each time it is full.
bool write_message(const char *message);

// Writes out the queue, but not the stream's buffer, as before a wait.
bool flush_queue();

// Writes out the stream's buffer and the queue, as at the end.
bool flush_all();

} // namespace standard_output
