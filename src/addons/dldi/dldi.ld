OUTPUT_ARCH(arm)
ENTRY(header)
SECTIONS
{
  . = 0xBF800000;
  .text : {
    __text_start = .;
    KEEP(*(.dldi_header))
    *(.text*) *(.rodata*) *(.data*)
    . = ALIGN(4);
    __data_end = .;
  }
  .bss : { __bss_start = .; *(.bss*) *(COMMON) . = ALIGN(4); __bss_end = .; }
  /DISCARD/ : { *(.ARM.exidx*) *(.ARM.attributes) *(.comment) }
}
