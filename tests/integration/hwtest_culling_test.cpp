// The culling test of a public hardware test collection: 48 cases of line polygons drawn with
// every combination of the front/back rendering bits in four positions, captured with display
// capture and compared pixel for pixel (alpha bit included) with pictures captured on the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "opengl/gl_context.h"
#include "opengl/gl_renderer.h"
#include "rom_runner.h"
#include "support/shader_cache.h"
#include "test_images.h"

namespace {

// The numbers under "Failed:" in what the program printed after "Finished testing".
std::set<int> FailedCases(const std::string& printed, bool* finished) {
    std::set<int> failed;
    const size_t at = printed.rfind("Finished testing");
    *finished = at != std::string::npos;
    if (!*finished) return failed;
    std::istringstream in(printed.substr(at));
    std::string line;
    bool list = false;
    while (std::getline(in, line)) {
        if (line == "Failed:")
            list = true;
        else if (list && !line.empty() && std::isdigit((unsigned char)line[0]))
            failed.insert(std::stoi(line));
        else if (list && !line.empty())
            break;
    }
    return failed;
}

// The columns of one row of a picture that are drawn, as runs ("159-160 175").
std::string DrawnColumns(const u16* row, int first, int count) {
    std::ostringstream out;
    for (int x = 0; x < count;) {
        if (row[x] == 0) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < count && row[x] != 0)
            ++x;
        out << (out.tellp() > 0 ? " " : "") << first + start;
        if (x - 1 > start) out << '-' << first + x - 1;
    }
    return out.tellp() > 0 ? out.str() : "none";
}

// Where the cases differ from the console, row by row. The program's viewer of single cases (RIGHT
// at the title, then RIGHT for the next) captures a case into VRAM A as the test does and copies
// the console's recording of it into VRAM B.
std::string DescribeDifferences(const std::string& image, u32 multiplier, const std::set<int>& cases,
                                int renderer = RENDERER3D_SOFT) {
    std::ostringstream out;
    RomRunner runner;
    std::string error;
    if (cases.empty() || !runner.Load(image, &error)) return error;
    if (renderer == RENDERER3D_SOFT)
        gpuCore->Request3DRendererChange(RENDERER3D_SOFT);
    else
        gpuCore->Change3DRendererNow(renderer);
    gpuCore->SetFramebufferSize(256u * multiplier, 192u * multiplier);
    constexpr int STEP = 8; // frames a case takes in the viewer, a press and its release included
    runner.Run(30);
    for (int c = 0; c <= *cases.rbegin(); ++c) {
        runner.keys.Press(runner.FramesRun() + 1, "RIGHT", 2);
        runner.Run(STEP);
        if (!cases.count(c)) continue;
        if (runner.Printed().rfind("Test: " + std::to_string(c) + "\n") == std::string::npos) {
            out << "\n  the viewer did not reach case " << c;
            break;
        }
        const u16* ours = runner.VramBank(0);
        const u16* console = runner.VramBank(1);
        out << "\n  case " << c << ":";
        for (int y = 32; y < 160; ++y) {
            const u16* a = ours + y * 256 + 64;
            const u16* b = console + y * 256 + 64;
            if (std::equal(a, a + 128, b)) continue;
            out << "\n    row " << y << ": console " << DrawnColumns(b, 64, 128) << ", ours "
                << DrawnColumns(a, 64, 128);
        }
    }
    gpuCore->SetFramebufferSize(256, 192);
    return out.str();
}

class HwtestCulling : public testing::TestWithParam<int> {};

TEST_P(HwtestCulling, CasesMatchTheConsoleCaptures) {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/hardware/hwtest-culling.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    const u32 k = (u32)GetParam();
    {
        RomRunner runner;
        std::string error;
        ASSERT_TRUE(runner.Load(image, &error)) << error;
        gpuCore->Request3DRendererChange(RENDERER3D_SOFT);
        ASSERT_TRUE(gpuCore->SetFramebufferSize(256u * k, 192u * k));
        ASSERT_TRUE(runner.keys.Parse("30:A 34:", &error)) << error;
        runner.Run(400);
        bool finished = false;
        const std::set<int> failed = FailedCases(runner.Printed(), &finished);
        ASSERT_TRUE(finished) << runner.Printed();
        EXPECT_NE(runner.Printed().find("All tests passed"), std::string::npos) << runner.Printed();
        gpuCore->SetFramebufferSize(256, 192);
        std::ostringstream list;
        for (int c : failed)
            list << ' ' << c;
        EXPECT_TRUE(failed.empty()) << "cases that differ from the console:" << list.str()
                                    << DescribeDifferences(image, k, failed);
    }
    Renderer3D_Switch(RENDERER3D_NONE);
}

