// The gui library's pixel rules: blending, box edges, lines, text advance and tabs, opacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lua/lua_gui.h"
#include "osd/draw_target.h"
#include "unit/lua/lua_fixture.h"

namespace {

struct Canvas {
    std::vector<u32> px = std::vector<u32>(256 * 384, 0);
    LuaGuiSurface Surface(int l = 0, int t = 0, int r = 256, int b = 384) {
        return LuaGuiSurface{px.data(), 256, {l, t, r, b}};
    }
    u32 At(int x, int y) const { return px[(size_t)y * 256 + x]; }
    int Count() const {
        int n = 0;
        for (u32 p : px)
            n += p != 0;
        return n;
    }
};

TEST(LuaGuiBlendTest, OpaqueTranslucentAndInvisibleColours) {
    u32 p = 0xFF204060;
    LuaGui_BlendColor(p, 0x00000000);
    EXPECT_EQ(p, 0xFF204060u) << "alpha 0 changes nothing";
    LuaGui_BlendColor(p, 0x102030FF);
    EXPECT_EQ(p, 0xFF102030u) << "alpha 255 replaces";
    // c = (d * 256 + (s - d) * a) >> 8 per channel; alpha a + α - ((a * α + 255) >> 8).
    p = 0x00000000;
    LuaGui_BlendColor(p, 0xFF000080);
    EXPECT_EQ(p, 0x807F0000u);
    p = 0x80FF00FF;
    LuaGui_BlendColor(p, 0x00FF0040);
    const int r = (255 * 256 + (0 - 255) * 64) >> 8, g = (0 * 256 + (255 - 0) * 64) >> 8, b = r;
    const int a = 0x80 + 64 - ((0x80 * 64 + 255) >> 8);
    EXPECT_EQ(p, (u32)a << 24 | (u32)r << 16 | (u32)g << 8 | (u32)b);
}

TEST(LuaGuiBoxTest, EdgesOnceFillInsideAndClippedEdgesOutside) {
    Canvas c;
    LuaGui_DrawBox(c.Surface(), 10, 10, 20, 20, 0xFFFFFF3F, 0x00FF00FF);
    int outline = 0, fill = 0;
    for (int y = 0; y < 384; y++)
        for (int x = 0; x < 256; x++) {
            const u32 p = c.At(x, y);
            const bool edge =
                (x == 10 || x == 20 || y == 10 || y == 20) && x >= 10 && x <= 20 && y >= 10 && y <= 20;
            if (edge) {
                EXPECT_EQ(p, 0xFF00FF00u) << x << "," << y;
                outline++;
            } else if (x > 10 && x < 20 && y > 10 && y < 20) {
                EXPECT_EQ(p, 0x3F3E3E3Eu) << x << "," << y; // white at 63 over nothing
                fill++;
            } else {
                EXPECT_EQ(p, 0u) << x << "," << y;
            }
        }
    EXPECT_EQ(outline, 40);
    EXPECT_EQ(fill, 81);

    // One column wide: the left edge once and no right edge, nothing inside.
    Canvas line;
    LuaGui_DrawBox(line.Surface(), 10, 10, 10, 20, 0xFFFFFF3F, 0x00FF00FF);
    EXPECT_EQ(line.Count(), 11);
    // A box reaching past the clip: the edges outside are not drawn, the fill stops at the clip.
    Canvas clipped;
    LuaGui_DrawBox(clipped.Surface(0, 0, 15, 15), 10, 10, 30, 30, 0xFF0000FF, 0x00FF00FF);
    EXPECT_EQ(clipped.At(10, 12), 0xFF00FF00u);
    EXPECT_EQ(clipped.At(12, 10), 0xFF00FF00u);
    EXPECT_EQ(clipped.At(14, 14), 0xFFFF0000u);
    EXPECT_EQ(clipped.Count(), 5 + 4 + 16);
}

TEST(LuaGuiLineTest, BresenhamWithTheTieRuleAndSkipFirst) {
    Canvas c;
    LuaGui_DrawLine(c.Surface(), 0, 0, 0, 10, false, 0xFFFFFFFF);
    EXPECT_EQ(c.At(0, 0), 0u) << "skip first";
    for (int y = 1; y <= 10; y++)
        EXPECT_EQ(c.At(0, y), 0xFFFFFFFFu);
    EXPECT_EQ(c.Count(), 10);
    Canvas dot;
    LuaGui_DrawLine(dot.Surface(), 5, 5, 5, 5, false, 0xFFFFFFFF);
    EXPECT_EQ(dot.Count(), 1) << "one point is drawn even without its first pixel";
    // A 45-degree line: one pixel a column; a line of slope 1/2 moving right has the tie pixels.
    Canvas diag;
    LuaGui_DrawLine(diag.Surface(), 0, 0, 4, 4, true, 0xFFFFFFFF);
    EXPECT_EQ(diag.Count(), 5);
    Canvas half;
    LuaGui_DrawLine(half.Surface(), 0, 0, 4, 2, true, 0xFFFFFFFF);
    // e starts at 4 - 4 = 0: the tie adds (1, 0) before stepping to (1, 1).
    EXPECT_EQ(half.At(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(half.At(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(half.At(4, 2), 0xFFFFFFFFu);
}

// The line rule walked over the whole line, every pixel tested against the clip.
void ReferenceLine(const LuaGuiSurface& s, s64 x1, s64 y1, s64 x2, s64 y2, bool drawFirst, u32 color) {
    auto blend = [&](s64 x, s64 y) {
        if (x >= s.clip[0] && x < s.clip[2] && y >= s.clip[1] && y < s.clip[3])
            LuaGui_BlendColor(s.pixels[y * s.width + x], color);
    };
    if (x1 == x2 && y1 == y2) {
        blend(x1, y1);
        return;
    }
    const s64 dx = 2 * std::abs(x2 - x1), dy = 2 * std::abs(y2 - y1);
    const s64 ix = x1 < x2 ? 1 : -1, iy = y1 < y2 ? 1 : -1;
    if (drawFirst) blend(x1, y1);
    s64 x = x1, y = y1;
    if (dx >= dy) {
        for (s64 e = dy - (dx >> 1); x != x2; e += dy) {
            if (e == 0 && ix > 0) blend(x + ix, y);
            if (e > 0 || (e == 0 && ix > 0)) y += iy, e -= dx;
            x += ix;
            blend(x, y);
            if (e == 0 && ix < 0) blend(x, y + iy);
        }
    } else {
        for (s64 e = dx - (dy >> 1); y != y2; e += dx) {
            if (e == 0 && iy > 0) blend(x, y + iy);
            if (e > 0 || (e == 0 && iy > 0)) x += ix, e -= dy;
            y += iy;
            blend(x, y);
            if (e == 0 && iy < 0) blend(x + ix, y);
        }
    }
}

TEST(LuaGuiLineTest, ALineReachingFarOutsideDrawsWhatItsWholeWalkDrawsInsideTheClip) {
    // Random lines of every direction and slope, ends inside and far outside, in four clips.
    const int clips[4][4] = {{0, 0, 256, 384}, {0, 0, 256, 192}, {0, 192, 256, 384}, {50, 60, 71, 90}};
    u32 seed = 12345;
    auto next = [&](int range) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 8) % (u32)(2 * range + 1)) - range;
    };
    for (int i = 0; i < 4000; i++) {
        const int* k = clips[i % 4];
        const int range = i % 3 == 0 ? 300 : 5000;
        const s64 x1 = next(range) + 128, y1 = next(range) + 192, x2 = next(range) + 128,
                  y2 = next(range) + 192;
        Canvas want, got;
        ReferenceLine(want.Surface(k[0], k[1], k[2], k[3]), x1, y1, x2, y2, i % 2, 0xFFFFFF80);
        LuaGui_DrawLine(got.Surface(k[0], k[1], k[2], k[3]), x1, y1, x2, y2, i % 2, 0xFFFFFF80);
        ASSERT_TRUE(want.px == got.px)
            << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") in clip " << i % 4;
    }
    // Two billion pixels long: a 45-degree line is one pixel a column; one of slope 1/2 moving
    // right starts on a tie (e = 0), so every second column has the pixel beside the step too.
    Canvas diagonal;
    LuaGui_DrawLine(diagonal.Surface(), -1000000000, -1000000000 + 92, 1000000000, 1000000000 + 92, true,
                    0xFFFFFFFF);
    EXPECT_EQ(diagonal.Count(), 256);
    for (int x = 0; x < 256; x++)
        EXPECT_EQ(diagonal.At(x, x + 92), 0xFFFFFFFFu) << x;
    Canvas half;
    LuaGui_DrawLine(half.Surface(), -1000000000, -500000000 + 100, 1000000000, 500000000 + 100, true,
                    0xFFFFFFFF);
    EXPECT_EQ(half.Count(), 128 + 2 * 128);
    for (int x = 0; x < 256; x++) {
        if (x % 2 == 0) {
            EXPECT_EQ(half.At(x, 100 + x / 2), 0xFFFFFFFFu) << x;
        } else {
            EXPECT_EQ(half.At(x, 100 + (x - 1) / 2), 0xFFFFFFFFu) << x;
            EXPECT_EQ(half.At(x, 100 + (x + 1) / 2), 0xFFFFFFFFu) << x;
        }
    }
}

TEST(LuaGuiTextTest, AdvanceTabsAndTheLineEnd) {
    const u8* font = LuaGui_Font();
    // "A" of the font, from its top row down.
    const u8 want[8] = {0x0C, 0x12, 0x12, 0x1E, 0x12, 0x12, 0x12, 0x00};
    const int g = 'A' - 32;
    for (int row = 0; row < 8; row++)
        EXPECT_EQ(font[(g / 8) * 64 + row * 8 + g % 8], want[row]) << row;

    auto firstColumn = [](const Canvas& c, int from) {
        for (int x = from; x < 256; x++)
            for (int y = 0; y < 10; y++)
                if (c.At(x, y) == 0xFFFFFFFFu) return x;
        return -1;
    };
    Canvas tab;
    LuaGui_DrawText(tab.Surface(), "a\tb", 3, 0, 0, 0xFFFFFFFF, 0);
    // a advances to 6; (6 - 0) / 5 = 1, 5 * (8 - 1) = 35: b's cell starts at 41.
    const int bStart = firstColumn(tab, 8);
    EXPECT_GE(bStart, 41);
    EXPECT_LT(bStart, 46);
    Canvas tabOnly;
    LuaGui_DrawText(tabOnly.Surface(), "\tb", 2, 0, 0, 0xFFFFFFFF, 0);
    EXPECT_EQ(firstColumn(tabOnly, 0), bStart - 1) << "a tab from the line start goes to 40";
    // A text wider than the clip stops at its right edge and goes on after the line feed.
    Canvas wide;
    const std::string text = std::string(60, 'W') + "\nW";
    LuaGui_DrawText(wide.Surface(0, 0, 100, 384), text.c_str(), text.size(), 0, 0, 0xFFFFFFFF, 0);
    for (int y = 0; y < 384; y++)
        for (int x = 100; x < 256; x++)
            ASSERT_EQ(wide.At(x, y), 0u);
    bool secondLine = false;
    for (int x = 0; x < 6; x++)
        secondLine = secondLine || wide.At(x, 10 + 3) != 0;
    EXPECT_TRUE(secondLine);
    // The outline is a one-pixel halo: nothing two pixels away from a glyph.
    Canvas halo;
    LuaGui_DrawText(halo.Surface(), "!", 1, 20, 20, 0xFFFFFFFF, 0x000000FF);
    // The font's "!" stands in column 3: its pixel white, its neighbour black, two away nothing.
    EXPECT_EQ(halo.At(20 + 3, 20 + 1), 0xFFFFFFFFu);
    EXPECT_EQ(halo.At(20 + 2, 20 + 1), 0xFF000000u);
    EXPECT_EQ(halo.At(20 + 1, 20 + 1), 0u);
}

TEST_F(LuaHostTest, OpacityScalesTheColoursAlpha) {
    Run("gui.register(function() end) gui.opacity(0.5)");
    runningContexts.push_back(scriptContexts[ID].get());
    EXPECT_EQ(LuaGui_ApplyOpacity(0xFFFFFFFF), 0xFFFFFF7Fu);
    scriptContexts[ID]->guiOpacity = 255;
    EXPECT_EQ(LuaGui_ApplyOpacity(0xFFFFFF80), 0xFFFFFF80u);
    runningContexts.pop_back();
}

// A 4 x 4 opaque red true-colour GD image at the places a script names, drawn in its gui function.
TEST_F(LuaHostTest, GdOverlayReachesTheLastColumnAndRowOfTheClip) {
    HudDrawTarget().clearIfDirty();
    const u32* px = LuaGui_OverlayPixels();
    std::fill(LuaGui_OverlayPixels(), LuaGui_OverlayPixels() + 256 * 384, 0u);
    LuaScriptContext& c =
        Run("local img = string.char(0xFF, 0xFE, 0, 4, 0, 4, 1, 255, 255, 255, 255) .. "
            "string.rep(string.char(0, 255, 0, 0), 16)\n"
            "gui.register(function()\n"
            "  gui.gdoverlay(252, 188, img)\n" // the lower right corner: buffer (252..255, 380..383)
            "  gui.gdoverlay(-2, -194, img)\n" // past the upper left corner: (0..1, 0..1)
            "  gui.gdoverlay(2000000000, -2000000000, img)\n"
            "  gui.gdoverlay(10, 10, img, -2147483648, 0, 2147483647, 4, 1e300)\n"
            "end)\n");
    ASSERT_NE(c.luaState, nullptr);
    LuaHost_RunCallbacks(CALL_AFTEREMULATIONGUI, nullptr);
    ASSERT_NE(c.luaState, nullptr) << (Printed().empty() ? "" : Printed()[0]);
    int red = 0;
    for (int y = 0; y < 384; y++)
        for (int x = 0; x < 256; x++) {
            const bool inside = (x >= 252 && y >= 380) || (x < 2 && y < 2);
            EXPECT_EQ(px[y * 256 + x], inside ? 0xFFFF0000u : 0u) << x << "," << y;
            red += px[y * 256 + x] != 0;
        }
    EXPECT_EQ(red, 16 + 4);
}

TEST_F(LuaHostTest, MaximumSpeedDropsGuiCallsInsteadOfDeferringThem) {
    LuaScriptContext& c =
        Run("emu.speedmode('MAXIMUM') gui.pixel(1, 1) gui.box(0, 0, 5, 5) gui.register(function() end)");
    ASSERT_NE(c.luaState, nullptr);
    EXPECT_EQ(c.speedMode, 3);
    EXPECT_EQ(c.deferredCount, 0);
}

} // namespace
