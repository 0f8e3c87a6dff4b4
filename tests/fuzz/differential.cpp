// SPDX-License-Identifier: MIT
#include "differential.hpp"

#include "memory_system.hpp"
#include "pager.hpp"
#include "reference.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Decodes one fuzz input into a pager run, carries it out through run_pager on the memory platform
// and through reference_pager, and aborts when the two disagree. check_input takes the bytes in
// turn with reader, whose fields move on with each call, so the order of the reads is the input
// format. memory_system holds the state of the run: it is reset before run_pager and asked for the
// results afterwards.
struct reader {
    const uint8_t *data;
    size_t size;

    uint8_t byte() {
        // Past the end the fields read as 0, so an input of any length, even an empty one, decodes
        // to a run.
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    std::string bytes(size_t count) {
        if (count > size)
            count = size;
        std::string taken(reinterpret_cast<const char *>(data), count);
        data += count;
        size -= count;
        return taken;
    }
};

void show_difference(const char *what, const std::string &got, const std::string &expected) {
    size_t at = 0;
    // When one string is the start of the other, this stops at the shorter one's length: "ab"
    // against "abc" gives byte 2.
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    std::fprintf(stderr, "%s: %zu bytes, reference %zu; first difference at byte %zu\n", what,
                 got.size(), expected.size(), at);
}

} // namespace

void check_input(const uint8_t *data, size_t size) {
    reader in{data, size};
    const uint8_t flags = in.byte();
    reference_input input;
    input.argument_count = 1 + (flags & 3);
    input.file_exists = (flags & 4) == 0;
    input.read_fails_at_end = (flags & 8) != 0;
    input.file_is_output = (flags & 16) != 0;
    input.file_name = "input.txt";
    input.numlines = in.bytes(in.byte() & 15);
    const uint8_t block_layout = in.byte();
    const std::string block_sizes = in.bytes(block_layout & 7);
    const size_t key_word = in.byte() | static_cast<size_t>(in.byte()) << 8;
    const size_t key_count = key_word & 0x7fff;
    input.keys = in.bytes(key_count);
    // Takes everything that remains, so the other fields have to be read before it.
    input.file = in.bytes(in.size);
    input.key_read_fails_at_end = (block_layout & 128) != 0;
    input.output_is_device = (key_word & 0x8000) != 0;

    // How much of a write standard output takes each time, as a pipe with a
    // slow reader would: codes in the layout of the block sizes.
    static const char *const write_patterns[] = {"",     "\x01",         "\x07\x80", "\x83\x31",
                                                 "\x90", "\x02\xff\x40", "\x81",     "\x11\x13"};
    // Block sizes, write sizes and pipe settings go to the memory platform alone; reference_input
    // has no place for them, so they must not change the result.
    memory_system::setup run;
    run.file = input.file;
    run.file_exists = input.file_exists;
    run.file_is_output = input.file_is_output;
    run.keys = input.keys;
    run.block_sizes = block_sizes;
    run.reads_may_block = (block_layout & 8) != 0;
    // Standard output as no pipe, a pipe that refuses to grow, a small one,
    // or one that grows.
    static const size_t pipe_sizes[] = {0, 64 * 1024, 16 * 1024, 64 * 1024};
    run.pipe_holds = pipe_sizes[(block_layout >> 4) & 3];
    run.pipe_grows = ((block_layout >> 4) & 3) == 3;
    // Three bits index the eight patterns: flags 98 gives 98 >> 5 = 3, and its low two bits, 2,
    // give three argument words.
    run.write_sizes = write_patterns[flags >> 5];
    run.read_fails_at_end = input.read_fails_at_end;
    run.keys_from_pipe = (block_layout & 64) != 0;
    run.key_read_fails_at_end = input.key_read_fails_at_end;
    run.output_is_device = input.output_is_device;
    memory_system::reset(run);

    std::string program = "vorle", numlines = input.numlines, extra = "extra";
    char *words[] = {&program[0], &input.file_name[0], &numlines[0], &extra[0], nullptr};
    const int status = run_pager(input.argument_count, words);
    const std::string &output = memory_system::output();

    const reference_result expected = reference_pager(input);
    bool same = true;
    if (output != expected.output) {
        show_difference("output", output, expected.output);
        same = false;
    }
    if (status != expected.status) {
        std::fprintf(stderr, "status %d, reference %d\n", status, expected.status);
        same = false;
    }
    if (memory_system::keys_left() != input.keys.substr(expected.keys_used)) {
        std::fprintf(stderr, "%zu keys were left for the next reader, %zu expected\n",
                     memory_system::keys_left().size(), input.keys.size() - expected.keys_used);
        same = false;
    }
    if (memory_system::input_open()) {
        std::fprintf(stderr, "the input was left open\n");
        same = false;
    }
    // Aborts only after all four checks, so that one report shows every difference;
    // random_inputs.cpp catches the SIGABRT to save the input.
    if (!same)
        std::abort();
}
