// SPDX-License-Identifier: MIT
#include "command_line.hpp"

namespace {

bool is_white_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

int16_t numlines_value(const char *word) {
    while (is_white_space(*word))
        ++word;
    const bool negative = *word == '-';
    if (*word == '-' || *word == '+')
        ++word;
    // Only the low 16 bits of the value count, so 16 bits are enough to
    // work in: no 32-bit product on a 16-bit machine.
    uint16_t value = 0;
    while (is_digit(*word))
        value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*word++ - '0'));
    if (negative)
        value = static_cast<uint16_t>(0u - value);
    return static_cast<int16_t>(value);
}

uint16_t screenful_size_for(int argument_count, char **words) {
    if (argument_count != 3)
        return default_screenful_size;
    int16_t numlines = numlines_value(words[2]);
    if (numlines < smallest_numlines)
        numlines = smallest_numlines;
    return static_cast<uint16_t>(numlines - 1);
}
