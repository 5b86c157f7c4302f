// The SDL sound output, with SDL's disk driver writing what it plays to a file, so no sound
// card is needed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/sdl_audio/sdl_sound.h"
#include "sound/audio_sync.h"
#include "sound/sound_output.h"
#include "sound/spu.h"
#include "system/sound_output.h"
#include "utils/threads.h"

namespace {

// SDL picks its audio driver and file from the environment, so SetUp sets the variables before a
// test opens the device. Whatever is played then lands as raw 16-bit stereo in a file that Play
// reads back. SoundCoreSdl is one global shared by the tests, so each has to leave it unmuted and
// shut down.
class SdlSound : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side from writing to the same file.
        path = ::testing::TempDir() + "sdl_sound_" + std::to_string(getpid()) + ".raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
    }
    void TearDown() override {
        // Also covers a test that stopped at a failed ASSERT. After a normal run the core has been
        // shut down before, so a second shutdown must be harmless.
        SoundCoreSdl.shutdown();
        std::remove(path.c_str());
    }
    // Plays the samples and returns what the device wrote.
    std::vector<s16> Play(const std::vector<s16>& samples, int volume, bool mute) {
        EXPECT_EQ(SoundCoreSdl.init(8192), 0);
        SoundCoreSdl.setVolume(volume);
        if (mute) SoundCoreSdl.mute();
        EXPECT_EQ(SoundCoreSdl.freeSpace(), 8192u);
        // Lengths count stereo frames of two s16 values: 6000 values are 3000 frames, which fit in
        // the 8192 free.
        SoundCoreSdl.writeSamples(samples.data(), (u32)samples.size() / 2);
        // Waits at most 2000 x 5 ms = 10 s, so a device that stops taking samples fails the next
        // check instead of hanging the test.
        for (int i = 0; i < 2000 && SoundCoreSdl.freeSpace() < 8192; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(SoundCoreSdl.freeSpace(), 8192u) << "the device took everything queued";
        SoundCoreSdl.unmute();
        // Shutting down first closes the device, so the file is complete when it is read.
        SoundCoreSdl.shutdown();
        std::ifstream f(path, std::ios::binary);
        std::vector<char> raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::vector<s16> out(raw.size() / 2);
        std::memcpy(out.data(), raw.data(), out.size() * 2);
        return out;
    }
    std::string path;
};

TEST_F(SdlSound, TheDeviceReceivesTheQueuedSamplesScaledByVolume) {
    std::vector<s16> samples(2 * 3000);
    // Sample 0 is -10000, not zero, so the search for the first non-zero value below stops exactly
    // at the start of the data, also at volume 50.
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = (s16)((i * 131) % 20000 - 10000);
    struct Case {
        int volume;
        bool mute;
    } cases[] = {{100, false}, {50, false}, {100, true}};
    for (const Case& c : cases) {
        const std::vector<s16> played = Play(samples, c.volume, c.mute);
        // The device plays silence until the first samples arrive.
        size_t start = 0;
        // Muted output is all zeros and has no start to find, so start stays 0.
        while (!c.mute && start < played.size() && played[start] == 0)
            start++;
        ASSERT_GE(played.size(), start + samples.size()) << "volume " << c.volume;
        // The scaling truncates toward zero: sample 1 is -9869, and at volume 50 it must come out
        // as -4934.
        for (size_t i = 0; i < samples.size(); i++)
            ASSERT_EQ(played[start + i], c.mute ? 0 : samples[i] * c.volume / 100)
                << "sample " << i << " volume " << c.volume;
    }
}

TEST_F(SdlSound, TheSoundUnitSelectsAndFeedsIt) {
    ASSERT_TRUE(SdlSound_Register());
    ASSERT_EQ(Spu_Init(SNDCORE_SDL, 2048), 0);
    EXPECT_EQ(Spu_GetSoundCore(), &SoundCoreSdl);
    EXPECT_EQ(SoundCoreSdl.freeSpace(), 4096u) << "initialised with twice the buffer";
    Spu_SetSynchMode(0, SpuSynchMethod);
    Spu_PushToSoundCore(); // mixes the output copy: 2048 samples of silence
    // 4096 - 2048 leaves 2048 frames free; the extra 1024 allow for what the device has already
    // taken.
    EXPECT_LE(SoundCoreSdl.freeSpace(), 4096u - 2048u + 1024u);
    SdlSound_StartWriter();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SdlSound_StopWriter();
    Spu_Shutdown();
    EXPECT_EQ(Spu_GetSoundCore(), nullptr);
}

// The writer thread drains each synchroniser while the frames feed it, both under the emulation
// lock, and the volume changes between frames: the device gets sound from every method.
TEST_F(SdlSound, TheWriterDrainsEachSynchroniserWhileTheFramesFeedIt) {
    ASSERT_TRUE(SdlSound_Register());
    for (int method : {SYNCH_METHOD_PINGPONG, SYNCH_METHOD_ADAPTIVE, SYNCH_METHOD_TIMESTRETCH}) {
        ASSERT_EQ(Spu_Init(SNDCORE_SDL, 2048), 0);
        Spu_SetSynchMode(1, method);
        SdlSound_StartWriter();
        // Starts at the largest value, so the first frame's reading replaces it.
        u32 leastFree = ~0u;
        for (int frame = 0; frame < 40; frame++) {
            {
                // The lock is released before the sleep, which gives the writer thread its chance
                // to drain.
                std::lock_guard<EmulationLock> hold(emulationLock);
                for (int line = 0; line < 263; line++)
                    Spu_EmulateScanline();
                Spu_PushToSoundCore();
                leastFree = std::min(leastFree, SoundCoreSdl.freeSpace());
            }
            SoundOutput_SetVolume(50 + frame);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The writer has to stop before Spu_Shutdown takes away what it drains.
        SdlSound_StopWriter();
        Spu_Shutdown();
        EXPECT_LT(leastFree, 4096u) << "the synchroniser's samples reached the device, method " << method;
    }
}

} // namespace
