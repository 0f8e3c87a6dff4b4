// SPDX-License-Identifier: MIT
// Runs the differential check on inputs built from a fixed seed, and on any
// input files named on the command line (the seed corpus, or a case that a
// fuzzer found):
//   vorle_differential [--inputs N] [--seed S] [FILE...]
// An input that shows a difference is saved as differential-failure.bin in
// the folder named by --failure-folder, by default the current one (CTest
// runs it in the build folder).
#include "differential.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::string current_input;
std::string failure_path = "differential-failure.bin";

void save_failing_input(int) {
    if (FILE *f = std::fopen(failure_path.c_str(), "wb")) {
        std::fwrite(current_input.data(), 1, current_input.size(), f);
        std::fclose(f);
    }
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

void check(const std::string &input) {
    current_input = input;
    check_input(reinterpret_cast<const uint8_t *>(input.data()), input.size());
}

// A long file of very short lines in screenfuls of 4 chunks: the prompts
// and erase lines outweigh the text, so the copies fill the output queue's
// ring again and again.
std::string crowded_input(std::mt19937 &random) {
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::string input;
    input += static_cast<char>(2 | below(8) << 5); // numlines, and a write pattern
    input += "\x01"
             "5";
    input += static_cast<char>(below(4) << 4); // one block, and a pipe
    // Now and then on a character device, whose messages go out singly.
    const size_t key_count = 30000; // within the count's 15 bits
    input += static_cast<char>(key_count & 0xFF);
    input += static_cast<char>(key_count >> 8 | (below(2) == 0 ? 0x80 : 0));
    input += std::string(key_count, ' ');
    while (input.size() < 150000)
        input += std::string(below(4), 'a' + static_cast<char>(below(26))) + '\n';
    return input;
}

// A file read in blocks of 8 KiB, of long spans of text (which the output
// queue takes where they lie, and of which a read of the next block holds
// a front of under a page over) between short ones (which it copies into
// its ring): the copies wrap the ring while a front is held over.
std::string held_over_input(std::mt19937 &random) {
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::string input;
    input += static_cast<char>(2 | below(8) << 5); // numlines, and a write pattern
    input += "\x05"
             "32767";
    input += static_cast<char>(1 | below(4) << 4); // one block size, and a pipe
    input += '\xff';                               // 8 KiB
    input += std::string("\x00\x00", 2);           // no keys
    while (input.size() < 600000) {
        input += std::string(600 + below(400), 'a' + static_cast<char>(below(26))) + '\n';
        // A zero byte ends a span: what follows it in the line is hidden.
        for (unsigned n = below(4); n != 0; --n)
            input +=
                std::string(below(500), 'A' + static_cast<char>(below(26))) + '\0' + "hidden\n";
    }
    return input;
}

// An input in the layout check_input reads, shaped to reach the interesting
// places: short screenfuls, long lines, zero bytes, odd block sizes.
std::string random_input(std::mt19937 &random) {
    auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::string input;
    unsigned flags = below(10) < 7 ? 2 : below(4);
    if (below(20) == 0)
        flags |= 4;
    if (below(6) == 0)
        flags |= 8;
    if (below(40) == 0)
        flags |= 16;
    if (below(3) == 0)
        flags |= (1 + below(7)) << 5;
    input += static_cast<char>(flags);

    static const char *const numlines[] = {"5", "6", "4", "20", "7x", " -3", "40000", "+9", "0"};
    std::string word = numlines[below(sizeof numlines / sizeof *numlines)];
    if (below(4) == 0)
        word = std::to_string(below(40));
    input += static_cast<char>(word.size());
    input += word;

    const unsigned block_count = below(8);
    // Keys from a pipe now and then, and now and then a read after the
    // last key that fails.
    input += static_cast<char>(block_count | (below(4) == 0 ? 8 : 0) | below(4) << 4 |
                               (below(3) == 0 ? 64 : 0) | (below(8) == 0 ? 128 : 0));
    for (unsigned n = 0; n < block_count; ++n)
        input += static_cast<char>(below(3) == 0 ? below(8) : below(256));
    // (sizes from 128 up stand for multiples of 64 bytes, up to 8 KiB)

    std::string keys;
    const unsigned key_count = below(300);
    for (unsigned n = 0; n < key_count; ++n) {
        const unsigned pick = below(100);
        keys += pick < 85    ? ' '
                : pick == 85 ? 'q'
                : pick == 86 ? 'Q'
                             : static_cast<char>(below(256));
    }
    input += static_cast<char>(keys.size() & 0xFF);
    input += static_cast<char>(keys.size() >> 8 | (below(4) == 0 ? 0x80 : 0));
    input += keys;

    // Mostly short lines, so that whole windows of them are counted at
    // once; now and then a long one, or one with a zero byte in it.
    const unsigned piece_count = below(400);
    for (unsigned n = 0; n < piece_count; ++n) {
        const unsigned kind = below(20);
        const unsigned length = kind < 16   ? below(30)
                                : kind < 19 ? 500 + below(30)
                                            : 1000 + below(600);
        std::string piece(length, 'a');
        for (char &c : piece)
            c = static_cast<char>('a' + below(26));
        if (length != 0 && below(12) == 0)
            piece[below(length)] = "\0\r\x1a"[below(3)];
        input += piece;
        if (below(8) != 0)
            input += '\n';
    }
    return input;
}

} // namespace

int main(int argc, char **argv) {
    unsigned long count = 20000, seed = 1;
    std::vector<std::string> files;
    for (int n = 1; n < argc; ++n) {
        if (std::strcmp(argv[n], "--inputs") == 0 && n + 1 < argc)
            count = std::strtoul(argv[++n], nullptr, 10);
        else if (std::strcmp(argv[n], "--failure-folder") == 0 && n + 1 < argc)
            failure_path = std::string(argv[++n]) + "/differential-failure.bin";
        else if (std::strcmp(argv[n], "--seed") == 0 && n + 1 < argc)
            seed = std::strtoul(argv[++n], nullptr, 10);
        else
            files.push_back(argv[n]);
    }
    std::signal(SIGABRT, save_failing_input);
    for (const std::string &name : files) {
        std::ifstream file(name, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", name.c_str());
            return 1;
        }
        check(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
    }
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    for (unsigned long n = 0; n < count; ++n)
        check(n % 500 == 499   ? crowded_input(random)
              : n % 500 == 249 ? held_over_input(random)
                               : random_input(random));
    std::printf("differential: %zu files and %lu random inputs, no difference\n", files.size(),
                count);
    return 0;
}