INSTANTIATE_TEST_SUITE_P(Multipliers, HwtestCulling, testing::Values(1, 2, 4),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "x";
                         });

// Through each OpenGL path (llvmpipe in CI) at 1x and 2x: the paths draw the runs of pixels the
// software renderer's edge walk gives, line polygons and one-unit vertices included, so every
// case matches the console's capture (at 2x the capture reads the frame the renderer also draws
// at 256x192). The legacy renderer's fixed-function path (a 1.x context
// without shaders) draws the same runs.
constexpr int FIXED_FUNCTION = 100;
struct GLCullingRun {
    int path;
    u32 multiplier;
};
const char* PathName(int path) {
    return path == RENDERER3D_OPENGL_32 ? "GL32" : path == FIXED_FUNCTION ? "FixedFunction" : "Legacy";
}
void PrintTo(const GLCullingRun& r, std::ostream* os) {
    *os << PathName(r.path) << ' ' << r.multiplier << 'x';
}
class HwtestCullingGL : public testing::TestWithParam<GLCullingRun> {};

TEST_P(HwtestCullingGL, CasesMatchTheConsoleCaptures) {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/hardware/hwtest-culling.nds";
    VL_REQUIRE_TEST_IMAGE(image);
    UseSharedShaderCache();
    EglContext_InstallHooks();
    const int path = GetParam().path;
    {
        RomRunner runner;
        std::string error;
        ASSERT_TRUE(runner.Load(image, &error)) << error;
        if (path == FIXED_FUNCTION)
            glCapabilityOverride = {
                "1.4", {"GL_ARB_shader_objects", "GL_ARB_vertex_shader", "GL_ARB_fragment_shader"}};
        const bool made = gpuCore->Change3DRendererNow(path == FIXED_FUNCTION ? RENDERER3D_OPENGL_OLD : path);
        glCapabilityOverride = {};
        ASSERT_TRUE(made) << "no OpenGL renderer on this machine";
        ASSERT_EQ(static_cast<GLRenderer*>(currentRenderer3D)->FixedFunction(), path == FIXED_FUNCTION);
        ASSERT_TRUE(gpuCore->SetFramebufferSize(256u * GetParam().multiplier, 192u * GetParam().multiplier));
        ASSERT_TRUE(runner.keys.Parse("30:A 34:", &error)) << error;
        runner.Run(400);
        gpuCore->SetFramebufferSize(256, 192);
        bool finished = false;
        const std::set<int> failed = FailedCases(runner.Printed(), &finished);
        ASSERT_TRUE(finished) << runner.Printed();
        EXPECT_NE(runner.Printed().find("All tests passed"), std::string::npos) << runner.Printed();
        std::ostringstream failing;
        for (int c : failed)
            failing << ' ' << c;
        EXPECT_TRUE(failed.empty()) << "cases that differ from the console:" << failing.str()
                                    << (path == FIXED_FUNCTION
                                            ? ""
                                            : DescribeDifferences(image, GetParam().multiplier, failed,
                                                                  path));
    }
    Renderer3D_Switch(RENDERER3D_NONE);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HwtestCullingGL,
    testing::Values(GLCullingRun{RENDERER3D_OPENGL_32, 1}, GLCullingRun{RENDERER3D_OPENGL_OLD, 1},
                    GLCullingRun{FIXED_FUNCTION, 1}, GLCullingRun{RENDERER3D_OPENGL_32, 2},
                    GLCullingRun{RENDERER3D_OPENGL_OLD, 2}, GLCullingRun{FIXED_FUNCTION, 2}),
    [](const testing::TestParamInfo<GLCullingRun>& info) {
        return std::string(PathName(info.param.path)) + "_" + std::to_string(info.param.multiplier) + "x";
    });

} // namespace
