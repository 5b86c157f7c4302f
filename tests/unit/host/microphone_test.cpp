// The microphone's sample files and its savestate chunk.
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
std::vector<u8> Fmt(u16 tag, u16 channels, u16 bits) {
    return {(u8)tag, (u8)(tag >> 8), (u8)channels, 0, 0x80, 0x3E, 0, 0, 0x80, 0x3E, 0, 0, 1, 0, (u8)bits, 0};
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
        {"stereo", Wav(Fmt(1, 2, 8), {{1, 2}}), 0, "must be 8bit mono pcm"},
        {"16-bit", Wav(Fmt(1, 1, 16), {{1, 2}}), 0, "must be 8bit mono pcm"},
        {"compressed", Wav(Fmt(2, 1, 8), {{1, 2}}), 0, "must be 8bit mono pcm"},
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

} // namespace
