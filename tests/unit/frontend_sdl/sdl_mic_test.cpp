// The microphone through SDL capture: SDL's disk driver records from a file, so what the file
// holds is what the game must hear; a driver that does not exist leaves the microphone silent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/sdl_audio/sdl_mic.h"
#include "host/microphone.h"

namespace {

// The value v of one reading from its two reads.
u8 Reading() {
    const u8 high = Mic_Feed(false), low = Mic_Feed(false);
    return (u8)(high << 1 | low >> 7);
}

class SdlMic : public ::testing::Test {
  protected:
    void SetUp() override {
        path = ::testing::TempDir() + "sdl_mic_" + std::to_string(getpid()) + ".raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", path.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
        userMode = micMode;
    }
    void TearDown() override {
        Mic_ApplyMode(MIC_MODE_INTERNAL_NOISE, "");
        micMode = userMode;
        unsetenv("SDL_DISKAUDIOFILEIN");
        std::remove(path.c_str());
    }
    std::string path;
    u32 userMode = 0;
};

TEST_F(SdlMic, TheRecordedSoundReachesTheGame) {
    {
        // A level of 0xF8 for longer than the test records (the driver reads 1 KB a millisecond).
        std::ofstream f(path, std::ios::binary);
        const std::string bytes(256 * MIC_CAPTURE_BLOCK, '\xF8');
        f.write(bytes.data(), (std::streamsize)bytes.size());
    }
    const MicApplyResult r = Mic_ApplyMode(MIC_MODE_PHYSICAL, "");
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_TRUE(SdlMic_IsOpen());
    EXPECT_EQ(Reading(), 0x80) << "silence until a block has been recorded";
    // Each block moves into the buffer the feed is not reading; after two, both hold the sound.
    for (int i = 0; i < 50; i++) {
        Mic_PumpCapture();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int buffer = 0; buffer < 2; buffer++) {
        EXPECT_EQ(Reading(), 0xF8) << "buffer " << buffer;
        for (u32 i = 1; i < MIC_CAPTURE_BLOCK; i++)
            Reading();
    }
    // A new mode closes the device.
    EXPECT_TRUE(Mic_ApplyMode(MIC_MODE_WHITE_NOISE, "").ok);
    EXPECT_FALSE(SdlMic_IsOpen());
}

TEST_F(SdlMic, AMissingDeviceOrSampleFileIsReportedAndTheMicrophoneStaysSilent) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const MicApplyResult r = Mic_ApplyMode(MIC_MODE_PHYSICAL, "");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.text.find("Unable to open the microphone"), std::string::npos) << r.text;
    EXPECT_FALSE(SdlMic_IsOpen());
    EXPECT_EQ(micMode, (u32)MIC_MODE_PHYSICAL);
    for (int i = 0; i < 3 * (int)MIC_CAPTURE_BLOCK; i++)
        ASSERT_EQ(Reading(), 0x80) << i;

    const MicApplyResult s = Mic_ApplyMode(MIC_MODE_SAMPLES, path + ".missing.wav");
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.text, "Unable to read the mic sample");
}

} // namespace
