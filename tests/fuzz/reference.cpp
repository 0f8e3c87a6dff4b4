// SPDX-License-Identifier: MIT
#include "reference.hpp"

#include <cstdint>

namespace {

// Works out the output, exit status and number of keys used that a pager run should have, with
// plain loops over strings in memory. reference_pager cuts the file into chunks, waits for a key
// before the chunk that ends a screenful, and sends text and messages to standard_output. Each
// return goes through end(), since messages may still be held.
const char prompt[] = "\033[7m---MORE---[space to continue, or Q to quit] \033[m";
const char erase[] = "\r                                               \r";

// Standard output: text at once; messages at once on a character device,
// otherwise through a 512-byte buffer.
struct standard_output {
    bool device;
    std::string bytes, held;

    // Goes past held, so on a redirected output text can come out ahead of a message put before
    // it.
    void text(char c) {
        bytes += c;
    }
    void message(const std::string &m) {
        for (char c : m) {
            if (c == '\n')
                put('\r');
            put(c);
        }
    }
    void put(char c) {
        held += c;
        // Off a device, a prompt and its erase line are 51 + 49 = 100 bytes, so five pauses leave
        // 500 held and the sixth prompt releases them at its 12th byte.
        if (device || held.size() == 512) {
            bytes += held;
            held.clear();
        }
    }
    std::string end() {
        return bytes + held;
    }
};

// Overflow keeps the low 16 bits: "40000" gives 40000 - 65536 = -25536, which reference_pager
// raises to 5. A word without digits gives 0.
int16_t atoi16(const std::string &word) {
    size_t i = 0;
    while (i < word.size() && (word[i] == ' ' || word[i] == '\t' || word[i] == '\n' ||
                               word[i] == '\v' || word[i] == '\f' || word[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-'))
        negative = word[i++] == '-';
    uint32_t value = 0;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9')
        value = value * 10u + static_cast<uint32_t>(word[i++] - '0');
    if (negative)
        value = ~value + 1u;
    return static_cast<int16_t>(value & 0xFFFFu);
}

} // namespace

reference_result reference_pager(const reference_input &input) {
    standard_output out{input.output_is_device, {}, {}};
    if (input.argument_count == 1) {
        out.message("Usage: vorle filename [numlines]\n\n");
        out.message("       where \"numlines\" is the number of text lines\n");
        out.message("       of a screenful (default=20)\n");
        return {out.end(), 1};
    }
    int size = 20;
    if (input.argument_count == 3) {
        int n = atoi16(input.numlines.c_str()); // the word ends at its first zero byte
        if (n < 5)
            n = 5;
        // The word "20" thus gives 19, while a run without numlines keeps 20.
        size = n - 1;
    }
    if (!input.file_exists) {
        out.message("Can't open file: " + input.file_name + "\n");
        return {out.end(), 1};
    }
    // Paging a file into itself would read its own output: nothing is
    // written.
    if (input.file_is_output)
        return {out.end(), 1};

    size_t position = 0, next_key = 0;
    uint16_t counter = 0;
    for (;;) {
        std::string chunk;
        bool failed = false;
        for (;;) {
            if (position == input.file.size()) {
                failed = input.read_fails_at_end;
                break;
            }
            const char c = input.file[position++];
            chunk += c;
            // A line of 600 bytes and its line feed makes two chunks, of 509 and 92 bytes, and
            // both count.
            if (c == '\n' || chunk.size() == 509)
                break;
        }
        if (failed)
            return {out.end(), 255, next_key};
        if (chunk.empty())
            return {out.end(), 0, next_key};

        // With size 4 the prompt comes before the 4th and 8th chunks. The chunk is already read,
        // so a file that ends here returns without a prompt.
        if (counter % size == size - 1) {
            out.message(prompt);
            for (;;) {
                if (next_key == input.keys.size())
                    return {out.end(), input.key_read_fails_at_end ? 255 : 0, next_key};
                const char key = input.keys[next_key++];
                if (key == 'q' || key == 'Q')
                    return {out.end(), 0, next_key};
                if (key == ' ')
                    break;
            }
            out.message(erase);
        }
        ++counter;
        // A zero byte hides the rest of its chunk, line feed included, yet the chunk has been
        // counted.
        for (size_t i = 0; i < chunk.size() && chunk[i] != '\0'; ++i)
            out.text(chunk[i]);
    }
}
