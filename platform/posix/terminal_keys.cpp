// SPDX-License-Identifier: MIT
#include "terminal_keys.hpp"

namespace {

constexpr unsigned char escape = 0x1B;
constexpr unsigned char control_sequence_introducer = '[';
constexpr unsigned char single_shift_three = 'O';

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
        // CSI and SS3 go on; any other byte is the key that Alt or Meta
        // was held with.
        state.now = byte == control_sequence_introducer || byte == single_shift_three
                        ? stage::in_sequence
                        : stage::none;
        return -1;
    case stage::in_sequence:
        if (is_parameter_or_intermediate(byte))
            return -1;
        // A final byte (0x40 to 0x7E) ends the sequence; an Escape begins
        // the next one; anything else breaks it off and is dropped with it.
        state.now = byte == escape ? stage::after_escape : stage::none;
        return -1;
    }
    return -1;
}
