/* Draws a known 3D scene through the geometry ports and checks the geometry engine's answers:
 * an opaque red triangle, a translucent green quad in front of it, and an 8x8 direct-colour
 * textured quad. The host test reads the rendered pixels after the program has waited. */
#include "vltest.h"

#define REG_DISPCNT 0x04000000u
#define REG_DISP3DCNT 0x04000060u
#define REG_VRAMCNT_A 0x04000240u
#define REG_CLEAR_COLOR 0x04000350u
#define REG_CLEAR_DEPTH 0x04000354u
#define REG_GXFIFO 0x04000400u
#define REG_GXSTAT 0x04000600u
#define REG_RAM_COUNT 0x04000604u
#define REG_POS_RESULT 0x04000620u
#define REG_VEC_RESULT 0x04000630u
#define REG_CLIPMTX 0x04000640u

/* Direct command ports: 0x04000400 + 4 x command id. */
#define CMD(id) REG32(0x04000400u + 4u * (id))
#define MTX_MODE 0x10
#define MTX_IDENTITY 0x15
#define MTX_SCALE 0x1B
#define COLOR 0x20
#define TEXCOORD 0x22
#define VTX_16 0x23
#define POLYGON_ATTR 0x29
#define TEXIMAGE_PARAM 0x2A
#define BEGIN_VTXS 0x40
#define END_VTXS 0x41
#define SWAP_BUFFERS 0x50
#define VIEWPORT 0x60
#define BOX_TEST 0x70
#define POS_TEST 0x71
#define VEC_TEST 0x72

#define ONE 0x1000
#define POLY_BOTH_SIDES (3u << 6)
#define POLY_ALPHA(a) ((u32)(a) << 16)
#define POLY_ID(i) ((u32)(i) << 24)

static void vtx(s32 x, s32 y, s32 z) {
    CMD(VTX_16) = ((u32)(u16)x) | ((u32)(u16)y << 16);
    CMD(VTX_16) = (u32)(u16)z;
}

static void wait_tests_done(void) {
    while (REG32(REG_GXSTAT) & 1u) {
    }
}

