// SPDX-License-Identifier: MIT
// The screenful check: counts the chunks and pauses for a key before the
// chunks that end a screenful.
#pragma once

#include "output_stream.hpp"

#include <stdint.h>

// How a step of the display ends: it goes on, the display has ended (end of
// file, q or Q, or the end of the keys), or a read or write failed.
struct progress {
    enum value { go_on, ended, failed };
};

// The counter value, at or after counter, before whose chunk the next pause
// comes: the remainder test (counter % size == size - 1) of a 16-bit counter
// that wraps from 65,535 to 0.
uint16_t next_pause(uint16_t counter, uint16_t screenful_size);

// Shows the prompt and waits for space, q or Q; any other key is dropped.
// The end of key input counts as q; a failed key read fails the display.
progress::value pause_for_key(output_stream &stream);

// The chunks of the run and where the next pause falls.
struct screenful {
    uint16_t size;
    uint16_t chunk_counter;
    uint16_t pause_at;

    explicit screenful(uint16_t screenful_size)
        : size(screenful_size), chunk_counter(0), pause_at(next_pause(0, screenful_size)) {}

    // Whether the next chunk is the one before which the prompt comes.
    bool pause_is_next() const {
        return chunk_counter == pause_at;
    }

    // Lets one chunk through, pausing first when a screenful is complete.
    progress::value let_through(output_stream &stream) {
        if (pause_is_next()) {
            const progress::value answer = pause_for_key(stream);
            if (answer != progress::go_on)
                return answer;
            pause_at = next_pause(static_cast<uint16_t>(chunk_counter + 1), size);
        }
        ++chunk_counter;
        return progress::go_on;
    }

    // How many chunks come before the next pause.
    unsigned chunks_before_pause() const {
        return static_cast<uint16_t>(pause_at - chunk_counter);
    }

    // Lets count chunks through at once when no pause falls before any of
    // them; otherwise lets none through and returns false.
    bool let_through_without_pause(unsigned count) {
        if (count > chunks_before_pause())
            return false;
        chunk_counter = static_cast<uint16_t>(chunk_counter + count);
        return true;
    }
};
