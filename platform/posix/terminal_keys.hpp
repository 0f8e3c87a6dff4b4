// SPDX-License-Identifier: MIT
// The keys in the bytes that a terminal sends. A key that has no code of its
// own (a function, cursor or keypad key, or a key with Alt or Meta) arrives
// as an escape sequence: Escape, then '[' (CSI) or 'O' (SS3) and the
// sequence's parameter, intermediate and final bytes by the grammar of
// ECMA-48, or Escape and one more byte for Alt or Meta; Alt held with a key
// that is itself a sequence puts one more Escape in front (ESC ESC O q).
// Such a key is one extended key, and it is dropped whole, so that F2
// (ESC O Q) does not quit. A terminal's answers are control strings (ESC P,
// ESC ], ESC _, ESC ^ or ESC X, up to ESC \ or BEL), dropped whole as well,
// so that a q inside one does not quit. A mouse click or move, where a
// program before left mouse reports on, comes as a sequence too: ESC [ M
// and three raw bytes (button, column and row, each plus 32), which may be
// anything, q among them, and are dropped with it; the SGR (ESC [ < ...
// M or m) and urxvt (ESC [ ... M) forms are plain sequences. A lone Escape,
// and a sequence or string broken off, is dropped once no byte follows
// within a moment.
#pragma once

#include <stdint.h>

struct escape_sequence_state {
    enum class stage : uint8_t {
        none,
        after_escape,
        after_introducer, // CSI, with no parameter yet
        in_sequence,
        in_string,
        string_escape,
        in_mouse_report,
    };
    stage now = stage::none;
    // The raw bytes of a mouse report still to come.
    uint8_t mouse_bytes_left = 0;
};

// Takes the next byte from the terminal. Returns the key it is, or -1 when
// it belongs to an escape sequence.
int key_from_terminal_byte(escape_sequence_state &state, unsigned char byte);

// Whether a sequence has begun: the next byte belongs to it only if it
// comes at once.
inline bool sequence_begun(const escape_sequence_state &state) {
    return state.now != escape_sequence_state::stage::none;
}

// No byte came at once: the sequence so far, or a lone Escape, is dropped.
inline void end_sequence(escape_sequence_state &state) {
    state.now = escape_sequence_state::stage::none;
}
