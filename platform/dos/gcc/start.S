# SPDX-License-Identifier: MIT
# The first bytes of VORLE.COM, at offset 0100h of the program's segment.
# DOS leaves CS = DS = ES = SS = the segment of the program segment prefix,
# but promises nothing about the upper halves of the 32-bit registers, and
# the compiled code uses 32-bit addresses: ESP and EBP must be clean first.
# The zero-initialised data is not cleared by DOS either.
#
# DOS gives a .COM program the largest free block, which may end short of
# the zero-initialised data and the stack, and may leave SP at FFFEh
# whatever the block (DOSBox does): the stack moves to the block's end
# where that lies under 64 KiB, before any call, and nothing is written
# past the image until the block is known to hold the data and the stack.
# Where they do not fit, the program ends with 255 and says so.
    .code16gcc
    .section .startup, "ax"
    .globl _start
    .set PSP_BLOCK_END, 2
    .set SEGMENT_PARAGRAPHS, 0x1000
_start:
    movw    PSP_BLOCK_END, %ax
    movw    %cs, %bx
    subw    %bx, %ax
    cmpw    $SEGMENT_PARAGRAPHS, %ax
    jae     stack_set
    movw    %ax, %bx
    shlw    $4, %bx
    movw    %bx, %sp
stack_set:
    cmpw    $__memory_paragraphs, %ax
    jb      no_room
    movzwl  %sp, %esp
    xorl    %ebp, %ebp
    cld
    movw    $__bss_start, %di
    movw    $__bss_end, %cx
    subw    %di, %cx
    xorb    %al, %al
    rep stosb
    calll   dos_main        # does not return: it ends through function 4Ch
no_room:
    movb    $0x09, %ah
    movw    $no_room_text, %dx
    int     $0x21
    movw    $0x4CFF, %ax
    int     $0x21
no_room_text:
    .ascii  "Not enough memory\r\n$"
