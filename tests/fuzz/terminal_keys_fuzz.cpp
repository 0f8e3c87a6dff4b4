// SPDX-License-Identifier: MIT
// libFuzzer's entry for the terminal key reader: every input chooses a run
// of keys, and the reader must agree with the reference on it.
#include "terminal_keys_check.hpp"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const terminal_keys_outcome outcome = check_terminal_keys(data, size);
    if (outcome.reader != outcome.reference) {
        std::fprintf(stderr, "sent %zu bytes; the reference gives %zu keys, the reader %zu\n",
                     outcome.sent.size(), outcome.reference.size(), outcome.reader.size());
        std::abort();
    }
    return 0;
}
