// SPDX-License-Identifier: MIT
#include "screenful.hpp"

#include "platform.hpp"

namespace {

// The prompt, and behind it the erase line: a space blanks the prompt's
// line and leaves the cursor at its start, so that the next chunk is
// written where the prompt stood. One array: where a device's messages are
// queued from where they lie, the two follow each other as one piece.
const char prompt_and_erase_line[] = "\033[7m---MORE---[space to continue, or Q to quit] \033[m"
                                     "\r                                               \r";
const unsigned prompt_length = 51;
const unsigned erase_width = 47;
const char *const erase_line = prompt_and_erase_line + prompt_length;
const unsigned erase_line_length = 1 + erase_width + 1;
static_assert(sizeof prompt_and_erase_line == prompt_length + erase_line_length + 1,
              "the prompt, then a CR, the blanks, a CR");

const int space_key = ' ';

} // namespace

uint16_t next_pause(uint16_t counter, uint16_t screenful_size) {
    // In 32 bits even where int has 16: the sum may pass 65,535.
    const uint32_t at =
        static_cast<uint32_t>(counter) + (screenful_size - 1u - counter % screenful_size);
    return at <= 0xFFFFu ? static_cast<uint16_t>(at) : static_cast<uint16_t>(screenful_size - 1);
}

progress::value pause_for_key(output_stream &stream) {
    if (!write_message(stream, prompt_and_erase_line, prompt_length, false))
        return progress::failed;
    for (;;) {
        const int key = platform::read_key();
        if (key == platform::key_read_failed)
            return progress::failed;
        if (key == platform::key_wait_resumed) {
            if (!write_message(stream, prompt_and_erase_line, prompt_length, false))
                return progress::failed;
            continue;
        }
        if (key == platform::keys_ended || key == 'q' || key == 'Q')
            return progress::ended;
        if (key == space_key)
            break;
    }
    return write_message(stream, erase_line, erase_line_length, false) ? progress::go_on
                                                                       : progress::failed;
}
