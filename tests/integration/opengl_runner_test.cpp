// Every 3D test image through the headless runner with --3d-render GL, OLDGL and AUTOGL at the
// multipliers 1, 2 and 4, against the software renderer's screenshot of the same run (the runs of
// an image at once, one process each). The OpenGL paths draw the pixels the software renderer's
// edge walk gives, so only the per-pixel arithmetic differs: at most the share of the 3D
// screen's pixels given per image, and none on the picture's border (looked at:
// raycasting_example_4's translucent fan keeps the console's double-blended shared edges; where a
// front-facing fan polygon meets a back-facing wall at the same depth, a thin wedge is the wall's:
// the console's front face wins the tie, which OpenGL draws only with the facing switch on).
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <unistd.h>
#include <vector>

#include "command_output.h"
#include "png_read.h"
#include "run_slots.h"
#include "support/shader_cache.h"
#include "test_images.h"

#ifdef VL_HEADLESS_PATH
namespace {

struct RunnerImage {
    const char* name;
    std::string path;
    const char* args;
    double differingShare; // of the pixels of one screen
};

// A case prints as its name, not as its bytes.
void PrintTo(const RunnerImage& s, std::ostream* os) {
    *os << s.name;
}

// Mesa's llvmpipe reporting a 1.4 context without the shader extensions: "OpenGL Old" on it
// draws through the fixed-function pipeline.
const char* const FIXED_FUNCTION_CONTEXT =
    "MESA_GL_VERSION_OVERRIDE=1.4 MESA_EXTENSION_OVERRIDE='-GL_ARB_vertex_shader -GL_ARB_fragment_shader' ";

struct Shot {
    std::string shot, said;
    int code = -1;
};

// One run of the runner: its screenshot's path, what it said and its exit code.
Shot Screenshot(const RunnerImage& image, const char* renderer, int multiplier, const char* environment,
                const char* extra, const char* label) {
    Shot r;
    r.shot = testing::TempDir() + "glrun_" + std::to_string(getpid()) + "_" + image.name + "_" + renderer +
             "_" + std::to_string(multiplier) + label + ".png";
    const RunSlot slot;
    r.said = CommandOutput(std::string(environment) + VL_HEADLESS_PATH + " " + image.path + " " + image.args +
                               " --3d-render " + renderer + " --gpu-resolution-multiplier " +
                               std::to_string(multiplier) + " " + extra + " --screenshot " + r.shot + " 2>&1",
                           &r.code);
    return r;
}

struct Job {
    const char* renderer;
    int multiplier;
    const char* environment = "";
    const char* extra = ""; // more options
    const char* label = ""; // in the screenshot's name, beside renderer and multiplier
};

// The runs at once (each is its own process, as many together as the build's slots allow).
std::vector<Shot> RunAll(const RunnerImage& image, const std::vector<Job>& jobs) {
    UseSharedShaderCache();
    std::vector<std::future<Shot>> running;
    for (const Job& j : jobs)
        running.push_back(std::async(std::launch::async, [&image, j] {
            return Screenshot(image, j.renderer, j.multiplier, j.environment, j.extra, j.label);
        }));
    std::vector<Shot> runs;
    for (auto& f : running)
        runs.push_back(f.get());
    return runs;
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

// The same per screen of the two stacked ones (the larger count: the 3D screen's, the 2D one's
// pictures are the same), and how many of them lie on a screen's border, a console pixel wide.
struct ScreenDifference {
    long pixels = 0, onBorder = 0;
};
ScreenDifference DifferingPerScreen(const std::vector<u8>& a, const std::vector<u8>& b, int w, int h,
                                    int channels, int multiplier) {
    long screens[2] = {0, 0};
    ScreenDifference d;
    const int screenH = h / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = ((size_t)y * w + x) * (size_t)channels;
            int worst = 0;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs((int)a[i + c] - (int)b[i + c]));
            if (worst <= 8) continue;
            ++screens[y >= screenH];
            const int sy = y % screenH;
            if (sy < multiplier || sy >= screenH - multiplier || x < multiplier || x >= w - multiplier)
                ++d.onBorder;
        }
    d.pixels = std::max(screens[0], screens[1]);
    return d;
}

