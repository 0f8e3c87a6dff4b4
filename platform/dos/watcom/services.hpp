// SPDX-License-Identifier: MIT
// The INT 21h services of dos_services.hpp for Open Watcom's wpp: one
// #pragma aux wrapper each, with its registers in and out and "modify exact"
// listing every register that DOS changes. After the call, sbb makes a
// register all ones when the carry flag reports a failure.
#pragma once

#include <stdint.h>

// The program segment prefix, at offset 0 of the program's one segment.
static unsigned char *const program_segment_prefix = 0;

static void dos_display_output(char byte);
#pragma aux dos_display_output = \
    "mov ah,2" \
    "int 21h" \
    __parm [__dl] __modify __exact [__ax];

static uint8_t dos_console_input();
#pragma aux dos_console_input = \
    "mov ah,7" \
    "int 21h" \
    __value [__al] __modify __exact [__ax];

static void dos_check_break();
#pragma aux dos_check_break = \
    "mov ah,0Bh" \
    "int 21h" \
    __modify __exact [__ax];

static uint8_t dos_major_version();
#pragma aux dos_major_version = \
    "mov ax,3000h" \
    "int 21h" \
    __value [__al] __modify __exact [__ax __bx __cx];

static int dos_open(const char *name);
#pragma aux dos_open = \
    "mov ax,3D00h" \
    "int 21h" \
    "sbb cx,cx" \
    "or ax,cx" \
    __parm [__dx] __value [__ax] __modify __exact [__ax __cx];

static int dos_read(uint16_t handle, char *buffer, uint16_t count);
#pragma aux dos_read = \
    "mov ah,3Fh" \
    "int 21h" \
    "sbb cx,cx" \
    "or ax,cx" \
    __parm [__bx] [__dx] [__cx] __value [__ax] __modify __exact [__ax __cx];

static int dos_write(uint16_t handle, const char *data, uint16_t count);
#pragma aux dos_write = \
    "mov ah,40h" \
    "int 21h" \
    "sbb cx,cx" \
    "or ax,cx" \
    __parm [__bx] [__dx] [__cx] __value [__ax] __modify __exact [__ax __cx];

static bool dos_close(uint16_t handle);
#pragma aux dos_close = \
    "mov ah,3Eh" \
    "int 21h" \
    "sbb al,al" \
    "inc al" \
    __parm [__bx] __value [__al] __modify __exact [__ax];

static uint16_t device_information(uint16_t handle);
#pragma aux device_information = \
    "mov ax,4400h" \
    "int 21h" \
    "sbb ax,ax" \
    "not ax" \
    "and dx,ax" \
    __parm [__bx] __value [__dx] __modify __exact [__ax __dx];

static void set_device_information(uint16_t handle, uint8_t information);
#pragma aux set_device_information = \
    "mov ax,4401h" \
    "xor dh,dh" \
    "int 21h" \
    __parm [__bx] [__dl] __modify __exact [__ax __dh];

static void copy_file_key(uint16_t handle, uint8_t *key);
#pragma aux copy_file_key = \
    "mov ax,1220h" \
    "int 2Fh" \
    "jc done" \
    "mov bl,es:[di]" \
    "mov bh,0" \
    "mov ax,1216h" \
    "int 2Fh" \
    "jc done" \
    "mov al,es:[di+5]" \
    "and al,0BFh" \
    "mov [si],al" \
    "inc si" \
    "add di,1Bh" \
    "xchg si,di" \
    "push ds" \
    "push es" \
    "pop ds" \
    "pop es" \
    "mov cx,16" \
    "rep movsb" \
    "push es" \
    "pop ds" \
    "done:" \
    __parm [__bx] [__si] __modify __exact [__ax __bx __cx __si __di __es];

// The video services work on the page shown, which 0Fh gives in BH.
static uint8_t video_attribute();
#pragma aux video_attribute = \
    "mov ah,0Fh" \
    "int 10h" \
    "mov ah,8" \
    "int 10h" \
    __value [__ah] __modify __exact [__ax __bx];

static void video_put_attribute(char character, uint8_t attribute);
#pragma aux video_put_attribute = \
    "push ax" \
    "mov ah,0Fh" \
    "int 10h" \
    "pop ax" \
    "mov ah,9" \
    "mov cx,1" \
    "int 10h" \
    __parm [__al] [__bl] __modify __exact [__ax __bh __cx];

// A Ctrl-C (03h) or Ctrl-Break (0000h) first in the BIOS's keyboard buffer.
static bool break_key_waiting();
#pragma aux break_key_waiting = \
    "mov ah,1" \
    "int 16h" \
    "mov bl,0" \
    "jz done" \
    "cmp al,3" \
    "je waiting" \
    "test ax,ax" \
    "jnz done" \
    "waiting:" \
    "inc bl" \
    "done:" \
    __value [__bl] __modify __exact [__ax __bl];

static void take_bios_key();
#pragma aux take_bios_key = \
    "mov ah,0" \
    "int 16h" \
    __modify __exact [__ax];

static void dos_terminate(int status);
#pragma aux dos_terminate __aborts = \
    "mov ah,4Ch" \
    "int 21h" \
    __parm [__al] __modify __exact [__ax];

// copy_file_key leaves ES elsewhere: the copy is within DS.
static void move_bytes(char *to, const char *from, uint16_t count);
#pragma aux move_bytes = \
    "push ds" \
    "pop es" \
    "rep movsb" \
    __parm [__di] [__si] [__cx] __modify __exact [__di __si __cx __es];
