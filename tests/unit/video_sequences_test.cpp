// SPDX-License-Identifier: MIT
#include "video_sequences.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// The match is over the whole length given: a proper beginning is told as begun, so that a caller
// can wait for more, and a byte too many makes it none.
TEST(VideoSequences, ThePromptsTwoSequencesAreTold) {
    const struct {
        std::string bytes;
        video_sequence::value is;
    } cases[] = {
        {"\033[7m", video_sequence::reverse_video}, {"\033[m", video_sequence::normal_video},
        {"\033[0m", video_sequence::normal_video},  {"\033", video_sequence::begun},
        {"\033[", video_sequence::begun},           {"\033[7", video_sequence::begun},
        {"\033[0", video_sequence::begun},          {"\033[1m", video_sequence::none},
        {"\033[7x", video_sequence::none},          {"\033O", video_sequence::none},
        {"\033[7mX", video_sequence::none}, // a sequence and a byte more
    };
    // Leaves the Escape out of the message, so that a failure does not switch the terminal's
    // colours.
    for (const auto &c : cases)
        EXPECT_EQ(match_video_sequence(c.bytes.data(), c.bytes.size()), c.is) << c.bytes.substr(1);
}

// The two hex digits of the low byte change places, 1F to F1, so doing it twice gives the first
// value back.
TEST(VideoSequences, ReverseVideoSwapsTheColoursOnly) {
    EXPECT_EQ(reversed_attributes(0x07), 0x70);
    EXPECT_EQ(reversed_attributes(0x1F), 0xF1);
    EXPECT_EQ(reversed_attributes(0x8007), 0x8070) << "the flags above the colours stay";
    EXPECT_EQ(reversed_attributes(reversed_attributes(0x4E)), 0x4E);
}

} // namespace
