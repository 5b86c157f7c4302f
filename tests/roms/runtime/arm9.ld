/* ARM9 side of a guest test program: loaded and run at the start of main RAM. */
OUTPUT_ARCH(arm)
ENTRY(_start)
MEMORY { ram : ORIGIN = 0x02000000, LENGTH = 0x300000 }
SECTIONS {
    .text : { KEEP(*(.text.crt0)) *(.text .text.* .glue_7 .glue_7t) } > ram
    .rodata : { *(.rodata .rodata.*) } > ram
    .data : { *(.data .data.*) . = ALIGN(4); } > ram
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) . = ALIGN(4); __bss_end = .; } > ram
    /DISCARD/ : { *(.ARM.exidx*) *(.ARM.attributes) *(.comment) }
    __sys_stack_top = 0x023D0000;
    __irq_stack_top = 0x023D8000;
    __svc_stack_top = 0x023DC000;
}
