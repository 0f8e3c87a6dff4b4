// SPDX-License-Identifier: MIT
// Runs the terminal key reader's check on inputs from a fixed seed:
//   vorle_terminal_keys_random [--inputs N] [--seed S]
// and names the first run of keys on which the reader and the reference
// differ.
#include "terminal_keys_check.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

void print_bytes(const char *what, const std::string &bytes) {
    std::printf("%s:", what);
    for (const char byte : bytes)
        std::printf(" %02x", static_cast<unsigned char>(byte));
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv) {
    unsigned long inputs = 100000, seed = 1;
    for (int n = 1; n + 1 < argc; n += 2) {
        if (std::strcmp(argv[n], "--inputs") == 0)
            inputs = std::strtoul(argv[n + 1], nullptr, 10);
        else if (std::strcmp(argv[n], "--seed") == 0)
            seed = std::strtoul(argv[n + 1], nullptr, 10);
    }
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    for (unsigned long n = 0; n < inputs; ++n) {
        std::vector<uint8_t> input(1 + random() % 64);
        for (uint8_t &byte : input)
            byte = static_cast<uint8_t>(random());
        const terminal_keys_outcome outcome = check_terminal_keys(input.data(), input.size());
        if (outcome.reader != outcome.reference) {
            std::printf("input %lu: the reader and the reference differ\n", n);
            print_bytes("sent (ff 7c: a pause)", outcome.sent);
            print_bytes("reference", outcome.reference);
            print_bytes("reader", outcome.reader);
            return 1;
        }
    }
    std::printf("terminal keys: %lu runs of keys, the reader agreed on each\n", inputs);
    return 0;
}
