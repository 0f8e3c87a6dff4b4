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
    for (unsigned n = c.below(3) == 0 ? c.below(3) : 0; n != 0; --n)
        bytes += static_cast<char>(0x20 + c.below(0x10)); // intermediates, space among them
    return bytes;
}

char final_byte(chooser &c) {
    return static_cast<char>(0x40 + c.below(0x3F)); // @ to ~
}

std::string number(chooser &c) {
    return std::to_string(1 + c.below(300));
}

// A sequence that Alt may precede: CSI, SS3 or a mouse report.
std::string sequence(chooser &c) {
    switch (c.below(5)) {
    case 0: {
        std::string bytes = "\x1b[" + parameters(c);
        const char final = final_byte(c);
        bytes += final;
        // CSI M with nothing between is a mouse report: its raw bytes follow.
        if (bytes == "\x1b[M")
            for (int n = 0; n < 3; ++n)
                bytes += static_cast<char>(c.byte());
        return bytes;
    }
    case 1: return "\x1bO" + parameters(c) + final_byte(c);
    case 2: { // the first mouse form: button, column and row, each plus 32
        std::string bytes = "\x1b[M";
        for (int n = 0; n < 3; ++n)
            bytes += c.below(2) == 0 ? c.in(" !qQ") : static_cast<char>(c.byte());
        return bytes;
    }
    case 3: // SGR: press M, release m
        return "\x1b[<" + std::to_string(c.below(100)) + ";" + number(c) + ";" + number(c) +
               (c.below(2) == 0 ? "M" : "m");
    default: // urxvt
        return "\x1b[" + std::to_string(32 + c.below(64)) + ";" + number(c) + ";" + number(c) + "M";
    }
}

std::string control_string(chooser &c) {
    std::string bytes = "\x1b";
    bytes += c.in("P]_^X");
    for (unsigned n = c.below(12); n != 0; --n) {
        unsigned char byte = static_cast<unsigned char>(c.byte());
        if (byte == 0x07)
            byte = 'q';
        if (byte == static_cast<unsigned char>(escape)) {
            // An Escape within is content unless a backslash or another
            // Escape follows it.
            bytes += escape;
            do
                byte = static_cast<unsigned char>(c.byte());
            while (byte == '\\' || byte == static_cast<unsigned char>(escape));
        }
        bytes += static_cast<char>(byte);
    }
    bytes += c.below(2) == 0 ? "\x1b\\" : "\x07";
    return bytes;
}

sent_key next_key(chooser &c) {
    sent_key key;
    switch (c.below(9)) {
    case 0:
    case 1:
    case 2: { // a plain key, often one that acts
        unsigned char byte = static_cast<unsigned char>(
            c.below(2) == 0 ? static_cast<unsigned char>(c.in(" qQx\r\x03")) : c.byte());
        if (byte == static_cast<unsigned char>(escape))
            byte = ' ';
        key.bytes = static_cast<char>(byte);
        if (acts(byte))
            key.acting = key.bytes;
        return key;
    }
    case 3: key.bytes = sequence(c); return key;
    case 4: { // Alt with a key: any byte that begins nothing
        unsigned char byte = static_cast<unsigned char>(
            c.below(2) == 0 ? static_cast<unsigned char>(c.in(" qQa")) : c.byte());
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
    while (c.more()) {
        const sent_key key = next_key(c);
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
