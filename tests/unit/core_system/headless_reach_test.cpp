// Runner options that reach the frame skip, the microphone, the cheat database and wireless.
#include <gtest/gtest.h>

#include <string>

#include "headless_run.h"
#include "test_images.h"

using namespace systest;

namespace {

std::string Field(const Result& r, const std::string& key) {
    const std::string& out = r.output;
    const size_t at = out.find(key + ": ");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return out.substr(from, out.find('\n', from) - from);
}

// Skipped frames are emulated in full: the same RAM, a third of the frames drawn. A request
// after frame k reaches the 2D lines of frame k + 3, and the first two calls never skip, so 90
// frames at a count of 2 draw frames 0-4 and one in three after them: 33.
TEST_F(HeadlessRunnerTest, FrameSkipDrawsOneFrameInThreeWithTheSameRam) {
    for (const char* name : {"armwrestler.nds", "homebrew/matrix.nds", "homebrew/raycasting_example_4.nds"}) {
        const std::string rom = std::string(VL_TESTROMS_DIR) + "/" + name;
        VL_REQUIRE_TEST_IMAGE(rom);
        const std::string args = Quote(rom) + " --frames 90 --hash --disable-sound --start-time '2010-01-01 00:00:00'";
        const Result plain = RunHeadless(args);
        const Result skipped = RunHeadless(args + " --frameskip 2");
        ASSERT_EQ(plain.code, 0) << plain.output;
        ASSERT_EQ(skipped.code, 0) << skipped.output;
        EXPECT_EQ(Field(plain, "frames-drawn"), "90") << name;
        EXPECT_EQ(Field(skipped, "frames-drawn"), "33") << name;
        EXPECT_NE(Field(plain, "ram-hash"), "");
        EXPECT_EQ(Field(plain, "ram-hash"), Field(skipped, "ram-hash")) << name;
    }
}

} // namespace
