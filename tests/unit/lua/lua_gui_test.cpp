// The gui library's pixel rules: blending, box edges, lines, text advance and tabs, opacity.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lua/lua_gui.h"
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

TEST_F(LuaHostTest, MaximumSpeedDropsGuiCallsInsteadOfDeferringThem) {
    LuaScriptContext& c =
        Run("emu.speedmode('MAXIMUM') gui.pixel(1, 1) gui.box(0, 0, 5, 5) gui.register(function() end)");
    ASSERT_NE(c.luaState, nullptr);
    EXPECT_EQ(c.speedMode, 3);
    EXPECT_EQ(c.deferredCount, 0);
}

} // namespace