int main(void) {
    REG16(REG_POWCNT1) = 0x820F;         /* LCDs, both 2D engines, rendering and geometry engines */
    REG32(REG_DISPCNT) = 0x00010108;     /* layer mode, BG0 on, BG0 shows the 3D layer */
    REG16(REG_DISP3DCNT) = 0x0009;       /* texturing and alpha blending */
    REG32(REG_CLEAR_COLOR) = 0x3F1F7C00; /* blue, alpha 31, polygon id 63 */
    REG16(REG_CLEAR_DEPTH) = 0x7FFF;

    /* An 8x8 direct-colour texture in bank A, mapped first to the CPU, then to texture slot 0:
     * the left half white, the right half yellow. */
    REG8(REG_VRAMCNT_A) = 0x80;
    volatile u16* texels = (volatile u16*)0x06800000u;
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 8; ++x)
            texels[y * 8 + x] = x < 4 ? 0xFFFF : (0x8000 | 0x03FF);
    REG8(REG_VRAMCNT_A) = 0x83;

    CMD(VIEWPORT) = 0xBFFF0000;
    /* Packed port: MTX_MODE(0), MTX_IDENTITY, MTX_MODE(2), MTX_IDENTITY. */
    REG32(REG_GXFIFO) = 0x15101510;
    REG32(REG_GXFIFO) = 0;
    REG32(REG_GXFIFO) = 2;

    /* Geometry tests with identity matrices. */
    CMD(POS_TEST) = (u32)(u16)0x0800 | (u32)(u16)0x0400 << 16;
    CMD(POS_TEST) = 0;
    wait_tests_done();
    vl_check_eq("POS_RESULT x", REG32(REG_POS_RESULT), 0x800);
    vl_check_eq("POS_RESULT y", REG32(REG_POS_RESULT + 4), 0x400);
    vl_check_eq("POS_RESULT z", REG32(REG_POS_RESULT + 8), 0);
    vl_check_eq("POS_RESULT w", REG32(REG_POS_RESULT + 12), ONE);
    CMD(BOX_TEST) = (u32)(u16)-0x100 | (u32)(u16)-0x100 << 16;
    CMD(BOX_TEST) = (u32)(u16)-0x100 | 0x200u << 16;
    CMD(BOX_TEST) = 0x200u | 0x200u << 16;
    wait_tests_done();
    vl_check((REG32(REG_GXSTAT) & 2u) != 0, "box around the origin is visible");
    CMD(VEC_TEST) = 0x1FF; /* x field 511 */
    wait_tests_done();
    vl_check_eq("VEC_RESULT x", REG16(REG_VEC_RESULT), 0x0FFF);
    vl_check_eq("VEC_RESULT y", REG16(REG_VEC_RESULT + 2), 0xF000);

    /* A scale in position mode shows in the clip matrix, then back to identity. */
    CMD(MTX_MODE) = 1;
    CMD(MTX_SCALE) = 2 * ONE;
    CMD(MTX_SCALE) = 3 * ONE;
    CMD(MTX_SCALE) = ONE;
    while (!(REG32(REG_GXSTAT) & (1u << 26))) {
    }
    vl_check_eq("CLIPMTX [0][0]", REG32(REG_CLIPMTX), 2 * ONE);
    vl_check_eq("CLIPMTX [1][1]", REG32(REG_CLIPMTX + 20), 3 * ONE);
    CMD(MTX_IDENTITY) = 0;

    /* Opaque red triangle at depth 0: screen (64,48), (192,48), (64,144). */
    CMD(POLYGON_ATTR) = POLY_BOTH_SIDES | POLY_ALPHA(31) | POLY_ID(1);
    CMD(TEXIMAGE_PARAM) = 0;
    CMD(BEGIN_VTXS) = 0;
    CMD(COLOR) = 0x001F;
    vtx(-0x800, 0x800, 0);
    vtx(0x800, 0x800, 0);
    vtx(-0x800, -0x800, 0);
    CMD(END_VTXS) = 0;

    /* Translucent green quad nearer the viewer: screen x 128-224, y 72-168. */
    CMD(POLYGON_ATTR) = POLY_BOTH_SIDES | POLY_ALPHA(16) | POLY_ID(2);
    CMD(BEGIN_VTXS) = 1;
    CMD(COLOR) = 0x03E0;
    vtx(0, 0x400, -0x800);
    vtx(0xC00, 0x400, -0x800);
    vtx(0xC00, -0xC00, -0x800);
    vtx(0, -0xC00, -0x800);
    CMD(END_VTXS) = 0;

    /* Textured quad: screen x 16-48, y 0-24 (clip x -0.875..-0.625, y 1..0.75). */
    CMD(POLYGON_ATTR) = POLY_BOTH_SIDES | POLY_ALPHA(31) | POLY_ID(3);
    CMD(TEXIMAGE_PARAM) = (7u << 26) | 0; /* direct colour, 8x8, at texel address 0 */
    CMD(BEGIN_VTXS) = 1;
    CMD(COLOR) = 0x7FFF;
    CMD(TEXCOORD) = 0;
    vtx(-0xE00, ONE, 0);
    CMD(TEXCOORD) = 8 * 16;
    vtx(-0xA00, ONE, 0);
    CMD(TEXCOORD) = 8 * 16 | (8 * 16) << 16;
    vtx(-0xA00, 0xC00, 0);
    CMD(TEXCOORD) = (8 * 16) << 16;
    vtx(-0xE00, 0xC00, 0);
    CMD(END_VTXS) = 0;

    CMD(SWAP_BUFFERS) = 0;
    /* Before the flush the current set holds the frame: 3 polygons, 11 vertices. */
    while (!(REG32(REG_GXSTAT) & (1u << 26))) {
    }
    vl_check_eq("RAM_COUNT", REG32(REG_RAM_COUNT), 11u << 16 | 3u);
    vl_check((REG32(REG_GXSTAT) & (1u << 27)) != 0, "busy until the flush");
    vl_wait_vcount(193);
    vl_check_eq("RAM_COUNT after the flush", REG32(REG_RAM_COUNT), 0);

    vl_wait_frames(6);
    return 0;
}
