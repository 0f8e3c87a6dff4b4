// SPDX-License-Identifier: MIT
// The pager written the plain way: one byte at a time, one chunk at a time,
// straight from its description. The fast core must give the same output and
// status for every input.
#pragma once

#include <string>

struct reference_input {
    int argument_count; // 1 to 4, the program's name included
    std::string file_name;
    std::string numlines;
    bool file_exists;
    bool file_is_output; // standard output writes to the file itself
    std::string file;
    bool read_fails_at_end; // the read after the last byte fails instead of ending
    std::string keys;
    bool key_read_fails_at_end;    // the read after the last key fails instead of ending
    bool output_is_device = false; // standard output is a character device
};

struct reference_result {
    std::string output;
    int status;
    size_t keys_used = 0; // what the next reader of standard input does not get
};

reference_result reference_pager(const reference_input &input);
