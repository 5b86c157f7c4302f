/*
 * Feeds known stereo samples to the WAV recorder and compares the finished file, read back from
 * disk, with the bytes expected. The recorder is reached through plain functions that share one
 * current recording, so the fixture closes it after each test, before its files are removed. The
 * cases cover the header and its sizes, a second recording started while the first is open, and
 * targets that can't be opened or written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sound/wav_recorder.h"
#include "types.h"

namespace {

// A file that can't be opened gives an empty vector, just as an empty file does, so the callers
// check the size or the whole content.
std::vector<u8> ReadFile(const std::string& path) {
    std::vector<u8> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return data;
    u8 buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

class WavRecorderTest : public ::testing::Test {
  protected:
    std::string Path(const char* name) {
        // The process id keeps test processes that run at the same time off each other's files.
        std::string p = ::testing::TempDir() + "wav_" + std::to_string(getpid()) + "_" + name + ".wav";
        paths.push_back(p);
        return p;
    }
    void TearDown() override {
        // A test may have closed the recording itself, so this call can find nothing open; its
        // result is ignored.
        WavRecorder_Close();
        for (const std::string& p : paths)
            std::remove(p.c_str());
    }
    std::vector<std::string> paths;
};

TEST_F(WavRecorderTest, SizesAndHeaderFollowTheSampleCount) {
    for (u32 n : {0u, 1u, 737u, 5000u}) {
        const std::string path = Path("sizes");
        ASSERT_TRUE(WavRecorder_Open(path.c_str(), WAV_SOURCE_CORE));
        std::vector<s16> samples(2 * n);
        for (u32 i = 0; i < 2 * n; i++)
            samples[i] = (s16)(i * 7 - 3000);
        // In pieces of up to 3, as the scanlines deliver them.
        for (u32 done = 0; done < n; done += 3)
            WavRecorder_Write(samples.data() + 2 * done, std::min(3u, n - done), WAV_SOURCE_CORE);
        WavRecorder_Write(samples.data(), n, WAV_SOURCE_OUTPUT); // the other source is ignored
        ASSERT_TRUE(WavRecorder_Close());
        const std::vector<u8> f = ReadFile(path);
        // 44 header bytes and 4 for each pair of 16-bit samples: n = 737 gives 44 + 2948 = 2992.
        // It is an assertion because the checks below read at fixed offsets.
        ASSERT_EQ(f.size(), 44 + 4 * n) << n << " samples";
        EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
        // The RIFF size leaves out its own 4 bytes and the 4 of the tag before it: 2984 for n =
        // 737.
        EXPECT_EQ(ReadLE32(f.data(), 4), 36 + 4 * n);
        EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(ReadLE32(f.data(), 16), 16u);
        EXPECT_EQ(ReadLE16(f.data(), 20), 1);
        EXPECT_EQ(ReadLE16(f.data(), 22), 2);
        EXPECT_EQ(ReadLE32(f.data(), 24), 44100u);
        EXPECT_EQ(ReadLE32(f.data(), 28), 176400u);
        EXPECT_EQ(ReadLE16(f.data(), 32), 4);
        EXPECT_EQ(ReadLE16(f.data(), 34), 16);
        EXPECT_EQ(std::string(f.begin() + 36, f.begin() + 40), "data");
        EXPECT_EQ(ReadLE32(f.data(), 40), 4 * n);
        // With n = 0 the vector may hand out a null pointer, which memcmp must not get even for
        // zero bytes.
        if (n) {
            EXPECT_EQ(std::memcmp(f.data() + 44, samples.data(), 4 * n), 0);
        }
    }
}

TEST_F(WavRecorderTest, OpeningASecondRecordingFinishesTheFirst) {
    const std::string first = Path("first"), second = Path("second");
    ASSERT_TRUE(WavRecorder_Open(first.c_str(), -1));
    const s16 s[6] = {1, 2, 3, 4, 5, 6};
    WavRecorder_Write(s, 3, WAV_SOURCE_CORE); // -1 records the emulated unit's samples
    ASSERT_TRUE(WavRecorder_Open(second.c_str(), WAV_SOURCE_OUTPUT));
    // Read while the second recording is still open: the 3 pairs (12 bytes) and the data size in
    // the header must be on disk without a call to WavRecorder_Close.
    const std::vector<u8> f = ReadFile(first);
    ASSERT_EQ(f.size(), 44u + 12);
    EXPECT_EQ(ReadLE32(f.data(), 40), 12u);
    EXPECT_TRUE(WavRecorder_IsRecording());
}

TEST_F(WavRecorderTest, FailuresAreReportedAndNothingIsOpened) {
    EXPECT_FALSE(WavRecorder_Open("/nonexistent-folder/x.wav", WAV_SOURCE_CORE));
    EXPECT_FALSE(WavRecorder_IsRecording());
    // As root too: a file without write bits is kept; a pipe is refused before its open blocks.
    const std::string locked = Path("locked"), pipe = Path("pipe");
    {
        FILE* f = std::fopen(locked.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("keep", f);
        std::fclose(f);
    }
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& bad : {locked, pipe, ::testing::TempDir()}) {
        // Fresh for each target, so a text found in it comes from this call.
        std::string why;
        EXPECT_FALSE(WavRecorder_Open(bad.c_str(), WAV_SOURCE_CORE, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
        EXPECT_FALSE(WavRecorder_IsRecording());
    }
    EXPECT_EQ(ReadFile(locked), (std::vector<u8>{'k', 'e', 'e', 'p'}));
    // A device that takes no bytes: the failure shows at the latest when the file is closed.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(WavRecorder_Open("/dev/full", WAV_SOURCE_CORE));
    std::vector<s16> samples(2 * 8192, 1);
    WavRecorder_Write(samples.data(), 8192, WAV_SOURCE_CORE);
    EXPECT_FALSE(WavRecorder_Close());
    EXPECT_TRUE(WavRecorder_WriteFailed());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("WAV recording:"), std::string::npos);
}

} // namespace
