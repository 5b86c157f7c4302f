// Homebrew that draws with sprites (testroms/homebrew, see its README), checked by pixels: the
// falling bitmap squares of improved-simple, the bitmap-sprite grid of tile-generator, the affine
// sprites that multi-simple adds on A presses and the walking character of bitmap-sprite-movement.
#include "rom_runner.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

namespace {

std::string HomebrewPath(const char* name) {
    return std::string(VL_TESTROMS_DIR) + "/homebrew/" + name + ".nds";
}

struct Box {
    int x0 = 256, y0 = 192, x1 = -1, y1 = -1; // inclusive; empty while x1 < x0
    int count = 0;
    void Add(int x, int y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        ++count;
    }
};

template <typename Pred> Box FindPixels(const u16* screen, Pred pred) {
    Box b;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x)
            if (pred(static_cast<u16>(screen[y * 256 + x] & 0x7FFF))) b.Add(x, y);
    return b;
}

// ARGB16(1, r, g, b) of the README, without the alpha bit.
constexpr u16 Rgb15(u32 r, u32 g, u32 b) {
    return static_cast<u16>(r | g << 5 | b << 10);
}

// improved-simple puts each square in a 32x32 double-size box (affine, identity matrix) at x 0, so
// the 16x16 bitmap shows at x 8-23, rows 8-23 of the box. Its 512 bytes of pixels are written one
// row after another, but the sprite layout is the 2D one (DISPCNT bits 5-6 clear: a 128-dot wide
// bitmap, rows 256 bytes apart), so only texture rows 0 and 1 hold pixels: each square shows as a
// 16x2 strip at box rows 8 and 9.
TEST(HomebrewSprites, ImprovedSimpleSquaresFallOnePixelAFrame) {
    const std::string path = HomebrewPath("improved-simple");
    VL_REQUIRE_TEST_IMAGE(path);
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(path, &error)) << error;
    const u16 colors[2] = {Rgb15(31, 12, 12), Rgb15(12, 31, 12)};
    runner.Run(20);
    int lastTop = -1;
    for (u32 f = 0; f < 200; ++f) {
        runner.Run(1);
        for (int s = 0; s < 2; ++s) {
            const Box b = FindPixels(runner.Screen(s), [&](u16 c) { return c == colors[s]; });
            const Box other = FindPixels(runner.Screen(s), [&](u16 c) { return c != 0 && c != colors[s]; });
            ASSERT_EQ(other.count, 0) << "frame " << runner.FramesRun() << " screen " << s;
            ASSERT_EQ(b.count, 32) << "frame " << runner.FramesRun() << " screen " << s;
            EXPECT_EQ(b.x0, 8);
            EXPECT_EQ(b.x1, 23);
            EXPECT_EQ(b.y1, b.y0 + 1);
            if (s == 1) {
                EXPECT_EQ(b.y0, FindPixels(runner.Screen(0), [&](u16 c) { return c == colors[0]; }).y0);
                continue;
            }
            // Down one line a frame until the sprite's y is 176 (box row 8 at line 184).
            if (lastTop >= 0) {
                EXPECT_EQ(b.y0, std::min(lastTop + 1, 184)) << "frame " << runner.FramesRun();
            }
            lastTop = b.y0;
        }
    }
    EXPECT_EQ(lastTop, 184);
}

TEST(HomebrewSprites, TileGeneratorCoversTheLowerScreenWithSquares) {
    const std::string path = HomebrewPath("tile-generator");
    VL_REQUIRE_TEST_IMAGE(path);
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(path, &error)) << error;
    runner.Run(60);
    const std::set<u16> allowed = {0x7C00, Rgb15(0, 31, 0), Rgb15(31, 31, 0)};
    const u16* lower = runner.Screen(1);
    std::map<u16, int> used;
    int wrong = 0;
    for (int cy = 0; cy < 6; ++cy)
        for (int cx = 0; cx < 8; ++cx) {
            const u16 c = lower[(cy * 32) * 256 + cx * 32] & 0x7FFF;
            wrong += !allowed.count(c);
            ++used[c];
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    wrong += (lower[(cy * 32 + y) * 256 + cx * 32 + x] & 0x7FFF) != c;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(used.size(), 3u) << "all three colours of the table appear";
}

TEST(HomebrewSprites, MultiSimpleAddsASpriteForEachPress) {
    const std::string path = HomebrewPath("multi-simple");
    VL_REQUIRE_TEST_IMAGE(path);
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(path, &error)) << error;
    // Coloured sprite pixels below the text line: neither black nor the console's white.
    auto spritePixels = [&] {
        int n = 0;
        const u16* lower = runner.Screen(1);
        for (int y = 16; y < 192; ++y)
            for (int x = 0; x < 256; ++x) {
                const u16 c = lower[y * 256 + x] & 0x7FFF;
                n += c != 0 && c != 0x7FFF;
            }
        return n;
    };
    runner.Run(60);
    int before = spritePixels();
    for (u32 press = 0; press < 3; ++press) {
        runner.keys.Press(runner.FramesRun() + 2, "A", 4);
        runner.Run(30);
        const int now = spritePixels();
        EXPECT_GT(now, before) << "press " << press;
        before = now;
    }
}

TEST(HomebrewSprites, BitmapSpriteMovementWalksAndTurns) {
    const std::string path = HomebrewPath("bitmap-sprite-movement");
    VL_REQUIRE_TEST_IMAGE(path);
    RomRunner runner;
    std::string error;
    ASSERT_TRUE(runner.Load(path, &error)) << error;
    runner.Run(30);
    // The background uses a few colours over large areas; the character's colours are the rest.
    std::map<u16, int> counts;
    for (int i = 0; i < 256 * 192; ++i)
        ++counts[runner.Screen(0)[i] & 0x7FFF];
    std::set<u16> background;
    for (const auto& [c, n] : counts)
        if (n > 1000) background.insert(c);
    auto character = [&] {
        return FindPixels(runner.Screen(0), [&](u16 c) { return !background.count(c); });
    };
    auto pixelsOf = [&](const Box& b) {
        std::vector<u16> v;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
                v.push_back(runner.Screen(0)[y * 256 + x]);
        return v;
    };
    const Box start = character();
    ASSERT_GT(start.count, 20) << "the character is on the upper screen";
    runner.keys.Press(runner.FramesRun() + 1, "RIGHT", 40);
    runner.Run(45);
    const Box right = character();
    EXPECT_GT(right.x0, start.x0 + 10);
    EXPECT_EQ(right.y0, start.y0);
    const std::vector<u16> facingRight = pixelsOf(right);
    runner.keys.Press(runner.FramesRun() + 1, "DOWN", 40);
    runner.Run(45);
    const Box down = character();
    EXPECT_GT(down.y0, right.y0 + 10);
    EXPECT_NEAR(down.x0, right.x0, 3) << "no sideways step, only the other frame of the sheet";
    EXPECT_NE(pixelsOf(down), facingRight) << "the character turned";
}

} // namespace
