// The sound guest programs: tests/roms/sound plays a PCM16 triangle on the left and a square
// wave on the right, whose recording must have the frequencies and amplitudes that the
// hardware's rate and level rules give; tests/roms/soundends plays the starts and ends of
// sounds, pans, one-shot captures and the bias, each heard as the hardware's rules say.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../roms/soundends/soundends.h"
#include "core/settings.h"
#include "rom_runner.h"
#include "sound/wav_recorder.h"

namespace {

struct Wav {
    u32 riffSize = 0, dataSize = 0;
    size_t fileSize = 0;
    std::vector<s16> left, right;
};

bool ReadWav(const std::string& path, Wav& w) {
    std::ifstream f(path, std::ios::binary);
    std::vector<u8> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (d.size() < 44 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 36, "data", 4) != 0)
        return false;
    w.fileSize = d.size();
    w.riffSize = ReadLE32(d.data(), 4);
    w.dataSize = ReadLE32(d.data(), 40);
    for (size_t i = 44; i + 4 <= d.size(); i += 4) {
        w.left.push_back((s16)ReadLE16(d.data(), (u32)i));
        w.right.push_back((s16)ReadLE16(d.data(), (u32)i + 2));
    }
    return true;
}

// Rising zero crossings per second over [from, to).
double Frequency(const std::vector<s16>& x, size_t from, size_t to) {
    u32 rising = 0;
    for (size_t i = from; i < to; i++)
        rising += x[i - 1] < 0 && x[i] >= 0;
    return rising / ((to - from) / 44100.0);
}

std::string GuestImage(const char* name = "sound") {
    return std::string(VL_GUEST_ROMS_DIR) + "/" + name + ".nds";
}

bool HaveImage(const char* name = "sound") {
    return std::string(VL_GUEST_TOOLCHAIN_MISSING).empty() && std::ifstream(GuestImage(name)).good();
}

// Runs a guest program for `frames` with its output recorded, each sample held (the
// hardware's own interpolation).
bool Record(const char* name, u32 frames, Wav& w, RomRunner& runner) {
    const std::string wav = ::testing::TempDir() + name + "_" + std::to_string(getpid()) + ".wav";
    std::string error;
    if (!runner.Load(GuestImage(name), &error)) return false;
    coreSettings.spuInterpolationMode = 0;
    if (!WavRecorder_Open(wav.c_str(), WAV_SOURCE_CORE)) return false;
    runner.Run(frames);
    const bool closed = WavRecorder_Close();
    coreSettings.spuInterpolationMode = 2;
    const bool read = ReadWav(wav, w);
    std::remove(wav.c_str());
    return closed && read;
}

// The rates the channels' timers give: 16756991 / (65536 - timer) source samples per second,
// 64 per triangle period and 8 per square period.
constexpr double TONE_HZ = 16756991.0 / 760 / 64;
constexpr double SQUARE_HZ = 16756991.0 / 2000 / 8;
constexpr size_t FROM = 22050, TO = 22050 + 88200; // half a second in, two seconds long

void ExpectTones(const Wav& w, bool exactLevels) {
    ASSERT_GE(w.left.size(), TO);
    EXPECT_NEAR(Frequency(w.left, FROM, TO), TONE_HZ, TONE_HZ * 0.005);
    EXPECT_NEAR(Frequency(w.right, FROM, TO), SQUARE_HZ, SQUARE_HZ * 0.005);
    s32 lmin = 0, lmax = 0;
    u32 high = 0;
    for (size_t i = FROM; i < TO; i++) {
        lmin = std::min<s32>(lmin, w.left[i]);
        lmax = std::max<s32>(lmax, w.left[i]);
        // Full volume, panned fully right: the square wave's two levels and nothing between.
        ASSERT_TRUE(w.right[i] == 32767 || w.right[i] == -32767) << "sample " << i;
        high += w.right[i] > 0;
    }
    EXPECT_NEAR(high / double(TO - FROM), 0.5, 0.01) << "duty 3 is high for four of eight steps";
    if (exactLevels) {
        EXPECT_EQ(lmax, 16000);
        EXPECT_EQ(lmin, -16000);
    } else {
        EXPECT_NEAR(lmax, 16000, 500);
        EXPECT_NEAR(lmin, -16000, 500);
    }
}

