/*
 * Feeds numbered or constant stereo frames into the audio synchronisers and checks how many frames
 * come back, which ones, and in what state the queue is left. The ping-pong and adaptive cases
 * work mainly through pushSamples and pullSamples, while the time-stretch cases also read and set
 * the counters of the ring buffer behind them. Each test builds its own synchroniser, so no queue
 * carries over. The push and pull order inside a test matters, since starting, freezing and rate
 * changes depend on what is queued at the moment of the pull.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sound/audio_sync.h"
#include "sound/timestretch.h"

namespace {

// The left value is the frame's place in the ramp plus `start`, and the right value is its
// negative. An output frame therefore tells which input it came from, and swapped or mixed-up
// channels show at once.
std::vector<StereoFrame16> Ramp(u32 n, s16 start = 0) {
    std::vector<StereoFrame16> v(n);
    for (u32 i = 0; i < n; i++)
        v[i] = StereoFrame16{(s16)(start + i), (s16)(-(s16)(start + i))};
    return v;
}

TEST(PingPongSynchronizer, QueueLengthChoosesStraightSqueezedOrStretchedPlay) {
    struct Case {
        // `wantMin` and `wantMax` bound the frames returned. They are equal where the count is
        // fixed and differ for stretched play, whose exact length is left open.
        u32 queued, wanted;
        s32 wantMin, wantMax;
        size_t leftQueued;
    } cases[] = {
        {512, 1000, 0, 0, 512},      // too little to start
        {600, 1000, 600, 600, 0},    // straight
        {601, 1000, 600, 600, 1},    // an odd frame waits
        {1200, 1000, 1000, 1000, 0}, // squeezed: the whole queue into the wanted count
        {1201, 1000, 1000, 1000, 1},
        {600, 1400, 600, 1400, 0},   // stretched: at least what was queued, at most what was asked
        {1000, 5000, 4000, 5000, 0}, // the window played back and forth
    };
    for (const Case& c : cases) {
        PingPongSynchronizer s;
        const auto in = Ramp(c.queued);
        s.pushSamples(in.data(), c.queued);
        std::vector<StereoFrame16> out(c.wanted);
        const s32 got = s.pullSamples(out.data(), c.wanted);
        EXPECT_GE(got, c.wantMin) << c.queued << " queued, " << c.wanted << " wanted";
        EXPECT_LE(got, c.wantMax) << c.queued << " queued, " << c.wanted << " wanted";
        EXPECT_EQ(s.Queued(), c.leftQueued) << c.queued << " queued, " << c.wanted << " wanted";
        if (got > 0) {
            EXPECT_EQ(out[0].left, 0) << "every kind of play starts with the first frame";
            // Blending two frames keeps the value inside the ramp and the right side the mirror of
            // the left, so the check holds for crossfaded output as well as for plain copies.
            for (s32 i = 0; i < got; i++)
                ASSERT_TRUE(out[i].left >= 0 && out[i].left < (s32)c.queued && out[i].right == -out[i].left)
                    << "frame " << i << " is not made of queued frames";
        }
    }
}

TEST(PingPongSynchronizer, SqueezedPlayCrossfadesTowardsTheQueueEnd) {
    PingPongSynchronizer s;
    const auto in = Ramp(1200);
    s.pushSamples(in.data(), 1200);
    std::vector<StereoFrame16> out(1000);
    ASSERT_EQ(s.pullSamples(out.data(), 1000), 1000);
    for (s32 i : {1, 500, 999}) {
        // 1200 queued for 1000 wanted leaves 200 too many, so each output frame blends the input
        // at i with the one 200 later, the later one weighing i/1000. Frame 500 is (500 x 500 +
        // 700 x 500) / 1000 = 600, and frame 999 is 1198, close to the last queued value of 1199.
        const s32 j = i + 200;
        EXPECT_EQ(out[i].left, (in[i].left * (1000 - i) + in[j].left * i) / 1000) << "frame " << i;
    }
}

TEST(AdaptiveRateSynchronizer, StartsAfterTwoHundredFramesAndStopsWhenDry) {
    AdaptiveRateSynchronizer s;
    // The ramp starts at 1 so that the initial silence, which is 0, can be told from the first
    // pushed frame.
    const auto in = Ramp(300, 1);
    s.pushSamples(in.data(), 300);
    std::vector<StereoFrame16> out(1000);
    EXPECT_EQ(s.pullSamples(out.data(), 100), 0) << "the first call only starts";
    EXPECT_EQ(s.pullSamples(out.data(), 100), 100);
    EXPECT_EQ(out[0].left, 0) << "the first frame repeats the initial silence";
    EXPECT_EQ(out[1].left, 1);
    EXPECT_EQ(out[99].left, 99);
    // Of the 300 frames pushed about 200 remain, far fewer than the 1000 asked for. Running dry
    // also stops the synchroniser, which the next push and pull rely on.
    EXPECT_LT(s.pullSamples(out.data(), 1000), 1000) << "the queue runs dry within the call";
    s.pushSamples(in.data(), 150);
    EXPECT_EQ(s.pullSamples(out.data(), 10), 0) << "not started again below 200 frames";
}

TEST(AdaptiveRateSynchronizer, RateStaysExactUntilTheHistoryIsFullThenFollowsTheQueue) {
    AdaptiveRateSynchronizer s;
    std::vector<StereoFrame16> block(2000, StereoFrame16{1, 1});
    std::vector<StereoFrame16> out(1000);
    s.pushSamples(block.data(), 2000);
    s.pullSamples(out.data(), 1); // starts
    // Pushing and pulling 1000 frames per turn keeps the backlog steady near 2000. The rate is
    // compared exactly, not nearly: through all 80000 frames it must not move, although the
    // backlog is well above the target.
    for (int i = 0; i < 80; i++) {
        s.pushSamples(block.data(), 1000);
        ASSERT_EQ(s.pullSamples(out.data(), 1000), 1000);
        ASSERT_EQ(s.Adjuster().Rate(), 1.0f) << "after " << (i + 1) * 1000 << " frames";
    }
    s.pushSamples(block.data(), 1000);
    s.pullSamples(out.data(), 10);
    EXPECT_GT(s.Adjuster().Rate(), 1.0f) << "about 2000 frames queued against a target of 600";
}

TEST(AudioSynchronizer, MethodsOutsideZeroToTwoMakeNone) {
    // The factory hands over ownership, so each synchroniser is destroyed at the end of its turn.
    for (int m = 0; m < 3; m++) {
        std::unique_ptr<AudioSynchronizer> s = AudioSynchronizer_Create(m);
        EXPECT_NE(s, nullptr) << "method " << m;
    }
    EXPECT_EQ(AudioSynchronizer_Create(3), nullptr);
    EXPECT_EQ(AudioSynchronizer_Create(-1), nullptr);
}

TEST(TimeStretchSynchronizer, PacketsReachTheRingAndAnEmptyRingFreezesUntil1536Frames) {
    testing::internal::CaptureStdout();
    TimeStretchSynchronizer s;
    ASSERT_TRUE(s.Ready());
    TimeStretchBuffer& b = s.Buffer();
    // One frame short of a 512-frame packet, so nothing may have been passed on yet.
    const auto in = Ramp(511, 100);
    s.pushSamples(in.data(), 511);
    EXPECT_EQ(b.buffered, 0) << "the first 511 frames wait for a whole packet";
    EXPECT_EQ(b.predicted, 0);

    std::vector<StereoFrame16> out(512);
    EXPECT_EQ(s.pullSamples(out.data(), 512), 512);
    EXPECT_TRUE(b.frozen) << "an empty ring freezes the output";
    for (const StereoFrame16& f : out)
        ASSERT_EQ(f.left, 0);

    std::vector<StereoFrame16> more(512 * 8, StereoFrame16{300, -300});
    // How many pushes it takes depends on how much the stretcher holds back, so the loop watches
    // the ring itself. 1536 frames are 3 packets of 512, the number the log line is searched for
    // below.
    while (b.buffered < 1536)
        s.pushSamples(more.data(), (u32)more.size());
    s.pullSamples(out.data(), 512);
    EXPECT_FALSE(b.frozen);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(" * SPU2 > Underrun compensation (3 packets buffered)"), std::string::npos);
}

TEST(TimeStretchSynchronizer, AFullRingDropsTwoPacketsAndSpeedsUp) {
    testing::internal::CaptureStdout();
    TimeStretchSynchronizer s;
    TimeStretchBuffer& b = s.Buffer();
    // Setting the counter by hand gives a nearly full ring without pushing that much audio. Only
    // the bookkeeping is checked here, not the samples.
    b.buffered = 14000;
    const float tempo = b.tempo;
    b.AppendSamples(512);
    // Two packets of 512 are dropped before the new one is counted: 14000 - 1024 + 512 = 13488.
    EXPECT_EQ(b.buffered, 14000 - 1024 + 512);
    EXPECT_FLOAT_EQ(b.tempo, tempo * 1.4f);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Overrun Compensation (2 packets tossed)"),
              std::string::npos);

    // 300 frames are less than the 512 of one packet. `frozen` is cleared first so that the freeze
    // seen afterwards must come from this read.
    b.buffered = 300;
    b.frozen = false;
    std::vector<StereoFrame16> packet(512, StereoFrame16{7, 7});
    std::fill(packet.begin(), packet.end(), StereoFrame16{0, 0});
    b.ReadPacket(packet.data());
    EXPECT_EQ(b.buffered, 0);
    EXPECT_TRUE(b.frozen) << "a short ring plays what it has and freezes";
}

} // namespace

namespace {

TEST(TimeStretchSynchronizer, AFedStreamComesOutAtItsLevelOnceTheFreezeEnds) {
    testing::internal::CaptureStdout();
    TimeStretchSynchronizer s;
    std::vector<StereoFrame16> packet(512, StereoFrame16{1000, -1000});
    std::vector<StereoFrame16> out(512);
    int heard = 0;
    for (int i = 0; i < 60; i++) {
        s.pushSamples(packet.data(), 512);
        // The first 8 packets are only pushed, which gives the stretcher and the ring a reserve
        // before the first pull.
        if (i >= 8) {
            ASSERT_EQ(s.pullSamples(out.data(), 512), 512);
            for (const StereoFrame16& f : out)
                if (f.left != 0) {
                    // Zero frames are passed over as frozen output. The others may differ by 2
                    // from the input level, which leaves room for rounding in the stretcher.
                    EXPECT_NEAR(f.left, 1000, 2);
                    EXPECT_NEAR(f.right, -1000, 2);
                    heard++;
                }
        }
    }
    // The text is not needed, but the call is: it ends the capture, and gtest allows only one at a
    // time.
    testing::internal::GetCapturedStdout();
    // Turns 8 to 59 pull 52 packets, so up to 11 whole packets of silence are tolerated before the
    // freeze ends.
    EXPECT_GT(heard, 512 * 40) << "a steady stream is played, not silence";
}

} // namespace
