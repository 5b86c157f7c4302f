/* A still picture on both engines, changed by one writer at a time: each case publishes its number
 * in mailbox arg[0], holds the picture still, applies its writer at one timing (between frames, in
 * the middle of a frame, or on each of a band of lines) and then puts the state back. The host test
 * compares every frame with a run that draws every line afresh. */
#include "vltest.h"

#define IO(off) (0x04000000u + (off))
#define SUB_IO(off) (0x04001000u + (off))
#define REG_VRAMCNT(b) (0x04000240u + (b))
#define BG_PAL_A ((volatile u16*)0x05000000u)
#define OBJ_PAL_A ((volatile u16*)0x05000200u)
#define BG_PAL_B ((volatile u16*)0x05000400u)
#define OAM_A ((volatile u16*)0x07000000u)
#define VRAM_A_BG ((volatile u16*)0x06000000u)
#define VRAM_A_OBJ ((volatile u16*)0x06400000u)
#define VRAM_B_BG ((volatile u16*)0x06200000u)
#define VRAM_D_LCDC ((volatile u16*)0x06860000u)

static u16 pal_color(u32 i) {
    return (u16)(((i * 7) & 31) | (((i * 13) & 31) << 5) | (((i * 3 + 5) & 31) << 10));
}

static u16 dma_source[64];

/* Immediate 16-bit DMA on channel 3. */
static void dma_copy16(volatile void* dst, const void* src, u32 halfwords) {
    REG32(IO(0xD4)) = (u32)src;
    REG32(IO(0xD8)) = (u32)dst;
    REG32(IO(0xDC)) = halfwords | (1u << 31);
    while (REG32(IO(0xDC)) & (1u << 31)) {
    }
}

static void fill_source(u32 v) {
    for (u32 i = 0; i < 64; ++i)
        dma_source[i] = v ? pal_color(i * 5 + v) : pal_color(16 + i);
}

/* Writers: v == 0 puts the still picture back, any other value changes it (per line, the line + 1). */
static void w_vram_tile(u32 v) {
    VRAM_A_BG[(0x4000 + 5 * 32 + 3 * 4) / 2] = v ? (u16)(0x1234 + v) : 0x5555;
}
static void w_vram_map32(u32 v) {
    REG32(0x06000000u + 10 * 64 + 4 * 2) = v ? (u32)((v & 15) | (7u << 16)) : 0x00050005u;
}
static void w_palette(u32 v) {
    BG_PAL_A[5] = v ? pal_color(v + 40) : pal_color(5);
}
static void w_backdrop(u32 v) {
    BG_PAL_A[0] = v ? (u16)(0x7C00 | v) : 0x2108;
}
static void w_obj_palette(u32 v) {
    OBJ_PAL_A[1] = v ? (u16)(0x03E0 | v) : 0x001F;
}
static void w_oam(u32 v) {
    OAM_A[1] = (u16)((40 + (v & 63)) | (1u << 14));
}
static void w_obj_vram(u32 v) {
    VRAM_A_OBJ[3] = v ? (u16)(0x2222 + v) : 0x1111;
}
static void w_dma_vram(u32 v) {
    fill_source(v);
    dma_copy16((volatile void*)(0x06000000u + 12 * 64), dma_source, 32);
}
static void w_dma_palette(u32 v) {
    fill_source(v);
    dma_copy16(&BG_PAL_A[16], dma_source, 16);
}
static void w_bank_map(u32 v) {
    REG8(REG_VRAMCNT(1)) = v ? 0x80 : 0x82; /* B: engine A OBJ, or LCDC (no sprite tiles) */
}
static void w_dispcnt(u32 v) {
    REG32(IO(0x00)) = 0x10000 | 2 | 0x0500 | 0x1000 | 0x10 | 0x2000 | (v ? 0 : 0x0200);
}
static void w_scroll(u32 v) {
    REG16(IO(0x10)) = (u16)(3 + v);
}
static void w_affine_origin(u32 v) {
    REG32(IO(0x28)) = (10u + v) << 8;
}
static void w_affine_matrix(u32 v) {
    REG16(IO(0x20)) = (u16)(0x00F0 + 8 * v);
}
static void w_mosaic(u32 v) {
    REG16(IO(0x4C)) = v ? (u16)(0x0011 * (1 + (v & 3))) : 0;
}
static void w_bright_a(u32 v) {
    REG16(IO(0x6C)) = v ? (u16)(0x4000 | (4 + (v & 7))) : 0;
}
static void w_bright_b(u32 v) {
    REG16(SUB_IO(0x6C)) = v ? (u16)(0x8000 | (3 + (v & 7))) : 0;
}
static void w_blend(u32 v) {
    REG16(IO(0x52)) = v ? (u16)((v & 15) | (4 << 8)) : (u16)(9 | (7 << 8));
}
static void w_window(u32 v) {
    REG16(IO(0x40)) = (u16)(((40 + (v & 31)) << 8) | 200);
}
static void w_swap(u32 v) {
    REG32(REG_POWCNT1) = v ? 0x020F : 0x820F;
}
static void w_sub_vram(u32 v) {
    VRAM_B_BG[(0x4000 + 2 * 32 + 1 * 4) / 2] = v ? (u16)(0x7A5A + v) : 0x3333;
}
static void w_sub_register(u32 v) {
    REG16(SUB_IO(0x10)) = (u16)(77 + v);
}

