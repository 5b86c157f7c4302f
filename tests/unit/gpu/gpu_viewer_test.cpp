// The viewer entries of the 2D engines: a whole layer and the sprite lines, drawn into buffers of
// the tool windows. Expected pixels are worked out here from the hardware's map, tile, bitmap and
// OAM layouts over a small VRAM and palette fixture.
#include "gpu_fixture.h"

#include <vector>

namespace {
constexpr u16 UNTOUCHED = 0x1234; // bit 15 clear: never a drawn pixel
constexpr u32 BG_PALETTE = 0x05000000, OBJ_PALETTE = 0x05000200, OAM = 0x07000000;

u16 Colour(u32 n) {
    return static_cast<u16>((n * 0x0421 + 0x0107) & 0x7FFF);
}
// Tile texels of the fixture: never 0 except in column 3.
u32 Texel(u32 x, u32 y) {
    return x == 3 ? 0 : 1 + (x + 2 * y) % 15;
}

class GpuViewer : public GpuFixture {
  protected:
    void FillPalette(u32 base, u32 count) {
        for (u32 i = 0; i < count; i++)
            W16(base + i * 2, Colour(i));
    }
    // A 4-bit tile of the fixture pattern at address.
    void PutTile4(u32 address) {
        for (u32 y = 0; y < 8; y++)
            for (u32 x = 0; x < 8; x += 4) {
                u16 v = 0;
                for (u32 k = 0; k < 4; k++)
                    v |= static_cast<u16>(Texel(x + k, y) << (4 * k));
                W16(address + y * 4 + x / 2, v);
            }
    }
};
} // namespace

TEST_F(GpuViewer, TextLayerShowsEveryTileWithItsFlipsAndPalette) {
    W8(0x04000240, 0x81);                 // bank A: engine A backgrounds at 0x06000000
    W32(0x04000000, 0x00010100);          // display mode 1, BG mode 0, BG0 on
    W16(0x04000008, (2 << 8) | (1 << 2)); // BG0: map at 0x06001000, tiles at 0x06004000, 256 x 256
    FillPalette(BG_PALETTE, 256);
    PutTile4(0x06004000 + 32);
    W16(0x06001000 + 1 * 2, 0x0400 | (2 << 12) | 1);  // (1, 0): tile 1, flipped across, palette 2
    W16(0x06001000 + 32 * 2, 0x0800 | (3 << 12) | 1); // (0, 1): tile 1, flipped down, palette 3
    std::vector<u16> out(256 * 256, UNTOUCHED);
    gpu->EngineOf(0).RenderLayerForViewer(0, out.data());
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++) {
            u16 want = UNTOUCHED;
            if (x >= 8 && y < 8) {
                const u32 t = Texel(7 - (x - 8), y);
                if (t) want = Colour(2 * 16 + t) | 0x8000;
            } else if (x < 8 && y >= 8) {
                const u32 t = Texel(x, 7 - (y - 8));
                if (t) want = Colour(3 * 16 + t) | 0x8000;
            }
            ASSERT_EQ(out[y * 256 + x], want) << x << "," << y;
        }
    EXPECT_EQ(out[255 * 256 + 255], UNTOUCHED); // tile 0 is all colour 0
}

