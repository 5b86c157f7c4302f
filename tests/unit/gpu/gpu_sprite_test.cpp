// Sprites of engine A drawn through whole frames: OAM decoding (shapes and sizes, 1D and 2D tile
// and bitmap mapping, 16 and 256 colours, extended palettes, flips, rotation and scaling, vertical
// wrap, clipping at the left edge), priorities, the OBJ window and the sprite mosaic. Every expected
// picture is built here from the hardware's layout rules, texel by texel.
#include "core/settings.h"
#include "gpu_fixture.h"

#include <functional>
#include <optional>
#include <string>

namespace {

constexpr u32 OBJ_VRAM = 0x06400000;
constexpr u32 OAM = 0x07000000;
constexpr u32 OBJ_PALETTE = 0x05000200;
// Entry 0 of the main palette, and what every pixel without a sprite must show. PaletteColor gives
// this value for no index from 0 to 255, so a drawn texel can't pass for the backdrop.
constexpr u16 BACKDROP = 0x0001;

// Distinct colours for the palette indices; extended palettes get their own set.
u16 PaletteColor(u32 index) {
    // The multiplier is odd, so the 256 indices give 256 different 15-bit colours; index 1 gives
    // 0x0525.
    return static_cast<u16>((index * 0x0123 + 0x0402) & 0x7FFF);
}
u16 ExtPaletteColor(u32 palette, u32 index) {
    return static_cast<u16>((palette * 0x0841 + index * 0x0005 + 0x1000) & 0x7FFF);
}
// The texel pattern of every tiled test sprite: never index 0.
u32 TexelIndex(u32 tx, u32 ty, u32 colors) {
    // The remainder runs from 0 to colors - 2 and the 1 lifts it clear of index 0. With 16 colours
    // texel (2, 3) gives 21 % 15 = 6, so index 7.
    return 1 + (tx * 3 + ty * 5) % (colors - 1);
}

void PutSprite(int i, u16 a0, u16 a1, u16 a2) {
    // An entry takes 8 bytes, but its last halfword belongs to the affine parameters and is left
    // alone, so PutSprite and PutAffine can be called in either order.
    Mmu_Write16_Arm9(OAM + i * 8, a0);
    Mmu_Write16_Arm9(OAM + i * 8 + 2, a1);
    Mmu_Write16_Arm9(OAM + i * 8 + 4, a2);
}
void PutAffine(int group, s16 pa, s16 pb, s16 pc, s16 pd) {
    // One group is spread over the last halfwords of four consecutive entries: group 1 lies at
    // offsets 0x26, 0x2E, 0x36 and 0x3E, inside sprites 4 to 7.
    Mmu_Write16_Arm9(OAM + group * 32 + 6, static_cast<u16>(pa));
    Mmu_Write16_Arm9(OAM + group * 32 + 14, static_cast<u16>(pb));
    Mmu_Write16_Arm9(OAM + group * 32 + 22, static_cast<u16>(pc));
    Mmu_Write16_Arm9(OAM + group * 32 + 30, static_cast<u16>(pd));
}

// One picture test: setup writes registers, VRAM and OAM on top of what Prepare left, and expected
// is then asked for each of the 256 x 192 pixels.
struct SpriteCase {
    const char* name;
    std::function<void()> setup;
    std::function<std::optional<u16>(u32 x, u32 y)> expected; // nullopt: backdrop
};

class GpuSprites : public GpuFixture {
  protected:
    void SetUp() override {
        GpuFixture::SetUp();
        Prepare();
    }
    // Kept apart from SetUp because the table test has to repeat it after each Init.
    void Prepare() {
        W8(0x04000241, 0x82); // bank B: engine A OBJ
        W16(0x05000000, BACKDROP);
        for (u32 i = 0; i < 256; ++i)
            W16(OBJ_PALETTE + i * 2, PaletteColor(i));
        // An entry of zeros would be a visible 8x8 sprite at (0, 0), so unused entries need bit 9
        // of attribute 0, which hides a sprite that has no rotation.
        for (int i = 0; i < 128; ++i)
            PutSprite(i, 0x0200, 0, 0); // hidden
    }
};

// 4-bit texels are written through a byte image of bank B (the bus has no byte writes to VRAM).
void Put4(u32 addr, u32 tx, u32 index) {
    // Bank B starts at 0x20000 in the store. A byte holds two texels, the even column in the low
    // four bits, and the other one is kept; index must be below 16.
    u8* p = mmu.vram + 0x20000 + (addr - OBJ_VRAM);
    *p = static_cast<u8>((tx & 1) ? ((*p & 0x0F) | (index << 4)) : ((*p & 0xF0) | index));
}
void Put8(u32 addr, u32 index) {
    mmu.vram[0x20000 + (addr - OBJ_VRAM)] = static_cast<u8>(index);
}
// Texels where clear(tx, ty) holds get index 0 (transparent).
using ClearTexel = bool (*)(u32 tx, u32 ty);
// w and h must be multiples of 8. boundaryShift counts in 1D mapping alone and must agree with the
// boundary bits the case sets in the display control register: 5 for 32-byte steps, 6 for 64.
void PutTiledSprite(u32 tile, u32 w, u32 h, bool depth8, bool mapping1D, u32 boundaryShift = 5,
                    ClearTexel clear = nullptr) {
    for (u32 ty = 0; ty < h; ++ty)
        for (u32 tx = 0; tx < w; ++tx) {
            u32 tileAddr;
            // In 1D the sprite's tiles follow one another: for a 16-colour 16x16 sprite at tile 4,
            // texel (8, 8) is in cell 3, at byte 4 * 32 + 3 * 32 = 224. In 2D a tile row lies 32
            // names below the last and a 256-colour tile takes two names: from tile 8, texel (8,
            // 8) is in name 8 + 32 + 2 = 42. The mask wraps names at 1024.
            if (mapping1D)
                tileAddr =
                    OBJ_VRAM + (tile << boundaryShift) + ((ty / 8) * (w / 8) + tx / 8) * (depth8 ? 64 : 32);
            else
                tileAddr = OBJ_VRAM + ((tile + (ty / 8) * 32 + (tx / 8) * (depth8 ? 2 : 1)) & 0x3FF) * 32;
            const u32 idx = clear && clear(tx, ty) ? 0 : TexelIndex(tx, ty, depth8 ? 256 : 16);
            if (depth8)
                Put8(tileAddr + (ty % 8) * 8 + tx % 8, idx);
            else
                Put4(tileAddr + (ty % 8) * 4 + (tx % 8) / 2, tx, idx);
        }
}

// Tile column 1 wholly clear, and a scatter of single clear texels elsewhere.
bool ScatteredClear(u32 tx, u32 ty) {
    // Outside tile column 1, one texel in each run of five along a row is clear; in row 0 these
    // are columns 0, 5, 20, 25 and 30.
    return (tx >= 8 && tx < 16) || (tx * 7 + ty * 3) % 5 == 0;
}

TEST_F(GpuSprites, OamDecodingAndMapping) {
    // Bit 16 selects normal display and bit 12 turns the sprites on.
    constexpr u32 DISP = (1u << 16) | (1u << 12);
    constexpr u32 TILE_1D = 1u << 4;
    const SpriteCase cases[] = {
        {"16-colour 16x16, 1D tiles",
         [] {
             W32(0x04000000, DISP | TILE_1D);
             PutTiledSprite(4, 16, 16, false, true);
             // Y is in the low 8 bits of attribute 0 and X in the low 9 of attribute 1, with the
             // size in its top two bits; square shape with size 1 is 16x16.
             PutSprite(0, 30, (1 << 14) | 20, 4);
         },
         [](u32 x, u32 y) -> std::optional<u16> {
             if (x < 20 || x >= 36 || y < 30 || y >= 46) return std::nullopt;
             return PaletteColor(TexelIndex(x - 20, y - 30, 16));
         }},
        {"16-colour 32x16 wide, 2D tiles, palette 3, horizontal flip",
         [] {
             W32(0x04000000, DISP);
             PutTiledSprite(2, 32, 16, false, false);
             // Shape 1 (wide) with size 2 is 32x16, and bit 12 of attribute 1 flips it across.
             PutSprite(0, (1 << 14) | 50, (2 << 14) | (1 << 12) | 100, (3 << 12) | 2);
         },
         [](u32 x, u32 y) -> std::optional<u16> {
             if (x < 100 || x >= 132 || y < 50 || y >= 66) return std::nullopt;
             // Screen column 100 shows texel column 31, and palette 3 starts at entry 48.
             return PaletteColor(3 * 16 + TexelIndex(31 - (x - 100), y - 50, 16));
         }},
        {"256-colour 8x16 tall, 1D tiles at a 64-byte boundary, vertical flip, clipped at the left",
         [] {
             // Bit 20 sets the 64-byte boundary, which the shift of 6 below matches: tile 3 starts
             // at byte 192.
             W32(0x04000000, DISP | TILE_1D | (1u << 20));
             PutTiledSprite(3, 8, 16, true, true, 6);
             // X has 9 bits, so 508 means -4: screen columns 0 to 3 show texel columns 4 to 7. Bit
             // 13 means 256 colours in attribute 0 but a vertical flip in attribute 1.
             PutSprite(0, (2 << 14) | (1 << 13) | 10, (1 << 13) | (512 - 4), 3);
         },
         [](u32 x, u32 y) -> std::optional<u16> {
             if (x >= 4 || y < 10 || y >= 26) return std::nullopt;
             return PaletteColor(TexelIndex(x + 4, 15 - (y - 10), 256));
         }},
        {"256-colour 2D tiles with the extended palette 5",
         [] {
             W32(0x04000000, DISP | (1u << 31));
             W8(0x04000245, 0x85); // bank F: engine A OBJ extended palette
             // Palette 5 starts at entry 1280 of bank F, whose store begins at 0x90000. The write
             // goes straight to the store because a bank mapped as an extended palette is off the
             // CPU's bus.
             for (u32 i = 0; i < 256; ++i)
                 WriteLE16(mmu.vram, 0x90000 + (5 * 256 + i) * 2, ExtPaletteColor(5, i));
             PutTiledSprite(8, 16, 8, true, false);
             PutSprite(0, (1 << 14) | (1 << 13) | 100, 200, (5 << 12) | 8);
         },
         [](u32 x, u32 y) -> std::optional<u16> {
             if (x < 200 || x >= 216 || y < 100 || y >= 108) return std::nullopt;
             return ExtPaletteColor(5, TexelIndex(x - 200, y - 100, 256));
         }},
        {"16-colour 32x32 1D with clear texels and a clear tile column: flipped both ways at x -13, "
         "vertically at x 251 (clipped at both edges)",
         [] {
             W32(0x04000000, DISP | TILE_1D);
             PutTiledSprite(4, 32, 32, false, true, 5, ScatteredClear);
             PutSprite(0, 20, (2 << 14) | (3 << 12) | (512 - 13), (2 << 12) | 4);
             PutSprite(1, 60, (2 << 14) | (1 << 13) | 251, (2 << 12) | 4);
         },
         [](u32 x, u32 y) -> std::optional<u16> {
             u32 tx, ty;
             // At x -13, screen column 0 shows texel 31 - 13 = 18 and column 18 shows texel 0, so
             // the clear tile column falls inside the visible part. The second sprite shows just
             // its texel columns 0 to 4.
             if (x < 19 && y >= 20 && y < 52)
                 tx = 31 - (x + 13), ty = 31 - (y - 20);
             else if (x >= 251 && y >= 60 && y < 92)
                 tx = x - 251, ty = 31 - (y - 60);
             else
                 return std::nullopt;
             if (ScatteredClear(tx, ty)) return std::nullopt;
             return PaletteColor(2 * 16 + TexelIndex(tx, ty, 16));
         }},
        {"256-colour 16x16 2D with clear texels, horizontal flip at an odd x",
         [] {
             W32(0x04000000, DISP);
             PutTiledSprite(8, 16, 16, true, false, 5, ScatteredClear);
             PutSprite(0, (1 << 13) | 100, (1 << 14) | (1 << 12) | 77, 8);
         },
         [](u32 x, u32 y) -> std::optional<u16> {
             if (x < 77 || x >= 93 || y < 100 || y >= 116) return std::nullopt;
             const u32 tx = 15 - (x - 77), ty = y - 100;
             if (ScatteredClear(tx, ty)) return std::nullopt;
             return PaletteColor(TexelIndex(tx, ty, 256));
         }},
        {"the 8-bit Y wraps: an 8x32 sprite at y 240 shows its rows 16-31 at the top",
         [] {
             W32(0x04000000, DISP | TILE_1D);
             PutTiledSprite(0, 8, 32, false, true);
             PutSprite(0, (2 << 14) | 240, (1 << 14) | 60, 0);
         },
         [](u32 x, u32 y) -> std::optional<u16> {
             if (x < 60 || x >= 68 || y >= 16) return std::nullopt;
             return PaletteColor(TexelIndex(x - 60, y + 16, 16));
         }},
        {"rotation by 90 degrees about the centre of an 8x8 sprite",
         [] {
             W32(0x04000000, DISP | TILE_1D);
             PutTiledSprite(0, 8, 8, false, true);
             PutAffine(1, 0, 0x100, -0x100, 0); // texture x = screen dy, texture y = -screen dx
             // Bit 8 of attribute 0 turns on rotation and scaling, and bits 9 to 13 of attribute 1
             // then name the affine group, here 1, in place of the flips.
             PutSprite(0, (1 << 8) | 80, (1 << 9) | 40, 0);
         },
         [](u32 x, u32 y) -> std::optional<u16> {
             if (x < 40 || x >= 48 || y < 80 || y >= 88) return std::nullopt;
             // Offsets are taken from the centre and must be signed. Screen column 40 has dx -4,
             // so ty is 8, outside the texture: that whole column shows the backdrop, and column
             // 41 shows row 7.
             const s32 dx = static_cast<s32>(x - 40) - 4, dy = static_cast<s32>(y - 80) - 4;
             const s32 tx = dy + 4, ty = -dx + 4; // (PA dx + PB dy) / 256 + w/2, (PC dx + PD dy) / 256 + h/2
             if (tx < 0 || tx >= 8 || ty < 0 || ty >= 8) return std::nullopt;
             return PaletteColor(TexelIndex(static_cast<u32>(tx), static_cast<u32>(ty), 16));
         }},
        {"bitmap 8x8 in the 256-dot 2D layout",
         [] {
             W32(0x04000000, DISP | (1u << 5));
             // Tile 0x23: column block 3 (x 24), row block 1 (y 8) of a 256-dot wide bitmap.
             for (u32 y = 0; y < 8; ++y)
                 for (u32 x = 0; x < 8; ++x)
                     WriteLE16(mmu.vram, 0x20000 + ((8 + y) * 256 + 24 + x) * 2,
                               static_cast<u16>(0x8000 | (x * 4 + y * 128)));
             WriteLE16(mmu.vram, 0x20000 + (8 * 256 + 24) * 2, 0x7FFF); // bit 15 clear: transparent
             // Mode 3 makes a bitmap sprite, whose palette field is its alpha; it has to be above
             // 0 for the sprite to be drawn.
             PutSprite(0, (3 << 10) | 20, 30, (9 << 12) | 0x23);
         },
         [](u32 x, u32 y) -> std::optional<u16> {
             if (x < 30 || x >= 38 || y < 20 || y >= 28 || (x == 30 && y == 20)) return std::nullopt;
             return static_cast<u16>((x - 30) * 4 + (y - 20) * 128);
         }},
        {"priority: the lower priority value wins, then the lower OAM index; alpha 0 bitmaps draw nothing",
         [] {
             // Bit 6 selects 1D bitmap mapping, where tile 8 means byte 8 * 128 = 0x400, clear of
             // the tiled sprite's 32 bytes at 0.
             W32(0x04000000, DISP | TILE_1D | (1u << 6));
             PutTiledSprite(0, 8, 8, false, true);
             for (u32 i = 0; i < 64; ++i)
                 WriteLE16(mmu.vram, 0x20000 + 0x400 + i * 2, 0xFC00);    // bitmap at tile 8 (128-byte steps)
             PutSprite(0, 10, 10, (2 << 10) | 0);                         // priority 2 at (10,10)
             PutSprite(1, 12, 12, (1 << 10) | 0);                         // priority 1 at (12,12): on top
             PutSprite(2, (3 << 10) | 14, 14, (1 << 10) | (5 << 12) | 8); // priority 1, later: below 1
             PutSprite(3, (3 << 10) | 0, 0, 8);                           // alpha 0
         },
         [](u32 x, u32 y) -> std::optional<u16> {
             // The rectangles are tried in winning order: (14, 14) lies in all three and shows
             // sprite 1. The tile pattern has no clear texels, so rectangles are enough.
             if (x >= 12 && x < 20 && y >= 12 && y < 20) return PaletteColor(TexelIndex(x - 12, y - 12, 16));
             if (x >= 14 && x < 22 && y >= 14 && y < 22) return 0x7C00;
             if (x >= 10 && x < 18 && y >= 10 && y < 18) return PaletteColor(TexelIndex(x - 10, y - 10, 16));
             return std::nullopt;
         }},
        {"the OBJ window shows sprites only where the window sprite is opaque",
         [] {
             W32(0x04000000, DISP | TILE_1D | (1u << 15));
             W16(0x0400004A, 0x1000); // outside: nothing; OBJ window: sprites
             PutTiledSprite(0, 16, 16, false, true);
             // The window: a 16x16 sprite whose left half is transparent (index 0).
             for (u32 y = 0; y < 16; ++y)
                 for (u32 x = 0; x < 8; ++x)
                     Put4(OBJ_VRAM + 0x1000 + ((y / 8) * 2) * 32 + (y % 8) * 4 + x / 2, x, 0);
             for (u32 y = 0; y < 16; ++y)
                 for (u32 x = 8; x < 16; ++x)
                     Put4(OBJ_VRAM + 0x1000 + ((y / 8) * 2 + 1) * 32 + (y % 8) * 4 + (x % 8) / 2, x, 1);
             // Mode 2 makes a window sprite: its own colours are not drawn, its opaque texels just
             // open the window over sprite 1. Columns 100 to 107 stay closed, hence the left bound
             // of 108 below.
             PutSprite(0, (2 << 10) | 60, (1 << 14) | 100, 0x1000 >> 5);
             PutSprite(1, 60, (1 << 14) | 100, 0);
         },
         [](u32 x, u32 y) -> std::optional<u16> {
             if (x < 108 || x >= 116 || y < 60 || y >= 76) return std::nullopt;
             return PaletteColor(TexelIndex(x - 100, y - 60, 16));
         }},
        {"sprite mosaic 4x2 repeats the first texel of each block",
         [] {
             W32(0x04000000, DISP | TILE_1D);
             // Both fields hold the block size less one.
             W16(0x0400004C, (1 << 12) | (3 << 8)); // OBJ mosaic: width 4, height 2
             PutTiledSprite(0, 16, 16, false, true);
             PutSprite(0, (1 << 12) | 40, (1 << 14) | 16, 0);
         },
         [](u32 x, u32 y) -> std::optional<u16> {
             if (x < 16 || x >= 32 || y < 40 || y >= 56) return std::nullopt;
             // Screen pixel (21, 43) is texel (5, 3) and shows texel (4, 2). X 16 and Y 40 are
             // multiples of the block size, so blocks counted from the screen's corner and from
             // the sprite's agree.
             return PaletteColor(TexelIndex((x - 16) / 4 * 4, (y - 40) / 2 * 2, 16));
         }},
    };
    for (const SpriteCase& c : cases) {
        // Each case starts afresh, or a register set by one, such as the mosaic size or the
        // extended palette bit, would reach the next.
        Init();
        Prepare();
        c.setup();
        DrawFrame();
        int wrong = 0;
        std::string first;
        for (u32 y = 0; y < 192; ++y)
            for (u32 x = 0; x < 256; ++x) {
                const u16 want = c.expected(x, y).value_or(BACKDROP), got = Pixel(0, x, y);
                // The count goes up on mismatches alone, and just the first is described; the
                // check after the loops doesn't stop the test, so the remaining cases still run.
                if (got != want && wrong++ == 0)
                    first = "(" + std::to_string(x) + "," + std::to_string(y) + ") got " +
                            std::to_string(got) + " want " + std::to_string(want);
            }
        EXPECT_EQ(wrong, 0) << c.name << ": first " << first;
    }
}

} // namespace