/* Stores run often enough to be compiled: halfwords in a loop (an offset address, no write-back), and
 * four words by one STM. */
__attribute__((noinline)) static void store_halfwords(volatile u16* dst, u32 first, u32 count) {
    for (u32 i = 0; i < count; ++i)
        asm volatile("strh %1, [%0]" ::"r"(dst + i), "r"(first + i * 0x0421) : "memory");
}
__attribute__((noinline)) static void store_four_words(volatile u32* dst, u32 a, u32 b, u32 c, u32 d) {
    register u32 r4 asm("r4") = a;
    register u32 r5 asm("r5") = b;
    register u32 r6 asm("r6") = c;
    register u32 r7 asm("r7") = d;
    asm volatile("stmia %0, {%1, %2, %3, %4}" ::"r"(dst), "r"(r4), "r"(r5), "r"(r6), "r"(r7) : "memory");
}
static void compiled_store(u32 target, u32 v) {
    switch (target) {
    case 0: /* BG map row 14 */
        store_halfwords((volatile u16*)(0x06000000u + 14 * 64), v ? 0x3007 : 0x1003, 16);
        break;
    case 1: /* BG palette 32-47 */
        store_halfwords(&BG_PAL_A[32], v ? 0x7C1F : pal_color(32), 16);
        break;
    case 2: /* sprite 0's attributes and sprite 1's (hidden) */
        store_four_words((volatile u32*)0x07000000u, 70u | (u32)((40 + (v ? 9 : 0)) | (1u << 14)) << 16, 0,
                         0x0200, 0);
        break;
    default: /* tile 6 of BG0, rows 0-3 */
        store_four_words((volatile u32*)(0x06004000u + 6 * 32), v ? 0x12345678u : 0x11111111u, 0x22222222u,
                         v ? 0x9ABCDEF0u : 0x33333333u, 0x44444444u);
        break;
    }
}

typedef void (*Writer)(u32);
static const Writer WRITERS[] = {
    w_vram_tile,     w_vram_map32,    w_palette,     w_backdrop,     w_obj_palette, w_oam,
    w_obj_vram,      w_dma_vram,      w_dma_palette, w_bank_map,     w_dispcnt,     w_scroll,
    w_affine_origin, w_affine_matrix, w_mosaic,      w_bright_a,     w_bright_b,    w_blend,
    w_window,        w_swap,          w_sub_vram,    w_sub_register,
};
#define WRITER_COUNT (sizeof WRITERS / sizeof WRITERS[0])

enum { BETWEEN_FRAMES, MID_FRAME, PER_LINE, TIMINGS };

static void at_timing(u32 timing, Writer w, u32 v) {
    vl_wait_vcount(timing == BETWEEN_FRAMES ? 192 : 96);
    w(v);
}

