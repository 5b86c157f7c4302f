/* ARM7 side of a guest test program: loaded and run in the ARM7's own work RAM. */
OUTPUT_ARCH(arm)
ENTRY(_start)
MEMORY { wram : ORIGIN = 0x03800000, LENGTH = 0xE000 }
SECTIONS {
    .text : { KEEP(*(.text.crt0)) *(.text .text.* .glue_7 .glue_7t) } > wram
    .rodata : { *(.rodata .rodata.*) } > wram
    .data : { *(.data .data.*) . = ALIGN(4); } > wram
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) . = ALIGN(4); __bss_end = .; } > wram
    /DISCARD/ : { *(.ARM.exidx*) *(.ARM.attributes) *(.comment) }
    __sys_stack_top = 0x0380FF00;
    __irq_stack_top = 0x0380FFB0;
    __svc_stack_top = 0x0380FFDC;
}
