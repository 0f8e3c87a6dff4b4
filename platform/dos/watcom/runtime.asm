; SPDX-License-Identifier: MIT
; The one runtime helper that wpp's code for the pager calls: __U4M, the
; product of two 32-bit numbers, DX:AX times CX:BX, into DX:AX, modulo
; 2^32. Only the low halves of the two cross products reach the result.
; Every other register is kept.
        .8086

DGROUP  group   _TEXT

_TEXT   segment word public 'CODE'
        public  __U4M
__U4M   proc    near
        push    bx
        push    cx
        push    si
        mov     si, dx          ; si: the first number's high half
        xchg    cx, ax          ; ax: the second's high half, cx: the first's low
        mul     cx
        xchg    si, ax          ; si: one cross product, ax: the first's high half
        mul     bx
        add     si, ax          ; si: both cross products
        mov     ax, cx
        mul     bx              ; dx:ax: the product of the low halves
        add     dx, si
        pop     si
        pop     cx
        pop     bx
        ret
__U4M   endp
_TEXT   ends

        end
