// The 2D engine core through our guest program sprites2d: sprites (tiled, affine, bitmap, two
// priorities), window 0, display capture and the VRAM display mode, checked pixel by pixel
// against pictures built here from the hardware's rules.
#include "rom_runner.h"
#include "screen_compare.h"

#include "gpu/gpu.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

constexpr u32 PHASE_ADDR = 0x027FF008; // mailbox argument 0

// Engine A's picture as the program sets it up.
u16 ExpectedUpper(u32 x, u32 y) {
    const u16 backdrop = 0x4210;
    if (x >= 160) return backdrop; // outside window 0 only the backdrop shows
    // Priority 0 sprites, which never overlap each other.
    if (x >= 40 && x < 56 && y >= 30 && y < 46) return 0x001F;     // 16x16 tiled
    if (x >= 150 && x < 166 && y >= 100 && y < 116) return 0x03E0; // 8x8 scaled 2x in a 16x16 box
    if (x >= 120 && x < 128 && y >= 60 && y < 68) {
        const u32 bx = x - 120, by = y - 60; // bitmap: blue from the column, red from the row
        return static_cast<u16>(bx << 10 | by << 2);
    }
    if (x >= 50 && x < 58 && y >= 40 && y < 48) return 0x03E0; // priority 1
    return backdrop;
}

u16 ExpectedLower(u32 x, u32 y) {
    return x >= 10 && x < 18 && y >= 10 && y < 18 ? 0x7C00 : 0x2108;
}

// The presented picture at scale m: every scaled pixel repeats its native pixel.
template <typename F> int CountWrongScaled(u32 m, int screen, F expected) {
    const u16* px = static_cast<const u16*>(gpuCore->PresentedPixels(screen));
    int wrong = 0;
    for (u32 y = 0; y < 192 * m; ++y)
        for (u32 x = 0; x < 256 * m; ++x)
            wrong += (px[y * 256 * m + x] & 0x7FFF) != expected(x / m, y / m);
    return wrong;
}

class Gpu2D : public testing::TestWithParam<u32> {};

TEST_P(Gpu2D, SpritesWindowCaptureAndVramDisplay) {
    const std::string path = std::string(VL_GUEST_ROMS_DIR) + "/sprites2d.nds";
    VL_REQUIRE_TEST_IMAGE(path);
    const u32 m = GetParam();
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(path, &error)) << error;
    ASSERT_TRUE(gpuCore->SetFramebufferSize(256 * m, 192 * m));
    u32 frames = 0;
    while (runner.Read32(PHASE_ADDR) != 1 && frames < 300)
        frames += runner.Run(1);
    ASSERT_EQ(runner.Read32(PHASE_ADDR), 1u) << "the program never showed its sprites";
    runner.Run(1); // a whole frame drawn with the finished set-up
    std::string first;
    EXPECT_EQ(CountWrong(runner.Screen(0), ExpectedUpper, &first), 0) << "engine A sprites, first " << first;
    EXPECT_EQ(CountWrong(runner.Screen(1), ExpectedLower, &first), 0) << "engine B sprite, first " << first;
    if (m > 1) {
        EXPECT_EQ(CountWrongScaled(m, 0, ExpectedUpper), 0);
        EXPECT_EQ(CountWrongScaled(m, 1, ExpectedLower), 0);
    }

    runner.RunUntilPowerOff(300);
    SCOPED_TRACE("guest log:\n" + runner.GuestLog());
    ASSERT_EQ(runner.Read32(PHASE_ADDR), 2u);
    EXPECT_EQ(runner.GuestLog().find("FAIL"), std::string::npos);
    // The captured picture, shown from bank C, is the picture that was captured.
    EXPECT_EQ(CountWrong(runner.Screen(0), ExpectedUpper, &first), 0)
        << "VRAM display of the capture, first " << first;
    if (m > 1) {
        EXPECT_EQ(CountWrongScaled(m, 0, ExpectedUpper), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, Gpu2D, testing::Values(1u, 2u), [](const testing::TestParamInfo<u32>& info) {
    return std::to_string(info.param) + "x";
});

} // namespace
