// The guest program tests/roms/gfx3d draws a known scene through the geometry ports; the pixels
// of the software renderer are checked against values computed here from the hardware's rules.
#include <gtest/gtest.h>

#include <fstream>

#include "core/settings.h"
#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "rom_runner.h"

namespace {

constexpr u32 Rgba6665(u32 r, u32 g, u32 b, u32 a) {
    return r | g << 8 | b << 16 | a << 24;
}
constexpr u32 CLEAR = Rgba6665(0, 0, 63, 31); // CLEAR_COLOR 0x7C00, alpha 31
constexpr u32 RED = Rgba6665(63, 0, 0, 31);
constexpr u32 WHITE = Rgba6665(63, 63, 63, 31);
constexpr u32 YELLOW = Rgba6665(63, 63, 0, 31);

// Translucent green (alpha 16) over a stored colour: (src x 17 + dst x 15) >> 5 per channel.
constexpr u32 GreenOver(u32 dst) {
    auto ch = [](u32 c, int k) { return (c >> (8 * k)) & 0xFF; };
    const u32 g = 63;
    return Rgba6665((0 * 17 + ch(dst, 0) * 15) >> 5, (g * 17 + ch(dst, 1) * 15) >> 5,
                    (0 * 17 + ch(dst, 2) * 15) >> 5, 31);
}

// Sample points at integer coordinates, top and left edges inside: the triangle (64,48), (192,48),
// (64,144) covers rows 48-143 and columns 64 up to ceil(192 - (y - 48) * 4 / 3) - 1.
bool InTriangle(int x, int y) {
    if (y < 48 || y >= 144 || x < 64) return false;
    const int num = 192 * 3 - (y - 48) * 4; // right edge times 3
    const int ceilRight = (num + 2) / 3;
    return x < ceilRight;
}
bool InQuad(int x, int y) {
    return x >= 128 && x < 224 && y >= 72 && y < 168;
}

u32 Expected(int x, int y) {
    u32 c = InTriangle(x, y) ? RED : CLEAR;
    if (InQuad(x, y)) c = GreenOver(c);
    return c;
}

class Gfx3DScene : public testing::TestWithParam<int> {};

TEST_P(Gfx3DScene, SoftwareRendererDrawsTheGuestScene) {
    const std::string path = std::string(VL_GUEST_ROMS_DIR) + "/gfx3d.nds";
    if (!std::ifstream(path)) GTEST_SKIP() << "missing " << path;
    const u32 savedCount = coreSettings.processorCount;
    coreSettings.processorCount = (u32)GetParam();
    {
        RomRunner runner;
        std::string error;
        ASSERT_TRUE(runner.Load(path, &error)) << error;
        gpuCore->Request3DRendererChange(RENDERER3D_SOFT);
        runner.Run(5);
        ASSERT_EQ(currentCore3DIndex, RENDERER3D_SOFT);
        const u32* pic = Renderer3D_AcquirePicture32();
        ASSERT_NE(pic, nullptr);
        int wrong = 0;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                if (y < 24 && x >= 16 && x < 48) continue; // the textured quad, checked below
                const u32 want = Expected(x, y), got = pic[y * 256 + x];
                if (got != want && ++wrong <= 8)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") " << std::hex << got << " want "
                                  << want;
            }
        EXPECT_EQ(wrong, 0);
        // Four screen pixels per texel across, three down: interior pixels of each texel column
        // half show its colour.
        for (int y = 1; y < 23; ++y) {
            EXPECT_EQ(pic[y * 256 + 18], WHITE) << y;
            EXPECT_EQ(pic[y * 256 + 29], WHITE) << y;
            EXPECT_EQ(pic[y * 256 + 34], YELLOW) << y;
            EXPECT_EQ(pic[y * 256 + 45], YELLOW) << y;
        }
        EXPECT_EQ(pic[24 * 256 + 20], CLEAR) << "the quad's bottom row is outside";
        EXPECT_EQ(pic[10 * 256 + 48], CLEAR) << "the quad's right column is outside";
        EXPECT_EQ(pic[10 * 256 + 15], CLEAR);
    }
    Renderer3D_Switch(RENDERER3D_NONE);
    coreSettings.processorCount = savedCount;
}

// The picture must not depend on how many workers draw it.
INSTANTIATE_TEST_SUITE_P(Workers, Gfx3DScene, testing::Values(0, 2, 5, 32),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

} // namespace
