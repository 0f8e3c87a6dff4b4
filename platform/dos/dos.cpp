// SPDX-License-Identifier: MIT
// The pager as a DOS .COM program, through the INT 21h services of
// dos_services.hpp, the same for both compilers:
//   02h display output     the file's text on the console, one call per
//                          byte (DOS also checks for Ctrl-C and Ctrl-Break
//                          here)
//   0Bh input status       DOS's Ctrl-C and Ctrl-Break check, before each
//                          span of text written with 40h
//   07h console input      a key, when standard input is the console
//   30h version            whether DOS has INT 2Fh's file table services
//   3Dh, 3Fh, 3Eh          open, read and close the input file, and read the
//                          keys when standard input is redirected
//   40h write              the standard output stream's bytes, on handle 1,
//                          and the file's text where standard output is not
//                          the console
//   44h/00h device info    whether standard input is the console and
//                          standard output a character device
//   44h/01h set device     raw mode for each span of text written to a
//           info           character device other than the console, and
//                          the device's own mode back after it
//   INT 2Fh 1220h, 1216h   the handles' entries in DOS's system file
//                          table (from DOS 3 on), to tell whether the
//                          input is the file that standard output writes to
//   4Ch terminate          the exit status, and the end at a Ctrl-C that
//                          DOS's break check let pass
//   INT 10h 0Fh, 08h, 09h  the attributes of the stream's cells on the
//                          console
//   INT 16h 01h, 00h       a Ctrl-C or Ctrl-Break waiting in the keyboard
//                          buffer, before each span of text on a device
// No handler for INT 23h or INT 24h is installed: DOS's own stay.
#include "command_tail.hpp"
#include "dos_services.hpp"
#include "output_stream.hpp"
#include "pager.hpp"
#include "platform.hpp"

#include <stdint.h>

namespace {

const uint16_t standard_input = 0;
const uint16_t standard_output = 1;
const uint16_t character_device_bit = 0x80;
// Set for the console's input device; the other devices give their bytes
// through function 3Fh, and their end is the end of the keys.
const uint16_t console_input_bit = 0x01;
// Set for the console's output device, where the prompt's reverse video is
// put into the cells' attributes.
const uint16_t console_output_bit = 0x02;
// Set for NUL, which holds no keys: DOSBox's reads it as endless zero bytes.
const uint16_t null_device_bit = 0x04;
const unsigned input_request_size = 512;
const unsigned tail_length_offset = 0x80;
const unsigned tail_offset = 0x81;
// The tail fills the PSP from 81h to its end, 127 bytes, where it has no
// room for its closing CR.
const unsigned longest_tail = 127;
// Every word takes at least two bytes of the tail (a byte of its own or an
// opening quote, and a separator or quote behind it), but for the last.
const int most_words = 1 + (longest_tail + 1) / 2;

// The program has one input and one standard input, from start to end;
// the platform operations that use them are free functions, so they are
// global.
char input_block[input_request_size];
char stream_block[stream_buffer_size];
uint16_t input_handle;
// Whether the input is NUL, which reads as an empty file on a real DOS and
// as endless zero bytes in DOSBox.
bool input_is_null;
// The device information of standard input and standard output, asked once
// at the start and kept as DOS gives it: each decision below is a test of
// its bits. Standard output's low byte is also a device's mode, which each
// span of text written in raw mode puts back.
uint16_t keys_information;
uint16_t output_information;
const uint8_t raw_mode_bit = 0x20;

// Whether the information is that of a character device with the given
// bits set (below bit 7 a disk file's information holds its drive).
bool is_device(uint16_t information, uint16_t bits) {
    const uint16_t wanted = character_device_bit | bits;
    return (information & wanted) == wanted;
}

// Standard output is a character device: the stream goes out unbuffered.
bool output_is_device() {
    return (output_information & character_device_bit) != 0;
}

// Standard output is the console. There the prompt's reverse video goes
// into the cells' attributes, and its escape sequences are not written:
// without an ANSI driver DOS would draw them, and the console's own writes
// keep a cell's attribute (DOSBox's, with its driver, too), so that the
// erase line would leave the prompt's cells reversed. Each character of
// the stream gets its cell's attribute first: the normal one, taken from
// the cell that the last prompt began in, or none (0) before the first
// prompt.
bool output_is_console() {
    return is_device(output_information, console_output_bit);
}

uint8_t normal_attribute;
const unsigned reverse_video_length = 4; // ESC [ 7 m
const uint8_t no_blink_mask = 0x7F;
const unsigned normal_video_length = 3; // ESC [ m

void write_to_console(const char *bytes, size_t length) {
    uint8_t attribute = normal_attribute;
    // Of the stream's messages only the prompt begins with an escape (a
    // file name in the open-failure message may too, and is at worst shown
    // without its first bytes).
    if (*bytes == '\033' && length >= reverse_video_length + normal_video_length) {
        normal_attribute = video_attribute();
        // The colours swapped; bit 7 blinks in the text modes' default,
        // which reverse video never does.
        attribute =
            static_cast<uint8_t>((normal_attribute << 4 | normal_attribute >> 4) & no_blink_mask);
        bytes += reverse_video_length;
        length -= reverse_video_length + normal_video_length;
    }
    for (; length != 0; --length, ++bytes) {
        if (attribute != 0 && static_cast<uint8_t>(*bytes) >= ' ')
            video_put_attribute(*bytes, attribute);
        dos_display_output(*bytes);
    }
}

// Two handles are one file when their entries in DOS's system file table
// name the same directory entry, by the bytes that copy_file_key gives: the
// drive, where the entry lies, and the file's 8.3 name. Where the entry lies
// is told in two layouts: MS-DOS and the FreeDOS kernel keep the directory
// entry's sector at 1Bh and its place in the sector at 1Fh; a DOS of the
// DR-DOS lineage keeps the directory's first cluster at 1Bh (0 for a FAT12
// or FAT16 root directory) and the low byte of the entry's number at 1Fh.
// Either way the same bytes and the same name are one entry, since names
// differ within a directory; entries 256 places apart in one directory
// differ by their names. Where DOS keeps no such table (DOSBox gives every
// handle one made-up entry) the name is blank, and nothing is taken for
// one file.
const unsigned file_key_length = 17;
const unsigned file_key_name = 6;

bool is_standard_output_file(uint16_t handle) {
    if (output_is_device() || dos_major_version() < 3)
        return false;
    static uint8_t input_key[file_key_length], output_key[file_key_length];
    for (uint8_t *key = input_key;; key = output_key, handle = standard_output) {
        copy_file_key(handle, key);
        if (key == output_key)
            break;
    }
    for (unsigned n = 0; n < file_key_length; ++n)
        if (input_key[n] != output_key[n])
            return false;
    return input_key[file_key_name] > ' ';
}

// Word 0, the program's path, which the pager never reads: DOS puts it
// behind the environment only from version 3.0 on, and copying it took
// bytes that VORLE.COM has no room for.
char program_path[1];
char word_storage[longest_tail + 1];
char *words[most_words + 1];

} // namespace

