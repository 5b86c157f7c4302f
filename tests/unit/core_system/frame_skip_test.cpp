// The front end's frame-skip decision: which calls raise the core's skip flag.
#include <gtest/gtest.h>

#include <string>

#include "host/frame_skip.h"

namespace {

// One character per call: 's' when the flag is raised, '.' when the frame is drawn.
std::string Pattern(FrameSkipControl& c, int skipCount, const FrameSkipInputs& in, int calls) {
    std::string out;
    for (int i = 0; i < calls; i++)
        out += c.Decide(skipCount, in) ? 's' : '.';
    return out;
}

TEST(FrameSkipControl, FixedCountsSkipNOfEveryNPlusOneAfterTwoDrawnCalls) {
    struct Case {
        u32 rate;
        const char* pattern;
    };
    const Case cases[] = {
        {0, "............"},
        {1, "..s.s.s.s.s."},
        {2, "..ss.ss.ss.s"},
        {9, "..sssssssss."},
    };
    for (const Case& c : cases) {
        FrameSkipControl control;
        control.frameSkipRate = c.rate;
        EXPECT_EQ(Pattern(control, -1, {}, 12), c.pattern) << "rate " << c.rate;
    }
}

TEST(FrameSkipControl, FastForwardRecordingAndChangesOfTheCount) {
    FrameSkipInputs ff;
    ff.fastForward = true;
    FrameSkipControl a;
    // Fast forward with the default limit skips 9 calls of every 10.
    EXPECT_EQ(Pattern(a, -1, ff, 21), ".sssssssss.sssssssss.");
    FrameSkipControl b;
    EXPECT_EQ(Pattern(b, 0, ff, 6), "......") << "a count of 0 never skips";

    // A recording draws every frame while the decisions are still counted.
    FrameSkipInputs avi;
    avi.aviRecording = true;
    FrameSkipControl c;
    c.frameSkipRate = 2;
    EXPECT_EQ(Pattern(c, -1, avi, 5), ".....");
    avi.aviRecording = false;
    EXPECT_EQ(Pattern(c, -1, avi, 3), "ss.");

    // A new count drops the skips owed, but one already decided for the coming frame is taken.
    FrameSkipControl d;
    d.frameSkipRate = 2;
    EXPECT_EQ(Pattern(d, -1, {}, 3), "..s");
    d.frameSkipRate = 5;
    EXPECT_EQ(Pattern(d, -1, {}, 1), "s");
    d.frameSkipRate = 1;
    EXPECT_EQ(Pattern(d, -1, {}, 1), ".");
}

TEST(FrameSkipControl, IniSetting) {
    struct Case {
        const char* value;
        bool autoSkip;
        u32 rate;
    };
    const Case cases[] = {
        {"AUTO", true, 9}, {"AUTO3", true, 3}, {"AUTO-1", true, 9}, {"AUTO0", true, 0}, {"5", false, 5}};
    for (const Case& c : cases) {
        FrameSkipControl control;
        FrameSkip_ParseSetting(c.value, control);
        EXPECT_EQ(control.autoFrameSkip, c.autoSkip) << c.value;
        EXPECT_EQ(control.frameSkipRate, c.rate) << c.value;
    }
}

} // namespace
