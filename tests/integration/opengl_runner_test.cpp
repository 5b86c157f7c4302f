// Every 3D test image through the headless runner with --3d-render GL, OLDGL and AUTOGL at the
// multipliers 1, 2 and 4, against the software renderer's screenshot of the same run. The OpenGL
// paths fill by pixel centres where the console walks its own edges, so pictures differ along
// edges by at most the share of pixels given per image (looked at: raycasting_example_4's
// translucent fan shows the console's double-blended shared edges as solid lines in the software
// picture and as dashes where the GL triangles overlap).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "command_output.h"
#include "png_read.h"
#include "test_images.h"

#ifdef VL_HEADLESS_PATH
namespace {

struct RunnerImage {
    const char* name;
    std::string path;
    const char* args;
    double differingShare; // of the pixels of both screens
};

// Mesa's llvmpipe reporting a 1.4 context without the shader extensions: "OpenGL Old" on it
// draws through the fixed-function pipeline.
const char* const FIXED_FUNCTION_CONTEXT =
    "MESA_GL_VERSION_OVERRIDE=1.4 MESA_EXTENSION_OVERRIDE='-GL_ARB_vertex_shader -GL_ARB_fragment_shader' ";

std::string Screenshot(const RunnerImage& image, const char* renderer, int multiplier, int* code,
                       const char* environment = "", std::string* said = nullptr) {
    const std::string shot = testing::TempDir() + "glrun_" + std::to_string(getpid()) + "_" + image.name +
                             "_" + renderer + "_" + std::to_string(multiplier) + ".png";
    const std::string out =
        CommandOutput(std::string(environment) + VL_HEADLESS_PATH + " " + image.path + " " + image.args +
                          " --3d-render " + renderer + " --gpu-resolution-multiplier " +
                          std::to_string(multiplier) + " --screenshot " + shot + " 2>&1",
                      code);
    if (said) *said = out;
    return shot;
}

// Pixels of two screenshots of the same size whose channels differ by more than 8.
long Differing(const std::vector<u8>& a, const std::vector<u8>& b, int channels) {
    long differing = 0;
    for (size_t i = 0; i < a.size(); i += (size_t)channels) {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs((int)a[i + c] - (int)b[i + c]));
        if (worst > 8) ++differing;
    }
    return differing;
}

class OpenGLRunner : public testing::TestWithParam<RunnerImage> {};

TEST_P(OpenGLRunner, PicturesMatchTheSoftwareRendererAlongAllButEdges) {
    const RunnerImage& image = GetParam();
    VL_REQUIRE_TEST_IMAGE(image.path);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    for (int m : {1, 2, 4}) {
        int code = -1;
        const std::string soft = Screenshot(image, "SW", m, &code);
        ASSERT_EQ(code, 0);
        int w = 0, h = 0, ch = 0;
        std::vector<u8> want;
        ASSERT_TRUE(ReadPng(soft, w, h, ch, want));
        EXPECT_EQ(w, 256 * m);
        for (const char* renderer : {"GL", "OLDGL", "AUTOGL"}) {
            const std::string shot = Screenshot(image, renderer, m, &code);
            ASSERT_EQ(code, 0) << renderer;
            int w2 = 0, h2 = 0, ch2 = 0;
            std::vector<u8> got;
            ASSERT_TRUE(ReadPng(shot, w2, h2, ch2, got)) << renderer;
            ASSERT_EQ(w2, w);
            ASSERT_EQ(h2, h);
            ASSERT_EQ(ch2, ch);
            const long differing = Differing(got, want, ch);
            EXPECT_LE((double)differing / (w * h), image.differingShare)
                << renderer << " at " << m << "x: " << differing << " pixels differ";
            std::remove(shot.c_str());
        }
        std::remove(soft.c_str());
    }
}

// The fixed-function path at 1x and 2x: these images use none of what only the programs draw
// (fog, edge marks, toon tables, the depth tolerance, blending over the empty rear plane), so
// its pictures are the shader path's (looked at: the same edges, the same dashed fan), and
// differ from the software renderer's as those do.
TEST_P(OpenGLRunner, FixedFunctionPicturesAreTheShaderPathsOnes) {
    const RunnerImage& image = GetParam();
    VL_REQUIRE_TEST_IMAGE(image.path);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    for (int m : {1, 2}) {
        int code = -1;
        std::vector<std::vector<u8>> pictures;
        int w = 0, h = 0, ch = 0;
        for (const char* renderer : {"SW", "OLDGL", "FIXED"}) {
            const bool fixed = std::string(renderer) == "FIXED";
            std::string said;
            const std::string shot = Screenshot(image, fixed ? "OLDGL" : renderer, m, &code,
                                                fixed ? FIXED_FUNCTION_CONTEXT : "", &said);
            ASSERT_EQ(code, 0) << renderer << said;
            if (fixed) {
                EXPECT_NE(said.find("using fixed-function pipeline"), std::string::npos) << said;
                EXPECT_NE(said.find("Version: 1.4"), std::string::npos) << said;
            }
            pictures.emplace_back();
            ASSERT_TRUE(ReadPng(shot, w, h, ch, pictures.back())) << renderer;
            ASSERT_EQ(pictures.back().size(), pictures[0].size()) << renderer;
            std::remove(shot.c_str());
        }
        EXPECT_LE((double)Differing(pictures[2], pictures[1], ch) / (w * h), 0.0005)
            << "fixed function against the shader path at " << m << "x";
        EXPECT_LE((double)Differing(pictures[2], pictures[0], ch) / (w * h), image.differingShare)
            << "fixed function against the software renderer at " << m << "x";
    }
}

const std::string TESTROMS = VL_TESTROMS_DIR;
INSTANTIATE_TEST_SUITE_P(
    Images, OpenGLRunner,
    testing::Values(RunnerImage{"gfx3d", std::string(VL_GUEST_ROMS_DIR) + "/gfx3d.nds", "--frames 5", 0.002},
                    RunnerImage{"raycasting1", TESTROMS + "/homebrew/raycasting_example_1.nds",
                                "--frames 120 --touch 60:100,100", 0.02},
                    RunnerImage{"raycasting4", TESTROMS + "/homebrew/raycasting_example_4.nds",
                                "--frames 120 --touch 60:100,100", 0.062},
                    RunnerImage{"culling", TESTROMS + "/hardware/hwtest-culling.nds",
                                "--frames 400 --keys '30:A 34:'", 0.003}),
    [](const testing::TestParamInfo<RunnerImage>& info) { return std::string(info.param.name); });

} // namespace
#endif