namespace {

// The user's layer and engine switches are taken when a frame begins.
TEST_F(GpuSprites, OamWrittenBetweenLinesTakesEffectOnTheNextLine) {
    // An 8x32 sprite (lines 40-71) moves right at line 50, is hidden at line 56 and shown again at
    // line 62, and a hidden 8x8 one is shown at line 50 on lines 48-55, as writes in horizontal
    // blanking would do; each line shows the OAM of its own start.
    W32(0x04000000, (1u << 16) | (1u << 12) | (1u << 4));
    PutTiledSprite(0, 8, 32, false, true);
    const u16 a0 = (2 << 14) | 40, a1 = (1 << 14) | 20; // tall shape, size 1: 8x32
    PutSprite(0, a0, a1, 0);
    PutSprite(1, (1 << 9) | 48, 200, 0);
    for (u32 line = 0; line < 192; ++line) {
        if (line == 50) {
            PutSprite(0, a0, a1 + 100, 0);
            PutSprite(1, 48, 200, 0);
        }
        if (line == 56) PutSprite(0, a0 | (1 << 9), a1 + 100, 0); // hidden
        if (line == 62) PutSprite(0, a0, a1 + 100, 0);
        gpu->DrawScanline(line);
    }
    gpu->FinishFrame();
    for (u32 y = 0; y < 192; ++y)
        for (u32 x = 0; x < 256; ++x) {
            const u32 left = y < 50 ? 20 : 120;
            const bool shown = y >= 40 && y < 72 && !(y >= 56 && y < 62) && x >= left && x < left + 8;
            const bool small = y >= 50 && y < 56 && x >= 200 && x < 208;
            const u16 want = shown   ? PaletteColor(TexelIndex(x - left, y - 40, 16))
                             : small ? PaletteColor(TexelIndex(x - 200, y - 48, 16))
                                     : BACKDROP;
            ASSERT_EQ(Pixel(0, x, y), want) << "x " << x << " y " << y;
        }
}

TEST_F(GpuSprites, UserSwitchesHoldFromTheNextFrame) {
    W32(0x04000000, (1u << 16) | (1u << 12) | (1u << 4));
    PutTiledSprite(0, 8, 8, false, true);
    PutSprite(0, 10, 10, 0);
    DrawFrame();
    const u16 sprite = PaletteColor(TexelIndex(0, 0, 16));
    EXPECT_EQ(Pixel(0, 10, 10), sprite);
    coreSettings.layerEnabled[0][4] = false;
    gpu->DrawScanline(0);
    coreSettings.layerEnabled[0][4] = true; // mid-frame: no effect until the next frame
    for (u32 line = 1; line < 192; ++line)
        gpu->DrawScanline(line);
    gpu->FinishFrame();
    EXPECT_EQ(Pixel(0, 10, 10), BACKDROP);
    DrawFrame();
    EXPECT_EQ(Pixel(0, 10, 10), sprite);
    coreSettings.engine2DEnabled[0] = false;
    DrawFrame();
    // The settings outlive this test, so the switch is put back before the checks.
    coreSettings.engine2DEnabled[0] = true;
    // Black, not the backdrop's 0x0001, shows that the engine was off and not merely without
    // sprites.
    EXPECT_EQ(gpu->ScreenPixels(0)[10 * 256 + 10], 0x0000);
    EXPECT_EQ(gpu->ScreenPixels(1)[0] & 0x7FFF, 0x7FFF) << "engine B off: white, untouched by A's switch";
}

} // namespace
