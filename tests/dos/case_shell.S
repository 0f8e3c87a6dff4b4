# SPDX-License-Identifier: MIT
# SHELL.COM, the tests' own shell for a DOS kernel booted in an emulator
# (CONFIG.SYS names it as SHELL=). It reads \CASES.DAT, runs each case's
# program through EXEC with standard input and output set up as a shell's
# redirection does, writes each case's end to COM1 and then ends the
# emulator through the isa-debug-exit port (F4h).
#
# CASES.DAT is a list of cases, each five zero-terminated strings: the
# folder to run in, the file for standard input (empty: the console), the
# file for standard output (empty: the console; a leading + appends, as
# >> does), the command tail and the program to run (empty: \VORLE.COM).
# An empty folder ends the list; an S behind it keeps the machine running
# after the last case, with the screen as the cases left it.
#
# For each case COM1 gets one line: the case's number, then the
# termination type and the exit code from function 4Dh, the BIOS clock
# ticks (18.2 a second) that the program ran, and the device information
# word of standard output as the program left it, in hex
# ("0003 00 01 0012 80C0"), or the number and "setup" when a redirection
# could not be made. After the last case it gets "done".
#
# Ctrl-C and Ctrl-Break end the running program, as a shell's handler
# does: INT 23h returns by RETF with the carry flag set.
    .intel_syntax noprefix
    .code16
    .globl _start

    .set SERIAL_DATA, 0x3F8
    .set SERIAL_STATUS, 0x3FD
    .set DEBUG_EXIT, 0xF4
    .set CASES_SIZE, 0x6000
    # The BIOS's tick count, at 0040:006Ch.
    .set TICKS, 0x46C

_start:
    cld
    mov     sp, offset stack_top
    # Give back the memory above the shell's 64 KiB, for the program.
    mov     ah, 0x4A
    mov     bx, 0x1000
    int     0x21
    mov     ax, 0x2523
    mov     dx, offset on_break
    int     0x21
    # Read the case list.
    mov     ax, 0x3D00
    mov     dx, offset cases_name
    int     0x21
    jc      finish
    mov     bx, ax
    mov     ah, 0x3F
    mov     cx, CASES_SIZE - 1
    mov     dx, offset cases
    int     0x21
    jc      finish
    mov     ah, 0x3E
    int     0x21
    mov     si, offset cases

next_case:
    cmp     byte ptr [si], 0
    je      last_case
    mov     [folder], si
    call    skip_string
    mov     [input_name], si
    call    skip_string
    mov     [output_name], si
    call    skip_string
    mov     [tail], si
    call    skip_string
    mov     [program], si
    call    skip_string
    mov     [next_case_at], si
    mov     bx, 0
    call    save_handle
    mov     [saved_input], ax
    mov     bx, 1
    call    save_handle
    mov     [saved_output], ax
    mov     dx, [folder]
    mov     ah, 0x3B
    int     0x21
    jc      setup_failed
    mov     dx, [input_name]
    mov     bx, dx
    cmp     byte ptr [bx], 0
    je      input_ready
    mov     ax, 0x3D00
    int     0x21
    jc      setup_failed
    xor     cx, cx
    call    replace_handle
input_ready:
    mov     bx, [output_name]
    cmp     byte ptr [bx], 0
    je      output_ready
    cmp     byte ptr [bx], '+'
    je      append
    mov     dx, bx
    mov     ah, 0x3C
    xor     cx, cx
    int     0x21
    jc      setup_failed
    jmp     output_opened
append:
    lea     dx, [bx + 1]
    mov     ax, 0x3D01
    int     0x21
    jc      setup_failed
    mov     bx, ax
    push    ax
    mov     ax, 0x4202
    xor     cx, cx
    xor     dx, dx
    int     0x21
    pop     ax
output_opened:
    mov     cx, 1
    call    replace_handle
output_ready:
    call    run_program
    mov     ax, 0x4400
    mov     bx, 1
    int     0x21
    mov     [output_information], dx
    call    restore_handles
    mov     ah, 0x4D
    int     0x21
    push    ax
    call    write_case_number
    call    write_space
    pop     ax
    push    ax
    mov     al, ah
    call    write_hex_byte
    call    write_space
    pop     ax
    call    write_hex_byte
    call    write_space
    mov     ax, [ticks_taken]
    call    write_hex_word
    call    write_space
    mov     ax, [output_information]
    call    write_hex_word
    jmp     case_done

setup_failed:
    call    restore_handles
    call    write_case_number
    mov     dx, offset setup_text
    call    write_serial_string
case_done:
    mov     dx, offset end_of_line
    call    write_serial_string
    inc     word ptr [case_number]
    mov     dx, offset root
    mov     ah, 0x3B
    int     0x21
    mov     si, [next_case_at]
    jmp     next_case

