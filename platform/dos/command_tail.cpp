// SPDX-License-Identifier: MIT
#include "command_tail.hpp"

namespace {

bool is_separator(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

int split_command_tail(const char *tail, unsigned length, char *storage, char **words,
                       int word_room) {
    const char *const end = tail + length;
    int count = 0;
    while (tail != end) {
        if (is_separator(*tail)) {
            ++tail;
            continue;
        }
        const bool quoted = *tail == '"';
        if (quoted)
            ++tail;
        // A word beyond word_room loses only its pointer: it is still parsed and copied, so
        // storage must have room for it too.
        if (count < word_room)
            words[count] = storage;
        ++count;
        while (tail != end) {
            // Tested before the plain quote below, so that a\"b stays one word, a"b; the check
            // against end keeps tail[1] inside the tail.
            if (*tail == '\\' && tail + 1 != end && tail[1] == '"') {
                *storage++ = '"';
                tail += 2;
                continue;
            }
            if (*tail == '"') {
                // A closing quote is used up; an opening one begins the
                // next word.
                if (quoted)
                    ++tail;
                break;
            }
            if (!quoted && is_separator(*tail))
                break;
            *storage++ = *tail++;
        }
        *storage++ = '\0';
    }
    // With word_room 2, three words give 2: the result covers only pointers that were set.
    return count < word_room ? count : word_room;
}