static void setup(void) {
    REG32(REG_POWCNT1) = 0x820F;
    REG8(REG_VRAMCNT(0)) = 0x81; /* A: engine A BG */
    REG8(REG_VRAMCNT(1)) = 0x82; /* B: engine A OBJ */
    REG8(REG_VRAMCNT(2)) = 0x84; /* C: engine B BG */
    REG8(REG_VRAMCNT(3)) = 0x80; /* D: LCDC */
    BG_PAL_A[0] = 0x2108;
    BG_PAL_B[0] = 0x0421;
    for (u32 i = 1; i < 256; ++i) {
        BG_PAL_A[i] = pal_color(i);
        BG_PAL_B[i] = pal_color(255 - i);
        OBJ_PAL_A[i] = pal_color(i * 3);
    }
    OBJ_PAL_A[1] = 0x001F;
    /* Engine A (mode 2) BG0: 16-colour text, map at 0x0000, tiles at 0x4000; BG2: affine 256x256 map at
     * 0x2000, tiles at 0xC000. */
    for (u32 r = 0; r < 32; ++r)
        for (u32 c = 0; c < 32; ++c)
            VRAM_A_BG[r * 32 + c] = (u16)(((c + r * 3) & 15) | (((c + r) & 7) << 12));
    for (u32 i = 0; i < 16 * 16; ++i)
        VRAM_A_BG[0x4000 / 2 + i] = (u16)(0x1111 * ((i * 7) & 15)) ^ (u16)(i << 4);
    for (u32 i = 0; i < 32 * 32 / 2; ++i)
        VRAM_A_BG[0x2000 / 2 + i] = (u16)(((i * 3) & 15) | (((i * 5) & 15) << 8));
    for (u32 i = 0; i < 16 * 32; ++i)
        VRAM_A_BG[0xC000 / 2 + i] = (u16)(((i * 9) & 0xFF) | (((i * 11 + 3) & 0xFF) << 8));
    w_vram_tile(0);
    w_vram_map32(0);
    /* Sprites: 0 a 16x16 16-colour sprite over both layers, the rest hidden. */
    for (u32 i = 0; i < 128; ++i)
        OAM_A[i * 4] = 0x0200;
    for (u32 i = 0; i < 64; ++i)
        VRAM_A_OBJ[i] = (u16)(0x1111 * (1 + (i & 3)));
    w_obj_vram(0);
    OAM_A[0] = 70;
    w_oam(0);
    OAM_A[2] = 0;
    /* BG0 priority 1 with the mosaic bit (MOSAIC decides), BG2 priority 2 wrapping. */
    REG16(IO(0x08)) = 1 | (1 << 2) | (0 << 8) | 0x40;
    REG16(IO(0x0C)) = 2 | (3 << 2) | (4 << 8) | 0x2000;
    REG16(IO(0x20)) = 0x00F0;
    REG16(IO(0x22)) = 0x0040;
    REG16(IO(0x24)) = (u16)-0x0030;
    REG16(IO(0x26)) = 0x0100;
    w_affine_origin(0);
    REG32(IO(0x2C)) = (u32)(-(20 << 8));
    w_scroll(0);
    REG16(IO(0x12)) = 5;
    /* Window 0 shows everything with effects inside, BG2 and sprites outside; BG0 blended over BG2. */
    w_window(0);
    REG16(IO(0x44)) = (30 << 8) | 150;
    REG16(IO(0x48)) = 0x003F;
    REG16(IO(0x4A)) = 0x0014;
    REG16(IO(0x50)) = 0x0001 | 0x0040 | 0x0400 | 0x2000;
    w_blend(0);
    w_mosaic(0);
    w_bright_a(0);
    w_dispcnt(0);
    /* Engine B: BG0 text from bank C over BG2, a direct-colour bitmap of bank D once mapped there. */
    for (u32 r = 0; r < 32; ++r)
        for (u32 c = 0; c < 32; ++c)
            VRAM_B_BG[r * 32 + c] = (u16)(((c * 5 + r) & 15) | ((r & 3) << 10));
    for (u32 i = 0; i < 16 * 16; ++i)
        VRAM_B_BG[0x4000 / 2 + i] = (u16)(0x2103 * (i & 7)) ^ (u16)(i << 2);
    w_sub_vram(0);
    REG16(SUB_IO(0x08)) = 0 | (1 << 2) | (0 << 8);
    REG16(SUB_IO(0x0C)) = 1 | 0x80 | 0x04 | (8 << 8);
    REG16(SUB_IO(0x20)) = 0x0100;
    REG16(SUB_IO(0x26)) = 0x0100;
    w_sub_register(0);
    w_bright_b(0);
    REG32(SUB_IO(0x00)) = 0x10000 | 5 | 0x0500;
}

