// SPDX-License-Identifier: MIT
// The pager as a DOS .COM program, through INT 21h:
//   02h display output     the file's text, one call per byte (DOS also
//                          checks for Ctrl-C and Ctrl-Break here)
//   07h console input      a key, when standard input is the console
//   30h version            whether the environment holds the program's path
//   3Dh, 3Fh, 3Eh          open, read and close the input file, and read the
//                          keys when standard input is redirected
//   40h write              the standard output stream's bytes, on handle 1
//   44h/00h device info    whether standard input is the console and
//                          standard output a character device
//   4Ch terminate          the exit status
// No handler for INT 23h or INT 24h is installed: DOS's own stay.
#include "command_tail.hpp"
#include "pager.hpp"
#include "platform.hpp"

#include <stdint.h>

// The program segment prefix, at offset 0 of the program's one segment.
extern "C" unsigned char program_segment_prefix[256];

namespace {

constexpr uint16_t standard_input = 0;
constexpr uint16_t standard_output = 1;
constexpr uint16_t character_device_bit = 0x80;
// Set for the console's input device; the other devices give their bytes
// through function 3Fh, and their end is the end of the keys.
constexpr uint16_t console_input_bit = 0x01;
// Set for NUL, which holds no keys: DOSBox's reads it as endless zero bytes.
constexpr uint16_t null_device_bit = 0x04;
constexpr unsigned input_request_size = 512;
constexpr unsigned tail_length_offset = 0x80;
constexpr unsigned tail_offset = 0x81;
constexpr unsigned longest_tail = 126;
constexpr unsigned environment_segment_offset = 0x2C;
constexpr unsigned longest_path = 128;
// Every word takes at least two bytes of the tail (a byte of its own or an
// opening quote, and a separator or quote behind it), but for the last.
constexpr int most_words = 1 + (longest_tail + 1) / 2;

void dos_display_output(char byte) {
    uint16_t ax = 0x0200;
    asm volatile("int $0x21" : "+a"(ax) : "d"(static_cast<uint16_t>(static_cast<uint8_t>(byte))));
}

uint8_t dos_console_input() {
    uint16_t ax = 0x0700;
    asm volatile("int $0x21" : "+a"(ax));
    return static_cast<uint8_t>(ax);
}

uint8_t dos_major_version() {
    uint16_t ax = 0x3000;
    uint16_t bx, cx;
    asm volatile("int $0x21" : "+a"(ax), "=b"(bx), "=c"(cx));
    return static_cast<uint8_t>(ax);
}

// The services below report failure through the carry flag.

int dos_open(const char *name) {
    uint16_t ax = 0x3D00;
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax) : "d"(name) : "memory");
    return failed ? -1 : ax;
}

// Functions 3Fh (read) and 40h (write) take the same registers and give
// the count moved.
int dos_read_or_write(uint16_t function, uint16_t handle, const char *buffer, uint16_t count) {
    uint16_t ax = function;
    bool failed;
    asm volatile("int $0x21"
                 : "=@ccc"(failed), "+a"(ax)
                 : "b"(handle), "c"(count), "d"(buffer)
                 : "memory");
    return failed ? -1 : ax;
}

int dos_read(uint16_t handle, char *buffer, uint16_t count) {
    return dos_read_or_write(0x3F00, handle, buffer, count);
}

int dos_write(uint16_t handle, const char *data, uint16_t count) {
    return dos_read_or_write(0x4000, handle, data, count);
}

bool dos_close(uint16_t handle) {
    uint16_t ax = 0x3E00;
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax) : "b"(handle));
    return !failed;
}

// The device information word of a handle, 0 (a disk file) when it fails.
uint16_t device_information(uint16_t handle) {
    uint16_t ax = 0x4400;
    uint16_t dx;
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "=d"(dx) : "b"(handle));
    return failed ? 0 : dx;
}

bool is_character_device(uint16_t handle) {
    return (device_information(handle) & character_device_bit) != 0;
}

[[noreturn]] void dos_terminate(int status) {
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | (status & 0xFF))));
    __builtin_unreachable();
}

// Points FS at a segment for the far_byte reads that follow. The compiler
// never uses FS itself in this code, and volatile asm keeps the order.
void use_far_segment(uint16_t segment) {
    asm volatile("movw %0, %%fs" : : "r"(segment));
}

uint8_t far_byte(uint16_t offset) {
    uint8_t byte;
    asm volatile("movb %%fs:(%%bx), %0" : "=q"(byte) : "b"(offset));
    return byte;
}

