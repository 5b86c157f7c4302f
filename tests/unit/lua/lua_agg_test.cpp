// The agg library's arguments: every number a shape takes must be finite, and a shape of huge
// finite numbers ends at once within bounded memory.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <string>

#include "lua/lua_gui.h"
#include "osd/draw_target.h"
#include "unit/lua/lua_fixture.h"

namespace {

// Each shape with good arguments, then each of its numbers in turn made infinite, minus infinite
// and not a number: the call raises the argument error naming that number, and draws nothing.
TEST_F(LuaHostTest, AggRefusesEveryNumberOfAShapeThatIsNotFinite) {
    HudDrawTarget().clearIfDirty();
    std::fill(LuaGui_OverlayPixels(), LuaGui_OverlayPixels() + 256 * 384, 0u);
    Run("local shapes = {\n"
        "  {'line', {10, 20, 30, 40}}, {'triangle', {1, 2, 30, 4, 5, 60}},\n"
        "  {'rectangle', {1, 2, 30, 40}}, {'roundedRect', {1, 2, 30, 40, 5}},\n"
        "  {'ellipse', {50, 60, 10, 20}}, {'arc', {50, 60, 10, 20, 0, 3}},\n"
        "  {'star', {50, 60, 10, 20, 0, 5}, 5}, {'curve', {1, 2, 30, 40, 50, 6}},\n"
        "  {'lineWidth', {2}}, {'text', {5, 6, 'x'}, 2}}\n"
        "for _, s in ipairs(shapes) do\n"
        "  local args = s[2]\n"
        "  for i = 1, s[3] or #args do\n"
        "    for _, bad in ipairs({1/0, -1/0, 0/0}) do\n"
        "      local a = {unpack(args)} a[i] = bad\n"
        "      local ok, e = pcall(agg[s[1]], unpack(a))\n"
        "      print(s[1] .. ' ' .. i .. ' ' .. tostring(ok) .. ' ' .. tostring(e))\n"
        "    end\n"
        "  end\n"
        "end\n"
        "agg.lineWidth(1)\n");
    const struct {
        const char* name;
        int numbers;
    } shapes[] = {{"line", 4}, {"triangle", 6}, {"rectangle", 4}, {"roundedRect", 5}, {"ellipse", 4},
                  {"arc", 6},  {"star", 5},     {"curve", 6},     {"lineWidth", 1},   {"text", 2}};
    size_t line = 0;
    for (const auto& s : shapes)
        for (int i = 1; i <= s.numbers; i++)
            for (int bad = 0; bad < 3; bad++, line++) {
                ASSERT_LT(line, Printed().size());
                const std::string& p = Printed()[line];
                const std::string start = std::string(s.name) + " " + std::to_string(i) + " false ";
                EXPECT_EQ(p.compare(0, start.size(), start), 0) << p;
                // Called through pcall the function has no name to give ('?').
                EXPECT_NE(p.find("bad argument #" + std::to_string(i) + " to "), std::string::npos) << p;
                EXPECT_NE(p.find("(not a finite number)"), std::string::npos) << p;
            }
    ASSERT_EQ(line + 1, Printed().size());
    EXPECT_EQ(Printed()[line], "script finished running");
    const u32* px = LuaGui_OverlayPixels();
    EXPECT_EQ(std::count(px, px + 256 * 384, 0u), 256 * 384) << "a refused shape drew";
}

// Shapes of huge finite numbers: far points (once cells walked for billions of pixels), the
// largest radii, stars of the most rays with far radii, at every width up to 1e300. Each is drawn
// (the far curves refused as out of range) and the run goes on. The overlay's rasterizer keeps
// its cells' blocks, so what the heap has grown by is the most one shape took: the far shapes
// take what their part on the overlay takes, the largest a bounded amount (under the
// rasterizer's own cap of 4 M cells, 64 MB, that the far shapes once reached).
TEST_F(LuaHostTest, AggShapesOfHugeNumbersEndWithinBoundedMemory) {
    const auto run = [this](const char* calls) {
        Printed().clear();
        Run(std::string("local M, K = 2^30, 1e300\n"
                        "local calls = {") +
            calls +
            "}\n"
            "local refused = 0\n"
            "for _, w in ipairs({1, 1e4, 1e9, K}) do\n"
            "  agg.lineWidth(w)\n"
            "  for _, f in ipairs(calls) do\n"
            "    local ok, e = pcall(f)\n"
            "    if not ok then\n"
            "      if not e:find('point out of range') then print(e) end\n"
            "      refused = refused + 1\n"
            "    end\n"
            "  end\n"
            "end\n"
            "agg.lineWidth(1)\n"
            "print('refused ' .. refused)\n");
        return Printed().empty() ? std::string() : Printed()[0];
    };
    const size_t before = mallinfo2().uordblks;
    EXPECT_EQ(run("function() agg.triangle(-K, 0, K, 1, 128, K) end,\n"
                  "function() agg.rectangle(-K, -K, K, K) end,\n"
                  "function() agg.line(K, 3, -K, 4) end,\n"
                  "function() agg.star(100, 100, 1, K, 0, 5) end,\n"
                  "function() agg.star(K, -K, K, K / 3, K, 1024) end,\n"
                  "function() agg.ellipse(3e15, 0, M, M) end,\n"
                  "function() agg.curve(3e15, 0, 3e15 + M, M, 3e15, 0) end,\n"),
              "refused 8")
        << "only the far curves, at each width";
    EXPECT_LT(mallinfo2().uordblks - before, 4u << 20);
    EXPECT_EQ(run("function() agg.star(100, 100, 1, K, 0, 1024) end,\n"
                  "function() agg.star(128, 192, 300, 1, 0, 1024) end,\n"
                  "function() agg.roundedRect(-M, -M, M, M, M) end,\n"
                  "function() agg.ellipse(M, M, M, M) end,\n"
                  "function() agg.arc(128, 192, M, M, K, K) end,\n"
                  "function() agg.curve(-M / 2, 0, 0, M / 2, M / 2, 0) end,\n"),
              "refused 0");
    EXPECT_LT(mallinfo2().uordblks - before, 64u << 20);
}

} // namespace