int main(void) {
    setup();
    vl_wait_frames(3);
    u32 n = 1;
    for (u32 w = 0; w < WRITER_COUNT; ++w) {
        for (u32 timing = 0; timing < TIMINGS; ++timing, ++n) {
            VL_MAILBOX->arg[0] = n;
            vl_wait_frames(2);
            if (timing == PER_LINE) {
                for (u32 line = 60; line < 100; ++line) {
                    vl_wait_vcount(line);
                    WRITERS[w](line + 1);
                }
                vl_wait_vcount(100);
                WRITERS[w](0);
            } else {
                at_timing(timing, WRITERS[w], 1);
                vl_wait_frames(2);
                at_timing(timing, WRITERS[w], 0);
            }
            vl_wait_frames(2);
        }
    }
    /* A 128x128 capture of engine A's picture into bank D (LCDC), shown by the VRAM display mode for
     * two frames, then the layers again. */
    VL_MAILBOX->arg[0] = n++;
    vl_wait_frames(2);
    vl_wait_vcount(192);
    REG32(IO(0x64)) = (1u << 31) | (3u << 16);
    vl_wait_frames(2);
    vl_wait_vcount(192);
    REG32(IO(0x00)) = 0x20000 | (3u << 18);
    vl_wait_frames(2);
    vl_wait_vcount(192);
    w_dispcnt(0);
    vl_wait_frames(2);
    /* HBlank DMA into BG0HOFS: a scroll per line for two frames (the source goes on from line to
     * line and frame to frame). */
    VL_MAILBOX->arg[0] = n++;
    static u16 scrolls[192 * 4];
    for (u32 i = 0; i < 192 * 4; ++i)
        scrolls[i] = (u16)(3 + (i & 15));
    vl_wait_frames(2);
    vl_wait_vcount(192);
    REG32(IO(0xB0)) = (u32)scrolls;
    REG32(IO(0xB4)) = IO(0x10);
    REG32(IO(0xB8)) = 1 | (2u << 21) | (1u << 25) | (2u << 27) | (1u << 31);
    vl_wait_frames(2);
    vl_wait_vcount(192);
    REG32(IO(0xB8)) = 0;
    w_scroll(0);
    vl_wait_frames(2);
    /* A store in the middle of a frame, then a register changed for the next frame alone: the lines
     * drawn after the store must not be shown again in the frame after that one. */
    VL_MAILBOX->arg[0] = n++;
    vl_wait_frames(2);
    vl_wait_vcount(96);
    w_palette(1);
    vl_wait_vcount(192);
    w_scroll(1);
    vl_wait_vcount(100);
    vl_wait_vcount(192);
    w_scroll(0);
    vl_wait_frames(2);
    vl_wait_vcount(192);
    w_palette(0);
    vl_wait_frames(2);
    /* Compiled stores: run 100 times between frames with the picture's own values (the recompiler
     * compiles them), then a change and its undoing by the same code. */
    for (u32 target = 0; target < 4; ++target) {
        compiled_store(target, 0);
        VL_MAILBOX->arg[0] = n++;
        vl_wait_frames(2);
        vl_wait_vcount(192);
        for (u32 i = 0; i < 100; ++i)
            compiled_store(target, 0);
        vl_wait_frames(3);
        vl_wait_vcount(192);
        compiled_store(target, 1);
        vl_wait_frames(2);
        vl_wait_vcount(96);
        compiled_store(target, 0);
        vl_wait_frames(2);
    }
    VL_MAILBOX->arg[0] = 0xFFFF;
    vl_finish();
}
