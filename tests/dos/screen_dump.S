# SPDX-License-Identifier: MIT
# SCREEN.COM, a DOS program of the tests' own: writes the 80x25 text screen,
# 4,000 bytes of video memory at B800:0000 (each cell its character, then
# its attribute), to standard output, so that a test can read the screen
# back from a file. Assembled by the test with binutils.
    .code16
    .globl _start
_start:
    cld
    push    %ds
    movw    $0xB800, %ax
    movw    %ax, %ds
    xorw    %si, %si
    movw    $cells, %di
    movw    $4000, %cx
    rep movsb
    pop     %ds
    movw    $0x4000, %ax
    movw    $1, %bx
    movw    $4000, %cx
    movw    $cells, %dx
    int     $0x21
    movw    $0x4C00, %ax
    int     $0x21
cells:
