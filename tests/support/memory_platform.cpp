/*
 * Serves the platform calls from one setup held in memory, so a run needs no real file, keyboard
 * or output. reset() begins a run: it copies the setup and rewinds the positions that the other
 * calls then move on. Input is handed out block by block through a pointer into a buffer that the
 * next read overwrites. Output meets in one string by two ways: file text is appended directly,
 * while messages wait in the stream's buffer until it fills or flush_output() is called.
 */
#include "memory_platform.hpp"

#include "platform.hpp"

#include <cstring>

namespace {

memory_platform::setup current;
std::string written;
std::string stream_held;
std::string block;
size_t file_position;
size_t block_turn;
bool open_now;
size_t key_position;

constexpr int the_handle = 5;

} // namespace

namespace memory_platform {

void reset(const setup &run) {
    current = run;
    written.clear();
    stream_held.clear();
    file_position = 0;
    block_turn = 0;
    open_now = false;
    key_position = 0;
}

const std::string &output() {
    return written;
}

bool input_open() {
    return open_now;
}

} // namespace memory_platform

namespace platform {

int open_input(const char *) {
    if (!current.file_exists)
        return -1;
    open_now = true;
    return the_handle;
}

long read_input(int handle, const char **bytes) {
    if (handle != the_handle || !open_now)
        return -1;
    if (file_position == current.file.size() && current.read_fails_at_end)
        return -1;
    size_t size = current.file.size() - file_position;
    if (!current.block_sizes.empty()) {
        const size_t turn = block_turn++ % current.block_sizes.size();
        const size_t code = static_cast<unsigned char>(current.block_sizes[turn]);
        // A size of 0 would look like the end of the file, so code 0 gives 1 byte; code 130 gives
        // (130 - 127) * 64 = 192.
        const size_t wanted = code == 0 ? 1 : code < 128 ? code : (code - 127) * 64;
        if (wanted < size)
            size = wanted;
    }
    // The last block is spoilt first, so that a core that kept using it
    // would show it in its output.
    block.assign(block.size(), '\x55');
    block.assign(current.file, file_position, size);
    *bytes = block.data();
    file_position += size;
    return static_cast<long>(size);
}

bool close_input(int handle) {
    const bool was_open = handle == the_handle && open_now;
    open_now = false;
    return was_open;
}

bool write_text(const char *text, unsigned long length) {
    written.append(text, length);
    return true;
}

bool write_message(const char *message) {
    for (; *message != '\0'; ++message) {
        if (*message == '\n')
            stream_held += '\r';
        stream_held += *message;
        // The '\r' goes in without a look at the size, so with 511 bytes held a '\n' makes 513:
        // 512 go out and the '\n' stays for the next buffer.
        if (stream_held.size() >= stream_buffer_size) {
            written.append(stream_held, 0, stream_buffer_size);
            stream_held.erase(0, stream_buffer_size);
        }
    }
    return true;
}

int read_key() {
    if (key_position == current.keys.size())
        return -1;
    return static_cast<unsigned char>(current.keys[key_position++]);
}

bool flush_output() {
    written += stream_held;
    stream_held.clear();
    return true;
}

const char *find_byte(const char *begin, const char *end, char byte) {
    const void *found = std::memchr(begin, byte, static_cast<size_t>(end - begin));
    return found != nullptr ? static_cast<const char *>(found) : end;
}

} // namespace platform