last_case:
    mov     dx, offset done_text
    call    write_serial_string
    cmp     byte ptr [si + 1], 'S'
    je      halt
finish:
    mov     al, 0
    out     DEBUG_EXIT, al
    # Without the debug exit device, or when asked to: stay here.
halt:
    sti
    hlt
    jmp     halt

# Passes SI over a zero-terminated string.
skip_string:
    lodsb
    test    al, al
    jnz     skip_string
    ret

# A copy of handle BX in AX, for putting it back after the case.
save_handle:
    mov     ah, 0x45
    int     0x21
    ret

# Makes handle CX the file of handle AX, and closes AX.
replace_handle:
    mov     bx, ax
    push    bx
    mov     ah, 0x46
    int     0x21
    pop     bx
    mov     ah, 0x3E
    int     0x21
    ret

restore_handles:
    mov     bx, [saved_input]
    xor     cx, cx
    call    put_back
    mov     bx, [saved_output]
    mov     cx, 1
put_back:
    mov     ah, 0x46
    push    bx
    int     0x21
    pop     bx
    mov     ah, 0x3E
    int     0x21
    ret

# EXEC of the case's program with its tail: length, bytes, CR.
run_program:
    mov     si, [tail]
    mov     di, offset tail_block + 1
    xor     cx, cx
copy_tail:
    lodsb
    test    al, al
    jz      tail_copied
    stosb
    inc     cx
    jmp     copy_tail
tail_copied:
    mov     al, 13
    stosb
    mov     [tail_block], cl
    mov     word ptr [parameters + 2], offset tail_block
    mov     [parameters + 4], cs
    mov     word ptr [parameters + 6], offset empty_fcb
    mov     [parameters + 8], cs
    mov     word ptr [parameters + 10], offset empty_fcb
    mov     [parameters + 12], cs
    mov     byte ptr [child_running], 1
    call    read_ticks
    mov     [ticks_taken], ax
    mov     [saved_stack], sp
    mov     ax, 0x4B00
    mov     dx, [program]
    mov     bx, dx
    cmp     byte ptr [bx], 0
    jne     program_named
    mov     dx, offset program_name
program_named:
    mov     bx, offset parameters
    push    ds
    pop     es
    int     0x21
    cli
    mov     ax, cs
    mov     ss, ax
    mov     sp, [cs:saved_stack]
    sti
    mov     ds, ax
    mov     es, ax
    mov     byte ptr [child_running], 0
    call    read_ticks
    sub     ax, [ticks_taken]
    mov     [ticks_taken], ax
    ret

read_ticks:
    push    es
    xor     ax, ax
    mov     es, ax
    mov     ax, es:[TICKS]
    pop     es
    ret

on_break:
    cmp     byte ptr [cs:child_running], 0
    je      go_on
    stc
    retf
go_on:
    iret

write_case_number:
    mov     ax, [case_number]
write_hex_word:
    push    ax
    mov     al, ah
    call    write_hex_byte
    pop     ax
write_hex_byte:
    push    ax
    shr     al, 4
    call    write_hex_digit
    pop     ax
write_hex_digit:
    and     al, 0x0F
    add     al, '0'
    cmp     al, '9'
    jbe     write_serial
    add     al, 'A' - '9' - 1
    jmp     write_serial

write_space:
    mov     al, ' '
# AL to COM1, once the transmitter is free.
write_serial:
    push    dx
    push    ax
    mov     dx, SERIAL_STATUS
wait_serial:
    in      al, dx
    test    al, 0x20
    jz      wait_serial
    pop     ax
    mov     dx, SERIAL_DATA
    out     dx, al
    pop     dx
    ret

# The zero-terminated string at DX to COM1.
write_serial_string:
    push    si
    mov     si, dx
next_serial_byte:
    lodsb
    test    al, al
    jz      serial_string_written
    call    write_serial
    jmp     next_serial_byte
serial_string_written:
    pop     si
    ret

cases_name:     .asciz "\\CASES.DAT"
program_name:   .asciz "\\VORLE.COM"
root:           .asciz "\\"
setup_text:     .asciz " setup"
done_text:      .asciz "done\r\n"
end_of_line:    .asciz "\r\n"
empty_fcb:      .fill 37, 1, 0
case_number:    .word 0
child_running:  .byte 0
saved_stack:    .word 0
ticks_taken:    .word 0
output_information: .word 0
saved_input:    .word 0
saved_output:   .word 0
folder:         .word 0
input_name:     .word 0
next_case_at:   .word 0
output_name:    .word 0
tail:           .word 0
program:        .word 0
parameters:     .fill 14, 1, 0
tail_block:     .fill 130, 1, 0
    .balign 2
    .fill 512, 1, 0
stack_top:
cases:
