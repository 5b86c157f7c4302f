@ Start-up code shared by both processors: stacks for IRQ, SVC and SYS mode, cleared BSS,
@ then main() in SYS mode with IRQs unmasked in the CPSR (IME stays 0 until a test sets it).
    .section .text.crt0, "ax"
    .arm
    .global _start
_start:
    msr     cpsr_c, #0xD2           @ IRQ mode, IRQ/FIQ masked
    ldr     sp, =__irq_stack_top
    msr     cpsr_c, #0xD3           @ SVC mode
    ldr     sp, =__svc_stack_top
    msr     cpsr_c, #0xDF           @ SYS mode
    ldr     sp, =__sys_stack_top
    ldr     r0, =__bss_start
    ldr     r1, =__bss_end
    mov     r2, #0
1:  cmp     r0, r1
    strlo   r2, [r0], #4
    blo     1b
    msr     cpsr_c, #0x1F           @ SYS mode, IRQs unmasked
    bl      vl_runtime_init
    bl      main
    bl      vl_exit
2:  b       2b
    .pool
