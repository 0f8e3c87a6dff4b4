// Keys from a standard input that is not a terminal or console, on the
// platforms with an operating system under them: its bytes are the keys,
// read in blocks.
#pragma once

#include <stddef.h>

namespace redirected_keys {

// Defined by each platform: reads up to size bytes of standard input.
// Returns the count, 0 at its end, or -1 on an error.
long read_standard_input(char *buffer, size_t size);

// The next key, or -1 when standard input has ended or failed. When a read
// may block, standard output's queue is written out first, so that the
// screen shows everything so far while the program waits.
int next_key(bool reads_may_block);

} // namespace redirected_keys
