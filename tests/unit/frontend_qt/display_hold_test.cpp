// The display hold: which finished frames are presented while a script holds the picture.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/qt/display_hold.h"

namespace {

// Times are passed in as plain milliseconds, so no case waits for a real clock. A hold ends
// exactly at its time: set at 100 for 1000 ms, it refuses 1099 and lets 1100 through. A redraw at
// 900 moves an end at 1000 to 900 + 500 = 1400.
TEST(DisplayHold, HoldsFramesAsTheScriptAsks) {
    struct Step {
        char what; // 's' Set(ms, force), 'r' Redraw, 'p' Present (expect)
        u64 at;
        s32 ms;
        bool flag; // force for 's', the expected answer for 'p'
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"no hold: every frame", {{'p', 0, 0, true}, {'p', 16, 0, true}}},
        {"a timed hold without force: none until it ends",
         {{'s', 100, 1000, false}, {'p', 116, 0, false}, {'p', 1099, 0, false}, {'p', 1100, 0, true}}},
        {"force: the next frame, then the hold",
         {{'s', 100, 250, true}, {'p', 116, 0, true}, {'p', 132, 0, false}, {'p', 350, 0, true}}},
        {"held until a redraw",
         {{'s', 0, -1, false},
          {'p', 5000, 0, false},
          {'r', 6000, 0, false},
          {'p', 6001, 0, true},
          {'p', 6002, 0, false}}},
        {"a redraw without a hold keeps its picture 500 ms",
         {{'r', 100, 0, false}, {'p', 101, 0, true}, {'p', 599, 0, false}, {'p', 600, 0, true}}},
        {"a redraw near a hold's end stretches it to 500 ms",
         {{'s', 0, 1000, false},
          {'r', 900, 0, false},
          {'p', 901, 0, true},
          {'p', 1300, 0, false},
          {'p', 1400, 0, true}}},
        {"the hold ended by a zero", {{'s', 0, -1, false}, {'s', 10, 0, false}, {'p', 11, 0, true}}},
    };
    for (const Case& c : cases) {
        // A new object for each case, so no hold or pending redraw carries over.
        DisplayHold h;
        for (const Step& s : c.steps) {
            if (s.what == 's') {
                h.Set(s.ms, s.flag, s.at);
            } else if (s.what == 'r') {
                h.Redraw(s.at);
            } else {
                // Present also changes the state: it uses up the one frame a redraw or force
                // allows. That is why 6001 is presented and 6002 is not, and why it must be called
                // once per step.
                EXPECT_EQ(h.Present(s.at), s.flag) << c.name << " at " << s.at;
            }
        }
    }
}

} // namespace
