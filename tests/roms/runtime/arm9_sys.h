/* ARM9 system helpers (runtime/arm9_sys.s). */
#pragma once
#include "vltest.h"

u32 cp15_read_id(void);
u32 cp15_read_control(void);
void cp15_write_control(u32 v);
u32 cp15_read_dtcm(void);
void cp15_write_dtcm(u32 v);
u32 cp15_read_itcm(void);
void cp15_write_itcm(u32 v);
u32 cp15_read_region(u32 region);
void cp15_write_region1(u32 v);
void cp15_wait_for_interrupt(void);
void bios_halt(void);
void bios_intr_wait(u32 discardOld, u32 flags);
void bios_vblank_intr_wait(void);
void bios_div(s32 numer, s32 denom, u32 out[3]);
u32 bios_sqrt(u32 v);
void bios_cpu_set(const void* src, void* dst, u32 control);
void bios_cpu_fast_set(const void* src, void* dst, u32 control);
u32 bios_crc16(u32 initial, const void* data, u32 length);
void bios_lz77_wram(const void* src, void* dst);
void bios_rl_wram(const void* src, void* dst);
void bios_bit_unpack(const void* src, void* dst, const void* info);

#define CP15_CONTROL_DTCM_ENABLE (1u << 16)
#define CP15_CONTROL_ITCM_ENABLE (1u << 18)
#define DTCM_BASE 0x00800000u
/* The stub BIOS's IRQ entry calls the handler stored in the DTCM's top word; IntrWait reads
 * the flags the handler sets in the word below. */
#define DTCM_IRQ_HANDLER (DTCM_BASE + 0x3FFCu)
#define DTCM_IRQ_CHECK (DTCM_BASE + 0x3FF8u)

/* Maps the 16 KB data TCM at DTCM_BASE and switches it on. */
static inline void arm9_map_dtcm(void) {
    cp15_write_dtcm(DTCM_BASE | (5u << 1));
    cp15_write_control(cp15_read_control() | CP15_CONTROL_DTCM_ENABLE);
}
