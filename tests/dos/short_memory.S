# SPDX-License-Identifier: MIT
# SHORT.COM, a loader of the tests' own: runs a program in a memory block
# of a given size, with a command tail given byte for byte, and checks
# afterwards that the memory past that block is as it was.
#
#     SHORT pppp PROGRAM
#
# pppp is the block's size in paragraphs, four hex digits. The command
# tail, its length byte first, is read from TAIL.DAT in the current
# folder, so that it may count its CR or have none. Standard input and
# output stay as they are.
#
# Memory is laid out from the loader's own block up as: a hole of
# HOLE_PARAGRAPHS (for the copy of the environment, which EXEC places
# first fit), a spacer of one paragraph, the program's block, then a guard
# of GUARD_PARAGRAPHS filled with a pattern, and everything else taken. A
# .COM program gets the largest free block: the one of pppp paragraphs.
# The guard reaches past the program's 64 KiB segment.
#
# Exit status: the program's, or 3 when the memory could not be laid out
# or TAIL.DAT read, 4 when the guard's bytes or its memory control block
# changed (or DOS no longer frees it), 5 when EXEC failed, 6 when the
# program did not end normally.
    .intel_syntax noprefix
    .code16
    .globl _start

    .set HOLE_PARAGRAPHS, 0x40
    .set GUARD_PARAGRAPHS, 0x1010
    .set PATTERN, 0xA55A
    .set TAIL_ROOM, 128

_start:
    cld
    mov     sp, offset stack_top
    mov     ah, 0x4A
    mov     bx, offset loader_end + 15
    shr     bx, 4
    int     0x21
    jc      setup_failed
    mov     si, 0x81
    call    skip_blanks
    xor     dx, dx
    mov     cx, 4
next_digit:
    lodsb
    sub     al, '0'
    cmp     al, 9
    jbe     add_digit
    and     al, 0xDF
    sub     al, 'A' - '0' - 10
add_digit:
    shl     dx, 4
    or      dl, al
    loop    next_digit
    mov     [block_paragraphs], dx
    call    skip_blanks
    mov     [program_name], si
find_name_end:
    lodsb
    cmp     al, ' '
    ja      find_name_end
    mov     byte ptr [si - 1], 0

    mov     ax, 0x3D00
    mov     dx, offset tail_name
    int     0x21
    jc      setup_failed
    mov     bx, ax
    mov     ah, 0x3F
    mov     cx, TAIL_ROOM
    mov     dx, offset tail_block
    int     0x21
    jc      setup_failed
    mov     ah, 0x3E
    int     0x21

    # Each block must follow the one before it, with its control block
    # between: the spacer as large as the hole, so that neither fits in a
    # free fragment lower down.
    mov     bx, HOLE_PARAGRAPHS
    call    allocate
    mov     [hole], ax
    call    allocate_next
    mov     bx, [block_paragraphs]
    call    allocate_next
    mov     [block], ax
    mov     bx, GUARD_PARAGRAPHS
    call    allocate_next
    mov     [guard], ax
take_the_rest:
    mov     ah, 0x48
    mov     bx, 0xFFFF
    int     0x21
    test    bx, bx
    jz      rest_taken
    mov     ah, 0x48
    int     0x21
    jnc     take_the_rest
rest_taken:
    mov     ax, PATTERN
    mov     dx, [guard]
    mov     bx, GUARD_PARAGRAPHS
fill_guard:
    mov     es, dx
    xor     di, di
    mov     cx, 8
    rep     stosw
    inc     dx
    dec     bx
    jnz     fill_guard
    call    guard_control_block
    rep     movsw
    push    es
    pop     ds
    mov     es, [hole]
    mov     ah, 0x49
    int     0x21
    mov     es, [block]
    mov     ah, 0x49
    int     0x21
    push    ds
    pop     es

    mov     word ptr [parameters + 2], offset tail_block
    mov     [parameters + 4], cs
    mov     word ptr [parameters + 6], offset empty_fcb
    mov     [parameters + 8], cs
    mov     word ptr [parameters + 10], offset empty_fcb
    mov     [parameters + 12], cs
    mov     [saved_stack], sp
    mov     ax, 0x4B00
    mov     dx, [program_name]
    mov     bx, offset parameters
    int     0x21
    cli
    mov     bx, cs
    mov     ss, bx
    mov     sp, [cs:saved_stack]
    sti
    mov     ds, bx
    mov     es, bx
    mov     bl, 5
    jc      finish
    mov     ah, 0x4D
    int     0x21
    mov     [program_status], al
    mov     bl, 6
    test    ah, ah
    jnz     finish

    # The guard's memory control block, as it was before.
    mov     bl, 4
    call    guard_control_block
    mov     dx, ds
    call    but_the_load_push
    repe    cmpsw
    push    es
    pop     ds
    jne     finish
    mov     ax, PATTERN
    mov     dx, [guard]
    mov     si, GUARD_PARAGRAPHS
check_guard:
    mov     es, dx
    xor     di, di
    mov     cx, 8
    call    but_the_load_push
    repe    scasw
    jne     finish
    inc     dx
    dec     si
    jnz     check_guard
    mov     es, [guard]
    mov     ah, 0x49
    int     0x21
    jc      finish
    mov     bl, [program_status]
    jmp     finish

setup_failed:
    mov     bl, 3
finish:
    mov     al, bl
    mov     ah, 0x4C
    int     0x21

# BX paragraphs: their segment in AX, and in DX where the block before
# them was to end; the loader ends with status 3 when there is no room.
allocate:
    push    bx
    mov     ah, 0x48
    int     0x21
    pop     bx
    jc      setup_failed
    mov     dx, ax
    add     dx, bx
    inc     dx
    xchg    dx, [next_block]
    ret

# The same, but only right behind the block before.
allocate_next:
    call    allocate
    cmp     ax, dx
    jne     setup_failed
    ret

# DS:SI at the guard's memory control block, ES:DI at the copy of it,
# CX its length in words.
guard_control_block:
    push    ds
    pop     es
    mov     di, offset control_block
    mov     cx, 8
    mov     ax, [guard]
    dec     ax
    mov     ds, ax
    xor     si, si
    ret

# DOSBox's EXEC starts every .COM program with SP at FFFEh, whatever its
# block, and writes there: a zero word, and the address its RETF jumps
# to the program by. With a block under 64 KiB that is past the block,
# before the program runs, in the top paragraph of its segment, at DX:
# that paragraph is left out of the check (CX words from its start).
but_the_load_push:
    push    ax
    mov     ax, [cs:block]
    add     ax, 0x0FFF
    cmp     ax, dx
    jne     not_the_load_push
    xor     cx, cx
not_the_load_push:
    pop     ax
    ret

# Passes SI over spaces and tabs.
skip_blanks:
    lodsb
    cmp     al, ' '
    je      skip_blanks
    cmp     al, '\t'
    je      skip_blanks
    dec     si
    ret

tail_name:      .asciz "TAIL.DAT"
empty_fcb:      .fill 37, 1, 0
program_status: .byte 0
    .balign 2
program_name:   .word 0
block_paragraphs: .word 0
hole:           .word 0
block:          .word 0
next_block:     .word 0
guard:          .word 0
saved_stack:    .word 0
control_block:  .fill 16, 1, 0
parameters:     .fill 14, 1, 0
tail_block:     .fill TAIL_ROOM, 1, 0
    .fill 256, 1, 0
stack_top:
loader_end:
