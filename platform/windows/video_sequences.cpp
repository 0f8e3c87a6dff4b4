// SPDX-License-Identifier: MIT
#include "video_sequences.hpp"

namespace {

// Judges what a console's held bytes amount to, and works out swapped colours. Each call compares
// the bytes from their start with all three spellings and keeps no state, so the caller holds them
// and adds more while the answer is begun.
const char reverse_sequence[] = "\033[7m";
const char normal_sequence[] = "\033[m";
const char reset_sequence[] = "\033[0m";

// Whether bytes are the whole sequence (1), a beginning of it (0), or
// neither (-1).
int compare(const char *bytes, size_t count, const char *sequence) {
    size_t n = 0;
    for (; n < count && sequence[n] != '\0'; ++n)
        if (bytes[n] != sequence[n])
            return -1;
    if (n < count)
        return -1;
    return sequence[n] == '\0' ? 1 : 0;
}

} // namespace

video_sequence::value match_video_sequence(const char *bytes, size_t count) {
    const int reverse = compare(bytes, count, reverse_sequence);
    const int normal = compare(bytes, count, normal_sequence);
    const int reset = compare(bytes, count, reset_sequence);
    if (reverse == 1)
        return video_sequence::reverse_video;
    if (normal == 1 || reset == 1)
        return video_sequence::normal_video;
    // ESC [ 0 still fits only the longer normal form, so it is begun; one more byte settles it.
    return reverse == 0 || normal == 0 || reset == 0 ? video_sequence::begun : video_sequence::none;
}

uint16_t reversed_attributes(uint16_t attributes) {
    const uint16_t colours = attributes & 0xFF;
    // Each colour is four bits: 0x17 becomes 0x71, and the high byte stays as it was.
    return static_cast<uint16_t>((attributes & 0xFF00) | (colours & 0x0F) << 4 | colours >> 4);
}
