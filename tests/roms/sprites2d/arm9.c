/* Sprites, a window, display capture and the VRAM display mode on engine A, one sprite on
 * engine B. The host test checks the screens pixel by pixel at phase 1 (sprites shown) and after
 * the power-off (the captured picture shown through the VRAM display mode). */
#include "vltest.h"

#define REG_DISPCNT_A 0x04000000u
#define REG_WIN0H_A 0x04000040u
#define REG_WIN0V_A 0x04000044u
#define REG_WININ_A 0x04000048u
#define REG_WINOUT_A 0x0400004Au
#define REG_DISPCAPCNT 0x04000064u
#define REG_DISPCNT_B 0x04001000u
#define REG_VRAMCNT_B 0x04000241u
#define REG_VRAMCNT_C 0x04000242u
#define REG_VRAMCNT_D 0x04000243u

#define PAL_BG_A 0x05000000u
#define PAL_OBJ_A 0x05000200u
#define PAL_BG_B 0x05000400u
#define PAL_OBJ_B 0x05000600u
#define OBJ_VRAM_A 0x06400000u
#define OBJ_VRAM_B 0x06600000u
#define OAM_A 0x07000000u
#define OAM_B 0x07000400u
#define LCDC_C 0x06840000u

static void set_sprite(u32 oam, int i, u16 a0, u16 a1, u16 a2) {
    REG16(oam + i * 8) = a0;
    REG16(oam + i * 8 + 2) = a1;
    REG16(oam + i * 8 + 4) = a2;
}

static void hide_all(u32 oam) {
    for (int i = 0; i < 128; i++)
        set_sprite(oam, i, 0x0200, 0, 0); /* not affine, bit 9: hidden */
}

int main(void) {
    REG32(REG_POWCNT1) = 0x820F; /* both 2D engines, A on the upper screen */
    REG8(REG_VRAMCNT_B) = 0x82;  /* B: engine A OBJ */
    REG8(REG_VRAMCNT_C) = 0x80;  /* C: LCDC, the capture target */
    REG8(REG_VRAMCNT_D) = 0x84;  /* D: engine B OBJ */

    REG16(PAL_BG_A) = 0x4210; /* backdrops */
    REG16(PAL_BG_B) = 0x2108;
    REG16(PAL_OBJ_A + 2) = 0x001F; /* colour 1 red */
    REG16(PAL_OBJ_A + 4) = 0x03E0; /* colour 2 green */
    REG16(PAL_OBJ_B + 2) = 0x7C00; /* engine B colour 1 blue */

    /* 4-bit tiles: 0-3 all colour 1, 4 all colour 2; 1D mapping, 32-byte steps. */
    for (u32 i = 0; i < 4 * 32; i += 4)
        REG32(OBJ_VRAM_A + i) = 0x11111111u;
    for (u32 i = 0; i < 32; i += 4)
        REG32(OBJ_VRAM_A + 4 * 32 + i) = 0x22222222u;
    /* Bitmap sprite: 8x8 direct colours at tile 8 (1D bitmap mapping, 128-byte steps). */
    for (u32 i = 0; i < 64; i++)
        REG16(OBJ_VRAM_A + 8 * 128 + i * 2) = (u16)(0x8000 | (i & 7) << 10 | (i >> 3) << 2);
    for (u32 i = 0; i < 32; i += 4)
        REG32(OBJ_VRAM_B + i) = 0x11111111u;

    hide_all(OAM_A);
    hide_all(OAM_B);
    /* 0: 16x16 at (40,30), priority 0, tiles 0-3. */
    set_sprite(OAM_A, 0, 30, (1 << 14) | 40, 0);
    /* 1: 8x8 at (50,40), priority 1, tile 4: behind sprite 0 where they meet. */
    set_sprite(OAM_A, 1, 40, 50, (1 << 10) | 4);
    /* 2: 8x8 affine, double size, scaled 2x (PA = PD = 0x80) at (150,100), tile 4; the window
     * ends at x 160. */
    set_sprite(OAM_A, 2, (1 << 8) | (1 << 9) | 100, 150, 4);
    REG16(OAM_A + 6) = 0x80;
    REG16(OAM_A + 14) = 0;
    REG16(OAM_A + 22) = 0;
    REG16(OAM_A + 30) = 0x80;
    /* 3: 8x8 bitmap sprite at (120,60), alpha 15. */
    set_sprite(OAM_A, 3, (3 << 10) | 60, 120, (15 << 12) | 8);
    /* Engine B: 8x8 at (10,10). */
    set_sprite(OAM_B, 0, 10, 10, 0);

    REG16(REG_WIN0H_A) = (0 << 8) | 160;
    REG16(REG_WIN0V_A) = (0 << 8) | 192;
    REG16(REG_WININ_A) = 0x10;  /* inside window 0: sprites */
    REG16(REG_WINOUT_A) = 0x00; /* outside: backdrop only */
    /* Mode 1 layers, BG mode 0, 1D tiles, 1D bitmaps, sprites on, window 0 on. */
    REG32(REG_DISPCNT_A) = (1u << 16) | (1u << 4) | (1u << 6) | (1u << 12) | (1u << 13);
    REG32(REG_DISPCNT_B) = (1u << 16) | (1u << 4) | (1u << 12);

    vl_wait_frames(2);
    VL_MAILBOX->arg[0] = 1; /* phase 1: the sprites are on screen */
    vl_wait_frames(2);

    /* Capture engine A's picture (256x192, source A) into bank C. */
    REG32(REG_DISPCAPCNT) = (1u << 31) | (2u << 16) | (3u << 20);
    vl_wait_frames(1);
    while (REG32(REG_DISPCAPCNT) & (1u << 31)) {
    }
    vl_check_eq("captured sprite 0 pixel", REG16(LCDC_C + (30 * 256 + 40) * 2) & 0x7FFF, 0x001F);
    vl_check_eq("captured backdrop pixel", REG16(LCDC_C + 0) & 0x7FFF, 0x4210);
    /* Show bank C through the VRAM display mode; the picture must stay the same. */
    REG32(REG_DISPCNT_A) = (2u << 16) | (2u << 18);
    vl_wait_frames(2);
    VL_MAILBOX->arg[0] = 2;
    return 0;
}
