// SPDX-License-Identifier: MIT
#include "terminal_keys.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds bytes to the key reader as a terminal sends them; '|' stands for a
// moment in which no byte comes. Gives the keys, in order.
std::string keys_from(const std::string &bytes) {
    escape_sequence_state state;
    std::string keys;
    for (const char byte : bytes) {
        if (byte == '|') {
            if (sequence_begun(state))
                end_sequence(state);
            continue;
        }
        const int key = key_from_terminal_byte(state, static_cast<unsigned char>(byte));
        if (key >= 0)
            keys += static_cast<char>(key);
    }
    return keys;
}

TEST(TerminalKeys, EscapeSequencesAreDroppedWhole) {
    const struct {
        const char *what;
        std::string bytes;
        std::string keys;
    } cases[] = {
        {"plain keys pass", "a q Q", "a q Q"},
        {"F2 (SS3)", "\x1bOQ", ""},
        {"keypad 1 in application mode", "\x1bOq ", " "},
        {"Shift-F2 (CSI with parameters)", "\x1b[1;2Qq", "q"},
        {"PgDn", "\x1b[6~ ", " "},
        {"an intermediate space belongs to the sequence", "\x1b[0 q", ""},
        {"SS3 with a parameter", "\x1bO2Q ", " "},
        {"Alt with a key", "\x1bq\x1bQ\x1b ", ""},
        {"Alt+Escape alone", "\x1b\x1b|q", "q"},
        {"Alt with a keypad key in application mode", "\x1b\x1bOq ", " "},
        {"Alt with a cursor key", "\x1b\x1b[Aq", "q"},
        {"Alt with a key after Alt+Escape", "\x1b\x1bq ", " "},
        {"a settings answer (DCS) up to ESC \\", "\x1bP1$r0\"q\x1b\\ ", " "},
        {"a title (OSC) up to BEL", "\x1b]0;quit q\x07Q", "Q"},
        {"APC, PM and SOS strings", "\x1b_q\x1b\\\x1b^q\x07\x1bXq\x1b\\q", "q"},
        {"an Escape inside a string that is no terminator", "\x1bPq\x1bq\x1b\x1b\\ ", " "},
        {"a string broken off by a pause", "\x1b]0;q|q", "q"},
        {"a lone Escape is dropped once nothing follows", "\x1b| ", " "},
        {"a sequence cut off by a pause", "\x1b[1;|Q", "Q"},
        {"an Escape inside a sequence begins the next", "\x1b[1\x1bOQ ", " "},
        {"a control byte breaks a sequence off and goes with it", "\x1b[1\x03 ", " "},
        {"bytes above 0x7F pass outside sequences", "\xe9\x9b", "\xe9\x9b"},
        // A click's button, column and row, each plus 32: a left click at
        // column 1, row 1 is "SP ! !"; column or row 49 is Q, 81 is q.
        {"a left click", "\x1b[M !!q", "q"},
        {"a click in column 49 and row 81", "\x1b[M Qq ", " "},
        {"a release and a wheel move", "\x1b[M#qQ\x1b[M`!! ", " "},
        {"a mouse report after Alt's Escape", "\x1b\x1b[M Qq", ""},
        {"a mouse report cut off by a pause", "\x1b[M |q", "q"},
        {"SGR reports, press and release", "\x1b[<0;49;81M\x1b[<0;49;81mq", "q"},
        {"a urxvt report", "\x1b[32;49;81M ", " "},
        {"CSI with a parameter and M is no mouse report", "\x1b[2Mq", "q"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keys_from(c.bytes), c.keys) << c.what;
}

} // namespace
