// The guest program tests/roms/gfx3d draws a known scene through the geometry ports; the pixels
// of the software renderer are checked against values computed here from the hardware's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "cheats/cheats.h"
#include "core/settings.h"
#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "rom_runner.h"
#include "test_images.h"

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

// At scale k the triangle (64,48), (192,48), (64,144) covers rows 48k to 144k - 1 and columns
// 64k up to its right edge, which is flat (4/3 pixel a row) and falls to the left: the console
// ends a row where the edge's run in it starts, at ceil(X(y + 1) - 1/2) for the edge's x X at
// a row's top, with at least one pixel a row; the quad spans x 128k-224k, y 72k-168k.
bool InTriangle(int x, int y, int k) {
    if (y < 48 * k || y >= 144 * k || x < 64 * k) return false;
    const int num = (192 * k * 3 - (y + 1 - 48 * k) * 4) * 2 - 3; // X(y + 1) - 1/2, times 6
    const int end = (num + 5) / 6;
    return x < std::max(end, 64 * k + 1);
}
// The quad is translucent and blends: as on the console, its lower row (168) and its vertical right
// edge stay out all the same.
bool InQuad(int x, int y, int k) {
    return x >= 128 * k && x < 224 * k && y >= 72 * k && y < 168 * k;
}

u32 Expected(int x, int y, int k) {
    u32 c = InTriangle(x, y, k) ? RED : CLEAR;
    if (InQuad(x, y, k)) c = GreenOver(c);
    return c;
}

void CheckScene(const u32* pic, int k) {
    const int w = 256 * k, h = 192 * k;
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (y < 24 * k && x >= 16 * k && x < 48 * k) continue; // the textured quad, checked below
            const u32 want = Expected(x, y, k), got = pic[y * w + x];
            if (got != want && ++wrong <= 8)
                ADD_FAILURE() << "pixel (" << x << "," << y << ") " << std::hex << got << " want " << want
                              << " at " << k << "x";
        }
    EXPECT_EQ(wrong, 0);
    // Four screen pixels per texel across and three down at 1x: pixels well inside each half
    // of the texture show its colour.
    for (int y = 1 * k; y < 23 * k; ++y) {
        EXPECT_EQ(pic[y * w + 18 * k], WHITE) << y;
        EXPECT_EQ(pic[y * w + 29 * k], WHITE) << y;
        EXPECT_EQ(pic[y * w + 34 * k], YELLOW) << y;
        EXPECT_EQ(pic[y * w + 45 * k], YELLOW) << y;
    }
    EXPECT_EQ(pic[24 * k * w + 20 * k], CLEAR) << "the quad's bottom row is outside";
    EXPECT_EQ(pic[10 * k * w + 48 * k], CLEAR) << "the quad's right column is outside";
    EXPECT_EQ(pic[10 * k * w + 15 * k], CLEAR);
}

struct SceneRun {
    int workers;
    int scale;
};

// A case prints as its name, not as its bytes.
void PrintTo(const SceneRun& s, std::ostream* os) {
    *os << s.workers << " workers " << s.scale << "x";
}

class Gfx3DScene : public testing::TestWithParam<SceneRun> {};

TEST_P(Gfx3DScene, SoftwareRendererDrawsTheGuestScene) {
    const std::string path = std::string(VL_GUEST_ROMS_DIR) + "/gfx3d.nds";
    VL_REQUIRE_TEST_IMAGE(path);
    const int k = GetParam().scale;
    const u32 savedCount = coreSettings.processorCount;
    coreSettings.processorCount = (u32)GetParam().workers;
    {
        RomRunner runner;
        std::string error;
        ASSERT_TRUE(runner.Load(path, &error)) << error;
        gpuCore->Request3DRendererChange(RENDERER3D_SOFT);
        ASSERT_TRUE(gpuCore->SetFramebufferSize(256u * k, 192u * k));
        runner.Run(5);
        ASSERT_EQ(currentCore3DIndex, RENDERER3D_SOFT);
        ASSERT_EQ(currentRenderer3D->width, 256u * k);
        const u32* pic = Renderer3D_AcquirePicture32();
        ASSERT_NE(pic, nullptr);
        CheckScene(pic, k);
        // What display capture and savestates read is the console's 256x192 picture at any scale.
        const u32* native = currentRenderer3D->GetNativeReadBuffer32();
        ASSERT_NE(native, nullptr);
        CheckScene(native, 1);
        // The native picture shows that frame through BG0 as the console composes it, at any scale.
        const u16* screen = gpuCore->ScreenPixels(gpuCore->MainEngineScreen());
        ASSERT_NE(screen, nullptr);
        int wrongOnScreen = 0;
        for (int i = 0; i < 256 * 192; ++i) {
            const u32 c = native[i];
            const u16 want = (u16)(((c & 0xFF) >> 1) | ((c >> 9) & 0x1F) << 5 | ((c >> 17) & 0x1F) << 10);
            if ((screen[i] & 0x7FFF) != want && ++wrongOnScreen <= 8)
                ADD_FAILURE() << "screen pixel (" << i % 256 << "," << i / 256 << ") " << std::hex
                              << screen[i] << " want " << want;
        }
        EXPECT_EQ(wrongOnScreen, 0);
        gpuCore->SetFramebufferSize(256, 192);
    }
    Renderer3D_Switch(RENDERER3D_NONE);
    coreSettings.processorCount = savedCount;
}

// The picture must not depend on how many workers draw it; at 2x it is drawn at the scaled size.
INSTANTIATE_TEST_SUITE_P(Workers, Gfx3DScene,
                         testing::Values(SceneRun{0, 1}, SceneRun{2, 1}, SceneRun{5, 1}, SceneRun{32, 1},
                                         SceneRun{0, 2}, SceneRun{2, 2}, SceneRun{4, 3}),
                         [](const testing::TestParamInfo<SceneRun>& info) {
                             return std::to_string(info.param.workers) + "_workers_" +
                                    std::to_string(info.param.scale) + "x";
                         });

// An Action Replay line writing random commands and box tests to the 3D ports of a homebrew
// image (found by random programs) once divided by zero in the clipper: the host runs on.
TEST(GuestGeometryInput, RandomPortWritesFromACheatRunOn) {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/homebrew/matrix.nds";
    if (!std::ifstream(image)) GTEST_SKIP() << "missing " << image;
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(image, &error)) << error;
    gpuCore->Request3DRendererChange(RENDERER3D_SOFT);
    const std::string path = testing::TempDir() + "ports3d_" + std::to_string(getpid()) + ".vlc";
    std::ofstream(path) << "; VexLora cheats file. VERSION 2.000\n\n"
                           "AR 1 DFFFFFFF99999999,040003040000820F,140000600000D9EF,0400040000000001,"
                           "040004007FFF7FFF,040004001E11EED9,040005C0B3E479FD,0400040000000000,"
                           "04000400A2B34212,0400040000000001,04000400FFFF8000,04000400165C9E87,"
                           "0400040000008000,0400040068B7AD08,04000400FFFF8000 ;ports\n";
    ASSERT_NE(cheatList, nullptr);
    cheatList->SetFilePath(path);
    ASSERT_TRUE(cheatList->Load());
    EXPECT_EQ(runner.Run(60), 60u) << runner.StopDescription();
    cheatList->Clear();
    std::remove(path.c_str());
    Renderer3D_Switch(RENDERER3D_NONE);
}

} // namespace