TEST(SoundProgram, RecordedToneAndSquareWaveFollowTheTimersAndLevels) {
    if (!HaveImage()) GTEST_SKIP() << "guest programs not built";
    const std::string wav = ::testing::TempDir() + "sound_program_" + std::to_string(getpid()) + ".wav";
    {
        RomRunner runner;
        std::string error;
        ASSERT_TRUE(runner.Load(GuestImage(), &error)) << error;
        coreSettings.spuInterpolationMode = 0; // the hardware's own: each sample held
        ASSERT_TRUE(WavRecorder_Open(wav.c_str(), WAV_SOURCE_CORE));
        runner.Run(150);
        ASSERT_TRUE(WavRecorder_Close());
        coreSettings.spuInterpolationMode = 2;
    }
    Wav w;
    ASSERT_TRUE(ReadWav(wav, w));
    std::remove(wav.c_str());
    // The tone starts three source samples after its start bit: nothing before it is heard.
    size_t first = 0;
    while (first < w.left.size() && w.left[first] == 0)
        first++;
    ASSERT_LT(first, w.left.size());
    EXPECT_EQ(w.left[first], 1000) << "the first audible step of the triangle";
    ExpectTones(w, true);
}

// A stretch of sound between silences, [from, to) in stereo samples.
struct Episode {
    size_t from, to;
};

std::vector<Episode> Episodes(const Wav& w, size_t minGap) {
    std::vector<Episode> out;
    size_t last = 0;
    bool open = false;
    for (size_t i = 0; i < w.left.size(); i++) {
        if (!w.left[i] && !w.right[i]) continue;
        if (!open || i - last > minGap) {
            if (open) out.back().to = last + 1;
            out.push_back({i, i + 1});
            open = true;
        }
        last = i;
    }
    if (open) out.back().to = last + 1;
    return out;
}

// The runs of equal samples of one side from `from` on: value and length.
std::vector<std::pair<s32, size_t>> Runs(const std::vector<s16>& x, size_t from, size_t to) {
    std::vector<std::pair<s32, size_t>> runs;
    for (size_t i = from; i < to; i++) {
        if (runs.empty() || runs.back().first != x[i])
            runs.push_back({x[i], 1});
        else
            runs.back().second++;
    }
    return runs;
}

// Output samples of n sample periods of a channel timer: 44100 x n x (65536 - timer) / 16756991.
double Periods(double n, u32 timer) {
    return 44100.0 * n * (65536 - timer) / 16756991.0;
}

