/* Code copied into LCDC VRAM runs there, and a patch of it runs at once: an ARM and a Thumb
 * routine are called often enough to be compiled, then one instruction of each is rewritten
 * (a word and a halfword store) and the calls go on with the new instruction. The ARM7 halts
 * meanwhile and wakes at the ARM9's IPC sync request at the end. */
#include "arm9_sys.h"

#define REG_VRAMCNT_A 0x04000240u
#define SYNC_SEND_IRQ (1u << 13)
#define LCDC_A 0x06800000u
#define CALLS 300u

typedef u32 (*Fn)(u32);

static const u32 ARM_ROUTINE[] = {
    0xE2800001u, /* add r0, r0, #1 */
    0xE2800002u, /* add r0, r0, #2 */
    0xE2800004u, /* add r0, r0, #4 (patched to #0x40) */
    0xE12FFF1Eu, /* bx lr */
};
static const u16 THUMB_ROUTINE[] = {
    0x3001u, /* adds r0, #1 */
    0x3002u, /* adds r0, #2 */
    0x3004u, /* adds r0, #4 (patched to #0x40) */
    0x4770u, /* bx lr */
};

/* The sum of fn(k) for k below CALLS: each call adds step to k. */
static u32 Calls(Fn fn) {
    u32 sum = 0;
    for (u32 k = 0; k < CALLS; ++k)
        sum += fn(k);
    return sum;
}
static u32 Expected(u32 step) {
    return CALLS * step + CALLS * (CALLS - 1) / 2;
}

int main(void) {
    while (VL_MAILBOX->arm7State != VL_ARM7_READY) {
    }
    REG8(REG_VRAMCNT_A) = 0x80; /* bank A in the LCDC view */
    volatile u32* arm = (volatile u32*)LCDC_A;
    volatile u16* thumb = (volatile u16*)(LCDC_A + 0x100);
    for (u32 i = 0; i < 4; ++i) {
        arm[i] = ARM_ROUTINE[i];
        thumb[i] = THUMB_ROUTINE[i];
    }
    const Fn armFn = (Fn)LCDC_A, thumbFn = (Fn)(LCDC_A + 0x101);
    vl_check_eq("ARM code in LCDC VRAM", Calls(armFn), Expected(7));
    vl_check_eq("Thumb code in LCDC VRAM", Calls(thumbFn), Expected(7));
    arm[2] = 0xE2800040u;
    thumb[2] = 0x3040u;
    vl_check_eq("ARM code patched in VRAM", Calls(armFn), Expected(0x43));
    vl_check_eq("Thumb code patched in VRAM", Calls(thumbFn), Expected(0x43));
    /* Byte stores to VRAM write nothing on the ARM9. */
    REG8(LCDC_A + 8) = 0x04;
    vl_check_eq("a byte store leaves the code", Calls(armFn), Expected(0x43));
    REG16(REG_IPCSYNC) = SYNC_SEND_IRQ; /* wakes the ARM7 for the power-off */
    return 0;
}