class OpenGLRunner : public testing::TestWithParam<RunnerImage> {};

TEST_P(OpenGLRunner, PicturesMatchTheSoftwareRendererAlongAllButEdges) {
    const RunnerImage& image = GetParam();
    VL_REQUIRE_TEST_IMAGE(image.path);
    const char* const RENDERERS[] = {"SW", "GL", "OLDGL", "AUTOGL"};
    std::vector<Job> jobs;
    for (int m : {1, 2, 4})
        for (const char* renderer : RENDERERS)
            jobs.push_back({renderer, m});
    const std::vector<Shot> runs = RunAll(image, jobs);
    for (size_t k = 0; k < runs.size(); k += 4) {
        const int m = jobs[k].multiplier;
        ASSERT_EQ(runs[k].code, 0) << runs[k].said;
        int w = 0, h = 0, ch = 0;
        std::vector<u8> want;
        ASSERT_TRUE(ReadPng(runs[k].shot, w, h, ch, want));
        EXPECT_EQ(w, 256 * m);
        for (size_t r = 1; r < 4; ++r) {
            const Shot& run = runs[k + r];
            const char* renderer = RENDERERS[r];
            ASSERT_EQ(run.code, 0) << renderer << run.said;
            int w2 = 0, h2 = 0, ch2 = 0;
            std::vector<u8> got;
            ASSERT_TRUE(ReadPng(run.shot, w2, h2, ch2, got)) << renderer;
            ASSERT_EQ(w2, w);
            ASSERT_EQ(h2, h);
            ASSERT_EQ(ch2, ch);
            const ScreenDifference d = DifferingPerScreen(got, want, w, h, ch, m);
            EXPECT_LE((double)d.pixels / (w * h / 2), image.differingShare)
                << renderer << " at " << m << "x: " << d.pixels << " pixels differ";
            EXPECT_EQ(d.onBorder, 0) << renderer << " at " << m << "x: on the screens' borders";
        }
    }
    for (const Shot& r : runs)
        std::remove(r.shot.c_str());
}

// The fixed-function path at 1x and 2x: these images use none of what only the programs draw
// (fog, edge marks, toon tables, the depth tolerance, blending over the empty rear plane), so
// its pictures are the shader path's (looked at: the same edges, the same fan), and differ from
// the software renderer's as those do.
TEST_P(OpenGLRunner, FixedFunctionPicturesAreTheShaderPathsOnes) {
    const RunnerImage& image = GetParam();
    VL_REQUIRE_TEST_IMAGE(image.path);
    std::vector<Job> jobs;
    for (int m : {1, 2}) {
        jobs.push_back({"SW", m});
        jobs.push_back({"OLDGL", m});
        jobs.push_back({"OLDGL", m, FIXED_FUNCTION_CONTEXT, "", "_fixed"});
    }
    const std::vector<Shot> runs = RunAll(image, jobs);
    for (size_t k = 0; k < runs.size(); k += 3) {
        const int m = jobs[k].multiplier;
        std::vector<std::vector<u8>> pictures;
        int w = 0, h = 0, ch = 0;
        for (size_t r = 0; r < 3; ++r) {
            const Shot& run = runs[k + r];
            ASSERT_EQ(run.code, 0) << r << run.said;
            if (r == 2) {
                EXPECT_NE(run.said.find("using fixed-function pipeline"), std::string::npos) << run.said;
                EXPECT_NE(run.said.find("Version: 1.4"), std::string::npos) << run.said;
            }
            pictures.emplace_back();
            ASSERT_TRUE(ReadPng(run.shot, w, h, ch, pictures.back())) << r;
            ASSERT_EQ(pictures.back().size(), pictures[0].size()) << r;
        }
        EXPECT_LE((double)Differing(pictures[2], pictures[1], ch) / (w * h), 0.0005)
            << "fixed function against the shader path at " << m << "x";
        const ScreenDifference d = DifferingPerScreen(pictures[2], pictures[0], w, h, ch, m);
        EXPECT_LE((double)d.pixels / (w * h / 2), image.differingShare)
            << "fixed function against the software renderer at " << m << "x";
        EXPECT_EQ(d.onBorder, 0) << "fixed function at " << m << "x: on the screens' borders";
    }
    for (const Shot& r : runs)
        std::remove(r.shot.c_str());
}