extern "C" void dos_main() {
    // Some launchers count the closing CR in the tail's length: the words
    // end at the first CR or at the length, whichever comes first.
    const char *const tail = reinterpret_cast<char *>(program_segment_prefix) + tail_offset;
    unsigned tail_length = program_segment_prefix[tail_length_offset];
    if (tail_length > longest_tail)
        tail_length = longest_tail;
    tail_length = static_cast<unsigned>(platform::find_byte(tail, tail + tail_length, '\r') - tail);
    output_information = device_information(standard_output);
    keys_information = device_information(standard_input);
    words[0] = program_path;
    const int count =
        1 + split_command_tail(tail, tail_length, word_storage, words + 1, most_words - 1);
    dos_terminate(run_pager(count, words));
}

namespace platform {

opened::value open_input(const char *name) {
    const int handle = dos_open(name);
    if (handle < 0)
        return opened::no;
    input_handle = static_cast<uint16_t>(handle);
    input_is_null = is_device(device_information(input_handle), null_device_bit);
    if (is_standard_output_file(input_handle)) {
        dos_close(input_handle);
        return opened::is_standard_output;
    }
    return opened::yes;
}

long read_input(const char **block) {
    *block = input_block;
    return input_is_null ? 0 : dos_read(input_handle, input_block, input_request_size);
}

bool close_input() {
    return dos_close(input_handle);
}

// Display output expands each Tab to spaces, as DOS does for the screen,
// and drops Ctrl-Z; into a file it could not tell that the disk is full
// either. Anywhere but the console the text goes out unchanged by function
// 40h, after the break check that display output would have made, and to
// another device (a printer, a serial port) in raw mode, in which DOS
// passes every byte. The device's own mode is back before the next break
// check, which may end the program. (With BREAK=ON DOS checks in every
// call, and a Ctrl-C that it takes in the write ends the program with the
// device raw, as DOS ends any program: at once.)
bool write_text(const char *begin, const char *end) {
    // DOSBox's display output and device writes make no break check, and
    // DOSBox has no break handling (INT 23h from a program hangs it): a
    // Ctrl-C or Ctrl-Break waiting at the console, which a real DOS's check
    // in 0Bh takes and ends the program for, ends it here as DOS would,
    // with status 0.
    if (output_is_device() && break_key_waiting()) {
        dos_check_break();
        take_bios_key();
        dos_terminate(0);
    }
    if (output_is_console()) {
        for (; begin != end; ++begin)
            dos_display_output(*begin);
        return true;
    }
    const uint16_t length = static_cast<uint16_t>(end - begin);
    dos_check_break();
    if (length == 0)
        return true;
    const uint8_t device_mode = static_cast<uint8_t>(output_information);
    if (output_is_device())
        set_device_information(standard_output, device_mode | raw_mode_bit);
    const bool written = dos_write(standard_output, begin, length) == length;
    if (output_is_device())
        set_device_information(standard_output, device_mode);
    return written;
}

char *stream_buffer() {
    return stream_block;
}

bool write_stream(const char *bytes, size_t length) {
    if (output_is_console()) {
        write_to_console(bytes, length);
        return true;
    }
    return dos_write(standard_output, bytes, static_cast<uint16_t>(length)) ==
           static_cast<int>(length);
}

bool output_is_character_device() {
    return output_is_device();
}

int read_key() {
    if (is_device(keys_information, null_device_bit))
        return keys_ended;
    if (is_device(keys_information, console_input_bit))
        return dos_console_input();
    // Function 07h gives no end mark on redirected input: read it as a file.
    char key;
    const int got = dos_read(standard_input, &key, 1);
    return got == 1 ? static_cast<unsigned char>(key) : got == 0 ? keys_ended : key_read_failed;
}

bool flush_output() {
    return true;
}

const char *find_byte(const char *begin, const char *end, char byte) {
    while (begin != end && *begin != byte)
        ++begin;
    return begin;
}

void copy_bytes(char *to, const char *from, size_t count) {
    move_bytes(to, from, static_cast<uint16_t>(count));
}

const char *find_line_feed_number(const char *, const char *end, unsigned number, unsigned count) {
    return find_line_feed_number_from_the_end(end, number, count);
}

} // namespace platform
