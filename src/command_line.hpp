// SPDX-License-Identifier: MIT
// The command line's numbers: numlines and the screenful size it gives.
#pragma once

#include <stdint.h>

const uint16_t default_screenful_size = 20;
const int16_t smallest_numlines = 5;

// Converts a numlines word the way C's atoi does on a 16-bit machine: leading
// white space, one optional sign, decimal digits up to the first non-digit,
// and the value taken modulo 65,536 into the signed 16-bit range.
int16_t numlines_value(const char *word);

// The number of chunks in a screenful for this command line: numlines minus
// one when the words are exactly a file name and numlines, else the default.
uint16_t screenful_size_for(int argument_count, char **words);