// Where the keys come from.
enum key_source { keys_from_file, keys_from_console, keys_from_nowhere };

// The program has one input and one standard input, from start to end;
// the platform operations that use them are free functions, so they are
// global.
char input_block[input_request_size];
uint16_t input_handle;
key_source keys_from;

// The program's path follows the environment's strings, behind their empty
// closing string and a 16-bit count; DOS puts it there from version 3.0 on.
void copy_program_path(char *path) {
    if (dos_major_version() >= 3) {
        const uint16_t segment =
            static_cast<uint16_t>(program_segment_prefix[environment_segment_offset] |
                                  program_segment_prefix[environment_segment_offset + 1] << 8);
        use_far_segment(segment);
        // The strings end with an empty one: a zero behind a zero, or at the
        // very start.
        uint16_t at = 0;
        for (uint8_t previous = 0, byte; (byte = far_byte(at++)) != 0 || previous != 0;)
            previous = byte;
        at = static_cast<uint16_t>(at + 2);
        for (unsigned n = 0; n + 1 < longest_path; ++n)
            if ((*path++ = static_cast<char>(far_byte(at++))) == 0)
                return;
    }
    *path = '\0';
}

char program_path[longest_path];
char word_storage[longest_tail + 1];
char *words[most_words + 1];

} // namespace

extern "C" [[noreturn]] void dos_main() {
    copy_program_path(program_path);
    unsigned tail_length = program_segment_prefix[tail_length_offset];
    if (tail_length > longest_tail)
        tail_length = longest_tail;
    const uint16_t keys_device = device_information(standard_input);
    if ((keys_device & character_device_bit) != 0)
        keys_from = (keys_device & null_device_bit) != 0     ? keys_from_nowhere
                    : (keys_device & console_input_bit) != 0 ? keys_from_console
                                                             : keys_from_file;
    words[0] = program_path;
    const int count =
        1 + split_command_tail(reinterpret_cast<char *>(program_segment_prefix) + tail_offset,
                               tail_length, word_storage, words + 1, most_words - 1);
    dos_terminate(run_pager(count, words));
}

namespace platform {

opened::value open_input(const char *name) {
    const int handle = dos_open(name);
    if (handle < 0)
        return opened::no;
    input_handle = static_cast<uint16_t>(handle);
    return opened::yes;
}

long read_input(const char **block) {
    *block = input_block;
    return dos_read(input_handle, input_block, input_request_size);
}

bool close_input() {
    return dos_close(input_handle);
}

bool write_text(const char *begin, const char *end) {
    for (; begin != end; ++begin)
        dos_display_output(*begin);
    // Display output reports no failure; a full disk shows in the stream's
    // next write.
    return true;
}

bool write_stream(const char *bytes, size_t length) {
    return dos_write(standard_output, bytes, static_cast<uint16_t>(length)) ==
           static_cast<int>(length);
}

bool output_is_character_device() {
    return is_character_device(standard_output);
}

int read_key() {
    if (keys_from == keys_from_console)
        return dos_console_input();
    if (keys_from == keys_from_nowhere)
        return keys_ended;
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

const char *find_last_byte(const char *begin, const char *end, char byte) {
    return find_last_byte_one_at_a_time(begin, end, byte);
}

} // namespace platform

// The compiler may call these even in freestanding code.
extern "C" {

void *memcpy(void *to, const void *from, unsigned long size) {
    char *d = static_cast<char *>(to);
    const char *s = static_cast<const char *>(from);
    while (size-- != 0)
        *d++ = *s++;
    return to;
}

void *memmove(void *to, const void *from, unsigned long size) {
    char *d = static_cast<char *>(to);
    const char *s = static_cast<const char *>(from);
    if (d < s)
        return memcpy(to, from, size);
    while (size-- != 0)
        d[size] = s[size];
    return to;
}

void *memset(void *to, int byte, unsigned long size) {
    char *d = static_cast<char *>(to);
    while (size-- != 0)
        *d++ = static_cast<char>(byte);
    return to;
}

int memcmp(const void *a, const void *b, unsigned long size) {
    const unsigned char *x = static_cast<const unsigned char *>(a);
    const unsigned char *y = static_cast<const unsigned char *>(b);
    for (; size != 0; --size, ++x, ++y)
        if (*x != *y)
            return *x - *y;
    return 0;
}
}
