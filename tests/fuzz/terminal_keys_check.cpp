// SPDX-License-Identifier: MIT
#include "terminal_keys_check.hpp"

#include "terminal_keys.hpp"

#include <vector>

namespace {

const char escape = '\x1b';

// Takes the input's bytes in turn; 0 once they run out.
struct chooser {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    // Whether an 8-bit control may come as its raw byte: not where it would
    // be the next byte of a UTF-8 character begun before.
    bool raw_control_fits = true;
    unsigned byte() {
        return at < size ? data[at++] : 0;
    }
    bool more() const {
        return at < size;
    }
    unsigned below(unsigned n) {
        return byte() % n;
    }
    char in(const char *set) {
        const std::string all(set);
        return all[below(static_cast<unsigned>(all.size()))];
    }
};

bool acts(unsigned char key) {
    return key == ' ' || key == 'q' || key == 'Q';
}

bool is_c1(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F;
}

// A byte of a key or string that stands for itself: never an 8-bit
// control, which a terminal sends only as one.
unsigned char plain_byte(chooser &c) {
    const unsigned char byte = static_cast<unsigned char>(c.byte());
    return is_c1(byte) ? static_cast<unsigned char>('q') : byte;
}

// Escape and second, or the 8-bit control that stands for them: its raw
// byte or its UTF-8 form.
std::string introducer(chooser &c, char second) {
    const char control = static_cast<char>(second + 0x40);
    switch (c.below(3)) {
    case 0:
        if (c.raw_control_fits)
            return std::string(1, control);
        [[fallthrough]];
    case 1: return std::string("\xc2") + control;
    default: return std::string(1, escape) + second;
    }
}

// The string terminator, as ESC \, BEL, ST or ST in UTF-8; the raw byte
// only where it is no UTF-8 character's next byte.
std::string string_terminator(chooser &c, unsigned char last) {
    switch (c.below(4)) {
    case 0: return "\x07";
    case 1:
        if (last < 0x80)
            return "\x9c";
        [[fallthrough]];
    case 2: return "\xc2\x9c";
    default: return "\x1b\\";
    }
}

// One key as a terminal sends it, and the key that acts, if any.
struct sent_key {
    std::string bytes;
    std::string acting;
    bool needs_pause = false; // a lone Escape or a sequence cut short
};

std::string parameters(chooser &c) {
    std::string bytes;
    for (unsigned n = c.below(5); n != 0; --n)
        bytes += static_cast<char>(0x30 + c.below(0x10)); // 0-9 : ; < = > ?
    for (unsigned n = c.below(3) == 0 ? c.below(3) : 0; n != 0; --n) {
        char intermediate = static_cast<char>(0x20 + c.below(0x10)); // space among them
        // A $ behind a digit ends rxvt's shifted keys.
        if (intermediate == '$' && !bytes.empty() && bytes.back() >= '0' && bytes.back() <= '9')
            intermediate = '#';
        bytes += intermediate;
    }
    return bytes;
}

// A mouse report's field: in the raw form one byte, never one that would
// begin a UTF-8 field of two; in the UTF-8 form a value from 80h on takes
// two bytes.
std::string mouse_field(chooser &c, bool utf8) {
    if (!utf8) {
        unsigned char byte = c.below(2) == 0 ? static_cast<unsigned char>(c.in(" !qQ"))
                                             : static_cast<unsigned char>(c.byte());
        if (byte >= 0xC2 && byte <= 0xDF)
            byte = static_cast<unsigned char>(byte - 0x40);
        return std::string(1, static_cast<char>(byte));
    }
    const unsigned value = 0x20 + c.below(2) * c.byte() * 4 + c.below(0x60);
    if (value < 0x80)
        return std::string(1, static_cast<char>(value));
    return {static_cast<char>(0xC0 | value >> 6), static_cast<char>(0x80 | (value & 0x3F))};
}

char final_byte(chooser &c) {
    return static_cast<char>(0x40 + c.below(0x3F)); // @ to ~
}

std::string number(chooser &c) {
    return std::to_string(1 + c.below(300));
}

// A sequence that Alt may precede: CSI, SS3 or a mouse report.
std::string sequence(chooser &c) {
    switch (c.below(6)) {
    case 0: {
        const std::string csi = introducer(c, '[');
        const std::string rest = parameters(c) + final_byte(c);
        std::string bytes = csi + rest;
        // CSI M with nothing between is a mouse report: its raw bytes follow.
        if (rest == "M")
            for (int n = 0; n < 3; ++n)
                bytes += mouse_field(c, false);
        return bytes;
    }
    case 1: return introducer(c, 'O') + parameters(c) + final_byte(c);
    case 2: { // the first mouse form: button, column and row, each plus 32
        const bool utf8 = c.below(2) == 0;
        std::string bytes = introducer(c, '[') + "M";
        for (int n = 0; n < 3; ++n)
            bytes += mouse_field(c, utf8);
        return bytes;
    }
    case 3: // SGR: press M, release m
        return introducer(c, '[') + "<" + std::to_string(c.below(100)) + ";" + number(c) + ";" +
               number(c) + (c.below(2) == 0 ? "M" : "m");
    case 4: // rxvt's shifted editing keys
        return introducer(c, '[') + std::to_string(c.below(9)) + "$";
    default: // urxvt
        return introducer(c, '[') + std::to_string(32 + c.below(64)) + ";" + number(c) + ";" +
               number(c) + "M";
    }
}

std::string control_string(chooser &c) {
    std::string bytes = introducer(c, c.in("P]_^X"));
    unsigned char last = static_cast<unsigned char>(bytes.back());
    for (unsigned n = c.below(12); n != 0; --n) {
        unsigned char byte = plain_byte(c);
        if (byte == 0x07)
            byte = 'q';
        if (byte == static_cast<unsigned char>(escape)) {
            // An Escape within is content unless a backslash or another
            // Escape follows it.
            bytes += escape;
            do
                byte = plain_byte(c);
            while (byte == '\\' || byte == static_cast<unsigned char>(escape));
        }
        bytes += static_cast<char>(byte);
        last = byte;
    }
    return bytes + string_terminator(c, last);
}

sent_key next_key(chooser &c) {
    sent_key key;
    switch (c.below(9)) {
    case 0:
    case 1:
    case 2: { // a plain key, often one that acts
        unsigned char byte =
            c.below(2) == 0 ? static_cast<unsigned char>(c.in(" qQx\r\x03")) : plain_byte(c);
        if (byte == static_cast<unsigned char>(escape))
            byte = ' ';
        key.bytes = static_cast<char>(byte);
        if (acts(byte))
            key.acting = key.bytes;
        return key;
    }
    case 3: key.bytes = sequence(c); return key;
    case 4: { // Alt with a key: any byte that begins nothing
        unsigned char byte =
            c.below(2) == 0 ? static_cast<unsigned char>(c.in(" qQa")) : plain_byte(c);
        const std::string begins("[OP]_^X\x1b");
        if (begins.find(static_cast<char>(byte)) != std::string::npos)
            byte = 'q';
        key.bytes = std::string(1, escape) + static_cast<char>(byte);
        return key;
    }
    case 5: // Alt before a sequence
        key.bytes = "\x1b" + sequence(c);
        return key;
    case 6: key.bytes = control_string(c); return key;
    case 7: // a lone Escape
        key.bytes = "\x1b";
        key.needs_pause = true;
        return key;
    default: { // a sequence or string broken off by a pause
        const std::string whole = c.below(2) == 0 ? sequence(c) : control_string(c);
        key.bytes = whole.substr(0, 1 + c.below(static_cast<unsigned>(whole.size() - 1)));
        key.needs_pause = true;
        return key;
    }
    }
}

} // namespace

terminal_keys_outcome check_terminal_keys(const uint8_t *data, size_t size) {
    chooser c{data, size};
    terminal_keys_outcome outcome;
    escape_sequence_state state;
    auto pause = [&]() {
        outcome.sent += "\xff|";
        if (sequence_begun(state))
            end_sequence(state);
    };
    unsigned char last_sent = 0;
    while (c.more()) {
        c.raw_control_fits = last_sent < 0x80;
        const sent_key key = next_key(c);
        last_sent = static_cast<unsigned char>(key.bytes.back());
        outcome.sent += key.bytes;
        outcome.reference += key.acting;
        for (const char byte : key.bytes) {
            const int got = key_from_terminal_byte(state, static_cast<unsigned char>(byte));
            if (got >= 0 && acts(static_cast<unsigned char>(got)))
                outcome.reader += static_cast<char>(got);
        }
        if (key.needs_pause || c.below(4) == 0)
            pause();
    }
    return outcome;
}
