#include "redirected_keys.hpp"

#include "standard_output.hpp"

namespace {

constexpr size_t key_buffer_size = 4096;

// Standard input is one for the whole process, and so is its buffer.
char key_buffer[key_buffer_size];
size_t key_next;
size_t key_count;

} // namespace

namespace redirected_keys {

int next_key(bool reads_may_block) {
    if (key_next == key_count) {
        if (reads_may_block && !standard_output::flush_queue())
            return -1;
        const long got = read_standard_input(key_buffer, sizeof key_buffer);
        if (got <= 0)
            return -1;
        key_next = 0;
        key_count = static_cast<size_t>(got);
    }
    return static_cast<unsigned char>(key_buffer[key_next++]);
}

} // namespace redirected_keys
