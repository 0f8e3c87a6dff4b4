// SPDX-License-Identifier: MIT
#include "terminal_keys.hpp"

namespace {

using stage = escape_sequence_state::stage;

constexpr unsigned char escape = 0x1B;
constexpr unsigned char control_sequence_introducer = '[';
constexpr unsigned char single_shift_three = 'O';
constexpr unsigned char bell = 0x07;
constexpr unsigned char string_terminator_end = '\\';
// CSI M with no parameter: a mouse report, whose button, column and row
// follow as one raw byte each.
constexpr unsigned char mouse_report_final = 'M';
constexpr uint8_t mouse_report_fields = 3;
// rxvt's final byte of a shifted editing key.
constexpr unsigned char shifted_key_final = '$';
// An 8-bit control is its 7-bit form's second byte plus this.
constexpr unsigned char c1_offset = 0x40;
constexpr unsigned char c1_first = 0x80, c1_last = 0x9F;
constexpr unsigned char utf8_c1_lead = 0xC2;

// The bytes behind Escape that begin a control string: DCS, OSC, APC, PM
// and SOS.
bool begins_control_string(unsigned char byte) {
    return byte == 'P' || byte == ']' || byte == '_' || byte == '^' || byte == 'X';
}

bool is_parameter_or_intermediate(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x3F;
}

bool is_digit(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

bool is_c1_control(unsigned char byte) {
    return byte >= c1_first && byte <= c1_last;
}

bool is_utf8_continuation(unsigned char byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// How many bytes follow a UTF-8 character's first byte.
uint8_t utf8_bytes_after(unsigned char byte) {
    return byte >= 0xC2 && byte <= 0xDF   ? 1
           : byte >= 0xE0 && byte <= 0xEF ? 2
           : byte >= 0xF0 && byte <= 0xF4 ? 3
                                          : 0;
}

void end(escape_sequence_state &state) {
    state.now = stage::none;
    state.shown = false;
}

// The 7-bit grammar, byte by byte.
int take_byte(escape_sequence_state &state, unsigned char byte) {
    const unsigned char previous = state.previous;
    state.previous = byte;
    switch (state.now) {
    case stage::none:
        if (byte != escape)
            return byte;
        state.now = stage::after_escape;
        return -1;
    case stage::after_escape:
        // CSI and SS3 go on, and so does a control string; another Escape
        // is Alt held with a key that sends a sequence; any other byte is
        // the key that Alt or Meta was held with.
        if (byte == control_sequence_introducer)
            state.now = stage::after_introducer;
        else if (byte == single_shift_three)
            state.now = stage::in_sequence;
        else if (begins_control_string(byte))
            state.now = stage::in_string;
        else if (byte != escape)
            end(state);
        return -1;
    case stage::after_introducer:
        if (byte == mouse_report_final) {
            state.now = stage::in_mouse_report;
            state.shown = true;
            state.mouse_fields_left = mouse_report_fields;
            state.mouse_field_open = false;
            return -1;
        }
        state.now = stage::in_sequence;
        return take_byte(state, byte);
    case stage::in_mouse_report: return -1; // its bytes never come here
    case stage::in_sequence:
        if (byte == shifted_key_final && is_digit(previous)) {
            end(state);
            return -1;
        }
        if (is_parameter_or_intermediate(byte)) {
            state.shown = true;
            return -1;
        }
        // A final byte (0x40 to 0x7E) ends the sequence; an Escape begins
        // the next one; anything else breaks it off and is dropped with it.
        end(state);
        if (byte == escape)
            state.now = stage::after_escape;
        return -1;
    case stage::in_string:
        if (byte == bell)
            end(state);
        else if (byte == escape)
            state.now = stage::string_escape;
        else
            state.shown = true;
        return -1;
    case stage::string_escape:
        // ESC \ ends the string; any other Escape is part of it.
        if (byte == string_terminator_end)
            end(state);
        else
            state.now = byte == escape ? stage::string_escape : stage::in_string;
        return -1;
    }
    return -1;
}

// An 8-bit control stands for Escape and its 7-bit second byte; one that
// begins a sequence or string shows at once that one has begun.
int take_c1_control(escape_sequence_state &state, unsigned char byte) {
    take_byte(state, escape);
    take_byte(state, static_cast<unsigned char>(byte - c1_offset));
    state.shown = state.now == stage::after_introducer || state.now == stage::in_sequence ||
                  state.now == stage::in_string;
    return -1;
}

// A mouse report's raw fields, one byte each, or two where the first is a
// UTF-8 character's first of two and a continuation byte follows.
int take_mouse_byte(escape_sequence_state &state, unsigned char byte) {
    if (state.mouse_field_open) {
        state.mouse_field_open = false;
        if (is_utf8_continuation(byte)) {
            if (state.mouse_fields_left == 0)
                end(state);
            return -1;
        }
        if (state.mouse_fields_left == 0) {
            end(state);
            return key_from_terminal_byte(state, byte);
        }
    }
    --state.mouse_fields_left;
    state.mouse_field_open = utf8_bytes_after(byte) == 1;
    if (state.mouse_fields_left == 0 && !state.mouse_field_open)
        end(state);
    return -1;
}

} // namespace

int key_from_terminal_byte(escape_sequence_state &state, unsigned char byte) {
    if (state.now == stage::in_mouse_report)
        return take_mouse_byte(state, byte);
    if (state.utf8_bytes_left != 0 && is_utf8_continuation(byte)) {
        --state.utf8_bytes_left;
        const bool after_c2 = state.after_c2;
        state.after_c2 = false;
        if (after_c2 && is_c1_control(byte))
            return take_c1_control(state, byte);
        return take_byte(state, byte);
    }
    state.utf8_bytes_left = utf8_bytes_after(byte);
    state.after_c2 = byte == utf8_c1_lead;
    if (is_c1_control(byte))
        return take_c1_control(state, byte);
    return take_byte(state, byte);
}
