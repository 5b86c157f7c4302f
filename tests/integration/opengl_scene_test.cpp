// The OpenGL renderers draw the guest scene of tests/roms/gfx3d on a surfaceless context
// (llvmpipe in CI): the pixels are checked against the same hardware-rule picture as the software
// renderer's, within the tolerance of a rasterizer that is not the console's (edges may move by
// a pixel, colours by a step of the 6-bit scale).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "opengl/gl_context.h"
#include "opengl/gl_renderer.h"
#include "rom_runner.h"
#include "support/shader_cache.h"
#include "test_images.h"

namespace {

constexpr u32 Rgba6665(u32 r, u32 g, u32 b, u32 a) {
    return r | g << 8 | b << 16 | a << 24;
}
constexpr u32 CLEAR = Rgba6665(0, 0, 63, 31);
constexpr u32 RED = Rgba6665(63, 0, 0, 31);
constexpr u32 WHITE = Rgba6665(63, 63, 63, 31);
constexpr u32 YELLOW = Rgba6665(63, 63, 0, 31);

constexpr u32 GreenOver(u32 dst) {
    auto ch = [](u32 c, int k) { return (c >> (8 * k)) & 0xFF; };
    return Rgba6665((ch(dst, 0) * 15) >> 5, (63 * 17 + ch(dst, 1) * 15) >> 5, (ch(dst, 2) * 15) >> 5, 31);
}

// The triangle (64,48), (192,48), (64,144) and the quad x 128-224, y 72-168 at scale k, with the
// pixels within one console pixel of an edge left out (either side is right there: the console
// draws whole console pixels at every multiplier, the lower and right edges of blended polygons
// too).
enum Region { NEAR_EDGE, OUTSIDE, TRIANGLE, QUAD_OVER_CLEAR, QUAD_OVER_TRIANGLE };
Region RegionAt(int x, int y, int k) {
    const double px = (x + 0.5) / k, py = (y + 0.5) / k, m = 1.0 + 0.5 / k;
    // Triangle edges: y = 48, x = 64, and x + 4/3 (y - 48) = 192.
    const double d1 = py - 48, d2 = px - 64, d3 = (192 - px - (py - 48) * 4.0 / 3.0) * 0.6;
    const double dq = std::min(std::min(px - 128, 224 - px), std::min(py - 72, 168 - py));
    if (std::abs(d1) < m || std::abs(d2) < m || std::abs(d3) < m || std::abs(dq) < m) {
        const bool inTriBox = d1 > -m && d2 > -m && d3 > -m, inQuadBox = dq > -m;
        if (inTriBox || inQuadBox) return NEAR_EDGE;
    }
    const bool tri = d1 > 0 && d2 > 0 && d3 > 0, quad = dq > 0;
    if (quad) return tri ? QUAD_OVER_TRIANGLE : QUAD_OVER_CLEAR;
    return tri ? TRIANGLE : OUTSIDE;
}

bool Near(u32 got, u32 want) {
    for (int c = 0; c < 4; ++c) {
        const int g = (int)((got >> (8 * c)) & 0xFF), w = (int)((want >> (8 * c)) & 0xFF);
        if (std::abs(g - w) > 1) return false;
    }
    return true;
}

void CheckScene(const u32* pic, int k) {
    const int w = 256 * k, h = 192 * k;
    int wrong = 0, checked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (y < 26 * k && x < 50 * k) continue; // the textured quad, checked below
            const Region r = RegionAt(x, y, k);
            if (r == NEAR_EDGE) continue;
            const u32 want = r == OUTSIDE           ? CLEAR
                             : r == TRIANGLE        ? RED
                             : r == QUAD_OVER_CLEAR ? GreenOver(CLEAR)
                                                    : GreenOver(RED);
            ++checked;
            if (!Near(pic[y * w + x], want) && ++wrong <= 8)
                ADD_FAILURE() << "pixel (" << x << "," << y << ") " << std::hex << pic[y * w + x] << " want "
                              << want << " at " << std::dec << k << "x";
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(checked, w * h * 8 / 10);
    for (int y = 2 * k; y < 22 * k; ++y) {
        EXPECT_TRUE(Near(pic[y * w + 19 * k], WHITE)) << y;
        EXPECT_TRUE(Near(pic[y * w + 28 * k], WHITE)) << y;
        EXPECT_TRUE(Near(pic[y * w + 35 * k], YELLOW)) << y;
        EXPECT_TRUE(Near(pic[y * w + 44 * k], YELLOW)) << y;
    }
}

struct GLSceneRun {
    int renderer;
    int scale;
};

// A case prints as its name, not as its bytes.
void PrintTo(const GLSceneRun& s, std::ostream* os) {
    *os << (s.renderer == RENDERER3D_OPENGL_32 ? "GL32 " : "Legacy ") << s.scale << "x";
}

class OpenGLScene : public testing::TestWithParam<GLSceneRun> {
  protected:
    void SetUp() override {
        UseSharedShaderCache();
        EglContext_InstallHooks();
    }
};

TEST_P(OpenGLScene, DrawsTheGuestSceneLikeTheHardware) {
    const std::string path = std::string(VL_GUEST_ROMS_DIR) + "/gfx3d.nds";
    VL_REQUIRE_TEST_IMAGE(path);
    const int k = GetParam().scale;
    {
        RomRunner runner;
        std::string error;
        ASSERT_TRUE(runner.Load(path, &error)) << error;
        ASSERT_TRUE(gpuCore->Change3DRendererNow(GetParam().renderer))
            << "no OpenGL renderer on this machine";
        ASSERT_TRUE(gpuCore->SetFramebufferSize(256u * k, 192u * k));
        runner.Run(5);
        ASSERT_EQ(currentCore3DIndex, GetParam().renderer);
        ASSERT_EQ(currentRenderer3D->width, 256u * k);
        const u32* pic = Renderer3D_AcquirePicture32();
        ASSERT_NE(pic, nullptr);
        CheckScene(pic, k);
        const u32* native = currentRenderer3D->GetNativeReadBuffer32();
        ASSERT_NE(native, nullptr);
        CheckScene(native, 1);
        gpuCore->SetFramebufferSize(256, 192);
    }
    Renderer3D_Switch(RENDERER3D_NONE);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OpenGLScene,
    testing::Values(GLSceneRun{RENDERER3D_OPENGL_32, 1}, GLSceneRun{RENDERER3D_OPENGL_OLD, 1},
                    GLSceneRun{RENDERER3D_OPENGL_32, 2}, GLSceneRun{RENDERER3D_OPENGL_OLD, 4}),
    [](const testing::TestParamInfo<GLSceneRun>& info) {
        return std::string(info.param.renderer == RENDERER3D_OPENGL_32 ? "GL32_" : "Legacy_") +
               std::to_string(info.param.scale) + "x";
    });

} // namespace
