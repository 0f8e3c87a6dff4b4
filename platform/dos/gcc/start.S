# SPDX-License-Identifier: MIT
# The first bytes of VORLE.COM, at offset 0100h of the program's segment.
# DOS leaves CS = DS = ES = SS = the segment of the program segment prefix,
# but promises nothing about the upper halves of the 32-bit registers, and
# the compiled code uses 32-bit addresses: ESP and EBP must be clean first.
# The zero-initialised data is not cleared by DOS either.
    .code16gcc
    .section .startup, "ax"
    .globl _start
_start:
    movzwl  %sp, %esp
    xorl    %ebp, %ebp
    cld
    movw    $__bss_start, %di
    movw    $__bss_end, %cx
    subw    %di, %cx
    xorb    %al, %al
    rep stosb
    calll   dos_main        # does not return: it ends through function 4Ch
