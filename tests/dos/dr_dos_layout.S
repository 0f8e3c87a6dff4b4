# SPDX-License-Identifier: MIT
# LAYOUT.COM, a DOS program of the tests' own, loaded by CONFIG.SYS's
# INSTALL= and staying resident: it gives the system file table entries
# that INT 2Fh 1216h returns in the layout of a DOS of the DR-DOS lineage,
# so that the same-file check meets that layout on the FreeDOS kernel. The
# entry is copied, and where the directory entry lies is rewritten: 1Bh to
# 1Eh the directory's first cluster (0, the root directory's, which holds
# every file of the tests' drive), 1Fh the low byte of the entry's number
# in the directory. The rest (the drive, the 8.3 name at 20h) stays.
# Assembled by the test with binutils.
    .intel_syntax noprefix
    .code16
    .globl _start

    # The root directory's first sector on the tests' 2.88 MB floppy: one
    # reserved sector and two FATs of nine.
    .set ROOT_FIRST_SECTOR, 19
    .set ENTRY_SIZE, 0x40

_start:
    jmp     install

old_handler:
    .word   0, 0
entry_copy:
    .space  ENTRY_SIZE

handler:
    cmp     ax, 0x1216
    je      give_entry
    jmp     dword ptr cs:[old_handler]

give_entry:
    pushf
    call    dword ptr cs:[old_handler]
    jc      given
    push    ds
    push    si
    push    cx
    push    ax
    push    es
    pop     ds
    mov     si, di
    push    cs
    pop     es
    mov     di, offset entry_copy
    mov     cx, ENTRY_SIZE
    cld
    rep movsb
    push    cs
    pop     ds
    # The entry's number: its sector's place in the directory, and its
    # place in the sector.
    mov     ax, [entry_copy + 0x1B]
    sub     ax, ROOT_FIRST_SECTOR
    mov     cl, 4
    shl     ax, cl
    add     al, [entry_copy + 0x1F]
    mov     [entry_copy + 0x1F], al
    mov     word ptr [entry_copy + 0x1B], 0
    mov     word ptr [entry_copy + 0x1D], 0
    pop     ax
    pop     cx
    pop     si
    pop     ds
    mov     di, offset entry_copy
    clc
given:
    # Returns with the carry flag as it stands, not the caller's.
    retf    2

install:
    mov     ax, 0x352F
    int     0x21
    mov     [old_handler], bx
    mov     [old_handler + 2], es
    mov     ax, 0x252F
    mov     dx, offset handler
    int     0x21
    # Stays resident up to the installation code, in paragraphs.
    mov     dx, offset install + 15
    mov     cl, 4
    shr     dx, cl
    mov     ax, 0x3100
    int     0x21
