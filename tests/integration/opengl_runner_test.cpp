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

std::string Screenshot(const RunnerImage& image, const char* renderer, int multiplier, int* code) {
    const std::string shot = testing::TempDir() + "glrun_" + std::to_string(getpid()) + "_" + image.name +
                             "_" + renderer + "_" + std::to_string(multiplier) + ".png";
    CommandOutput(std::string(VL_HEADLESS_PATH) + " " + image.path + " " + image.args + " --3d-render " +
                      renderer + " --gpu-resolution-multiplier " + std::to_string(multiplier) +
                      " --screenshot " + shot,
                  code);
    return shot;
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
            long differing = 0;
            for (size_t i = 0; i < got.size(); i += (size_t)ch) {
                int worst = 0;
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs((int)got[i + c] - (int)want[i + c]));
                if (worst > 8) ++differing;
            }
            EXPECT_LE((double)differing / (w * h), image.differingShare)
                << renderer << " at " << m << "x: " << differing << " pixels differ";
            std::remove(shot.c_str());
        }
        std::remove(soft.c_str());
    }
}

const std::string TESTROMS = VL_TESTROMS_DIR;
INSTANTIATE_TEST_SUITE_P(
    Images, OpenGLRunner,
    testing::Values(RunnerImage{"gfx3d", std::string(VL_GUEST_ROMS_DIR) + "/gfx3d.nds", "--frames 5", 0.002},
                    RunnerImage{"raycasting1", TESTROMS + "/homebrew/raycasting_example_1.nds",
                                "--frames 120 --touch 60:100,100", 0.02},
                    RunnerImage{"raycasting4", TESTROMS + "/homebrew/raycasting_example_4.nds",
                                "--frames 120 --touch 60:100,100", 0.06},
                    RunnerImage{"culling", TESTROMS + "/hardware/hwtest-culling.nds",
                                "--frames 400 --keys '30:A 34:'", 0.003}),
    [](const testing::TestParamInfo<RunnerImage>& info) { return std::string(info.param.name); });

} // namespace
#endif
