// SPDX-License-Identifier: MIT
#include "output_stream.hpp"

#include "platform.hpp"

bool flush_stream(output_stream &stream) {
    if (stream.held != 0 && !stream.failed)
        stream.failed = !platform::write_stream(stream.buffer, stream.held);
    stream.held = 0;
    return !stream.failed;
}

namespace {

// A failed write is remembered in the stream; the bytes behind it are lost.
void put(output_stream &stream, char byte) {
    stream.buffer[stream.held++] = byte;
    if (stream.held == stream_buffer_size)
        flush_stream(stream);
}

} // namespace

bool write_message(output_stream &stream, const char *message) {
    if (stream.kind == output_stream::target::unknown)
        stream.kind = platform::output_is_character_device() ? output_stream::target::device
                                                             : output_stream::target::other;
    // A line feed goes out as CR LF: its turn comes twice, first as the CR.
    bool carriage_return_sent = false;
    while (*message != '\0') {
        char byte = *message;
        if (byte == '\n' && !carriage_return_sent) {
            byte = '\r';
            carriage_return_sent = true;
        } else {
            ++message;
            carriage_return_sent = false;
        }
        put(stream, byte);
    }
    return stream.kind == output_stream::target::other ? !stream.failed : flush_stream(stream);
}
