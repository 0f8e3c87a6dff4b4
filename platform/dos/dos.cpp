// The pager as a DOS .COM program, through INT 21h:
//   02h display output     the file's text, one call per byte (DOS also
//                          checks for Ctrl-C and Ctrl-Break here)
//   07h console input      a key, when standard input is the console
//   30h version            whether the environment holds the program's path
//   3Dh, 3Fh, 3Eh          open, read and close the input file, and read the
//                          keys when standard input is redirected
//   40h write              the standard output stream, on handle 1
//   44h/00h device info    whether handles 0 and 1 are character devices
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
constexpr unsigned input_request_size = 512;
constexpr unsigned tail_length_offset = 0x80;
constexpr unsigned tail_offset = 0x81;
constexpr unsigned longest_tail = 126;
constexpr unsigned environment_segment_offset = 0x2C;
constexpr unsigned longest_path = 128;
// The tail cannot hold more: every word but the last needs a separator.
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

int dos_read(uint16_t handle, char *buffer, uint16_t count) {
    uint16_t ax = 0x3F00;
    bool failed;
    asm volatile("int $0x21"
                 : "=@ccc"(failed), "+a"(ax)
                 : "b"(handle), "c"(count), "d"(buffer)
                 : "memory");
    return failed ? -1 : ax;
}

int dos_write(uint16_t handle, const char *data, uint16_t count) {
    uint16_t ax = 0x4000;
    bool failed;
    asm volatile("int $0x21"
                 : "=@ccc"(failed), "+a"(ax)
                 : "b"(handle), "c"(count), "d"(data)
                 : "memory");
    return failed ? -1 : ax;
}

bool dos_close(uint16_t handle) {
    uint16_t ax = 0x3E00;
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax) : "b"(handle));
    return !failed;
}

bool is_character_device(uint16_t handle) {
    uint16_t ax = 0x4400;
    uint16_t dx;
    bool failed;
    asm volatile("int $0x21" : "=@ccc"(failed), "+a"(ax), "=d"(dx) : "b"(handle));
    return !failed && (dx & character_device_bit) != 0;
}

[[noreturn]] void dos_terminate(int status) {
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | (status & 0xFF))));
    __builtin_unreachable();
}

uint8_t far_byte(uint16_t segment, uint16_t offset) {
    uint8_t byte;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%%bx), %0" : "=q"(byte) : "r"(segment), "b"(offset));
    return byte;
}

// The input file's block and the standard output stream's buffer.
char input_block[input_request_size];
char stream_buffer[platform::stream_buffer_size];
unsigned stream_held;
enum class target : uint8_t { unknown, device, other };
target stream_target;
target key_target;
bool output_failed;

bool write_stream_buffer() {
    if (stream_held != 0 && !output_failed &&
        dos_write(standard_output, stream_buffer, static_cast<uint16_t>(stream_held)) !=
            static_cast<int>(stream_held))
        output_failed = true;
    stream_held = 0;
    return !output_failed;
}

bool put_stream_byte(char byte) {
    stream_buffer[stream_held++] = byte;
    return stream_held < sizeof stream_buffer || write_stream_buffer();
}

// The program's path follows the environment's strings, behind their empty
// closing string and a 16-bit count; DOS puts it there from version 3.0 on.
void copy_program_path(char *path) {
    if (dos_major_version() >= 3) {
        const uint16_t segment =
            static_cast<uint16_t>(program_segment_prefix[environment_segment_offset] |
                                  program_segment_prefix[environment_segment_offset + 1] << 8);
        uint16_t at = 0;
        while (far_byte(segment, at) != 0)
            while (far_byte(segment, at++) != 0) {
            }
        at = static_cast<uint16_t>(at + 3);
        for (unsigned n = 0; n + 1 < longest_path; ++n)
            if ((*path++ = static_cast<char>(far_byte(segment, at++))) == 0)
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
    words[0] = program_path;
    const int count =
        1 + split_command_tail(reinterpret_cast<char *>(program_segment_prefix) + tail_offset,
                               tail_length, word_storage, words + 1, most_words - 1);
    dos_terminate(run_pager(count, words));
}

namespace platform {

int open_input(const char *name) {
    return dos_open(name);
}

long read_input(int handle, const char **bytes) {
    *bytes = input_block;
    return dos_read(static_cast<uint16_t>(handle), input_block, input_request_size);
}

bool close_input(int handle) {
    return dos_close(static_cast<uint16_t>(handle));
}

bool write_text(const char *text, unsigned long length) {
    for (const char *end = text + length; text != end; ++text)
        dos_display_output(*text);
    return !output_failed;
}

bool write_message(const char *message) {
    if (stream_target == target::unknown)
        stream_target = is_character_device(standard_output) ? target::device : target::other;
    for (; *message != '\0'; ++message)
        if ((*message == '\n' && !put_stream_byte('\r')) || !put_stream_byte(*message))
            return false;
    return stream_target == target::other || write_stream_buffer();
}

int read_key() {
    if (key_target == target::unknown)
        key_target = is_character_device(standard_input) ? target::device : target::other;
    if (key_target == target::device)
        return dos_console_input();
    // Function 07h gives no end mark on redirected input: read it as a file.
    char key;
    return dos_read(standard_input, &key, 1) == 1 ? static_cast<unsigned char>(key) : -1;
}

bool flush_output() {
    return write_stream_buffer();
}

const char *find_byte(const char *begin, const char *end, char byte) {
    while (begin != end && *begin != byte)
        ++begin;
    return begin;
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
