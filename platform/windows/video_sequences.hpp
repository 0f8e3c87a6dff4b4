// SPDX-License-Identifier: MIT
// The two escape sequences of the prompt, for a console that shows them as
// text (Windows before 10, the legacy console, wine's window console): there
// vorle.exe shows reverse video through the console's attributes, as an
// ANSI console driver would, and the sequences themselves are not shown.
// Plain functions, so that the host's unit tests run them too.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct video_sequence {
    enum value {
        none,          // the bytes begin no sequence of the two
        begun,         // they begin one, and more bytes must tell which
        reverse_video, // ESC [ 7 m
        normal_video,  // ESC [ m or ESC [ 0 m: the attributes as they were
    };
};

// Judges the bytes [bytes, bytes + count), which begin with an escape.
video_sequence::value match_video_sequence(const char *bytes, size_t count);

// The attributes with the foreground and background colours swapped.
uint16_t reversed_attributes(uint16_t attributes);
