// SPDX-License-Identifier: MIT
// The standard output stream: the text stream that carries the messages, the
// prompt and the erase line (never the file's text). It sends each line feed
// as CR LF. The first time text is written to it, it asks whether standard
// output is a character device: if so, every message goes out at once,
// from where it lies; otherwise the stream collects its bytes in a buffer
// of stream_buffer_size that goes out when it is full and at the end. The
// platform gives the buffer, a new one after each write if it likes, so
// that it can send the bytes on from where they were collected, without a
// copy of its own.
#pragma once

#include "platform.hpp"

#include <stddef.h>
#include <stdint.h>

const unsigned stream_buffer_size = 512;

struct output_stream {
    struct target {
        enum value { unknown, device, other };
    };

    // The counts first: near the start, they take shorter instructions.
    uint16_t held;
    uint8_t kind; // a target::value, in a byte
    bool failed;
    char *buffer; // stream_buffer_size bytes, from platform::stream_buffer
};

// Makes stream a new, empty stream. (Its buffer needs no clearing.)
inline void open_stream(output_stream &stream) {
    stream.held = 0;
    stream.kind = output_stream::target::unknown;
    stream.failed = false;
    stream.buffer = platform::stream_buffer();
}

// Writes the message [message, message + length), whose bytes stay as they
// are until the run ends. Returns false once any write of the stream has
// failed. A caller that knows the message holds no line feed (the prompt,
// the erase line) says so, and it is not looked for.
bool write_message(output_stream &stream, const char *message, size_t length,
                   bool may_hold_line_feeds = true);

// Writes a zero-terminated message, as write_message does.
bool write_zero_terminated_message(output_stream &stream, const char *message);

// Writes out what the stream holds, as at the end of the run.
bool flush_stream(output_stream &stream);
