// A platform in memory for tests: the input file, the keys and standard
// output are byte strings, so the pager's core can run inside a test process.
// Standard output behaves as a redirected one: file text goes out at once,
// the stream collects in its 512-byte buffer.
#pragma once

#include <cstddef>
#include <string>

namespace memory_platform {

struct setup {
    std::string file;
    bool file_exists = true;
    std::string keys;
    // The sizes of the blocks that reads hand out, used in turn and then
    // again from the start, one byte each: 0 to 127 are sizes as they are
    // (0 taken as 1), 128 to 255 stand for (byte - 127) * 64 bytes, up to
    // 8 KiB. Empty: one block for the file.
    std::string block_sizes;
    // The read at the end of the file reports an error instead.
    bool read_fails_at_end = false;
};

// Starts a new run. Everything of the last one is forgotten.
void reset(const setup &run);

// What reached standard output so far.
const std::string &output();

// Whether the input file is open.
bool input_open();

} // namespace memory_platform
