@ Debug print through the emulator's software interrupt 0xFC, from ARM and from Thumb state.
    .text
    .arm
    .global vl_swi_print_arm
vl_swi_print_arm:                   @ r0 = zero-terminated string
    swi     0xFC0000
    bx      lr

    .thumb
    .thumb_func
    .global vl_swi_print_thumb
vl_swi_print_thumb:
    swi     0xFC
    bx      lr
