// SPDX-License-Identifier: MIT
#include "screenful.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// The remainder test done the slow way, chunk by chunk.
bool pauses_before(uint16_t counter, uint16_t size) {
    return counter % size == size - 1;
}

TEST(NextPause, AgreesWithTheRemainderTestAcrossTheWrap) {
    for (const uint16_t size : std::initializer_list<uint16_t>{4, 5, 19, 20, 24, 1000, 32766}) {
        // Walking down from the top, the next pause is the first one after
        // the wrap until the walk meets a pause of its own.
        uint16_t expected = static_cast<uint16_t>(size - 1);
        for (uint32_t counter = 0xFFFF;; --counter) {
            if (pauses_before(static_cast<uint16_t>(counter), size))
                expected = static_cast<uint16_t>(counter);
            ASSERT_EQ(next_pause(static_cast<uint16_t>(counter), size), expected)
                << "counter " << counter << " size " << size;
            if (counter == 0)
                break;
        }
    }
}

TEST(NextPause, TheScreenfulAcrossTheWrapIsLonger) {
    // With size 20 the last pause before the wrap is at 65,519 and the first
    // after it at 19: 36 chunks apart.
    EXPECT_EQ(next_pause(65500, 20), 65519);
    EXPECT_EQ(next_pause(65520, 20), 19);
    EXPECT_EQ(next_pause(0, 20), 19);
    EXPECT_EQ(next_pause(19, 20), 19);
}

} // namespace
