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
            // A pause matters only inside a sequence; between keys there is nothing to end.
            if (sequence_begun(state))
                end_sequence(state);
            continue;
        }
        // Where char is signed, a byte such as 0x9B would arrive as a negative number without the
        // cast.
        const int key = key_from_terminal_byte(state, static_cast<unsigned char>(byte));
        // A negative result means that the byte gave no key, because the reader took it as part of
        // a sequence.
        if (key >= 0)
            keys += static_cast<char>(key);
    }
    return keys;
}

// Most cases put a space, q or Q inside a sequence, where it must vanish, and another right behind
// it, where it must pass. The second shows that the reader stopped at the right byte: one that
// stops late swallows it, one that stops early lets a byte of the sequence through.
TEST(TerminalKeys, EscapeSequencesAreDroppedWhole) {
    const struct {
        const char *what;
        // Built from a literal, so a zero byte would cut the case short.
        std::string bytes;
        // Holds what passes, in order, and not just the keys that act: a byte the reader has no
        // use for still counts here.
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
        // A value from 96 on in the UTF-8 form: two bytes, U+0080 and on.
        {"a UTF-8 click at column 100 and row 49", "\x1b[M \xc2\x84Q ", " "},
        {"a UTF-8 click at row 100", "\x1b[M !\xc2\x84q", "q"},
        {"a raw row of 0xC2 with a key behind it", "\x1b[M !\xc2q", "q"},
        {"rxvt's Shift+Delete and Shift+Home", "\x1b[3$ \x1b[7$q", " q"},
        {"a $ after no digit is an intermediate", "\x1b[$q ", " "},
    };
    // The mouse cases turn on length. Column 100 is sent as 100 + 32 = 132, which in UTF-8 is the
    // two bytes C2 84, so that report is one byte longer than a plain one. A raw C2 as the last
    // value looks the same at first; the q behind it is no continuation byte, so the report is
    // over and q is a key.
    for (const auto &c : cases)
        EXPECT_EQ(keys_from(c.bytes), c.keys) << c.what;
}

// An 8-bit control is its escape's second byte plus 0x40: 'O' (4F) gives 8F for SS3 and '[' (5B)
// gives 9B for CSI. Some literals are split because a hex escape takes in the hex digits that
// follow: "\x9b" with a 1 directly behind it would be one escape and not two bytes.
TEST(TerminalKeys, EightBitControlsStandForTheirEscapes) {
    const struct {
        const char *what;
        std::string bytes;
        // In the UTF-8 form of a control the lead byte C2 appears among the keys, because it has
        // been passed on before the next byte shows that a control was meant. After C3, C4 or E2
        // the same second byte completes a letter or sign, so the reader has to know where in a
        // character it is.
        std::string keys;
    } cases[] = {
        {"F2 as SS3", "\x8fQ ", " "},
        {"keypad 1 in application mode as SS3", "\x8fq", ""},
        {"Ctrl-F2 as CSI",
         "\x9b"
         "1;5Qq",
         "q"},
        {"a settings answer as DCS up to ST",
         "\x90"
         "1$r0\"q\x9c ",
         " "},
        {"a title as OSC up to BEL",
         "\x9d"
         "0;q\x07Q",
         "Q"},
        {"a string ended by ESC \\", "\x9fq\x1b\\q", "q"},
        {"F2 as UTF-8 SS3", "\xc2\x8fQ ", "\xc2 "},
        {"a CSI in UTF-8",
         "\xc2\x9b"
         "2 q",
         "\xc2"},
        {"an OSC in UTF-8 up to a UTF-8 ST",
         "\xc2\x9d"
         "0;q\xc2\x9cq",
         "\xc2q"},
        {"an 8-bit mouse report", "\x9bM Qq ", " "},
        {"Alt before an 8-bit CSI",
         "\x1b\x9b"
         "Aq",
         "q"},
        {"a title with U (C3 9C) in it is no ST",
         "\x9d"
         "0;\xc3\x9cq\x07 ",
         " "},
        // The same bytes inside a UTF-8 character are letters.
        {"I with diaeresis, then q", "\xc3\x8fq", "\xc3\x8fq"},
        {"e with caron, then q", "\xc4\x9bq", "\xc4\x9bq"},
        {"a three-byte character holding 9Bh", "\xe2\x9b\x84q", "\xe2\x9b\x84q"},
        {"an 8-bit control after a character's last byte", "\xc3\x8f\x8fQ ", "\xc3\x8f "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(keys_from(c.bytes), c.keys) << c.what;
}

// A lone Escape, or one that a typed key may follow, is dropped within a
// moment; bytes that can only be a sequence, string or report may be
// followed by their rest later.
TEST(TerminalKeys, ASequenceIsShownOnceItsBytesCanBeNothingElse) {
    const struct {
        std::string bytes;
        bool begun;
        // Can be true only while begun is: a lone Escape has begun a sequence but is not shown, as
        // it may be a key by itself, while "\x1b[1" is both.
        bool shown;
    } cases[] = {
        {"\x1b", true, false},        {"\x1b[", true, false},      {"\x1bO", true, false},
        {"\x1bP", true, false},       {"\x1b]", true, false},      {"\x1b[1", true, true},
        {"\x1b[1;", true, true},      {"\x1bP1$r2", true, true},   {"\x1b]0;title", true, true},
        {"\x1b]0;t\x1b", true, true}, {"\x1b[M", true, true},      {"\x1b[M ", true, true},
        {"\x9b", true, true},         {"\xc2\x9b", true, true},    {"\x90", true, true},
        {"\x1b[1;5Q", false, false},  {"\x1b[M !!", false, false}, {"\x1bq", false, false},
        {"\xc2", false, false},
    };
    for (const auto &c : cases) {
        escape_sequence_state state;
        // The keys are ignored here; only the state left after the last byte counts. The Q of
        // "\x1b[1;5Q" completes its sequence, so both answers are false again.
        for (const char byte : c.bytes)
            key_from_terminal_byte(state, static_cast<unsigned char>(byte));
        EXPECT_EQ(sequence_begun(state), c.begun) << c.bytes;
        EXPECT_EQ(sequence_shown(state), c.shown) << c.bytes;
    }
}

} // namespace
