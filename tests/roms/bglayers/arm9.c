/* Background scenes for the 2D layer tests. Each scene sets up the engines from the formulas below,
 * publishes its number in mailbox arg[0] and holds for a few frames; the host test computes every
 * expected pixel from the same formulas and the hardware's layer rules and compares the screens.
 * Keep the formulas in step with tests/integration/bg_layers_test.cpp. */
#include "vltest.h"

#define IO(off) (0x04000000u + (off))
#define SUB_IO(off) (0x04001000u + (off))
#define REG_VRAMCNT(b) (0x04000240u + (b))
#define BG_PAL_A ((volatile u16*)0x05000000u)
#define BG_PAL_B ((volatile u16*)0x05000400u)
#define VRAM_A_BG ((volatile u16*)0x06000000u)
#define VRAM_B_BG ((volatile u16*)0x06200000u)

/* Formulas (the host has the same). */
static u16 pal_color(u32 i) {
    return (u16)(((i * 7) & 31) | (((i * 13) & 31) << 5) | (((i * 3 + 5) & 31) << 10));
}
static u32 tile4_index(u32 t, u32 x, u32 y) {
    return (t + x + 2 * y) & 15;
}
static u16 map0_entry(u32 c, u32 r) {
    u32 e = (c + r * 3) & 63;
    if (((c + r) & 3) == 1) e |= 0x400;
    if (((c + r) & 3) == 2) e |= 0x800;
    return (u16)(e | (((c * 5 + r) & 15) << 12));
}
static u32 tile8_index(u32 t, u32 x, u32 y) {
    u32 i = (t * 17 + x * 3 + y * 5) & 255;
    return i % 9 == 0 ? 0 : i;
}
static u16 map1_entry(u32 c, u32 r) {
    return (u16)(((c * 7 + r) & 31) | ((c & 1) ? 0x400 : 0));
}
static u32 affine_map(u32 c, u32 r) {
    return (c * 3 + r * 5) & 31;
}
static u32 bitmap8(u32 x, u32 y) {
    return (x ^ (y * 3)) & 255;
}
static u16 bitmap16(u32 x, u32 y) {
    u16 c = (u16)(((x * 3) & 31) | ((y & 31) << 5) | (((x + y) & 31) << 10));
    return (((x >> 4) + (y >> 4)) & 1) ? (u16)(c | 0x8000) : c;
}
static u16 map16_entry(u32 c, u32 r) {
    u32 e = (c * 5 + r * 3) & 31;
    if (c & 2) e |= 0x400;
    if (r & 1) e |= 0x800;
    return (u16)(e | (((c + r) & 15) << 12));
}
static u16 ext_color(u32 pal, u32 idx) {
    return pal_color((idx + pal * 37) & 255);
}
static u32 large_bitmap(u32 x, u32 y) {
    return (x + y * 3) & 255;
}

static void put16(volatile u16* base, u32 byteOff, u16 v) {
    base[byteOff >> 1] = v;
}

/* 16-colour tiles at byteOff, 64 tiles. */
static void write_tiles4(volatile u16* vram, u32 off) {
    for (u32 t = 0; t < 64; ++t)
        for (u32 y = 0; y < 8; ++y)
            for (u32 x = 0; x < 8; x += 4) {
                u16 v = 0;
                for (u32 k = 0; k < 4; ++k)
                    v |= (u16)(tile4_index(t, x + k, y) << (4 * k));
                put16(vram, off + t * 32 + y * 4 + x / 2, v);
            }
}
/* 256-colour tiles at byteOff, n tiles. */
static void write_tiles8(volatile u16* vram, u32 off, u32 n) {
    for (u32 t = 0; t < n; ++t)
        for (u32 y = 0; y < 8; ++y)
            for (u32 x = 0; x < 8; x += 2)
                put16(vram, off + t * 64 + y * 8 + x,
                      (u16)(tile8_index(t, x, y) | (tile8_index(t, x + 1, y) << 8)));
}

static void clear_regs(u32 io) {
    for (u32 off = 0x08; off < 0x58; off += 2)
        REG16(io + off) = 0;
}

static void scene(u32 n) {
    VL_MAILBOX->arg[0] = n;
    vl_wait_frames(4);
}

static void set_affine(u32 bg, s16 pa, s16 pb, s16 pc, s16 pd, s32 x, s32 y) {
    const u32 base = IO(bg == 2 ? 0x20 : 0x30);
    REG16(base + 0) = (u16)pa;
    REG16(base + 2) = (u16)pb;
    REG16(base + 4) = (u16)pc;
    REG16(base + 6) = (u16)pd;
    REG32(base + 8) = (u32)x;
    REG32(base + 12) = (u32)y;
}

