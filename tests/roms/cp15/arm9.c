/* The ARM9's system-control coprocessor: identification, fixed control bits, protection
 * region registers, moving the data TCM, and code running from the instruction TCM. */
#include "arm9_sys.h"

#define PATTERN 0xC0FFEE11u
#define CONTROL_DTCM_LOAD (1u << 17)
#define MAIN_RAM_WINDOW 0x02300000u /* a data-TCM base over main RAM */

typedef u32 (*Fn)(void);

int main(void) {
    vl_check_eq("main ID (ARM946E-S)", cp15_read_id(), 0x41059461u);
    vl_check_eq("control bits 3-6 read as 1", cp15_read_control() & 0x78u, 0x78u);

    /* Protection region registers hold what is written. */
    const u32 oldRegion1 = cp15_read_region(1);
    const u32 region = 0x02000000u | (0x15u << 1) | 1u; /* 4 MB at main RAM, enabled */
    cp15_write_region1(region);
    vl_check_eq("region 1 register", cp15_read_region(1), region);
    cp15_write_region1(oldRegion1);

    /* Data TCM: map at 0x00800000, write, move to 0x00C00000, the data moves with it. */
    arm9_map_dtcm();
    vl_check_eq("DTCM region register reads back base and size", cp15_read_dtcm(), DTCM_BASE | (5u << 1));
    REG32(DTCM_BASE + 0x100) = PATTERN;
    REG32(DTCM_BASE + 0x3F00) = ~PATTERN;
    vl_check_eq("DTCM read back", REG32(DTCM_BASE + 0x100), PATTERN);
    cp15_write_dtcm(0x00C00000u | (5u << 1));
    vl_check_eq("DTCM data at the new base", REG32(0x00C00100u), PATTERN);
    vl_check_eq("DTCM top at the new base", REG32(0x00C03F00u), ~PATTERN);
    cp15_write_dtcm(DTCM_BASE | (5u << 1));
    vl_check_eq("DTCM back at the old base", REG32(DTCM_BASE + 0x100), PATTERN);

    /* A 32 KB window repeats the 16 KB. */
    cp15_write_dtcm(DTCM_BASE | (6u << 1));
    vl_check_eq("DTCM repeats in a 32 KB window", REG32(DTCM_BASE + 0x4100), PATTERN);

    /* Over main RAM: switched off, main RAM shows; in load mode reads see main RAM while
     * writes land in the TCM. */
    const u32 control = cp15_read_control();
    cp15_write_dtcm(MAIN_RAM_WINDOW | (5u << 1));
    cp15_write_control(control & ~CP15_CONTROL_DTCM_ENABLE);
    REG32(MAIN_RAM_WINDOW + 0x100) = 0x11111111u;
    REG32(MAIN_RAM_WINDOW + 0x104) = 0;
    vl_check_eq("DTCM off: main RAM", REG32(MAIN_RAM_WINDOW + 0x100), 0x11111111u);
    cp15_write_control(control | CONTROL_DTCM_LOAD);
    vl_check_eq("DTCM load mode reads main RAM", REG32(MAIN_RAM_WINDOW + 0x100), 0x11111111u);
    REG32(MAIN_RAM_WINDOW + 0x104) = 0x22222222u;
    cp15_write_control(control);
    vl_check_eq("DTCM load-mode write landed in the TCM", REG32(MAIN_RAM_WINDOW + 0x104), 0x22222222u);
    vl_check_eq("DTCM on again: TCM data", REG32(MAIN_RAM_WINDOW + 0x100), PATTERN);
    cp15_write_control(control & ~CP15_CONTROL_DTCM_ENABLE);
    vl_check_eq("main RAM kept its word", REG32(MAIN_RAM_WINDOW + 0x104), 0u);
    cp15_write_control(control);
    cp15_write_dtcm(DTCM_BASE | (5u << 1));

    /* Instruction TCM: 32 KB mirrored through its region; run code copied there. */
    cp15_write_itcm(0x10u << 1); /* base 0, 32 MB */
    cp15_write_control(cp15_read_control() | CP15_CONTROL_ITCM_ENABLE);
    volatile u32* itcm = (volatile u32*)0x01FF8000u;
    itcm[0] = 0xE3A0002Au; /* mov r0, #42 */
    itcm[1] = 0xE12FFF1Eu; /* bx lr */
    vl_check_eq("ITCM mirror at 0", REG32(0x00000000u), 0xE3A0002Au);
    vl_check_eq("ITCM mirror at 0x8000", REG32(0x00008004u), 0xE12FFF1Eu);
    const Fn fn = (Fn)0x01FF8000u;
    vl_check_eq("code runs from ITCM", fn(), 42);
    return 0;
}
