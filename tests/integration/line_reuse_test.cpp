// Lines shown again as they stand in the screen buffer (their inputs proved unchanged since they
// were drawn) against runs that draw every line afresh: every frame of both screens must be the
// same. The guest program linewriters changes its still picture through each writer a line reads
// (VRAM, palette and OAM stores, DMA, bank mapping, the engines' registers, master brightness,
// screen swap, capture, HBlank DMA), between frames, in the middle of a frame and on each line of a
// band; the test images run as they come.
#include "rom_runner.h"

#include "core/settings.h"
#include "gpu/gpu.h"
#include "recompiler/jit.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

constexpr u32 CASE_ADDR = 0x027FF008; // mailbox argument 0
constexpr u32 LAST_CASE = 0xFFFF;

struct Frame {
    u32 step; // the guest's case number as the frame ended
    u64 hash; // both screens
};

u64 PictureHash() {
    u64 h = 1469598103934665603ull;
    for (int screen = 0; screen < 2; ++screen) {
        const u16* px = gpuCore->ScreenPixels(screen);
        for (u32 i = 0; i < 256 * 192; ++i)
            h = (h ^ px[i]) * 1099511628211ull;
    }
    return h;
}

struct ImageRun {
    std::vector<Frame> frames;
    u64 shownAgain = 0;
};

// Runs up to `frames` frames (to power-off), with or without lines shown again.
ImageRun RunImage(const std::string& path, bool reuse, bool jit, u32 frames, const std::string& keys = "") {
    const bool jitBefore = coreSettings.jitEnabled;
    coreSettings.jitEnabled = jit;
    ImageRun run;
    {
        RomRunner runner;
        std::string error;
        EXPECT_TRUE(runner.Load(path, &error)) << error;
        EXPECT_TRUE(runner.keys.Parse(keys, &error)) << error;
        gpuCore->lineReuseEnabled = reuse;
        const u64 before = gpuCore->linesShownAgain;
        for (u32 f = 0; f < frames && !runner.Stopped(); ++f) {
            if (runner.Run(1) == 0) break;
            run.frames.push_back({runner.Read32(CASE_ADDR), PictureHash()});
        }
        run.shownAgain = gpuCore->linesShownAgain - before;
        gpuCore->lineReuseEnabled = true;
    }
    coreSettings.jitEnabled = jitBefore;
    if (jit) Jit_Reset(false, true);
    return run;
}

// The first frame whose picture differs, or -1.
int FirstDifference(const ImageRun& drawn, const ImageRun& shown) {
    if (drawn.frames.size() != shown.frames.size())
        return static_cast<int>(std::min(drawn.frames.size(), shown.frames.size()));
    for (size_t i = 0; i < drawn.frames.size(); ++i)
        if (drawn.frames[i].hash != shown.frames[i].hash) return static_cast<int>(i);
    return -1;
}

class LineWriters : public testing::TestWithParam<bool> {};

TEST_P(LineWriters, EveryWriterChangesThePictureAsWhenEveryLineIsDrawn) {
    const std::string path = std::string(VL_GUEST_ROMS_DIR) + "/linewriters.nds";
    VL_REQUIRE_TEST_IMAGE(path);
    const bool jit = GetParam();
    const ImageRun drawn = RunImage(path, false, jit, 1200);
    const ImageRun shown = RunImage(path, true, jit, 1200);
    ASSERT_FALSE(drawn.frames.empty());
    ASSERT_EQ(drawn.frames.back().step, LAST_CASE) << "the program did not reach its last case";
    const int diff = FirstDifference(drawn, shown);
    EXPECT_EQ(diff, -1) << "frame " << diff << " (case " << (diff >= 0 ? drawn.frames[diff].step : 0)
                        << ") differs from the run that draws every line";
    EXPECT_EQ(drawn.shownAgain, 0u);
    // Still frames between the writers: most of their lines are shown again.
    EXPECT_GT(shown.shownAgain, drawn.frames.size() * 100);
    // Every case's writer showed: some frame of the case differs from the case's first one.
    std::map<u32, std::set<u64>> pictures;
    for (const Frame& f : drawn.frames)
        pictures[f.step].insert(f.hash);
    std::vector<u32> unchanged;
    for (const auto& [step, hashes] : pictures)
        if (step != 0 && step != LAST_CASE && hashes.size() < 2) unchanged.push_back(step);
    EXPECT_TRUE(unchanged.empty()) << "cases whose writer changed nothing: "
                                   << testing::PrintToString(unchanged);
}

INSTANTIATE_TEST_SUITE_P(Cpu, LineWriters, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Recompiler" : "Interpreter";
                         });

struct Image {
    const char* name;
    const char* path; // under the test images' folder
    const char* keys = "";
};

// A case prints as its name, not as its bytes.
void PrintTo(const Image& s, std::ostream* os) {
    *os << s.name;
}

// START every 40 frames pages armwrestler through its groups.
constexpr const char* WRESTLER_KEYS =
    "60:START 64: 100:START 104: 140:START 144: 180:DOWN 184: 220:START 224: "
    "260:START 264: 300:DOWN 304: 340:START 344:";

class LinesShownAgain : public testing::TestWithParam<Image> {};

TEST_P(LinesShownAgain, TestImagesShowEveryFrameAsWhenEveryLineIsDrawn) {
    const std::string path = std::string(VL_TESTROMS_DIR) + "/" + GetParam().path;
    VL_REQUIRE_TEST_IMAGE(path);
    const ImageRun drawn = RunImage(path, false, false, 400, GetParam().keys);
    const ImageRun shown = RunImage(path, true, false, 400, GetParam().keys);
    const int diff = FirstDifference(drawn, shown);
    EXPECT_EQ(diff, -1) << GetParam().name << ": frame " << diff << " differs";
}

INSTANTIATE_TEST_SUITE_P(
    Images, LinesShownAgain,
    testing::Values(Image{"armwrestler", "armwrestler.nds", WRESTLER_KEYS},
                    Image{"rockwrestler", "rockwrestler.nds",
                          "60:A 64: 100:A 104: 160:B 164: 200:DOWN 204: 240:A 244:"},
                    Image{"matrix", "homebrew/matrix.nds"},
                    Image{"multi_simple", "homebrew/multi-simple.nds"},
                    Image{"improved_simple", "homebrew/improved-simple.nds"},
                    Image{"tile_generator", "homebrew/tile-generator.nds"},
                    Image{"bitmap_sprite_movement", "homebrew/bitmap-sprite-movement.nds"},
                    Image{"raycasting_example_1", "homebrew/raycasting_example_1.nds"},
                    Image{"toolchain_generic_ds", "homebrew/ToolchainGenericDS-UnitTest.nds"}),
    [](const testing::TestParamInfo<Image>& info) { return std::string(info.param.name); });

} // namespace