TEST(SoundEnds, StartsEndsPansCapturesAndTheBiasSoundAsTheHardwareRulesSay) {
    if (!HaveImage("soundends")) GTEST_SKIP() << "guest programs not built";
    Wav w;
    RomRunner runner;
    ASSERT_TRUE(Record("soundends", 200, w, runner));
    ASSERT_EQ(runner.Read32(SE_RESULT_ADDR + 4 * SE_DONE), 1u) << "the program did not finish";
    const std::vector<Episode> e = Episodes(w, 2000);
    ASSERT_EQ(e.size(), 8u);
    auto near = [](size_t got, double want) { return std::fabs((double)got - want) <= 1.5; };

    // 1, 2: a square wave starts with the low part of its duty cycle, (7 - duty) of 8 steps.
    for (int k = 0; k < 2; k++) {
        const int duty = k ? 1 : 3;
        const auto runs = Runs(w.right, e[k].from, e[k].to);
        ASSERT_GE(runs.size(), 3u);
        EXPECT_EQ(runs[0].first, -32767) << "duty " << duty;
        EXPECT_TRUE(near(runs[0].second, Periods(7 - duty, SE_PSG_TIMER))) << runs[0].second;
        EXPECT_EQ(runs[1].first, 32767) << "duty " << duty;
        EXPECT_TRUE(near(runs[1].second, Periods(duty + 1, SE_PSG_TIMER))) << runs[1].second;
        EXPECT_EQ(Runs(w.left, e[k].from, e[k].to).size(), 1u) << "nothing on the left";
    }

    // 3, 4: every sample of a one-shot lasts its period, the last one too; under hold the
    // last one stays until hold is cleared SE_HOLD_FRAMES after the busy bit.
    for (int k = 2; k < 4; k++) {
        const auto runs = Runs(w.left, e[k].from, e[k].to);
        ASSERT_EQ(runs.size(), (size_t)SE_ONESHOT_SAMPLES) << "episode " << k + 1;
        for (int i = 0; i < SE_ONESHOT_SAMPLES; i++) {
            EXPECT_EQ(runs[i].first, SE_ONESHOT_VALUE(i) * 256) << "episode " << k + 1 << " sample " << i;
            if (i < SE_ONESHOT_SAMPLES - 1 || k == 2) {
                EXPECT_TRUE(near(runs[i].second, Periods(1, SE_ONESHOT_TIMER)))
                    << "episode " << k + 1 << " sample " << i << " lasts " << runs[i].second;
            }
        }
        if (k == 3) {
            EXPECT_GT(runs.back().second, (SE_HOLD_FRAMES - 1) * 737u) << "held";
        }
    }

    // 5: keyed on together, PCM16 starts after three periods and ADPCM after eleven; nothing
    // is heard of the ADPCM channel before its first decoded sample (the header's value plus
    // nibble 7's step at index 0, (7 x 15) >> 3).
    {
        const Episode& a = e[4];
        size_t marker = a.from, first = a.from;
        while (!w.right[marker])
            marker++;
        while (!w.left[first])
            first++;
        EXPECT_EQ(w.right[marker], SE_MARKER_VALUE);
        EXPECT_EQ(marker, a.from) << "the marker is the first thing heard";
        EXPECT_TRUE(near(first - marker, Periods(8, SE_ONESHOT_TIMER))) << first - marker;
        EXPECT_EQ(w.left[first], SE_ADPCM_HEADER + 13);
    }

    // 6: pans as data x (128 - N) / 128 left and x N / 128 right: channel 0 (0x2801, pan 96)
    // gives 2560.25 and 7680.75, channel 2 (-0x1805, pan 32) -4611.75 and -1537.25. The
    // speakers hear the integer parts of the sums -2051.5 and 6143.5.
    {
        const Episode& a = e[5];
        const size_t mid = (a.from + a.to) / 2;
        EXPECT_EQ(w.left[mid], -2052);
        EXPECT_EQ(w.right[mid], 6143);
        // The captures keep the sums' integer parts too, a negative one rounded towards zero
        // when its fraction's top bit is set; 8 bits keep 6143.5 / 256 = 23.99 as 23. The
        // program marked the first samples after the stop, and nothing lies past the ends.
        for (u32 i = 0; i <= 2 * SE_CAPTURE_WORDS; i++) {
            const u16 h = (u16)(runner.Read32(SE_CAPTURE0 + 2 * (i & ~1u)) >> (16 * (i & 1)));
            const u16 want = i == 0 ? SE_MARK : (i == 2 * SE_CAPTURE_WORDS ? SE_FILL : (u16)-2051);
            ASSERT_EQ(h, want) << "capture 0 sample " << i;
        }
        for (u32 i = 0; i <= 4 * SE_CAPTURE_WORDS; i++) {
            const u8 b = (u8)(runner.Read32(SE_CAPTURE1 + (i & ~3u)) >> (8 * (i & 3)));
            const u8 want = i == 0 ? (u8)SE_MARK : (i == 4 * SE_CAPTURE_WORDS ? (u8)SE_FILL : 23);
            ASSERT_EQ(b, want) << "capture 1 sample " << i;
        }
    }

    // 7, 8: the output is 0..3FFh after the bias is added to the 10-bit signal (x 64 here).
    struct Limit {
        s32 low, high;
    } limits[2] = {{-0x080 * 64, 32767}, {-32767, 0x100 * 64 - 1}};
    for (int k = 0; k < 2; k++) {
        const Episode& a = e[6 + k];
        for (const std::vector<s16>* side : {&w.left, &w.right}) {
            const auto [low, high] = std::minmax_element(side->begin() + a.from, side->begin() + a.to);
            EXPECT_EQ(*low, limits[k].low) << "episode " << 7 + k;
            EXPECT_EQ(*high, limits[k].high) << "episode " << 7 + k;
        }
    }
}

#ifdef VL_HEADLESS_PATH
int RunHeadless(const std::vector<std::string>& args) {
    std::string cmd = VL_HEADLESS_PATH;
    for (const std::string& a : args)
        cmd += " '" + a + "'";
    cmd += " > /dev/null";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SoundProgram, TheHeadlessRunnerRecordsAFinishedWavUntilThePowerOff) {
    if (!HaveImage()) GTEST_SKIP() << "guest programs not built";
    const std::string wav = ::testing::TempDir() + "sound_headless_" + std::to_string(getpid()) + ".wav";
    ASSERT_EQ(RunHeadless({GuestImage(), "--frames", "600", "--wav", wav}), 0);
    Wav w;
    ASSERT_TRUE(ReadWav(wav, w));
    std::remove(wav.c_str());
    const u32 n = (u32)w.left.size();
    EXPECT_EQ(w.fileSize, 44u + 4 * n);
    EXPECT_EQ(w.riffSize, 36u + 4 * n);
    EXPECT_EQ(w.dataSize, 4 * n);
    // The guest powers off after about 180 frames of 737.14 samples; the run stops there.
    EXPECT_GT(n, 175u * 737);
    EXPECT_LT(n, 200u * 737);
    ExpectTones(w, false);

    EXPECT_EQ(RunHeadless({GuestImage(), "--frames", "10", "--wav", "/nonexistent-folder/x.wav"}), 6);
    EXPECT_EQ(RunHeadless({GuestImage(), "--frames", "30", "--disable-sound"}), 0);
}
#endif

} // namespace
