// The sound guest program (tests/roms/sound) plays a PCM16 triangle on the left and a square
// wave on the right; the recorded output must have the frequencies and amplitudes that the
// hardware's rate and level rules give.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

std::string GuestImage() {
    return std::string(VL_GUEST_ROMS_DIR) + "/sound.nds";
}

bool HaveImage() {
    return std::string(VL_GUEST_TOOLCHAIN_MISSING).empty() && std::ifstream(GuestImage()).good();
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
