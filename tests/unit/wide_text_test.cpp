// SPDX-License-Identifier: MIT
#include "wide_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string to_utf8(const std::vector<uint16_t> &units) {
    char bytes[64];
    const long length = utf8_from_utf16(units.data(), units.size(), bytes, sizeof bytes);
    // No case expects this text, so a refusal cannot pass for a result; to_utf16() uses 0xDEAD in
    // the same way.
    return length < 0 ? "<no room>" : std::string(bytes, static_cast<size_t>(length));
}

std::vector<uint16_t> to_utf16(const std::string &bytes) {
    uint16_t units[64];
    // No length is passed: the zero behind the string ends the input, and 64 counts units, not
    // bytes.
    const long length = utf16_from_utf8(bytes.c_str(), units, 64);
    return length < 0 ? std::vector<uint16_t>{0xDEAD}
                      : std::vector<uint16_t>(units, units + length);
}

// Every word comes back as the very units it was: the file names that
// Windows allows, unpaired surrogates among them, open as they are.
TEST(WideText, WordsComeBackUnitForUnit) {
    // The pair D83D DE00 is 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, four bytes. A surrogate
    // alone is written in the three-byte form, D800 as ED A0 80, which strict UTF-8 forbids but
    // which keeps the unit.
    const struct {
        const char *what;
        std::vector<uint16_t> units;
        std::string utf8;
    } cases[] = {
        {"ASCII", {'a', '.', 't', 'x', 't'}, "a.txt"},
        {"two- and three-byte forms", {0x0436, 0x20AC}, "\xD0\xB6\xE2\x82\xAC"},
        {"Latin-1 letters take two bytes",
         {0x00E9, 0x00DC, 0x0080, 0x00FF},
         "\xC3\xA9\xC3\x9C\xC2\x80\xC3\xBF"},
        {"a surrogate pair is one four-byte character", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"a high surrogate alone",
         {'a', 0xD800, 'b'},
         "a\xED\xA0\x80"
         "b"},
        {"a low surrogate alone", {0xDC00}, "\xED\xB0\x80"},
        {"a high surrogate at the end", {'x', 0xDBFF}, "x\xED\xAF\xBF"},
        {"low before high is two unpaired", {0xDC00, 0xD800}, "\xED\xB0\x80\xED\xA0\x80"},
        {"the empty word", {}, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(to_utf8(c.units), c.utf8) << c.what;
        // Starts from the expected bytes and not from the first conversion's result, so that a
        // fault in one direction does not hide or cause one in the other.
        EXPECT_EQ(to_utf16(c.utf8), c.units) << c.what;
    }
}

// The number of replacements is fixed as well: a cut sequence gives one for its two bytes, the
// overlong form one for each byte, and the four bytes beyond U+10FFFF one together.
TEST(WideText, BytesThatAreNoUtf8BecomeReplacementCharacters) {
    const struct {
        const char *what;
        std::string bytes;
        std::vector<uint16_t> units;
    } cases[] = {
        {"a lone continuation byte",
         "a\x80"
         "b",
         {'a', 0xFFFD, 'b'}},
        {"a sequence cut short",
         "\xE2\x82"
         "c",
         {0xFFFD, 'c'}},
        {"an overlong form", "\xC0\xAF", {0xFFFD, 0xFFFD}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(to_utf16(c.bytes), c.units) << c.what;
}

TEST(WideText, WhatDoesNotFitIsRefused) {
    // Two characters of three bytes make 6, and the zero needs a seventh. The returned length
    // leaves the zero out, hence 6 from a buffer of 7.
    const uint16_t units[] = {0x20AC, 0x20AC};
    char bytes[6];
    EXPECT_EQ(utf8_from_utf16(units, 2, bytes, sizeof bytes), -1) << "no room for the zero";
    char enough[7];
    EXPECT_EQ(utf8_from_utf16(units, 2, enough, sizeof enough), 6);
    uint16_t wide[2];
    EXPECT_EQ(utf16_from_utf8("ab", wide, 2), -1) << "no room for the zero";
    EXPECT_EQ(utf16_from_utf8("\xF0\x9F\x98\x80", wide, 2), -1) << "a pair needs two units";
}

} // namespace

namespace {

// Widens each char to one unit, which is right for ASCII names alone. The name gets its own zero
// because long_path_form() is given no length, and room must not exceed the 64 units here.
std::string long_form_of(const std::string &full_name, size_t room = 64) {
    std::vector<uint16_t> name(full_name.begin(), full_name.end());
    name.push_back(0);
    uint16_t units[64];
    const long length = long_path_form(name.data(), units, room);
    return length < 0 ? "<none>" : std::string(units, units + length);
}

// A name of MAX_PATH units or more opens only in its long-path form.
TEST(WideText, LongNamesTakeTheLongPathForm) {
    const struct {
        const char *what;
        std::string full_name;
        std::string long_form;
    } cases[] = {
        {"a drive's name", "C:\\notes\\big.txt", "\\\\?\\C:\\notes\\big.txt"},
        {"a lower-case drive letter", "d:\\a", "\\\\?\\d:\\a"},
        {"a share's name", "\\\\server\\share\\a.txt", "\\\\?\\UNC\\server\\share\\a.txt"},
        {"a long-path form already", "\\\\?\\C:\\a", "\\\\?\\C:\\a"},
        {"a device's name", "\\\\.\\pipe\\keys", "\\\\.\\pipe\\keys"},
        {"a name that is not a full one", "notes\\a.txt", "<none>"},
        {"a drive without its root", "C:a.txt", "<none>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(long_form_of(c.full_name), c.long_form) << c.what;
    // The name has 8 units and the prefix 4, so 12 are filled before the zero; a room of 13 is the
    // least that works.
    EXPECT_EQ(long_form_of("C:\\a.txt", 12), "<none>") << "no room for the zero behind it";
    // MAX_PATH units hold a name of 259 and its zero.
    EXPECT_FALSE(needs_long_path_form(259)) << "259 units and the zero fit";
    // The length given leaves the zero out: 260 units and the zero make 261, one more than
    // MAX_PATH.
    EXPECT_TRUE(needs_long_path_form(260)) << "no room for the zero";
    EXPECT_TRUE(needs_long_path_form(261));
    EXPECT_EQ(long_form_of("C:\\a.txt", 13), "\\\\?\\C:\\a.txt") << "room enough";
}

} // namespace
