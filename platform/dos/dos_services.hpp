// SPDX-License-Identifier: MIT
// The DOS and BIOS services that VORLE.COM calls, one thin wrapper each,
// with the carry flag turned into the failure result. Each compiler writes them in
// its own way (GCC's asm volatile in gcc/services.hpp, Open Watcom's
// #pragma aux in watcom/services.hpp; the build puts the one folder on the
// include path); what they do is the same:
//
//   void dos_display_output(char byte)         02h: the byte to standard
//                                              output, with DOS's break check
//   uint8_t dos_console_input()                07h: one code, no echo, no
//                                              break check
//   void dos_check_break()                     0Bh: DOS's check for Ctrl-C
//                                              and Ctrl-Break
//   uint8_t dos_major_version()                30h
//   int dos_open(const char *name)             3Dh/00h: a handle, or -1
//   int dos_read(handle, char *buffer, count)  3Fh: the count read, or -1
//   int dos_write(handle, const char *, count) 40h: the count written, or -1
//   bool dos_close(handle)                     3Eh: false when it failed
//   uint16_t device_information(handle)        44h/00h: DX, or 0 (a disk
//                                              file) when it failed
//   void set_device_information(handle, uint8_t information)
//                                              44h/01h: a character
//                                              device's mode (bit 5 raw)
//   void copy_file_key(handle, uint8_t *key)   INT 2Fh 1220h and 1216h: from
//                                              the handle's entry in DOS's
//                                              system file table, the drive
//                                              (bit 6, "not yet written",
//                                              cleared), then its bytes
//                                              1Bh to 2Ah: where the
//                                              directory entry lies (1Bh to
//                                              1Fh) and the 8.3 name (20h);
//                                              nothing where DOS gives no
//                                              entry
//   uint8_t video_attribute()                  INT 10h 08h: the attribute of
//                                              the cell at the cursor
//   void video_put_attribute(char, attribute)  INT 10h 09h: the character
//                                              and attribute into the cell
//                                              at the cursor, which stays
//                                              (both on the page 0Fh gives)
//   bool break_key_waiting()                   INT 16h 01h: a Ctrl-C or
//                                              Ctrl-Break is the next key
//   void take_bios_key()                       INT 16h 00h: takes it
//   void dos_terminate(int status)             4Ch: does not return
//   program_segment_prefix                     the PSP's 256 bytes, at
//                                              offset 0 of the one segment
//   void move_bytes(char *to, const char *from, count)
//                                              rep movsb, within the one
//                                              segment (ES = DS)
//
// The program's entry is extern "C" dos_main(), which the start-up code of
// each compiler calls once BSS is cleared.
#pragma once

#include "services.hpp"

extern "C" void dos_main();
