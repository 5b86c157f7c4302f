// The headless runner's screenshots through each family of video filters, checked against the
// unfiltered screenshot of the same frame by each filter's rules.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "png_read.h"
#include "test_images.h"

namespace {

#ifdef VL_HEADLESS_PATH
struct Shot {
    int w = 0, h = 0;
    std::vector<u8> rgb;
    u32 At(int x, int y) const {
        const u8* p = &rgb[((size_t)y * w + x) * 3];
        return (u32)p[0] << 16 | (u32)p[1] << 8 | p[2];
    }
};

// A screenshot of matrix.nds after 60 frames through the filter, with extra options.
Shot Screenshot(const std::string& filter, const std::string& extra = "") {
    const std::string image = std::string(VL_TESTROMS_DIR) + "/homebrew/matrix.nds";
    const std::string png =
        testing::TempDir() + "vl_filter_" + filter + "_" + std::to_string(getpid()) + ".png";
    const std::string cmd = std::string(VL_HEADLESS_PATH) + " '" + image +
                            "' --frames 60 --start-time '2024-01-02 03:04:05'" + " --video-filter '" +
                            filter + "' " + extra + " --screenshot '" + png + "' > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    Shot s;
    int channels = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    EXPECT_TRUE(ReadPng(png, s.w, s.h, channels, s.rgb)) << png;
    EXPECT_EQ(channels, 3);
    std::remove(png.c_str());
    return s;
}

class VideoFilterShots : public testing::Test {
  protected:
    static void SetUpTestSuite() { plain = std::make_unique<Shot>(Screenshot("none")); }
    static void TearDownTestSuite() { plain.reset(); }
    void SetUp() override { VL_REQUIRE_TEST_IMAGE(std::string(VL_TESTROMS_DIR) + "/homebrew/matrix.nds"); }
    static std::unique_ptr<Shot> plain;
};
std::unique_ptr<Shot> VideoFilterShots::plain;

TEST_F(VideoFilterShots, NearestAndScanlineFollowTheSourcePixels) {
    ASSERT_EQ(plain->w, 256);
    ASSERT_EQ(plain->h, 384);
    const Shot n2 = Screenshot("nearest2x");
    ASSERT_EQ(n2.w, 512);
    ASSERT_EQ(n2.h, 768);
    const Shot scan =
        Screenshot("Scanline", "--scanline-filter-a 1 --scanline-filter-b 3 --scanline-filter-c 5 "
                               "--scanline-filter-d 16");
    ASSERT_EQ(scan.w, 512);
    const Shot n15 = Screenshot("13");
    ASSERT_EQ(n15.w, 384);
    ASSERT_EQ(n15.h, 576);
    const int fade[4] = {15, 13, 11, 0}; // 16 - N of each block position
    int wrong = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 512; ++x) {
            const u32 p = plain->At(x / 2, y / 2);
            wrong += n2.At(x, y) != p;
            const int f = fade[(y % 2) * 2 + x % 2];
            u32 faded = 0;
            for (int s = 0; s < 24; s += 8)
                faded |= (((p >> s) & 0xFF) * f / 16) << s;
            wrong += scan.At(x, y) != faded;
        }
    // Nearest 1.5X: each 2 x 2 block P0 P1 / P2 P3 becomes P0 P1 P1 / P2 P3 P3 / P2 P3 P3.
    for (int y = 0; y < 576; ++y)
        for (int x = 0; x < 384; ++x) {
            const int bx = x / 3 * 2, by = y / 3 * 2;
            wrong += n15.At(x, y) != plain->At(bx + (x % 3 != 0), by + (y % 3 != 0));
        }
    EXPECT_EQ(wrong, 0);
}

// The smoothing filters replicate a pixel inside a flat area, change the picture at its edges,
// and fill their whole size (the screens' border and the line between them included).
TEST_F(VideoFilterShots, SmoothingFiltersKeepFlatAreasAndSmoothEdges) {
    const struct {
        const char* name;
        int scale2; // the scale doubled
    } filters[] = {{"hq2x", 4}, {"2xsai", 4}, {"supereagle", 4}, {"lq2xs", 4},  {"epx+", 4},
                   {"hq4x", 8}, {"2xbrz", 4}, {"4xbrz", 8},      {"5xbrz", 10}, {"epx+1.5x", 3}};
    for (const auto& f : filters) {
        const Shot s = Screenshot(f.name);
        ASSERT_EQ(s.w, 256 * f.scale2 / 2) << f.name;
        ASSERT_EQ(s.h, 384 * f.scale2 / 2) << f.name;
        int flatWrong = 0, changed = 0, flatSeen = 0;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                const int sx = x * 2 / f.scale2, sy = y * 2 / f.scale2;
                const u32 p = plain->At(sx, sy);
                bool flat = true; // the 5 x 5 source pixels around are the same colour
                for (int dy = -2; dy <= 2 && flat; ++dy)
                    for (int dx = -2; dx <= 2 && flat; ++dx) {
                        const int qx = std::clamp(sx + dx, 0, 255), qy = std::clamp(sy + dy, 0, 383);
                        flat = plain->At(qx, qy) == p;
                    }
                if (flat) {
                    ++flatSeen;
                    flatWrong += s.At(x, y) != p;
                } else {
                    changed += s.At(x, y) != p;
                }
            }
        EXPECT_GT(flatSeen, s.w * s.h / 10) << f.name;
        EXPECT_EQ(flatWrong, 0) << f.name;
        EXPECT_GT(changed, 0) << f.name << " changed nothing at the edges";
    }
}
#endif

} // namespace
