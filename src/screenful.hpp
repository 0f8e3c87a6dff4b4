// The screenful check: counts the chunks and pauses for a key before the
// chunks that end a screenful.
#pragma once

#include <stdint.h>

enum class check_answer { go_on, quit, write_failed };

// The counter value, at or after counter, before whose chunk the next pause
// comes: the remainder test (counter % size == size - 1) of a 16-bit counter
// that wraps from 65,535 to 0.
uint16_t next_pause(uint16_t counter, uint16_t screenful_size);

// Shows the prompt and waits for space, q or Q; any other key is dropped.
// The end of key input counts as q.
check_answer pause_for_key();

// The check for one chunk. chunk_counter is raised for every chunk let
// through; pause_at is the counter value of the next pause.
inline check_answer screenful_check(uint16_t &chunk_counter, uint16_t &pause_at,
                                    uint16_t screenful_size) {
    if (chunk_counter == pause_at) {
        const check_answer answer = pause_for_key();
        if (answer != check_answer::go_on)
            return answer;
        pause_at = next_pause(static_cast<uint16_t>(chunk_counter + 1), screenful_size);
    }
    ++chunk_counter;
    return check_answer::go_on;
}
