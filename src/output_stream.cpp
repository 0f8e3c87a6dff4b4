// SPDX-License-Identifier: MIT
#include "output_stream.hpp"

#include "platform.hpp"

bool flush_stream(output_stream &stream) {
    if (stream.held != 0 && !stream.failed) {
        stream.failed = !platform::write_stream(stream.buffer, stream.held);
        stream.buffer = platform::stream_buffer();
    }
    stream.held = 0;
    return !stream.failed;
}

namespace {

// Copies [begin, end) into the buffer, as much at a time as fits, and the
// buffer goes out each time it is full; a device gets the bytes at once,
// from where they are. held is the stream's count, which the caller keeps
// in a local. A failed write is remembered in the stream; the bytes behind
// it are lost.
void put(output_stream &stream, unsigned &held, const char *begin, const char *end) {
    if (stream.kind == output_stream::target::device) {
        if (!stream.failed)
            stream.failed = !platform::write_stream(begin, static_cast<size_t>(end - begin));
        return;
    }
    while (begin != end) {
        size_t piece = stream_buffer_size - held;
        if (piece > static_cast<size_t>(end - begin))
            piece = static_cast<size_t>(end - begin);
        platform::copy_bytes(stream.buffer + held, begin, piece);
        held += static_cast<unsigned>(piece);
        begin += piece;
        if (held == stream_buffer_size) {
            stream.held = static_cast<uint16_t>(held);
            flush_stream(stream);
            held = 0;
        }
    }
}

const char carriage_return = '\r';

} // namespace

bool write_zero_terminated_message(output_stream &stream, const char *message) {
    const char *end = message;
    while (*end != '\0')
        ++end;
    return write_message(stream, message, static_cast<size_t>(end - message));
}

bool write_message(output_stream &stream, const char *message, size_t length,
                   bool may_hold_line_feeds) {
    if (stream.kind == output_stream::target::unknown)
        stream.kind = platform::output_is_character_device() ? output_stream::target::device
                                                             : output_stream::target::other;
    const char *const end = message + length;
    unsigned held = stream.held;
    // The message goes out in runs that each begin at the start or at a
    // line feed, which gets its CR first.
    for (const char *run = message; run != end;) {
        const char *next_run = may_hold_line_feeds ? platform::find_byte(run + 1, end, '\n') : end;
        if (*run == '\n')
            put(stream, held, &carriage_return, &carriage_return + 1);
        put(stream, held, run, next_run);
        run = next_run;
    }
    stream.held = static_cast<uint16_t>(held);
    return !stream.failed;
}
