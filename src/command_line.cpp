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
    uint32_t value = 0;
    while (is_digit(*word))
        value = value * 10 + static_cast<uint32_t>(*word++ - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

uint16_t screenful_size_for(int argument_count, char **words) {
    if (argument_count != 3)
        return default_screenful_size;
    int16_t numlines = numlines_value(words[2]);
    if (numlines < smallest_numlines)
        numlines = smallest_numlines;
    return static_cast<uint16_t>(numlines - 1);
}
