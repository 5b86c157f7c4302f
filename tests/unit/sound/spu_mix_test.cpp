// Mixing a span: master enable and volume, the speaker switch, the output routing of
// channels 1 and 3, capture through the delay line, and the per-scanline sample count.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/jitclear.h"
#include "core/memhooks.h"
#include "sound/wav_recorder.h"
#include "sound_fixture.h"

namespace {

using SpuMix = SoundTest;

constexpr u32 RAM = 0x02300000;
constexpr u32 CAPTURE = 0x02310000;

// A PCM16 channel holding one value for its whole (looped) length.
void ConstantChannel(u32 n, s16 value, u32 volume, u32 pan, u32 shift = 0) {
    const u32 source = RAM + 0x100 * n;
    for (u32 i = 0; i < 8; i++)
        WriteLE16(mmu.mainRam, (source + 2 * i) & mmu.mainRamMask16, (u16)value);
    SoundTest::Write32(SoundTest::ChannelReg(n, SOUNDx_SAD), source);
    SoundTest::Write32(SoundTest::ChannelReg(n, SOUNDx_LEN), 4);
    SoundTest::Write32(SoundTest::ChannelReg(n, SOUNDx_CNT),
                       SoundTest::Control(volume, pan, SPU_FORMAT_PCM16, 1, shift));
    SoundTest::UnitStep(n);
}

TEST_F(SpuMix, VolumeShiftAndPanScaleEachChannel) {
    // The console's factors: data x N / 128 for the volume, data x (128 - N) / 128 on the left
    // and x N / 128 on the right for the pan, with 127 meaning N = 128; the divider keeps four
    // fraction bits and only the output's integer part drops what is left (towards -inf).
    struct Case {
        s16 value;
        u32 volume, shift, pan;
        s32 left, right;
    } cases[] = {
        {20000, 127, 0, 0, 20000, 0},
        {20000, 127, 0, 127, 0, 20000},
        {20000, 127, 0, 64, 20000 * 64 / 128, 20000 * 64 / 128},
        {-20000, 127, 0, 64, -20000 * 64 / 128, -20000 * 64 / 128},
        {20000, 127, 0, 32, 20000 * 96 / 128, 20000 * 32 / 128},
        {20000, 127, 0, 126, 312, 19687},    // 20000 x 2 / 128 = 312.5, 20000 x 126 / 128 = 19687.5
        {-20000, 127, 0, 126, -313, -19688}, // the same below zero
        {20000, 64, 0, 0, 10000, 0},
        {20000, 127, 1, 0, 10000, 0},
        {20000, 127, 2, 0, 5000, 0},
        {20000, 127, 3, 0, 1250, 0},   // shift code 3 divides by 16
        {20000, 100, 3, 30, 747, 228}, // 1250 x 100/128 = 976.5625, then x 98/128 and x 30/128
    };
    MasterOn();
    for (const Case& c : cases) {
        ConstantChannel(6, c.value, c.volume, c.pan, c.shift);
        std::vector<s32> left, right;
        Mix(5, &left, &right);
        const std::string what = "value " + std::to_string(c.value) + " volume " + std::to_string(c.volume) +
                                 " shift " + std::to_string(c.shift) + " pan " + std::to_string(c.pan);
        EXPECT_EQ(left[4], c.left) << what;
        EXPECT_EQ(right[4], c.right) << what;
        Write32(ChannelReg(6, SOUNDx_CNT), 0);
    }
}

TEST_F(SpuMix, TheBiasLimitsTheOutputToItsTenBitRange) {
    // 0..3FFh after the bias is added to the 10-bit signal (the 16-bit output / 64).
    struct Case {
        u16 bias;
        s32 low, high;
    } cases[] = {
        {0x200, -32768, 32767}, {0x080, -0x80 * 64, 32767}, {0x300, -32768, 0x100 * 64 - 1},
        {0x000, 0, 32767},      {0x3FF, -32768, 63},
    };
    MasterOn();
    for (const Case& c : cases) {
        Write16(REG_SOUNDBIAS, c.bias);
        std::vector<s32> out;
        for (const s16 v : {(s16)-32768, (s16)32767, (s16)-6000, (s16)6000}) {
            ConstantChannel(0, v, 127, 0);
            ConstantChannel(2, v, 127, 0); // twice the value: past the 16-bit range too
            Mix(5, &out);
            EXPECT_EQ(out.back(), std::clamp(2 * v, c.low, c.high)) << "bias " << c.bias << " sum " << 2 * v;
        }
    }
}

TEST_F(SpuMix, AnIdleUnitMixesSilenceOverWhatTheBufferHeld) {
    MasterOn();                   // no channel keyed on, no capture
    for (u32 length : {2u, 0u}) { // the unit's buffer holds three stereo samples
        std::fill(Core().mixBuffer, Core().mixBuffer + 2 * SPU_EMULATION_BUFFER, 0x5555);
        Core().mixLength = 7;
        Spu_MixChannels(Core(), length);
        for (u32 a = 0; a < 2 * std::max(length, 1u); a++)
            EXPECT_EQ(Core().mixBuffer[a], 0) << "length " << length << " entry " << a;
        EXPECT_EQ(Core().mixBuffer[2 * std::max(length, 1u)], 0x5555) << "length " << length;
        EXPECT_EQ(Core().mixLength, length ? 1u : 7u);
    }
}

// Silent spans skip the fill while the buffers already hold zeros: after sound, whatever it
// left in either buffer is cleared, for spans shorter and longer than those before.
TEST_F(SpuMix, SilentSpansAfterSoundLeaveBothBuffersZero) {
    for (bool masterOff : {true, false}) {
        MasterOn();
        ConstantChannel(0, 5000, 127, 0);
        Spu_MixSpan(true, Core(), 3);
        ASSERT_NE(Core().outputBuffer[4], 0);
        if (masterOff) {
            Write8(REG_SOUNDCNT + 1, 0);
        } else {
            Write32(ChannelReg(0, SOUNDx_CNT), 0);
            for (int i = 0; i < 8 && !Core().Quiet(); i++)
                Spu_MixSpan(true, Core(), 3);
            ASSERT_TRUE(Core().Quiet());
        }
        for (u32 length : {1u, 3u, 2u, 3u, 1u})
            Spu_MixSpan(true, Core(), length);
        for (u32 a = 0; a < 6; a++) {
            EXPECT_EQ(Core().outputBuffer[a], 0)
                << (masterOff ? "master off" : "keyed off") << " entry " << a;
            EXPECT_EQ(Core().mixBuffer[a], 0) << (masterOff ? "master off" : "keyed off") << " entry " << a;
        }
    }
}

TEST_F(SpuMix, MasterVolumeScalesTheSumAndTheOutputIsLimited) {
    struct Case {
        u32 master;
        s16 a, b;
        s32 want;
    } cases[] = {
        {127, 1000, 2001, 3001},
        {64, 1000, 2001, 1500},
        {64, -1, 0, -1}, // arithmetic shift: towards -inf
        {127, 20000, 20000, 32767},
        {127, -20000, -20000, -32768},
    };
    for (const Case& c : cases) {
        MasterOn(c.master);
        ConstantChannel(0, c.a, 127, 0);
        ConstantChannel(2, c.b, 127, 0);
        std::vector<s32> left;
        Mix(5, &left);
        EXPECT_EQ(left[4], c.want) << "master " << c.master << " sum " << c.a + c.b;
    }
}

TEST_F(SpuMix, MasterEnableClearFreezesTheUnitAndTheSpeakerBitSilencesIt) {
    MasterOn();
    ConstantChannel(1, 5000, 127, 0); // also sets unit 0's rate
    Write32(REG_SNDCAP0DAD, CAPTURE);
    Write16(REG_SNDCAP0LEN, 4);
    Write8(REG_SNDCAP0CNT, SNDCAPCNT_START);
    Write8(REG_SOUNDCNT + 1, 0); // clear master enable without key-on evaluation
    const s32 position = Ch(1).position;
    std::vector<s32> left;
    Mix(8, &left);
    EXPECT_EQ(left, std::vector<s32>(8, 0));
    EXPECT_EQ(Ch(1).position, position);
    EXPECT_EQ(Core().captures[0].fifo.count, 0);

    Write8(REG_SOUNDCNT + 1, 0x80);
    mmu.arm7Io[REG_POWCNT2] &= (u8)~POWCNT2_SPEAKERS;
    left.clear();
    Mix(8, &left);
    EXPECT_EQ(left, std::vector<s32>(8, 0));
    EXPECT_GT(Ch(1).position, position) << "channels run on behind switched-off speakers";
    EXPECT_GT(Core().captures[0].fifo.count, 0);
}

TEST_F(SpuMix, OutputSourcesRouteChannelsOneAndThreePastTheMixer) {
    // Channel 0 and 1 play on the left only, channel 3 on the right only.
    struct Case {
        u32 left, right, held;
        bool mute3;
        s32 wantLeft, wantRight;
    } cases[] = {
        {0, 0, 0, false, 333, 444},
        {0, 0, SOUNDCNT_CH1_HELD.Mask(), false, 111, 444},
        {1, 0, SOUNDCNT_CH1_HELD.Mask(), false, 222, 444}, // source 1 hears channel 1 even when held
        {0, 0, SOUNDCNT_CH3_HELD.Mask(), false, 333, 0},
        {3, 2, SOUNDCNT_CH3_HELD.Mask(), false, 222, 444}, // channel 1 + 3 on the left, 3 on the right
        {0, 0, 0, true, 333, 0},
        {0, 2, 0, true, 333, 444}, // sources 1-3 ignore muting
    };
    for (const Case& c : cases) {
        coreSettings.spuChannelMuted[3] = c.mute3;
        MasterOn(127, c.left << SOUNDCNT_LEFT.shift | c.right << SOUNDCNT_RIGHT.shift | c.held);
        ConstantChannel(0, 111, 127, 0);
        ConstantChannel(1, 222, 127, 0);
        ConstantChannel(3, 444, 127, 127);
        std::vector<s32> left, right;
        Mix(5, &left, &right);
        EXPECT_EQ(left[4], c.wantLeft) << "sources " << c.left << "/" << c.right << " held " << c.held;
        EXPECT_EQ(right[4], c.wantRight) << "sources " << c.left << "/" << c.right << " held " << c.held;
    }
}

TEST_F(SpuMix, CaptureWritesEachCrossingFifteenCrossingsLaterThroughTheDelayLine) {
    MasterOn();
    // Channel 0 counts up one per sample; unit 0 captures it directly at channel 1's rate.
    for (u32 i = 0; i < 64; i++)
        Poke16(RAM + 2 * i, (u16)(1000 + i));
    Program(0, Control(127, 0, SPU_FORMAT_PCM16, 1), RAM, 0, 0, 32);
    UnitStep(0);
    Program(1, Control(0, 0, SPU_FORMAT_PSG, 0), 0, 0, 0, 0); // silent owner of the rate
    UnitStep(1);
    for (u32 i = 0; i < 64; i++)
        Poke16(CAPTURE + 2 * i, 0xEEEE);
    Write32(REG_SNDCAP0DAD, CAPTURE);
    Write16(REG_SNDCAP0LEN, 16);
    Write8(REG_SNDCAP0CNT, SNDCAPCNT_START | SNDCAPCNT_CHANNEL_SOURCE);
    std::vector<s32> pushed;
    for (u32 crossing = 1; crossing <= 40; crossing++) {
        Spu_MixSpan(true, Core(), 1);
        pushed.push_back(Ch(0).history[Ch(0).historyIndex & 3]);
        const u32 written = crossing <= 16 ? 0 : crossing - 16;
        EXPECT_EQ(Core().captures[0].writePointer, CAPTURE + 2 * written) << "crossing " << crossing;
        if (crossing == 17) {
            EXPECT_EQ((s16)Peek16(CAPTURE), pushed[1]) << "the 17th crossing writes the 2nd value";
        }
    }
    for (u32 i = 0; i < 24; i++)
        EXPECT_EQ((s16)Peek16(CAPTURE + 2 * i), pushed[i + 1]) << "captured sample " << i;
    EXPECT_EQ(Peek16(CAPTURE + 2 * 24), 0xEEEE);
}

TEST_F(SpuMix, ChannelCaptureTakesTheChannelAfterItsVolumeWithTheConsolesFaults) {
    // Unit 0 takes channel 0 after volume and divider, before the pan; alone it reads -8000h
    // when channel 1 is negative too; added to channel 1 it wraps at 16 bits.
    struct Case {
        bool add;
        s16 a;
        u32 volumeA, shiftA;
        s16 b;
        bool pcm8;
        s32 want;
    } cases[] = {
        {false, 20000, 64, 0, 0, false, 10000},
        {false, 20001, 127, 2, 0, false, 5000},   // 5000.25
        {false, -20001, 127, 2, 0, false, -5000}, // -5000.25: the fraction's top bit is set
        {false, -20003, 127, 2, 0, false, -5001}, // -5000.75
        {false, -20000, 127, 0, 100, false, -20000},
        {false, -20000, 127, 0, -100, false, -32768}, // both negative
        {false, 100, 127, 0, -100, false, 100},
        {true, 20000, 127, 0, 1000, false, 21000},
        {true, 30000, 127, 0, 10000, false, 40000 - 65536}, // wraps
        {true, -30000, 127, 0, -10000, false, 65536 - 40000},
        {true, 30000, 127, 0, 10000, true, (40000 - 65536) >> 8},
        {false, -20000, 127, 0, 0, true, -78}, // -78.125
        {false, -20160, 127, 0, 0, true, -79}, // -78.75: the top bit is clear
    };
    MasterOn();
    for (const Case& c : cases) {
        ConstantChannel(0, c.a, c.volumeA, 90, c.shiftA);
        ConstantChannel(1, c.b, 127, 0);
        Mix(4, nullptr); // past the lead-in of the first start
        Write32(REG_SNDCAP0DAD, CAPTURE);
        Write16(REG_SNDCAP0LEN, 16);
        Write8(REG_SNDCAP0CNT, (u8)(SNDCAPCNT_START | SNDCAPCNT_CHANNEL_SOURCE | (c.add ? SNDCAPCNT_ADD : 0) |
                                    (c.pcm8 ? SNDCAPCNT_PCM8 : 0)));
        Mix(20, nullptr); // the 17th crossing writes the first sample
        const s32 got = c.pcm8 ? (s8)mmu.mainRam[CAPTURE & mmu.mainRamMask8] : (s16)Peek16(CAPTURE);
        EXPECT_EQ(got, c.want) << "add " << c.add << " a " << c.a << " b " << c.b << " pcm8 " << c.pcm8;
        Write8(REG_SNDCAP0CNT, 0);
    }
}

TEST_F(SpuMix, PlainModeCaptureWritesSilenceAndWrapsAtItsEnd) {
    coreSettings.spuAdvancedCapture = false;
    MasterOn();
    ConstantChannel(1, 7777, 127, 0);
    for (u32 i = 0; i < 16; i++)
        Poke16(CAPTURE + 2 * i, 0xEEEE);
    Write32(REG_SNDCAP0DAD, CAPTURE);
    Write16(REG_SNDCAP0LEN, 2); // 8 bytes: four halfwords
    Write8(REG_SNDCAP0CNT, SNDCAPCNT_START);
    Mix(6, nullptr);
    for (u32 i = 0; i < 4; i++)
        EXPECT_EQ(Peek16(CAPTURE + 2 * i), 0u);
    EXPECT_EQ(Peek16(CAPTURE + 8), 0xEEEE) << "the unit wraps at its end";
    EXPECT_EQ(Core().captures[0].writePointer, CAPTURE + 4);

    // One-shot: the fourth write ends it and clears the busy bit; nothing more is written.
    Write8(REG_SNDCAP0CNT, SNDCAPCNT_START | SNDCAPCNT_ONESHOT);
    Mix(3, nullptr);
    EXPECT_EQ(Spu_ReadReg8(REG_SNDCAP0CNT) & SNDCAPCNT_START, SNDCAPCNT_START);
    Mix(1, nullptr);
    EXPECT_EQ(Spu_ReadReg8(REG_SNDCAP0CNT), SNDCAPCNT_ONESHOT);
    Poke16(CAPTURE, 0xEEEE);
    Mix(6, nullptr);
    EXPECT_EQ(Peek16(CAPTURE), 0xEEEE);
    EXPECT_EQ(Core().captures[0].writePointer, CAPTURE + 8);
}

TEST_F(SpuMix, CaptureWritesTripTheWatchListAndDropCompiledCode) {
    MasterOn();
    ConstantChannel(1, 1, 127, 0);
    std::vector<void*> blocks(mmu.mainRamMask8 / 2 + 1, (void*)&blocks);
    jitBlocks.mainRam = blocks.data();
    WriteWatchList.push_back(CAPTURE + 2);
    coreSettings.spuAdvancedCapture = false;
    Write32(REG_SNDCAP0DAD, CAPTURE);
    Write16(REG_SNDCAP0LEN, 4);
    Write8(REG_SNDCAP0CNT, SNDCAPCNT_START);
    Mix(1, nullptr);
    EXPECT_EQ(executeEnabled.load(), 1);
    Mix(1, nullptr);
    EXPECT_EQ(executeEnabled.load(), 0) << "the write of the watched halfword stops the frame";
    EXPECT_EQ(blocks[(CAPTURE & mmu.mainRamMask16) / 2], nullptr);
    EXPECT_EQ(blocks[(CAPTURE & mmu.mainRamMask16) / 2 + 2], &blocks) << "only written halfwords are dropped";
    WriteWatchList.clear();
    jitBlocks.mainRam = nullptr;
}

TEST_F(SpuMix, EachScanlineMixesItsShareOfTheFrameSamples) {
    SpuSampleFraction = 0.5;
    Spu_EmulateScanline();
    EXPECT_NEAR(SpuSampleFraction, 0.3028, 1e-4);
    SpuSampleFraction = 0;
    u32 total = 0;
    for (int line = 0; line < 263; line++) {
        const double before = SpuSampleFraction;
        Spu_EmulateScanline();
        total += (u32)(before + SPU_SAMPLES_PER_SCANLINE);
    }
    EXPECT_EQ(total, 737u);
    EXPECT_NEAR(SpuSampleFraction, 0.1365, 1e-4);
}

} // namespace

namespace {

TEST_F(SpuMix, InSynchModeZeroTheEmulatedUnitMixesOnlyWhileSomethingRecords) {
    MasterOn();
    ConstantChannel(0, 3000, 127, 0);
    Spu_SetSynchMode(0, SpuSynchMethod);
    Core().outputBuffer[0] = 1234;
    const s32 position = Ch(0).position;
    for (int line = 0; line < 4; line++)
        Spu_EmulateScanline();
    EXPECT_EQ(Core().outputBuffer[0], 1234) << "nothing mixed";
    EXPECT_GT(Ch(0).position, position) << "but the channels advance";
    const std::string path = ::testing::TempDir() + "spu_mix_" + std::to_string(getpid()) + ".wav";
    ASSERT_TRUE(WavRecorder_Open(path.c_str(), WAV_SOURCE_CORE));
    Spu_EmulateScanline();
    WavRecorder_Close();
    std::remove(path.c_str());
    EXPECT_EQ(Core().outputBuffer[0], 3000) << "a recording makes the unit mix";
    Spu_SetSynchMode(1, SpuSynchMethod);
}

} // namespace
