// SPDX-License-Identifier: MIT
// The pager's entry routine: vorle filename [numlines].
#pragma once

const int status_ok = 0;
const int status_misuse = 1;
const int status_failure = 255;

// Runs the pager on the argument words (word 0 is the program's own name) and
// gives the exit status. Standard output is flushed when it returns.
int run_pager(int argument_count, char **words);