// The runner's --3d-multisample reaches the renderer: the frame is drawn multisampled, so edge
// pixels take shades between the polygon and what lies behind it while the insides stay.
// With --3d-depth-lequal-polygon-facing a front face wins an equal depth over an opaque back face,
// as on the console: raycasting_example_4's wedge of the fan over the wall is drawn, and the
// shader paths' picture is the software renderer's.
TEST(OpenGLRunnerOptions, FacingSwitchDrawsFrontFacesOverEqualBackFaces) {
    const RunnerImage image{"raycasting4_facing", VL_TESTROMS_DIR "/homebrew/raycasting_example_4.nds",
                            "--frames 120 --touch 60:100,100", 0};
    VL_REQUIRE_TEST_IMAGE(image.path);
    const std::vector<Shot> runs =
        RunAll(image, {{"SW", 1}, {"GL", 1}, {"GL", 1, "", "--3d-depth-lequal-polygon-facing", "_facing"}});
    std::vector<u8> soft, plain, facing;
    int w = 0, h = 0, ch = 0;
    for (const Shot& r : runs)
        ASSERT_EQ(r.code, 0) << r.said;
    ASSERT_TRUE(ReadPng(runs[0].shot, w, h, ch, soft));
    ASSERT_TRUE(ReadPng(runs[1].shot, w, h, ch, plain));
    ASSERT_TRUE(ReadPng(runs[2].shot, w, h, ch, facing));
    ASSERT_EQ(soft.size(), plain.size());
    ASSERT_EQ(soft.size(), facing.size());
    EXPECT_GT(Differing(plain, soft, ch), 100) << "without the switch the wall keeps the wedge";
    EXPECT_EQ(Differing(facing, soft, ch), 0);
    for (const Shot& r : runs)
        std::remove(r.shot.c_str());
}

TEST(OpenGLRunnerOptions, MultisampleOptionSmoothsEdges) {
    const RunnerImage image{"gfx3d_msaa", std::string(VL_GUEST_ROMS_DIR) + "/gfx3d.nds", "--frames 5", 0};
    VL_REQUIRE_TEST_IMAGE(image.path);
    const std::vector<Shot> runs = RunAll(image, {{"GL", 1}, {"GL", 1, "", "--3d-multisample 4", "_msaa"}});
    std::vector<u8> plain, smooth;
    int w = 0, h = 0, ch = 0;
    ASSERT_EQ(runs[0].code, 0) << runs[0].said;
    ASSERT_EQ(runs[1].code, 0) << runs[1].said;
    ASSERT_TRUE(ReadPng(runs[0].shot, w, h, ch, plain));
    ASSERT_TRUE(ReadPng(runs[1].shot, w, h, ch, smooth));
    ASSERT_EQ(plain.size(), smooth.size());
    const long differing = Differing(plain, smooth, ch);
    EXPECT_GT(differing, 20) << "edge pixels partly covered";
    EXPECT_LE((double)differing / (w * h), 0.02) << "only edges";
    for (const Shot& r : runs)
        std::remove(r.shot.c_str());
}

const std::string TESTROMS = VL_TESTROMS_DIR;
INSTANTIATE_TEST_SUITE_P(
    Images, OpenGLRunner,
    testing::Values(RunnerImage{"gfx3d", std::string(VL_GUEST_ROMS_DIR) + "/gfx3d.nds", "--frames 5", 0.0005},
                    RunnerImage{"raycasting1", TESTROMS + "/homebrew/raycasting_example_1.nds",
                                "--frames 120 --touch 60:100,100", 0.0005},
                    RunnerImage{"raycasting4", TESTROMS + "/homebrew/raycasting_example_4.nds",
                                "--frames 120 --touch 60:100,100", 0.004},
                    RunnerImage{"culling", TESTROMS + "/hardware/hwtest-culling.nds",
                                "--frames 400 --keys '30:A 34:'", 0.0005}),
    [](const testing::TestParamInfo<RunnerImage>& info) { return std::string(info.param.name); });

} // namespace
#endif
