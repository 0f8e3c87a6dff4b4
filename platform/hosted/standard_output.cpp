/*
 * Gathers file text and stream messages in one fixed queue, so that many small pieces become few
 * writes. Text is queued directly; messages first get CR LF line ends, then go straight to the
 * queue for a device or through a smaller buffer otherwise. Every write passes through write_out,
 * whose failure flag is never cleared, so one failed write makes all later calls return false.
 */
#include "standard_output.hpp"

#include "platform.hpp"

#include <string.h>

namespace {

constexpr size_t queue_size = 64 * 1024;

// Standard output is one for the whole process, and so is all this.
char queue[queue_size];
size_t queued;
bool failed;
char stream_buffer[platform::stream_buffer_size];
size_t stream_held;
enum class stream_target { unknown, device, other };
stream_target stream_kind = stream_target::unknown;

// Writes the queue, then the extra bytes.
bool write_out(const char *extra, size_t extra_length) {
    if (failed)
        return false;
    const size_t length = queued;
    // Emptied before the write, so bytes of a failed write are dropped, not sent again.
    queued = 0;
    failed = !standard_output::write_both(queue, length, extra, extra_length);
    return !failed;
}

bool queue_bytes(const char *bytes, size_t length) {
    if (failed)
        return false;
    // The subtraction cannot wrap, since queued never exceeds queue_size. With 60000 bytes queued,
    // 5536 fit: 10000 more send the queue out first and are then copied, while 65536 or more go
    // out uncopied right behind it.
    if (length > queue_size - queued) {
        if (length >= queue_size)
            return write_out(bytes, length);
        if (!write_out(nullptr, 0))
            return false;
    }
    memcpy(queue + queued, bytes, length);
    queued += length;
    return true;
}

bool put_stream_bytes(const char *bytes, size_t length, bool to_device) {
    if (to_device)
        return queue_bytes(bytes, length);
    while (length > 0) {
        size_t room = sizeof stream_buffer - stream_held;
        if (room > length)
            room = length;
        memcpy(stream_buffer + stream_held, bytes, room);
        stream_held += room;
        bytes += room;
        length -= room;
        if (stream_held == sizeof stream_buffer) {
            stream_held = 0;
            if (!queue_bytes(stream_buffer, sizeof stream_buffer))
                return false;
        }
    }
    return true;
}

} // namespace

namespace standard_output {

bool write_text(const char *text, size_t length) {
    return queue_bytes(text, length);
}

bool write_message(const char *message) {
    if (stream_kind == stream_target::unknown)
        stream_kind = is_character_device() ? stream_target::device : stream_target::other;
    const bool to_device = stream_kind == stream_target::device;
    while (*message != '\0') {
        // The length is 0 at a line feed, so "a\n\nb" gives a, CR LF, CR LF, b.
        const size_t line_length = strcspn(message, "\n");
        if (!put_stream_bytes(message, line_length, to_device))
            return false;
        message += line_length;
        if (*message == '\n') {
            if (!put_stream_bytes("\r\n", 2, to_device))
                return false;
            ++message;
        }
    }
    return to_device ? flush_queue() : !failed;
}

bool flush_queue() {
    return queued == 0 ? !failed : write_out(nullptr, 0);
}

bool flush_all() {
    const size_t held = stream_held;
    stream_held = 0;
    // The held bytes must join the queue before it is flushed, or they would stay behind in it.
    return (held == 0 || queue_bytes(stream_buffer, held)) && flush_queue();
}

} // namespace standard_output
