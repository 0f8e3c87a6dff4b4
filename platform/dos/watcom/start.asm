; SPDX-License-Identifier: MIT
; The first bytes of VORLE.COM, at offset 0100h of the program's one
; segment, for Open Watcom. DOS leaves CS = DS = ES = SS = the segment of
; the program segment prefix; the small-model code takes DS and SS as
; DGROUP, so the code joins DGROUP here, first, and the offsets of code and
; data are offsets in the one segment. The zero-initialised data is not
; cleared by DOS.
;
; DOS gives a .COM program the largest free block, which may end short of
; the zero-initialised data and the stack, and may leave SP at FFFEh
; whatever the block (DOSBox does): the stack moves to the block's end
; where that lies under 64 KiB, before any call, and nothing is written
; past the image until the block is known to hold the data and the stack.
; Where they do not fit, the program ends with 255 and says so.
        .8086

psp_block_end           equ 2
segment_paragraphs      equ 1000h
stack_room              equ 2048

DGROUP  group   _TEXT, CONST, CONST2, _DATA, _BSS, _BSSEND

_TEXT   segment word public 'CODE'
        extrn   dos_main_ : near
        org     100h
start:
        mov     ax, ds:[psp_block_end]
        mov     bx, cs
        sub     ax, bx
        mov     cl, 4
        cmp     ax, segment_paragraphs
        jae     stack_set
        mov     bx, ax
        shl     bx, cl
        mov     sp, bx
stack_set:
        mov     bx, offset DGROUP:bss_end + stack_room + 15
        shr     bx, cl
        cmp     ax, bx
        jb      no_room
        cld
        mov     di, offset DGROUP:_BSS
        mov     cx, offset DGROUP:bss_end
        sub     cx, di
        xor     al, al
        rep     stosb
        call    dos_main_       ; does not return: it ends through function 4Ch
no_room:
        mov     ah, 9
        mov     dx, offset DGROUP:no_room_text
        int     21h
        mov     ax, 4CFFh
        int     21h
_TEXT   ends

CONST   segment word public 'DATA'
no_room_text    db      "Not enough memory", 13, 10, "$"
CONST   ends
CONST2  segment word public 'DATA'
CONST2  ends
_DATA   segment word public 'DATA'
_DATA   ends
_BSS    segment word public 'BSS'
_BSS    ends
_BSSEND segment word public 'BSS'
bss_end label byte
_BSSEND ends

        end     start
