// SPDX-License-Identifier: MIT
// The differential check of the pager against its plain reference.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes one test input, runs it through the pager on the memory platform
// and through the reference, and aborts with a report if output, status or
// the keys left for the next reader of standard input differ. The input's
// layout:
//   byte 0        bits 0-1: the argument count minus 1; bit 2: no such file;
//                 bit 3: the read at the end of the file fails; bit 4:
//                 standard output is the file; bits 5-7: how much of a
//                 write standard output takes each time
//   byte 1        the numlines word's length (low 4 bits), then the word
//   next byte     how many block sizes follow (low 3 bits), then the sizes;
//                 bit 3: reads of the file may wait, as from a pipe;
//                 bits 4-5: standard output as no pipe, or a pipe that
//                 refuses to grow, is small, or grows; bit 6: the keys
//                 come from a pipe; bit 7: the read after the last key
//                 fails
//   next 2 bytes  the number of key bytes (little-endian, 15 bits), then
//                 the keys; bit 15: standard output is a character device
//   the rest      the file
void check_input(const uint8_t *data, size_t size);
