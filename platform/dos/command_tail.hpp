// SPDX-License-Identifier: MIT
// Splitting the command tail of a DOS program into argument words.
#pragma once

// Splits the tail (length bytes, without its closing carriage return) into
// words: spaces and tabs separate them, a run of them counting as one. A
// double quote ends the word in progress and begins a quoted word that keeps
// its spaces and tabs up to the next double quote (or the end of the tail);
// a backslash directly before a double quote gives a literal double quote.
//
// The words are stored, each ended by a zero byte, in storage, which needs
// length + 1 bytes; words receives up to word_room pointers to them. Returns
// the number of words found.
int split_command_tail(const char *tail, unsigned length, char *storage, char **words,
                       int word_room);
