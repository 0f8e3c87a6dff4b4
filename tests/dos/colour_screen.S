# SPDX-License-Identifier: MIT
# COLOUR.COM, a DOS program of the tests' own: fills the 80x25 text screen
# with blanks in attribute 1Fh (bright white on blue, as PROMPT $e[1;37;44m
# and a clear screen leave it under an ANSI driver) through the BIOS, and
# puts the cursor at the top left, without engaging any ANSI driver.
# Assembled by the test with binutils.
    .code16
    .globl _start
_start:
    movw    $0x0600, %ax        # scroll the whole window up: blank it
    movb    $0x1F, %bh          # in this attribute
    xorw    %cx, %cx
    movw    $0x184F, %dx        # rows 0 to 24, columns 0 to 79
    int     $0x10
    movb    $0x02, %ah          # the cursor to row 0, column 0 of page 0
    xorb    %bh, %bh
    xorw    %dx, %dx
    int     $0x10
    movw    $0x4C00, %ax
    int     $0x21
