// SPDX-License-Identifier: MIT
// libFuzzer's entry: every input goes through the differential check.
#include "differential.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    check_input(data, size);
    return 0;
}
