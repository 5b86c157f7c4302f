// A savestate loaded by the headless runner shows the picture it holds from the first frame: a
// state saved at frame 120 of the raycasting scene, loaded and run for one frame, gives the
// screens and main RAM of the uninterrupted 121-frame run, with every renderer at 1x and 2x (the
// screens as --hash reads them: the native pictures, which do not depend on the multiplier).
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <string>
#include <unistd.h>
#include <vector>

#include "command_output.h"
#include "support/shader_cache.h"
#include "test_images.h"

#ifdef VL_HEADLESS_PATH
namespace {

const std::string IMAGE = std::string(VL_TESTROMS_DIR) + "/homebrew/raycasting_example_4.nds";

struct RunnerRun {
    std::string said;
    int code = -1;
};

RunnerRun Headless(const std::string& args) {
    RunnerRun r;
    r.said = CommandOutput(
        std::string(VL_HEADLESS_PATH) + " " + IMAGE + " --start-time '2024-01-01 12:00:00' " + args, &r.code);
    return r;
}

// The value of a "name: value" line the runner printed, or "" when there is none.
std::string Printed(const std::string& said, const std::string& name) {
    const size_t at = said.find(name + ": ");
    if (at == std::string::npos) return "";
    const size_t from = at + name.size() + 2;
    return said.substr(from, said.find('\n', from) - from);
}

struct PictureCase {
    const char* renderer;
    int multiplier;
};

void PrintTo(const PictureCase& s, std::ostream* os) {
    *os << s.renderer << "x" << s.multiplier;
}

class LoadedStatePicture : public testing::TestWithParam<PictureCase> {};

TEST_P(LoadedStatePicture, FirstFrameAfterTheLoadIsTheUninterruptedRuns) {
    VL_REQUIRE_TEST_IMAGE(IMAGE);
    UseSharedShaderCache();
    const PictureCase& s = GetParam();
    const std::string options = std::string(" --3d-render ") + s.renderer + " --gpu-resolution-multiplier " +
                                std::to_string(s.multiplier);
    const std::string state = testing::TempDir() + "loaded_picture_" + std::to_string(getpid()) + "_" +
                              s.renderer + std::to_string(s.multiplier) + ".vlt";
    // The uninterrupted run beside the one that writes the state.
    auto whole = std::async(std::launch::async,
                            [&] { return Headless(options + " --frames 121 --touch '10:128,96' --hash"); });
    const RunnerRun saved = Headless(options + " --frames 120 --touch '10:128,96' --save-state " + state);
    ASSERT_EQ(saved.code, 0) << saved.said;
    const RunnerRun loaded =
        Headless(options + " --load-state " + state + " --frames 1 --touch '0:128,96' --hash");
    const RunnerRun expected = whole.get();
    std::remove(state.c_str());
    ASSERT_EQ(expected.code, 0) << expected.said;
    ASSERT_EQ(loaded.code, 0) << loaded.said;
    ASSERT_NE(Printed(expected.said, "screens-hash"), "") << expected.said;
    EXPECT_EQ(Printed(loaded.said, "ram-hash"), Printed(expected.said, "ram-hash"));
    EXPECT_EQ(Printed(loaded.said, "screens-hash"), Printed(expected.said, "screens-hash"))
        << "the loaded state's first frame does not show the picture of the uninterrupted run";
}

INSTANTIATE_TEST_SUITE_P(Renderers, LoadedStatePicture,
                         testing::Values(PictureCase{"SW", 1}, PictureCase{"SW", 2}, PictureCase{"GL", 1},
                                         PictureCase{"GL", 2}, PictureCase{"OLDGL", 1},
                                         PictureCase{"OLDGL", 2}),
                         [](const testing::TestParamInfo<PictureCase>& i) {
                             return std::string(i.param.renderer) + "x" + std::to_string(i.param.multiplier);
                         });

} // namespace
#endif