int main(void) {
    REG32(REG_POWCNT1) = 0x820F; /* both 2D engines on, engine A on the upper screen */
    REG8(REG_VRAMCNT(0)) = 0x81; /* A: engine A BG 0x06000000 */
    REG8(REG_VRAMCNT(1)) = 0x89; /* B: engine A BG 0x06020000 */
    REG8(REG_VRAMCNT(2)) = 0x84; /* C: engine B BG 0x06200000 */
    REG8(REG_VRAMCNT(3)) = 0x80; /* D: LCDC */

    BG_PAL_A[0] = 0x2108; /* backdrop */
    BG_PAL_B[0] = 0x0421;
    for (u32 i = 1; i < 256; ++i) {
        BG_PAL_A[i] = pal_color(i);
        BG_PAL_B[i] = pal_color(255 - i);
    }
    /* BG0: map at 0x0000 (32x32), 16-colour tiles at 0x4000. BG1: map at 0x1000 (64x32), 256-colour
     * tiles at 0x8000. Affine: 8-bit map at 0x2000 (32x32), 256-colour tiles at 0xC000. */
    for (u32 r = 0; r < 32; ++r)
        for (u32 c = 0; c < 32; ++c)
            put16(VRAM_A_BG, 0x0000 + r * 64 + c * 2, map0_entry(c, r));
    for (u32 r = 0; r < 32; ++r)
        for (u32 c = 0; c < 64; ++c)
            put16(VRAM_A_BG, 0x1000 + (c >> 5) * 0x800 + r * 64 + (c & 31) * 2, map1_entry(c, r));
    for (u32 r = 0; r < 32; ++r)
        for (u32 c = 0; c < 32; c += 2)
            put16(VRAM_A_BG, 0x2000 + r * 32 + c, (u16)(affine_map(c, r) | (affine_map(c + 1, r) << 8)));
    write_tiles4(VRAM_A_BG, 0x4000);
    write_tiles8(VRAM_A_BG, 0x8000, 32);
    write_tiles8(VRAM_A_BG, 0xC000, 32);
    /* 256-colour bitmap at 0x10000, direct-colour bitmap at 0x20000 (bank B). */
    for (u32 y = 0; y < 256; ++y)
        for (u32 x = 0; x < 256; x += 2)
            put16(VRAM_A_BG, 0x10000 + y * 256 + x, (u16)(bitmap8(x, y) | (bitmap8(x + 1, y) << 8)));
    for (u32 y = 0; y < 256; ++y)
        for (u32 x = 0; x < 256; ++x)
            put16(VRAM_A_BG, 0x20000 + (y * 256 + x) * 2, bitmap16(x, y));
    /* Engine B: the BG0 layout of engine A. */
    for (u32 r = 0; r < 32; ++r)
        for (u32 c = 0; c < 32; ++c)
            put16(VRAM_B_BG, 0x0000 + r * 64 + c * 2, map0_entry(c, r));
    write_tiles4(VRAM_B_BG, 0x4000);

    clear_regs(IO(0));
    clear_regs(SUB_IO(0));
    /* Engine B for every scene: mode 0, BG0 scrolled. */
    REG16(SUB_IO(0x08)) = (0 << 8) | (1 << 2);
    REG16(SUB_IO(0x10)) = 77;
    REG16(SUB_IO(0x12)) = 301;
    REG32(SUB_IO(0x00)) = 0x10100;

    /* 1: mode 0, BG0 (priority 1, scroll 3,5) under BG1 (priority 0, 512x256, scroll 300,7). */
    REG16(IO(0x08)) = 1 | (1 << 2) | (0 << 8);
    REG16(IO(0x0A)) = 0 | (2 << 2) | (2 << 8) | 0x80 | (1 << 14);
    REG16(IO(0x10)) = 3;
    REG16(IO(0x12)) = 5;
    REG16(IO(0x14)) = 300;
    REG16(IO(0x16)) = 7;
    REG32(IO(0x00)) = 0x10000 | 0x0300;
    scene(1);

    /* 2: the same with window 0 (40..199 x 30..149) showing BG0, BG1 and effects inside and BG0
     * outside; BG1 alpha-blended over BG0 and the backdrop with EVA 9, EVB 7. */
    REG16(IO(0x40)) = (40 << 8) | 200;
    REG16(IO(0x44)) = (30 << 8) | 150;
    REG16(IO(0x48)) = 0x0023;
    REG16(IO(0x4A)) = 0x0001;
    REG16(IO(0x50)) = 0x0002 | 0x0040 | 0x0100 | 0x2000;
    REG16(IO(0x52)) = 9 | (7 << 8);
    REG32(IO(0x00)) = 0x10000 | 0x0300 | 0x2000;
    scene(2);

    /* 3: BG0 alone brightened (EVY 6); the backdrop is a first target too. */
    REG16(IO(0x50)) = 0x0001 | 0x0020 | 0x0080;
    REG16(IO(0x54)) = 6;
    REG32(IO(0x00)) = 0x10000 | 0x0100;
    scene(3);

    /* 4: BG0 darkened with EVY 16 (all black), except where it is transparent (backdrop, no effect). */
    REG16(IO(0x50)) = 0x0001 | 0x00C0;
    REG16(IO(0x54)) = 31;
    scene(4);

    /* 5: BG0 with mosaic 4 x 3. */
    REG16(IO(0x50)) = 0;
    REG16(IO(0x4C)) = 0x23;
    REG16(IO(0x08)) = 1 | (1 << 2) | (0 << 8) | 0x40;
    scene(5);
    REG16(IO(0x08)) = 1 | (1 << 2) | (0 << 8);
    REG16(IO(0x4C)) = 0;

    /* 6: mode 2, BG2 affine wrapping 256x256 rotated and scaled above BG3 affine clipped 128x128. */
    REG16(IO(0x0C)) = 0 | (3 << 2) | (4 << 8) | 0x2000 | (1 << 14);
    REG16(IO(0x0E)) = 1 | (3 << 2) | (4 << 8) | (0 << 14);
    set_affine(2, 0x00F0, 0x0040, -0x0030, 0x0100, 10 << 8, -(20 << 8));
    set_affine(3, 0x0100, 0, 0, 0x0100, -(64 << 8), -(30 << 8));
    REG32(IO(0x00)) = 0x10000 | 2 | 0x0C00;
    scene(6);

    /* 7: mode 5, BG2 direct-colour bitmap (at 0x20000) zoomed 2x and clipped, over BG3 256-colour
     * bitmap (at 0x10000) untransformed. */
    REG16(IO(0x0C)) = 0 | 0x80 | 0x04 | (8 << 8) | (1 << 14);
    REG16(IO(0x0E)) = 1 | 0x80 | (4 << 8) | (1 << 14);
    set_affine(2, 0x0080, 0, 0, 0x0080, 20 << 8, 16 << 8);
    set_affine(3, 0x0100, 0, 0, 0x0100, 0, 0);
    REG32(IO(0x00)) = 0x10000 | 5 | 0x0C00;
    scene(7);

    /* 9: scene 7 with BG0 as the (empty) 3D layer below: lines are promoted wherever the 3D picture
     * is composited at the scaled width or in 32-bit colour, so BG2 and BG3 take the scaled path. */
    REG16(IO(0x08)) = 3;
    REG32(IO(0x00)) = 0x10000 | 5 | 0x0D00 | 0x08;
    scene(9);

    /* 10: the same with BG2 alpha-blended over BG3 and the backdrop (EVA 11, EVB 5). */
    REG16(IO(0x50)) = 0x0004 | 0x0040 | 0x0800 | 0x2000;
    REG16(IO(0x52)) = 11 | (5 << 8);
    scene(10);
    REG16(IO(0x50)) = 0;

    /* 11: mode 4, BG3 an extended layer with 16-bit map entries (128x128, wrapping, shifted 16 pixels
     * right) coloured from extended palette slot 3 (bank E). */
    REG8(REG_VRAMCNT(4)) = 0x80; /* E: LCDC while the palettes are written */
    for (u32 pal = 0; pal < 16; ++pal)
        for (u32 i = 0; i < 256; ++i)
            ((volatile u16*)0x06880000u)[0x3000 + pal * 256 + i] = ext_color(pal, i);
    REG8(REG_VRAMCNT(4)) = 0x84; /* E: engine A BG extended palettes */
    for (u32 r = 0; r < 16; ++r)
        for (u32 c = 0; c < 16; ++c)
            put16(VRAM_A_BG, 0x3000 + (r * 16 + c) * 2, map16_entry(c, r));
    REG16(IO(0x0E)) = 0 | (3 << 2) | (6 << 8) | 0x2000 | (0 << 14);
    set_affine(3, 0x0100, 0, 0, 0x0100, -(16 << 8), 0);
    REG32(IO(0x00)) = 0x10000 | 4 | 0x0800 | (1u << 30);
    scene(11);

    /* 8: mode 6, the large 512x1024 bitmap from banks A-D, scrolled. */
    REG8(REG_VRAMCNT(2)) = 0x91; /* C: engine A BG 0x06040000 */
    REG8(REG_VRAMCNT(3)) = 0x99; /* D: engine A BG 0x06060000 */
    for (u32 y = 0; y < 1024; ++y)
        for (u32 x = 0; x < 512; x += 2)
            put16(VRAM_A_BG, y * 512 + x, (u16)(large_bitmap(x, y) | (large_bitmap(x + 1, y) << 8)));
    REG16(IO(0x0C)) = 0 | (0 << 14);
    set_affine(2, 0x0100, 0, 0, 0x0100, 100 << 8, 600 << 8);
    REG32(IO(0x00)) = 0x10000 | 6 | 0x0400;
    scene(8);

    vl_finish();
}
