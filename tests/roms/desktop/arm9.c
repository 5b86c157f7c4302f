/* The desktop program's test picture: the upper screen is red (green while A is held, magenta
 * while the microphone hears a level of 0xF0 or more), the lower screen blue; every touch leaves a
 * white 5 x 5 mark centred on the touched pixel of the lower screen. The ARM9 keeps the last touch
 * in the mailbox (arg[4] = x, arg[5] = y). A Rumble Pak in slot 2 runs while A is held. */
#include "vltest.h"

#define REG_DISPCNT_A 0x04000000u
#define REG_DISPCNT_B 0x04001000u
#define REG_KEYINPUT 0x04000130u
#define REG_VRAMCNT_A 0x04000240u
#define SUB_BACKDROP 0x05000400u
#define LCDC_VRAM_A 0x06800000u
#define USER_SETTINGS 0x027FFC80u

#define RED 0x001Fu
#define GREEN 0x03E0u
#define BLUE 0x7C00u
#define WHITE 0x7FFFu
#define MAGENTA 0x7C1Fu
#define SLOT2_ROM 0x08000000u

static s32 to_pixel(s32 adc, s32 adc1, s32 adc2, s32 scr1, s32 scr2) {
    if (adc2 == adc1) return -1;
    return (adc - adc1) * (scr2 - scr1) / (adc2 - adc1) + scr1 - 1;
}

int main(void) {
    /* Engine A on the lower screen in frame-buffer mode, engine B's backdrop on the upper one. */
    REG32(REG_POWCNT1) = 0x0203u;
    REG8(REG_VRAMCNT_A) = 0x80;
    REG32(REG_DISPCNT_A) = 0x00020000u;
    REG32(REG_DISPCNT_B) = 0x00010000u;
    volatile u16* fb = (volatile u16*)LCDC_VRAM_A;
    for (u32 i = 0; i < 256 * 192; i++)
        fb[i] = BLUE;
    const volatile u8* us = (const volatile u8*)USER_SETTINGS;
    const s32 adcX1 = us[0x58] | us[0x59] << 8, adcY1 = us[0x5A] | us[0x5B] << 8;
    const s32 scrX1 = us[0x5C], scrY1 = us[0x5D];
    const s32 adcX2 = us[0x5E] | us[0x5F] << 8, adcY2 = us[0x60] | us[0x61] << 8;
    const s32 scrX2 = us[0x62], scrY2 = us[0x63];
    for (;;) {
        vl_wait_vcount(192);
        const u32 a = (REG16(REG_KEYINPUT) & 1) == 0;
        REG16(SUB_BACKDROP) = a ? GREEN : (VL_MAILBOX->arg[3] >= 0xF0 ? MAGENTA : RED);
        /* The Rumble Pak's motor follows address line 1 of a write. */
        REG16(SLOT2_ROM) = a ? 2 : 0;
        if (!VL_MAILBOX->arg[2]) continue;
        const s32 x = to_pixel((s32)VL_MAILBOX->arg[0], adcX1, adcX2, scrX1, scrX2);
        const s32 y = to_pixel((s32)VL_MAILBOX->arg[1], adcY1, adcY2, scrY1, scrY2);
        VL_MAILBOX->arg[4] = (u32)x;
        VL_MAILBOX->arg[5] = (u32)y;
        for (s32 dy = -2; dy <= 2; dy++)
            for (s32 dx = -2; dx <= 2; dx++) {
                const s32 px = x + dx, py = y + dy;
                if (px >= 0 && px < 256 && py >= 0 && py < 192) fb[py * 256 + px] = WHITE;
            }
    }
}
