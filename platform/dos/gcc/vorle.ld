/* SPDX-License-Identifier: MIT */
/* VORLE.COM: one flat image loaded at offset 0100h, the start-up code first. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS
{
    . = 0x100;
    .text : { *(.startup) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    /* The block DOS must give: the image, its zeroed data and the stack. */
    __memory_paragraphs = (__bss_end + 2048 + 15) / 16;
    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) }
}
PROVIDE(program_segment_prefix = 0);
