// SPDX-License-Identifier: MIT
#include "terminal_keys.hpp"

namespace {

constexpr unsigned char escape = 0x1B;
constexpr unsigned char control_sequence_introducer = '[';
constexpr unsigned char single_shift_three = 'O';
constexpr unsigned char bell = 0x07;
constexpr unsigned char string_terminator_end = '\\';
// CSI M with no parameter: a mouse report, whose button, column and row
// follow as one raw byte each.
constexpr unsigned char mouse_report_final = 'M';
constexpr uint8_t mouse_report_raw_bytes = 3;

// The bytes behind Escape that begin a control string: DCS, OSC, APC, PM
// and SOS.
bool begins_control_string(unsigned char byte) {
    return byte == 'P' || byte == ']' || byte == '_' || byte == '^' || byte == 'X';
}

bool is_parameter_or_intermediate(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x3F;
}

} // namespace

int key_from_terminal_byte(escape_sequence_state &state, unsigned char byte) {
    using stage = escape_sequence_state::stage;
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
            state.now = stage::none;
        return -1;
    case stage::after_introducer:
        if (byte == mouse_report_final) {
            state.now = stage::in_mouse_report;
            state.mouse_bytes_left = mouse_report_raw_bytes;
            return -1;
        }
        state.now = stage::in_sequence;
        return key_from_terminal_byte(state, byte);
    case stage::in_mouse_report:
        if (--state.mouse_bytes_left == 0)
            state.now = stage::none;
        return -1;
    case stage::in_sequence:
        if (is_parameter_or_intermediate(byte))
            return -1;
        // A final byte (0x40 to 0x7E) ends the sequence; an Escape begins
        // the next one; anything else breaks it off and is dropped with it.
        state.now = byte == escape ? stage::after_escape : stage::none;
        return -1;
    case stage::in_string:
        if (byte == bell)
            state.now = stage::none;
        else if (byte == escape)
            state.now = stage::string_escape;
        return -1;
    case stage::string_escape:
        // ESC \ ends the string; any other Escape is part of it.
        state.now = byte == string_terminator_end ? stage::none
                    : byte == escape              ? stage::string_escape
                                                  : stage::in_string;
        return -1;
    }
    return -1;
}
