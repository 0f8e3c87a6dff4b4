// SPDX-License-Identifier: MIT
// Windows gives the words of the command line as UTF-16, and a file name may
// hold any sequence of 16-bit units, surrogates that have no partner among
// them (NTFS stores the units as they are). The core takes bytes, so every
// word is carried as UTF-8 in which an unpaired surrogate keeps its own
// three-byte form (as in WTF-8), and turned back unit for unit when a file
// is opened. Plain functions, so that the host's unit tests run them too.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The most bytes that one UTF-16 unit takes as UTF-8.
const size_t utf8_bytes_per_unit = 3;

// Writes the units [units, units + count) as UTF-8 to bytes, which has room
// for room bytes, followed by a zero byte. Returns the number of bytes
// written before the zero, or -1 when they do not fit.
long utf8_from_utf16(const uint16_t *units, size_t count, char *bytes, size_t room);

// Writes the zero-terminated UTF-8 text back as UTF-16 units to units, which
// has room for room units, followed by a zero unit. Bytes that are not UTF-8
// become U+FFFD each. Returns the number of units before the zero, or -1 when
// they do not fit.
long utf16_from_utf8(const char *bytes, uint16_t *units, size_t room);

// Whether a full name of full_length units (as GetFullPathNameW counts
// them, without the zero behind) opens only in its long-path form, where
// long paths are off: a name and its zero must fit MAX_PATH units.
bool needs_long_path_form(size_t full_length);

// Writes the long-path form of the zero-terminated full name (as
// GetFullPathNameW gives it) to units, which has room for room units,
// followed by a zero unit: \\?\C:\... for a drive's name, \\?\UNC\server\...
// for a share's, the name itself where it is in a device or long-path form
// already. Returns the number of units before the zero, or -1 when the
// name is not a full one or the form does not fit.
long long_path_form(const uint16_t *full_name, uint16_t *units, size_t room);
