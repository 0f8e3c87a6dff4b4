// SPDX-License-Identifier: MIT
#include "command_line.hpp"

#include <gtest/gtest.h>

namespace {

struct numlines_case {
    const char *word;
    int16_t value;
};

TEST(NumlinesValue, ConvertsLikeSixteenBitAtoi) {
    const numlines_case cases[] = {
        {"20", 20},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-7", -7},
        {"+7", 7},
        {" \t\n\v\f\r42", 42},
        {"- 7", 0}, // the sign must be followed directly by a digit
        {"+-7", 0},
        {"--7", 0},
        {"7 8", 7},
        {"32767", 32767},
        {"32768", -32768},
        {"65535", -1},
        {"65536", 0},
        {"65557", 21},
        {"-65530", 6},
        {"4294967316", 20},           // 2^32 + 20: the accumulation wraps at 32 bits
        {"99999999999999999999", -1}, // wraps many times; low 16 bits of the 32-bit value
        {"-32768", -32768},
        {"-32769", 32767},
        {"\x80"
         "5",
         0}, // a byte above 127 is neither white space nor a digit
    };
    for (const numlines_case &c : cases)
        EXPECT_EQ(numlines_value(c.word), c.value) << "word \"" << c.word << "\"";
}

TEST(ScreenfulSize, FollowsTheWordCount) {
    char program[] = "vorle", file[] = "f", numlines[] = "30", extra[] = "x";
    char *words[] = {program, file, numlines, extra, nullptr};
    EXPECT_EQ(screenful_size_for(2, words), 20);
    EXPECT_EQ(screenful_size_for(3, words), 29);
    EXPECT_EQ(screenful_size_for(4, words), 20);
}

TEST(ScreenfulSize, NumlinesBelowFiveGivesFour) {
    const struct {
        const char *numlines;
        uint16_t size;
    } cases[] = {{"6", 5}, {"5", 4}, {"4", 4}, {"0", 4}, {"-9", 4}, {"40000", 4}, {"32767", 32766}};
    for (const auto &c : cases) {
        char program[] = "vorle", file[] = "f";
        char *words[] = {program, file, const_cast<char *>(c.numlines), nullptr};
        EXPECT_EQ(screenful_size_for(3, words), c.size) << "numlines " << c.numlines;
    }
}

} // namespace
