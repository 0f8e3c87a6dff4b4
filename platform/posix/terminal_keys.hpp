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
// anything, q among them, and are dropped with it; in the UTF-8 form a
// value from 96 on takes two bytes, a UTF-8 character from U+0080 on. The
// SGR (ESC [ < ... M or m) and urxvt (ESC [ ... M) forms are plain
// sequences. rxvt's shifted editing keys end in '$' (ESC [ 3 $ for
// Shift+Delete), which ECMA-48 would take for an intermediate byte: after a
// digit it ends the sequence.
//
// A terminal set to send 8-bit controls gives ESC and the byte of 40h to
// 5Fh as one byte from 80h to 9Fh (CSI 9Bh, SS3 8Fh, DCS 90h, OSC 9Dh, ST
// 9Ch); a UTF-8 terminal encodes that byte (C2 9B). Both forms stand for
// their 7-bit ones, where the byte is no part of a UTF-8 character: Ï
// (C3 8F) is a letter.
//
// A lone Escape, and a sequence or string broken off, is dropped once no
// byte follows within a moment; once the bytes have shown that a sequence,
// string or mouse report has begun, its rest may come later.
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
    // The bytes so far can only be a sequence, a string or a report, not a
    // key typed after a lone Escape.
    bool shown = false;
    // The byte before this one, within a sequence.
    uint8_t previous = 0;
    // The fields of a mouse report still to come, and whether the last one
    // began with the first of two UTF-8 bytes.
    uint8_t mouse_fields_left = 0;
    bool mouse_field_open = false;
    // The bytes of a UTF-8 character still to come, and whether it began
    // with C2, whose second byte from 80h to 9Fh is a C1 control.
    uint8_t utf8_bytes_left = 0;
    bool after_c2 = false;
};

// Takes the next byte from the terminal. Returns the key it is, or -1 when
// it belongs to an escape sequence.
int key_from_terminal_byte(escape_sequence_state &state, unsigned char byte);

// Whether a sequence has begun: the next byte belongs to it only if it
// comes soon.
inline bool sequence_begun(const escape_sequence_state &state) {
    return state.now != escape_sequence_state::stage::none;
}

// Whether the sequence begun is surely one (its rest may take longer),
// rather than a lone Escape or one that a key typed after it may follow.
inline bool sequence_shown(const escape_sequence_state &state) {
    return state.shown;
}

// No byte came in time: the sequence so far, or a lone Escape, is dropped.
inline void end_sequence(escape_sequence_state &state) {
    state = escape_sequence_state();
}
