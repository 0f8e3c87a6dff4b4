// SPDX-License-Identifier: MIT
#include "wide_text.hpp"

namespace {

// Converts text between UTF-16 units and zero-terminated UTF-8, and puts the long-path prefix
// before a full Windows name. The converters work one code point at a time and check the room, the
// closing zero included, before each write. They and the prefixing return the length without that
// zero, or -1, which can leave part of the result in the buffer with no zero behind it.
const uint32_t replacement_character = 0xFFFD;

bool is_high_surrogate(uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The number of bytes that the UTF-8 form of code_point takes.
size_t utf8_length(uint32_t code_point) {
    return code_point < 0x80 ? 1 : code_point < 0x800 ? 2 : code_point < 0x10000 ? 3 : 4;
}

// Fills from the last byte back, six bits at a time, so that what is left fits beside the length's
// mark in the first byte: U+20AC with length 3 gives AC, then 82, then E2. The length must be that
// of utf8_length.
void put_utf8(uint32_t code_point, char *at, size_t length) {
    static const unsigned char lead[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    for (size_t n = length - 1; n > 0; --n) {
        at[n] = static_cast<char>(0x80 | (code_point & 0x3F));
        code_point >>= 6;
    }
    at[0] = static_cast<char>(lead[length] | code_point);
}

// Decodes the UTF-8 sequence at *at, moving *at behind it: a surrogate in
// its three-byte form is taken as it is, as utf8_from_utf16 writes it.
uint32_t take_utf8(const unsigned char **at) {
    const unsigned char *p = *at;
    const unsigned char first = *p++;
    size_t length;
    uint32_t code_point;
    if (first < 0x80) {
        *at = p;
        return first;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        code_point = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        code_point = first & 0x0F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        code_point = first & 0x07;
    } else {
        *at = p;
        return replacement_character;
    }
    for (size_t n = 1; n < length; ++n, ++p) {
        // The closing zero is no continuation byte either, so a sequence cut short at the end of
        // the text is never read past. The byte that breaks a sequence is not consumed and is
        // decoded next as a first byte.
        if ((*p & 0xC0) != 0x80) {
            *at = p;
            return replacement_character;
        }
        code_point = code_point << 6 | (*p & 0x3F);
    }
    *at = p;
    // Overlong forms and code points beyond U+10FFFF stand for nothing.
    if (utf8_length(code_point) != length || code_point > 0x10FFFF)
        return replacement_character;
    return code_point;
}

} // namespace

long utf8_from_utf16(const uint16_t *units, size_t count, char *bytes, size_t room) {
    size_t written = 0;
    for (size_t n = 0; n < count; ++n) {
        uint32_t code_point = units[n];
        // A surrogate without its partner stays as it is and takes three bytes, so that
        // utf16_from_utf8 gives the same unit back.
        if (is_high_surrogate(code_point) && n + 1 < count && is_low_surrogate(units[n + 1])) {
            // D83D DE00 gives 10000h + F400h + 200h = U+1F600.
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (units[n + 1] - 0xDC00);
            ++n;
        }
        const size_t length = utf8_length(code_point);
        // The one byte more is for the closing zero. It also keeps written below room, so the
        // subtraction cannot wrap.
        if (room - written < length + 1)
            return -1;
        put_utf8(code_point, bytes + written, length);
        written += length;
    }
    // Only a room of 0 with no units to convert gets here with the two equal.
    if (written == room)
        return -1;
    bytes[written] = '\0';
    return static_cast<long>(written);
}

long utf16_from_utf8(const char *bytes, uint16_t *units, size_t room) {
    const unsigned char *at = reinterpret_cast<const unsigned char *>(bytes);
    size_t written = 0;
    while (*at != 0) {
        const uint32_t code_point = take_utf8(&at);
        const size_t length = code_point >= 0x10000 ? 2 : 1;
        if (room - written < length + 1)
            return -1;
        if (length == 2) {
            // U+1F600 less 10000h is F600h: its upper ten bits, 3Dh, give D83D and its lower ten,
            // 200h, give DE00.
            units[written++] = static_cast<uint16_t>(0xD800 + ((code_point - 0x10000) >> 10));
            units[written++] = static_cast<uint16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
        } else {
            units[written++] = static_cast<uint16_t>(code_point);
        }
    }
    if (written == room)
        return -1;
    units[written] = 0;
    return static_cast<long>(written);
}

namespace {

const uint16_t backslash = '\\';

// Appends the zero-terminated units of text to units[*length, room).
bool append(uint16_t *units, size_t room, size_t *length, const uint16_t *text) {
    for (; *text != 0; ++text) {
        // Keeps one unit free for the zero, which the caller writes after its last append.
        if (*length + 1 >= room)
            return false;
        units[(*length)++] = *text;
    }
    return true;
}

// MAX_PATH, the zero included.
constexpr size_t classic_path_units = 260;

bool is_letter(uint16_t unit) {
    return (unit >= 'A' && unit <= 'Z') || (unit >= 'a' && unit <= 'z');
}

} // namespace

// A length of 259 still fits with its zero; 260 does not.
bool needs_long_path_form(size_t full_length) {
    return full_length >= classic_path_units;
}

// The name must be a full one: a relative name, or a drive without a backslash such as C:name,
// gives -1.
long long_path_form(const uint16_t *full_name, uint16_t *units, size_t room) {
    static const uint16_t long_prefix[] = {backslash, backslash, '?', backslash, 0};
    static const uint16_t share_prefix[] = {backslash, backslash, '?', backslash, 'U', 'N', 'C', 0};
    size_t length = 0;
    const uint16_t *rest = full_name;
    bool fits;
    if (full_name[0] == backslash && full_name[1] == backslash) {
        // \\?\ and \\.\ are taken as they stand already.
        if ((full_name[2] == '?' || full_name[2] == '.') && full_name[3] == backslash)
            fits = true;
        else {
            fits = append(units, room, &length, share_prefix);
            // One of the two leading backslashes stays, as the share prefix ends without one:
            // \\server\share becomes \\?\UNC\server\share.
            rest = full_name + 1;
        }
    } else if (is_letter(full_name[0]) && full_name[1] == ':' && full_name[2] == backslash) {
        fits = append(units, room, &length, long_prefix);
    } else {
        return -1;
    }
    if (!fits || !append(units, room, &length, rest))
        return -1;
    units[length] = 0;
    return static_cast<long>(length);
}
