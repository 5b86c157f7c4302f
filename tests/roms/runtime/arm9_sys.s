@ ARM9 system helpers for the programs: CP15 access, halt, and BIOS calls from ARM state.
    .text
    .arm
    .macro func name
    .global \name
    .type \name, %function
\name:
    .endm

func cp15_read_id
    mrc     p15, 0, r0, c0, c0, 0
    bx      lr
func cp15_read_control
    mrc     p15, 0, r0, c1, c0, 0
    bx      lr
func cp15_write_control
    mcr     p15, 0, r0, c1, c0, 0
    bx      lr
func cp15_read_dtcm
    mrc     p15, 0, r0, c9, c1, 0
    bx      lr
func cp15_write_dtcm
    mcr     p15, 0, r0, c9, c1, 0
    bx      lr
func cp15_read_itcm
    mrc     p15, 0, r0, c9, c1, 1
    bx      lr
func cp15_write_itcm
    mcr     p15, 0, r0, c9, c1, 1
    bx      lr
func cp15_read_region          @ r0 = region 0-7
    and     r0, r0, #7
    add     pc, pc, r0, lsl #3
    nop
    mrc     p15, 0, r0, c6, c0, 0
    bx      lr
    mrc     p15, 0, r0, c6, c1, 0
    bx      lr
    mrc     p15, 0, r0, c6, c2, 0
    bx      lr
    mrc     p15, 0, r0, c6, c3, 0
    bx      lr
    mrc     p15, 0, r0, c6, c4, 0
    bx      lr
    mrc     p15, 0, r0, c6, c5, 0
    bx      lr
    mrc     p15, 0, r0, c6, c6, 0
    bx      lr
    mrc     p15, 0, r0, c6, c7, 0
    bx      lr
func cp15_write_region1        @ r0 = region word for region 1
    mcr     p15, 0, r0, c6, c1, 0
    bx      lr
func cp15_wait_for_interrupt
    mov     r0, #0
    mcr     p15, 0, r0, c7, c0, 4
    bx      lr
func bios_halt
    swi     0x060000
    bx      lr
func bios_intr_wait            @ r0 = discard old flags, r1 = wanted flags
    swi     0x040000
    bx      lr
func bios_vblank_intr_wait
    swi     0x050000
    bx      lr
func bios_div                  @ r0 / r1 -> r0 quotient, r1 remainder, r3 |quotient|
    stmfd   sp!, {r4, lr}
    mov     r4, r2
    swi     0x090000
    stmia   r4, {r0, r1, r3}
    ldmfd   sp!, {r4, pc}
func bios_sqrt
    swi     0x0D0000
    bx      lr
func bios_cpu_set              @ r0 src, r1 dst, r2 control
    swi     0x0B0000
    bx      lr
func bios_cpu_fast_set
    swi     0x0C0000
    bx      lr
func bios_crc16                @ r0 initial, r1 address, r2 length
    swi     0x0E0000
    bx      lr
func bios_lz77_wram            @ r0 src, r1 dst
    swi     0x110000
    bx      lr
func bios_rl_wram
    swi     0x140000
    bx      lr
func bios_bit_unpack           @ r0 src, r1 dst, r2 info
    swi     0x100000
    bx      lr
func bios_is_debugger
    swi     0x0F0000
    bx      lr