TEST_F(GpuViewer, ExtendedPaletteAndDirectColourLayers) {
    // Bank E filled through the LCDC window, then given to engine A as its extended BG palettes.
    W8(0x04000244, 0x80);
    W16(0x06880000 + (1 * 256 + 5) * 2, 0x7C1F);
    W8(0x04000244, 0x84);
    W8(0x04000240, 0x81);
    W32(0x04000000, 0x40010100);                 // extended palettes on, BG0 on
    W16(0x04000008, 0x80 | (2 << 8) | (1 << 2)); // BG0: 256 colours, slot 0
    W16(0x06001000, (1 << 12) | 1);              // (0, 0): tile 1, palette block 1
    W16(0x06004000 + 64, 0x0005);                // tile 1 texel (0, 0): colour 5, (1, 0): 0
    std::vector<u16> out(256 * 256, UNTOUCHED);
    gpu->EngineOf(0).RenderLayerForViewer(0, out.data());
    EXPECT_EQ(out[0], 0x7C1F | 0x8000);
    EXPECT_EQ(out[1], UNTOUCHED);
    // BG2 as a direct-colour bitmap of 256 x 256 at 0x06004000: only pixels with bit 15 show.
    W32(0x04000000, 0x00010405); // BG mode 5, BG2 on
    W16(0x0400000C, (1 << 14) | (1 << 8) | 0x84);
    W16(0x06004000 + (2 * 256 + 3) * 2, 0x801F);
    W16(0x06004000 + (2 * 256 + 4) * 2, 0x001F);
    std::fill(out.begin(), out.end(), UNTOUCHED);
    gpu->EngineOf(0).RenderLayerForViewer(2, out.data());
    EXPECT_EQ(out[2 * 256 + 3], 0x801F);
    EXPECT_EQ(out[2 * 256 + 4], UNTOUCHED);
    // The 3D layer and a layer of no type draw nothing.
    W32(0x04000000, 0x00010108);
    std::fill(out.begin(), out.end(), UNTOUCHED);
    gpu->EngineOf(0).RenderLayerForViewer(0, out.data());
    EXPECT_EQ(out[0], UNTOUCHED);
}

TEST_F(GpuViewer, SpriteLinesTakeTheSmallerPriorityAndLeaveTheEnginesPlanes) {
    W8(0x04000241, 0x82); // bank B: engine A sprites at 0x06400000
    W32(0x04000000, 0x00011000);
    FillPalette(OBJ_PALETTE, 256);
    PutTile4(0x06400000);        // tile 0: the pattern
    for (u32 i = 0; i < 16; i++) // tile 1: colour 2 everywhere
        W16(0x06400020 + i * 2, 0x2222);
    auto put = [](int i, u16 a0, u16 a1, u16 a2) {
        W16(OAM + i * 8, a0);
        W16(OAM + i * 8 + 2, a1);
        W16(OAM + i * 8 + 4, a2);
    };
    for (int i = 0; i < 128; i++)
        put(i, 0x0200, 0, 0);                 // hidden
    put(0, 5, 10, (2 << 10) | 0);             // 8 x 8 at (10, 5), priority 2, palette 0
    put(1, 5, 12, (1 << 10) | (1 << 12) | 1); // at (12, 5), priority 1, palette 1
    put(2, 5, 12, (1 << 10) | (2 << 12) | 1); // the same place and priority, later: loses
    Engine2D& e = gpu->EngineOf(0);
    std::vector<u8> planeBefore(e.spritePriorityLines[5], e.spritePriorityLines[5] + 256);
    std::vector<u16> line(256, UNTOUCHED);
    std::vector<u8> priority(256, 0x7F);
    e.RenderSpritesForViewer(5, line.data(), priority.data());
    for (u32 x = 0; x < 24; x++) {
        u16 want = UNTOUCHED;
        u8 prio = 0x7F;
        if (x >= 12 && x < 20) {
            want = Colour(16 + 2), prio = 1;
        } else if (x >= 10 && x < 18 && Texel(x - 10, 0)) {
            want = Colour(Texel(x - 10, 0)), prio = 2;
        }
        EXPECT_EQ(line[x] == UNTOUCHED ? UNTOUCHED : (u16)(line[x] & 0x7FFF), want) << x;
        EXPECT_EQ(priority[x], prio) << x;
    }
    // Line 13 is below every sprite.
    std::vector<u16> empty(256, UNTOUCHED);
    std::fill(priority.begin(), priority.end(), 0x7F);
    e.RenderSpritesForViewer(13, empty.data(), priority.data());
    EXPECT_EQ(empty, std::vector<u16>(256, UNTOUCHED));
    EXPECT_TRUE(std::equal(planeBefore.begin(), planeBefore.end(), e.spritePriorityLines[5]));
}
