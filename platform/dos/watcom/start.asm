; SPDX-License-Identifier: MIT
; The first bytes of VORLE.COM, at offset 0100h of the program's one
; segment, for Open Watcom. DOS leaves CS = DS = ES = SS = the segment of
; the program segment prefix; the small-model code takes DS and SS as
; DGROUP, so the code joins DGROUP here, first, and the offsets of code and
; data are offsets in the one segment. The zero-initialised data is not
; cleared by DOS.
        .8086

DGROUP  group   _TEXT, CONST, CONST2, _DATA, _BSS, _BSSEND

_TEXT   segment word public 'CODE'
        extrn   dos_main_ : near
        org     100h
start:
        cld
        mov     di, offset DGROUP:_BSS
        mov     cx, offset DGROUP:bss_end
        sub     cx, di
        xor     al, al
        rep     stosb
        call    dos_main_       ; does not return: it ends through function 4Ch
_TEXT   ends

CONST   segment word public 'DATA'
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
