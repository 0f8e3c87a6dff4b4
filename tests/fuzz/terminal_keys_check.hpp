// SPDX-License-Identifier: MIT
// The terminal key reader against a plain reference of what a terminal
// sends: input bytes choose a run of whole keys as a terminal sends them
// (plain keys, CSI and SS3 sequences by ECMA-48's grammar, Alt with a key
// or before a sequence, control strings up to ST or BEL, mouse reports in
// their three forms, a lone Escape, a sequence broken off), each in one
// piece, with a pause behind some of them. How a key's bytes fall into reads
// does not matter to the reader, which takes them one by one; only a pause,
// in which no byte comes within the reader's time limit, does, and a
// terminal makes one only between keys. The reader must give exactly the
// space, q and Q keys that are no part of a sequence, in their order.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

// The keys that act (space, q, Q) as the reference and the reader see the
// run that data chooses; equal unless the reader is wrong.
struct terminal_keys_outcome {
    std::string sent;      // the bytes, with '\xFF' '|' standing for a pause
    std::string reference; // what the reference says acts
    std::string reader;    // what the reader gave that acts
};

terminal_keys_outcome check_terminal_keys(const uint8_t *data, size_t size);
