// SPDX-License-Identifier: MIT
// A system in memory under the hosted platform layer, for tests: the input
// file, the keys and standard output are byte strings, so the pager's core
// and the hosted layer run inside a test process. Standard output behaves as
// a redirected one, or as a character device, whose messages go out singly.
#pragma once

#include <cstddef>
#include <string>

namespace memory_system {

struct setup {
    std::string file;
    bool file_exists = true;
    // Standard output writes to the input file itself.
    bool file_is_output = false;
    std::string keys;
    // The sizes of the blocks that reads hand out, used in turn and then
    // again from the start, one byte each: 0 to 127 are sizes as they are
    // (0 taken as 1), 128 to 255 stand for (byte - 127) * 64 bytes, up to
    // 8 KiB. Empty: as much as the reader asks for.
    std::string block_sizes;
    // The most that each write to standard output takes, coded as the block
    // sizes are, as a pipe that takes only part of a write. Empty: all.
    std::string write_sizes;
    // Standard output as a pipe that holds this much (0: not a pipe), and
    // whether it grows when asked.
    size_t pipe_holds = 0;
    bool pipe_grows = false;
    // Standard output is a character device (as /dev/null is).
    bool output_is_device = false;
    // Reads of the file may wait, as from a pipe.
    bool reads_may_block = false;
    // The read at the end of the file reports an error instead.
    bool read_fails_at_end = false;
    // Standard input is a pipe rather than a disk file.
    bool keys_from_pipe = false;
    // The read after the last key reports an error instead.
    bool key_read_fails_at_end = false;
};

// Starts a new run. Everything of the last one is forgotten.
void reset(const setup &run);

// What reached standard output so far.
const std::string &output();

// Whether the input file is open.
bool input_open();

// The keys that the next reader of standard input would get.
std::string keys_left();

} // namespace memory_system
