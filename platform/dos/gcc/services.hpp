// SPDX-License-Identifier: MIT
// The INT 21h services of dos_services.hpp for g++ -m16: one asm volatile
// wrapper each, with every input, output and clobbered register listed and
// a "memory" clobber where DOS reads or writes through a pointer. Each sets
// its function number in AH (or AX) itself: the compiler's own load of a
// constant into a register is 32 bits wide, four bytes more at every call.
#pragma once

#include <stdint.h>

// The program segment prefix, at offset 0 of the program's one segment
// (vorle.ld places it there).
extern "C" unsigned char program_segment_prefix[256];

// Function 02h reads DL only.
static inline void dos_display_output(char byte) {
    asm volatile("movb $0x02, %%ah\n\tint $0x21" : : "d"(byte) : "ax");
}

static inline uint8_t dos_console_input() {
    uint8_t al;
    asm volatile("movb $0x07, %%ah\n\tint $0x21" : "=a"(al));
    return al;
}

static inline void dos_check_break() {
    asm volatile("movb $0x0B, %%ah\n\tint $0x21" : : : "ax");
}

static inline uint8_t dos_major_version() {
    uint8_t al;
    asm volatile("movw $0x3000, %%ax\n\tint $0x21" : "=a"(al) : : "bx", "cx");
    return al;
}

// The services below report failure through the carry flag.

static inline int dos_open(const char *name) {
    uint16_t ax;
    bool failed;
    asm volatile("movw $0x3D00, %%ax\n\tint $0x21"
                 : "=@ccc"(failed), "=a"(ax)
                 : "d"(name)
                 : "memory");
    return failed ? -1 : ax;
}

// Functions 3Fh (read) and 40h (write) take the same registers and give
// the count moved.
template <uint8_t function>
static inline int dos_read_or_write(uint16_t handle, const char *buffer, uint16_t count) {
    uint16_t ax;
    bool failed;
    asm volatile("movb %[function], %%ah\n\tint $0x21"
                 : "=@ccc"(failed), "=a"(ax)
                 : [function] "n"(function), "b"(handle), "c"(count), "d"(buffer)
                 : "memory");
    return failed ? -1 : ax;
}

static inline int dos_read(uint16_t handle, char *buffer, uint16_t count) {
    return dos_read_or_write<0x3F>(handle, buffer, count);
}

static inline int dos_write(uint16_t handle, const char *data, uint16_t count) {
    return dos_read_or_write<0x40>(handle, data, count);
}

static inline bool dos_close(uint16_t handle) {
    bool failed;
    asm volatile("movb $0x3E, %%ah\n\tint $0x21" : "=@ccc"(failed) : "b"(handle) : "ax");
    return !failed;
}

// The device information word of a handle, 0 (a disk file) when it fails.
static inline uint16_t device_information(uint16_t handle) {
    uint16_t dx;
    bool failed;
    asm volatile("movw $0x4400, %%ax\n\tint $0x21"
                 : "=@ccc"(failed), "=d"(dx)
                 : "b"(handle)
                 : "ax");
    return failed ? 0 : dx;
}

// Function 44h/01h: DH must be 0.
static inline void set_device_information(uint16_t handle, uint8_t information) {
    asm volatile("movw $0x4401, %%ax\n\tint $0x21"
                 :
                 : "b"(handle), "d"(static_cast<uint16_t>(information))
                 : "ax");
}

// The compiled code takes ES to be DS: it is put back.
static inline void copy_file_key(uint16_t handle, uint8_t *key) {
    asm volatile("pushw %%es\n\t"
                 "movw $0x1220, %%ax\n\t"
                 "int $0x2F\n\t"
                 "jc 1f\n\t"
                 "movb %%es:(%%di), %%bl\n\t"
                 "movb $0, %%bh\n\t"
                 "movw $0x1216, %%ax\n\t"
                 "int $0x2F\n\t"
                 "jc 1f\n\t"
                 "movb %%es:5(%%di), %%al\n\t"
                 "andb $0xBF, %%al\n\t"
                 "movb %%al, (%%si)\n\t"
                 "incw %%si\n\t"
                 "addw $0x1B, %%di\n\t"
                 "xchgw %%si, %%di\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "popw %%ds\n\t"
                 "popw %%es\n\t"
                 "movw $16, %%cx\n\t"
                 "rep movsb\n\t"
                 "pushw %%es\n\t"
                 "popw %%ds\n"
                 "1:\n\t"
                 "popw %%es"
                 : "+b"(handle), "+S"(key)
                 :
                 : "ax", "cx", "di", "memory");
}

// The video services work on the page shown, which 0Fh gives in BH.
static inline uint8_t video_attribute() {
    uint16_t ax, bx;
    asm volatile("movb $0x0F, %%ah\n\tint $0x10\n\tmovb $0x08, %%ah\n\tint $0x10"
                 : "=a"(ax), "=b"(bx));
    return static_cast<uint8_t>(ax >> 8);
}

static inline void video_put_attribute(char character, uint8_t attribute) {
    uint16_t bx = attribute;
    asm volatile("movb $0x0F, %%ah\n\t"
                 "int $0x10\n\t"
                 "movb $0x09, %%ah\n\t"
                 "movb %1, %%al\n\t"
                 "movw $1, %%cx\n\t"
                 "int $0x10"
                 : "+b"(bx)
                 : "q"(character)
                 : "ax", "cx");
}

// A Ctrl-C (03h) or Ctrl-Break (0000h) first in the BIOS's keyboard buffer.
static inline bool break_key_waiting() {
    uint16_t ax;
    bool none;
    asm volatile("movb $0x01, %%ah\n\tint $0x16" : "=a"(ax), "=@ccz"(none));
    return !none && ((ax & 0xFF) == 3 || ax == 0);
}

static inline void take_bios_key() {
    asm volatile("movb $0x00, %%ah\n\tint $0x16" : : : "ax");
}

[[noreturn]] static inline void dos_terminate(int status) {
    asm volatile("movb $0x4C, %%ah\n\tint $0x21" : : "a"(static_cast<uint8_t>(status)));
    __builtin_unreachable();
}

static inline void move_bytes(char *to, const char *from, uint16_t count) {
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
}
