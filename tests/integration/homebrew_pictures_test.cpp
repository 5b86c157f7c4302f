// Regression pictures of homebrew that draws its console text through text backgrounds (and, for the
// flash-card unit test, its menu and verdict lines): each screen is compared pixel by pixel with a
// baseline in baselines/ that was looked at and found right (both screens, upper above lower, as
// the headless runner's --screenshot writes them after the same number of frames).
#include "baseline_picture.h"
#include "rom_runner.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct Picture {
    const char* rom;
    u32 frames;
    int screens; // bit 0 upper, bit 1 lower
};

// A case prints as its name, not as its bytes.
void PrintTo(const Picture& s, std::ostream* os) {
    *os << s.rom;
}

class HomebrewPicture : public testing::TestWithParam<Picture> {};

TEST_P(HomebrewPicture, ConsoleTextMatchesTheBaseline) {
    const Picture p = GetParam();
    const std::string rom = std::string(VL_TESTROMS_DIR) + "/homebrew/" + p.rom + ".nds";
    VL_REQUIRE_TEST_IMAGE(rom);
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(rom, &error)) << error;
    runner.Run(p.frames);
    ASSERT_FALSE(runner.Stopped()) << runner.StopDescription();
    const std::string baseline =
        std::string(VL_SOURCE_DIR) + "/tests/integration/baselines/" + p.rom + ".png";
    for (int screen = 0; screen < 2; ++screen) {
        if (!(p.screens & (1 << screen))) continue;
        std::string why;
        EXPECT_EQ(CountBaselineDifferences(runner, baseline, screen, &why), 0)
            << p.rom << " screen " << screen << ": " << why;
    }
}

INSTANTIATE_TEST_SUITE_P(Homebrew, HomebrewPicture,
                         testing::Values(Picture{"matrix", 120, 2}, Picture{"multi-simple", 120, 2},
                                         Picture{"raycasting_example_1", 120, 3},
                                         Picture{"raycasting_example_4", 120, 1}),
                         [](const testing::TestParamInfo<Picture>& info) {
                             std::string n = info.param.rom;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

} // namespace
