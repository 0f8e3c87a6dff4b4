// SPDX-License-Identifier: MIT
#include "screenful.hpp"

#include "platform.hpp"

namespace {

const char prompt[] = "\033[7m---MORE---[space to continue, or Q to quit] \033[m";

// A space blanks the prompt's line and leaves the cursor at its start, so
// the next chunk is written where the prompt stood.
const unsigned erase_width = 47;
const char erase_line[] = "\r                                               \r";
static_assert(sizeof erase_line == 1 + erase_width + 1 + 1, "a CR, the blanks, a CR");

const int space_key = ' ';

} // namespace

uint16_t next_pause(uint16_t counter, uint16_t screenful_size) {
    // In 32 bits even where int has 16: the sum may pass 65,535.
    const uint32_t at =
        static_cast<uint32_t>(counter) + (screenful_size - 1u - counter % screenful_size);
    return at <= 0xFFFFu ? static_cast<uint16_t>(at) : static_cast<uint16_t>(screenful_size - 1);
}

progress::value pause_for_key(output_stream &stream) {
    if (!write_message(stream, prompt, sizeof prompt - 1))
        return progress::failed;
    for (;;) {
        const int key = platform::read_key();
        if (key == platform::key_read_failed)
            return progress::failed;
        if (key == platform::key_wait_resumed) {
            if (!write_message(stream, prompt, sizeof prompt - 1))
                return progress::failed;
            continue;
        }
        if (key == platform::keys_ended || key == 'q' || key == 'Q')
            return progress::ended;
        if (key == space_key)
            break;
    }
    return write_message(stream, erase_line, sizeof erase_line - 1) ? progress::go_on
                                                                    : progress::failed;
}
