// The microphone's sample files, its live capture and its savestate chunk.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/microphone.h"
#include "utils/emufile.h"

namespace {

void Put32(std::vector<u8>& v, u32 x) {
    for (int i = 0; i < 4; i++)
        v.push_back((u8)(x >> (8 * i)));
}
void Chunk(std::vector<u8>& v, const char* id, const std::vector<u8>& body) {
    v.insert(v.end(), id, id + 4);
    Put32(v, (u32)body.size());
    v.insert(v.end(), body.begin(), body.end());
}
std::vector<u8> Fmt(u16 tag, u16 channels, u16 bits, u32 rate = 16000) {
    std::vector<u8> f = {(u8)tag, (u8)(tag >> 8), (u8)channels, 0};
    Put32(f, rate);
    Put32(f, rate * channels * bits / 8);
    f.insert(f.end(), {(u8)(channels * bits / 8), 0, (u8)bits, 0});
    return f;
}
std::vector<u8> Wav(const std::vector<u8>& fmt, const std::vector<std::vector<u8>>& data) {
    std::vector<u8> body;
    Chunk(body, "fmt ", fmt);
    for (const auto& d : data)
        Chunk(body, "data", d);
    std::vector<u8> v = {'R', 'I', 'F', 'F'};
    Put32(v, (u32)body.size() + 4);
    v.insert(v.end(), {'W', 'A', 'V', 'E'});
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

TEST(Microphone, WavFilesGiveOneSamplePerDataChunkOrARefusal) {
    const std::vector<u8> good = Wav(Fmt(1, 1, 8), {{1, 2, 3}, {9}});
    const std::vector<u8> cut(good.begin(), good.end() - 1);
    std::vector<u8> notRiff = good;
    notRiff[0] = 'X';
    struct Case {
        const char* name;
        std::vector<u8> bytes;
        size_t samples; // 0: refused
        const char* why;
    };
    const Case cases[] = {
        {"two data chunks", good, 2, ""},
        {"a data chunk cut short", cut, 0, "cut short"},
        {"not RIFF", notRiff, 0, "not a valid RIFF WAVE file"},
        {"stereo", Wav(Fmt(1, 2, 8), {{1, 2}}), 1, ""},
        {"16-bit", Wav(Fmt(1, 1, 16), {{1, 2}}), 1, ""},
        {"compressed", Wav(Fmt(2, 1, 8), {{1, 2}}), 0, "must be PCM of 8 or 16 bits, mono or stereo"},
        {"24-bit", Wav(Fmt(1, 1, 24), {{1, 2, 3}}), 0, "must be PCM of 8 or 16 bits, mono or stereo"},
        {"three channels", Wav(Fmt(1, 3, 8), {{1, 2, 3}}), 0, "must be PCM of 8 or 16 bits, mono or stereo"},
        {"rate 0", Wav(Fmt(1, 1, 8, 0), {{1, 2}}), 0, "must be PCM of 8 or 16 bits, mono or stereo"},
        {"less than a frame", Wav(Fmt(1, 2, 16), {{1, 2, 3}}), 0, "empty"},
        {"stretched past an hour", Wav(Fmt(1, 1, 8, 1), {std::vector<u8>(5000, 9)}), 0, "more than an hour"},
        {"no data", Wav(Fmt(1, 1, 8), {}), 0, "no sound data"},
        {"an empty data chunk", Wav(Fmt(1, 1, 8), {{}}), 0, "empty"},
        {"no format chunk", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, 0, "no format chunk"},
        {"header only", {'R', 'I', 'F', 'F'}, 0, "not a valid RIFF WAVE file"},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<u8>> samples = {{0x55}};
        std::string why;
        const bool ok = Mic_ParseWav(c.bytes.data(), c.bytes.size(), samples, why);
        EXPECT_EQ(ok, c.samples != 0) << c.name << ": " << why;
        EXPECT_EQ(samples.size(), 1 + c.samples) << c.name << ": samples are appended, none on a refusal";
        if (!ok) {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        }
    }
    std::vector<std::vector<u8>> samples;
    std::string why;
    ASSERT_TRUE(Mic_ParseWav(good.data(), good.size(), samples, why));
    EXPECT_EQ(samples[0], (std::vector<u8>{1, 2, 3}));
    EXPECT_EQ(samples[1], (std::vector<u8>{9}));
}

// Every PCM form is converted as it is read to what the microphone takes: 8-bit unsigned mono at
// 16000 Hz, channels mixed, other rates linear between the source's frames.
TEST(Microphone, WavFilesOfAnyPcmFormAreConvertedForTheMicrophone) {
    auto s16 = [](std::initializer_list<int> values) {
        std::vector<u8> v;
        for (int x : values) {
            v.push_back((u8)(x & 0xFF));
            v.push_back((u8)((x >> 8) & 0xFF));
        }
        return v;
    };
    const struct {
        const char* name;
        std::vector<u8> fmt, data, expected;
    } cases[] = {
        {"8-bit mono at 16000 Hz unchanged", Fmt(1, 1, 8), {1, 2, 3, 0xFF}, {1, 2, 3, 0xFF}},
        // (10 + 30) / 2, (0 + 255) / 2 rounded down in the 16-bit domain.
        {"8-bit stereo mixed", Fmt(1, 2, 8), {10, 30, 0, 255}, {20, 127}},
        // 0x4000 -> 0xC0, -0x8000 -> 0x00; 0x7FFF -> 0xFF.
        {"16-bit mono", Fmt(1, 1, 16), s16({0x4000, -0x8000, 0x7FFF}), {0xC0, 0x00, 0xFF}},
        // Mixed to 0x4000 and -0x4000; twice as many frames, halfway between; the last one held.
        {"16-bit stereo at 8000 Hz",
         Fmt(1, 2, 16, 8000),
         s16({0x4000, 0x4000, -0x8000, 0}),
         {0xC0, 0x80, 0x40, 0x40}},
        {"16-bit mono at 32000 Hz", Fmt(1, 1, 16, 32000), s16({0x4000, 0, -0x4000, 0}), {0xC0, 0x40}},
    };
    for (const auto& c : cases) {
        const std::vector<u8> wav = Wav(c.fmt, {c.data});
        std::vector<std::vector<u8>> samples;
        std::string why;
        ASSERT_TRUE(Mic_ParseWav(wav.data(), wav.size(), samples, why)) << c.name << ": " << why;
        ASSERT_EQ(samples.size(), 1u) << c.name;
        EXPECT_EQ(samples[0], c.expected) << c.name;
    }
}

// Chunk 81 carries the capture ring, its positions and the sample position: a state saved in the
// middle of a sample goes on with the next byte after loading, and saves to the same bytes.
TEST(Microphone, ChunkRoundTripAndOtherVersions) {
    const u32 userMode = micMode;
    micMode = MIC_MODE_SAMPLES;
    Mic_SetSamples({{0x10, 0x20, 0x30, 0x40}});
    micSampleSelection = 0;
    for (int i = 0; i < 3; i++)
        Mic_Feed(true);
    EMUFILE_MEMORY saved;
    SaveMicState(saved);
    const u8 next[2] = {Mic_Feed(true), Mic_Feed(true)};
    Mic_Feed(false); // the released key starts the sample over
    saved.Seek(0, SEEK_SET);
    ASSERT_TRUE(LoadMicState(saved, (u32)saved.Size()));
    EXPECT_EQ(Mic_Feed(true), next[0]);
    EXPECT_EQ(Mic_Feed(true), next[1]);
    saved.Seek(0, SEEK_SET);
    ASSERT_TRUE(LoadMicState(saved, (u32)saved.Size()));
    EMUFILE_MEMORY again;
    SaveMicState(again);
    EXPECT_EQ(*again.GetVector(), *saved.GetVector());

    // Another version is skipped whole; a chunk too short for its version fails.
    EMUFILE_MEMORY other;
    other.WriteU32(2);
    other.WriteU32(0xDEADBEEF);
    other.WriteU8(7);
    other.Seek(0, SEEK_SET);
    EXPECT_TRUE(LoadMicState(other, 9));
    EXPECT_EQ(other.Tell(), 9);
    EMUFILE_MEMORY cutShort;
    cutShort.WriteU16(1);
    cutShort.Seek(0, SEEK_SET);
    EXPECT_FALSE(LoadMicState(cutShort, 2));
    micMode = userMode;
    Mic_SetSamples({});
}

// The live capture: what the capture thread pushes, in pieces of any size, reaches the game
// one block after the other through the buffer the feed is not reading; a ring that overflows
// keeps the oldest sound it holds, the pump the newest two blocks of it; a movie hears silence.
TEST(Microphone, CapturedSoundReachesTheFeedBlockByBlock) {
    const u32 userMode = micMode;
    micMode = MIC_MODE_PHYSICAL;
    Mic_ResetCapture();
    // The value v of one reading from its two reads (v >> 1, then its low bit in bit 7).
    auto reading = [] {
        const u8 high = Mic_Feed(false), low = Mic_Feed(false);
        return (u8)(high << 1 | low >> 7);
    };
    // Reads until the feed has passed through one whole capture buffer (8192 reads).
    auto drainBuffer = [&] {
        for (u32 i = 0; i < MIC_CAPTURE_BLOCK; i++)
            reading();
    };
    const std::vector<u8> block(MIC_CAPTURE_BLOCK, 0xF8);
    Mic_PushCapture(block.data(), 1000);
    Mic_PumpCapture(); // not a whole block yet
    Mic_PushCapture(block.data() + 1000, block.size() - 1000);
    EXPECT_EQ(reading(), 0x80) << "the buffer being read is the silent one";
    Mic_PumpCapture();
    drainBuffer();
    EXPECT_EQ(reading(), 0xF8) << "the next buffer holds the captured block";

    // Five blocks 1..5 at once: the ring holds four, the pump moves the newest two of those.
    Mic_ResetCapture();
    for (u8 n = 1; n <= 5; n++) {
        const std::vector<u8> b(MIC_CAPTURE_BLOCK, n);
        Mic_PushCapture(b.data(), b.size());
    }
    Mic_PumpCapture();
    std::vector<u8> seen;
    for (int buffer = 0; buffer < 2; buffer++) {
        drainBuffer();
        seen.push_back(reading());
    }
    EXPECT_EQ(seen, (std::vector<u8>{3, 4})) << "blocks 3 and 4 in buffers 0 and 1";

    // The ring keeps working across its end: blocks pushed at an odd offset come whole.
    Mic_PushCapture(block.data(), 77);
    Mic_ResetCapture();
    for (int i = 0; i < 6; i++) {
        const std::vector<u8> b(MIC_CAPTURE_BLOCK, (u8)(0x90 + i));
        Mic_PushCapture(b.data(), b.size());
        Mic_PumpCapture();
    }
    EXPECT_EQ(reading(), 0x95) << "buffer 1, filled last by the sixth block";
    drainBuffer();
    EXPECT_EQ(reading(), 0x94) << "buffer 0, filled by the fifth";

    Mic_SetMovieActive(true);
    EXPECT_EQ(reading(), 0x80);
    Mic_SetMovieActive(false);
    Mic_ResetCapture();
    micMode = userMode;
}

TEST(Microphone, SampleSelectionStaysInsideTheList) {
    Mic_SetSamples({{1}, {2}, {3}});
    micSampleSelection = 0;
    EXPECT_EQ(Mic_SelectPreviousSample(), 0);
    EXPECT_EQ(Mic_SelectNextSample(), 1);
    EXPECT_EQ(Mic_SelectNextSample(), 2);
    EXPECT_EQ(Mic_SelectNextSample(), 2);
    EXPECT_EQ(Mic_SelectPreviousSample(), 1);
    Mic_SetSamples({});
    micSampleSelection = 0;
    EXPECT_EQ(Mic_SelectNextSample(), 0);
    micSampleSelection = 255; // a movie may set any selection; it stays
    EXPECT_EQ(Mic_SelectNextSample(), 255);
    micSampleSelection = 0;
}

} // namespace
