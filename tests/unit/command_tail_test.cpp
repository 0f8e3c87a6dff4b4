// SPDX-License-Identifier: MIT
#include "command_tail.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Splits with storage of exactly the tail's length plus one, the least that the splitter is
// promised, and copies the words out before that storage goes away.
std::vector<std::string> split(const std::string &tail, int word_room = 64) {
    std::vector<char> storage(tail.size() + 1, '\x7f');
    std::vector<char *> words(static_cast<size_t>(word_room));
    const int count = split_command_tail(tail.data(), static_cast<unsigned>(tail.size()),
                                         storage.data(), words.data(), word_room);
    std::vector<std::string> result;
    for (int n = 0; n < count; ++n)
        result.emplace_back(words[static_cast<size_t>(n)]);
    return result;
}

using words = std::vector<std::string>;

// The cases fix three rules: a quote ends the word before it even with no white space between, a
// backslash is special only in front of a quote, and a quote left open runs to the end of the
// tail.
TEST(CommandTail, SplitsIntoWords) {
    const struct {
        const char *tail;
        words expected;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {" file.txt", {"file.txt"}},
        {" file.txt 30", {"file.txt", "30"}},
        {"\t a \t\t b  ", {"a", "b"}},
        {" \"my file.txt\" 30", {"my file.txt", "30"}},
        {" \"tab\there\"", {"tab\there"}},
        {" a\\\"b", {"a\"b"}},
        {" \"say \\\"hi\\\"\"", {"say \"hi\""}},
        {" dir\\name", {"dir\\name"}},
        {" trailing\\", {"trailing\\"}},
        {" ab\"cd ef\"gh", {"ab", "cd ef", "gh"}},
        {" \"\" x", {"", "x"}},
        {" \"open end", {"open end"}},
        {" \"", {""}},
        {" \\\"", {"\""}},
        {" \"a\"\"b\"", {"a", "b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(split(c.tail), c.expected) << "tail [" << c.tail << "]";
}

TEST(CommandTail, KeepsToTheGivenRoom) {
    // The returned count must stop at the room too, since split() reads that many pointers.
    EXPECT_EQ(split(" a b c d", 2), (words{"a", "b"}));
}

TEST(CommandTail, StorageOfLengthPlusOneIsEnough) {
    // The tails that need the most storage: a word closed by the tail's end
    // after words that end at a quote.
    for (const std::string tail : {"a", "a\"b\"c\"d", "x\"\"y\"\"z", "\"\"\"\"\""}) {
        // Eight guard bytes follow the promised storage. In a"b"c"d, 7 bytes long, the three
        // quotes make room for three of the closing zeros and the extra byte holds the fourth: 8
        // in all.
        std::vector<char> storage(tail.size() + 1 + 8, '\x7f');
        char *found[16];
        split_command_tail(tail.data(), static_cast<unsigned>(tail.size()), storage.data(), found,
                           16);
        for (size_t n = tail.size() + 1; n < storage.size(); ++n)
            EXPECT_EQ(storage[n], '\x7f') << "tail [" << tail << "] wrote past its storage";
    }
}

} // namespace
