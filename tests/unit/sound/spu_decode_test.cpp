// Sample fetch, decoding and interpolation, checked against the hardware's rules: the start
// delays (the period of the start bit counts as the first), the ends of one-shot sounds and
// hold, the published IMA ADPCM tables, the square-wave duty and the noise generator.
#include <cmath>

#include "sound/spu_tables.h"
#include "sound_fixture.h"

namespace {

using SpuDecode = SoundTest;

constexpr u32 RAM = 0x02200000;

// The published step table, from its generating recurrence and its three fixed entries.
std::vector<s32> PublishedAdpcmSteps() {
    std::vector<s32> t(89);
    u32 x = 0x000776D2;
    for (int i = 0; i < 89; i++) {
        t[i] = (s32)(x >> 16);
        x += x / 10;
    }
    t[3] = 0x0A;
    t[4] = 0x0B;
    t[88] = 0x7FFF;
    return t;
}

TEST_F(SpuDecode, Pcm16PlaysEachSourceSampleAtTheTimerRateAfterThreeSamples) {
    MasterOn();
    const u32 words = 64;
    for (u32 i = 0; i < words * 2; i++)
        Poke16(RAM + 2 * i, (u16)(s16)(i * 200 - 12000));
    const u16 timer = 0xFD00; // 16756991 / 768 Hz: about 0.495 source samples per output sample
    Program(0, Control(127, 0, SPU_FORMAT_PCM16, 2), RAM, timer, 0, words);
    const u64 step = ((u64)Ch(0).stepInteger << 32) | Ch(0).stepFraction;
    std::vector<s32> left, right;
    Mix(200, &left, &right);
    for (u32 j = 0; j < 200; j++) {
        // After j + 1 output samples, floor((j + 1) x step) source positions were fetched,
        // starting at -2 (-3 is the period of the start).
        const s64 newest = (s64)(((u64)(j + 1) * step) >> 32) - 3;
        const s32 want = newest < 0 ? 0 : (s16)(newest * 200 - 12000);
        ASSERT_EQ(left[j], want) << "output sample " << j;
        ASSERT_EQ(right[j], 0) << "pan 0 is left only";
    }
}

TEST_F(SpuDecode, Pcm8SamplesAreTheHighByteOfPcm16AndOneShotEndsClearTheStatus) {
    MasterOn();
    const s8 data[8] = {1, -1, 127, -128, 5, 6, 7, 8};
    for (u32 i = 0; i < 8; i++)
        Poke8(RAM + i, (u8)data[i]);
    // Without and with hold: the busy bit clears as the last sample's period begins; that
    // sample is heard to the period's end, and under hold until hold is cleared.
    for (const u32 hold : {0u, 1u}) {
        Program(1, Control(127, 0, SPU_FORMAT_PCM8, 2) | hold << 15, RAM, 0, 0, 2);
        UnitStep(1);
        std::vector<s32> left, busy;
        for (int j = 0; j < 14; j++) {
            Mix(1, &left);
            busy.push_back(Spu_ReadReg8(ChannelReg(1, SOUNDx_CNT + 3)) >> 7);
        }
        const s32 end = hold ? 2048 : 0;
        const s32 want[14] = {0, 0, 256, -256, 32512, -32768, 1280, 1536, 1792, 2048, end, end, end, end};
        for (int j = 0; j < 14; j++) {
            EXPECT_EQ(left[j], want[j]) << "output sample " << j << " hold " << hold;
            EXPECT_EQ(busy[j], j < 9 ? 1 : 0) << "output sample " << j << " hold " << hold;
        }
        Write8(ChannelReg(1, SOUNDx_CNT + 1), 0); // hold cleared: the held sample goes at once
        left.clear();
        Mix(1, &left);
        EXPECT_EQ(left[0], 0) << "hold " << hold;
        EXPECT_EQ(Ch(1).Sounding(), false) << "hold " << hold;
        MasterOn(); // start and busy are one bit: an ended sound is not keyed on again
        EXPECT_EQ(Ch(1).status, 0) << "hold " << hold;
    }
}

TEST_F(SpuDecode, ARestartUnderHoldKeepsTheOldLevelForOnePeriodThenTwoSilentOnes) {
    MasterOn();
    for (u32 i = 0; i < 16; i++)
        Poke8(RAM + i, (u8)(i < 8 ? 0x10 : 0x20));
    const u16 timer = (u16)(65536 - 16723); // 1002 Hz: 44 output samples a period
    Program(2, Control(127, 0, SPU_FORMAT_PCM8, 2) | SOUNDxCNT_HOLD.Mask(), RAM, timer, 0, 2);
    Mix(3 * 44 + 8 * 44 + 44, nullptr); // about 44 output samples a period; well past the end
    std::vector<s32> left;
    Mix(4, &left);
    ASSERT_EQ(left, std::vector<s32>(4, 0x1000)) << "the last sample, held";
    Write32(ChannelReg(2, SOUNDx_SAD), RAM + 8);
    Write32(ChannelReg(2, SOUNDx_CNT), Control(127, 0, SPU_FORMAT_PCM8, 2) | SOUNDxCNT_HOLD.Mask());
    left.clear();
    Mix(5 * 44, &left);
    const u64 step = ((u64)Ch(2).stepInteger << 32) | Ch(2).stepFraction;
    for (u32 j = 0; j < left.size(); j++) {
        const u64 fetched = ((u64)(j + 1) * step) >> 32; // positions -2, -1, 0, ...
        const s32 want = fetched == 0 ? 0x1000 : (fetched < 3 ? 0 : 0x2000);
        ASSERT_EQ(left[j], want) << "output sample " << j;
    }
}

TEST_F(SpuDecode, LoopingPcmReturnsToTheLoopStartAndAnEmptyLoopStops) {
    MasterOn();
    for (u32 i = 0; i < 8; i++)
        Poke16(RAM + 2 * i, (u16)(100 * (i + 1)));
    Program(2, Control(127, 0, SPU_FORMAT_PCM16, 1), RAM, 0, 1, 3); // loop start word 1, 3 words looped
    UnitStep(2);
    std::vector<s32> left;
    Mix(3 + 8 + 6 + 6, &left);
    // Samples 0-7 once, then 2-7 (the loop starts at word 1 = sample 2) again and again.
    for (int j = 0; j < 8; j++)
        EXPECT_EQ(left[2 + j], 100 * (j + 1));
    for (int j = 0; j < 12; j++)
        EXPECT_EQ(left[10 + j], 100 * (2 + j % 6 + 1)) << "loop pass sample " << j;
    EXPECT_EQ(Ch(2).status, 1);

    // A loop of no samples would wrap for ever: it stops at the end instead.
    Program(3, Control(127, 0, SPU_FORMAT_PCM16, 1), RAM, 0, 2, 0);
    UnitStep(3);
    Mix(3 + 4, nullptr);
    EXPECT_EQ(Ch(3).status, 0);
}

TEST_F(SpuDecode, AdpcmDecodesWithThePublishedTablesFromTheHeaderSample) {
    MasterOn();
    const auto steps = PublishedAdpcmSteps();
    for (int i = 0; i < 89; i++)
        ASSERT_EQ(SpuAdpcmStepTable[i], steps[i]) << "step table entry " << i;
    // Header: initial sample -1234, index 30; then 24 nibbles, low nibble first.
    const u8 nibbles[24] = {7, 7, 7, 0, 8, 15, 3, 12, 1, 9, 4, 4, 15, 15, 15, 15, 7, 0, 2, 10, 6, 14, 5, 13};
    WriteLE32(mmu.mainRam, RAM & mmu.mainRamMask32, (u32)(u16)-1234 | 30u << 16);
    for (int i = 0; i < 12; i++)
        Poke8(RAM + 4 + i, (u8)(nibbles[2 * i] | nibbles[2 * i + 1] << 4));
    Program(4, Control(127, 0, SPU_FORMAT_ADPCM, 2), RAM, 0, 0, 4);
    UnitStep(4);
    std::vector<s32> left;
    Mix(2 + 8 + 24, &left);
    s32 value = -1234, index = 30;
    for (int n = 0; n < 24; n++) {
        const s32 diff = (steps[index] * (2 * (nibbles[n] & 7) + 1)) >> 3;
        value += (nibbles[n] & 8) ? -diff : diff;
        value = value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
        static const int MOVE[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
        index = std::clamp(index + MOVE[nibbles[n] & 7], 0, 88);
        ASSERT_EQ(left[10 + n], value) << "nibble " << n;
    }
    // Eleven silent periods with the start's own: the header's sample is never heard by itself.
    for (int j = 0; j < 10; j++)
        EXPECT_EQ(left[j], 0) << "lead-in sample " << j;
}

TEST_F(SpuDecode, AdpcmStepsAtIndexZeroAndAnOutOfRangeHeaderIndex) {
    struct Case {
        u8 headerIndex;
        u8 nibble;
        s32 change;
        s32 indexAfter;
    } cases[] = {
        {0, 7, 13, 8},      // (7 x 15) >> 3
        {0, 8, 0, 0},       // -(7 >> 3)
        {0, 4, 7, 2},       // (7 x 9) >> 3
        {88, 0, 4095, 87},  // 32767 >> 3
        {127, 0, 4095, 87}, // past the tables: taken as the last row
    };
    MasterOn();
    for (const Case& c : cases) {
        WriteLE32(mmu.mainRam, RAM & mmu.mainRamMask32, 1000u | (u32)c.headerIndex << 16);
        Poke8(RAM + 4, c.nibble);
        Program(5, Control(127, 0, SPU_FORMAT_ADPCM, 2), RAM, 0, 0, 4);
        UnitStep(5);
        std::vector<s32> left;
        Mix(11, &left);
        EXPECT_EQ(left[10] - 1000, c.change) << "index " << (int)c.headerIndex << " nibble " << (int)c.nibble;
        EXPECT_EQ(Ch(5).adpcmIndex, c.indexAfter)
            << "index " << (int)c.headerIndex << " nibble " << (int)c.nibble;
        Write32(ChannelReg(5, SOUNDx_CNT), 0);
    }
}

TEST_F(SpuDecode, LoopingAdpcmRestoresTheDecoderStateOfTheLoopStart) {
    MasterOn();
    WriteLE32(mmu.mainRam, RAM & mmu.mainRamMask32, 0u | 10u << 16);
    u8 bytes[12];
    for (int i = 0; i < 12; i++)
        Poke8(RAM + 4 + i, bytes[i] = (u8)(i * 37 + 0x17));
    Program(6, Control(127, 0, SPU_FORMAT_ADPCM, 1), RAM, 0, 2, 2); // loop from word 2 (nibble 16)
    UnitStep(6);
    std::vector<s32> left;
    Mix(2 + 32 + 16, &left);
    // Decoded with the published tables from sample 0 at index 10; the last sample before the
    // wrap is heard like every other.
    s32 value = 0, index = 10;
    for (int p = 8; p < 32; p++) {
        const u32 nibble = (bytes[(p - 8) / 2] >> (4 * (p & 1))) & 15;
        const s32 diff = (SpuAdpcmStepTable[index] * (2 * (nibble & 7) + 1)) >> 3;
        value = std::clamp(value + ((nibble & 8) ? -diff : diff), -32768, 32767);
        static const int MOVE[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
        index = std::clamp(index + MOVE[nibble & 7], 0, 88);
        EXPECT_EQ(left[2 + p], value) << "position " << p;
    }
    // Positions 16-31 repeat with the same values after the wrap.
    for (int j = 0; j < 16; j++)
        EXPECT_EQ(left[2 + 32 + j], left[2 + 16 + j]) << "loop sample " << j;
    EXPECT_EQ(Ch(6).status, 1);
}

TEST_F(SpuDecode, SquareWaveDutyIsHighForDutyPlusOneOfEightSteps) {
    MasterOn();
    for (u32 duty = 0; duty < 8; duty++) {
        Program(8 + duty % 6, Control(127, 0, SPU_FORMAT_PSG, 0, 0, duty), 0, 0, 0, 0);
        UnitStep(8 + duty % 6);
        std::vector<s32> left;
        Mix(64, &left); // the first step is fetched at the end of the start's period
        int high = 0;
        for (int j = 0; j < 64; j++) {
            ASSERT_TRUE(left[j] == 32767 || left[j] == -32767);
            high += left[j] > 0;
            EXPECT_EQ(left[j], left[(j + 8) % 64]) << "period of eight, duty " << duty;
        }
        EXPECT_EQ(high, 8 * (int)(duty + 1)) << "duty " << duty;
        for (int j = 0; j < 8; j++)
            EXPECT_EQ(left[j], j < 7 - (int)duty ? -32767 : 32767)
                << "a duty cycle starts with its low part, duty " << duty << " step " << j;
        Write32(ChannelReg(8 + duty % 6, SOUNDx_CNT), 0);
    }
}

TEST_F(SpuDecode, NoiseFollowsTheFifteenBitGenerator) {
    MasterOn();
    Program(14, Control(127, 0, SPU_FORMAT_PSG, 0), 0, 0, 0, 0);
    UnitStep(14);
    std::vector<s32> left;
    Mix(500, &left);
    const u16 firstRegisters[8] = {0x5FFF, 0x4FFF, 0x47FF, 0x43FF, 0x41FF, 0x40FF, 0x407F, 0x403F};
    u32 x = 0x7FFF;
    for (int j = 0; j < 500; j++) {
        const bool carry = x & 1;
        x >>= 1;
        if (carry) x ^= 0x6000;
        if (j < 8) {
            EXPECT_EQ(x, firstRegisters[j]);
        }
        ASSERT_EQ(left[j], carry ? -32767 : 32767) << "step " << j;
    }
    EXPECT_EQ(Ch(14).noise, x);
}

TEST_F(SpuDecode, PsgFormatIsSilentOnChannelsZeroToSevenAndSquareOnlyUpToThirteen) {
    MasterOn();
    Program(0, Control(127, 0, SPU_FORMAT_PSG, 0, 0, 3), 0, 0, 0, 0);
    Program(13, Control(127, 127, SPU_FORMAT_PSG, 0, 0, 3), 0, 0, 0, 0);
    UnitStep(0);
    UnitStep(13);
    std::vector<s32> left, right;
    Mix(16, &left, &right);
    for (int j = 0; j < 16; j++) {
        EXPECT_EQ(left[j], 0) << "channel 0";
        EXPECT_EQ(right[j], (j & 7) >= 4 ? 32767 : -32767) << "channel 13 is a square wave";
    }
}

TEST_F(SpuDecode, InterpolationTablesAndModesBetweenTwoSamples) {
    EXPECT_EQ(SpuCatmullRomTable[0][0], 0);
    EXPECT_EQ(SpuCatmullRomTable[0][1], 32768);
    const u16 mid[4] = {2048, 18432, 18432, 2048}, last[4] = {0, 8, 32767, 7};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(SpuCatmullRomTable[1024][k], mid[k]);
        EXPECT_EQ(SpuCatmullRomTable[2047][k], last[k]);
    }
    EXPECT_EQ(SpuCosineTable[0], 0);
    EXPECT_EQ(SpuCosineTable[4096], 32767);
    EXPECT_EQ(SpuCosineTable[8191], 65535);

    // Halfway from -32768 to 32767: the full swing must not overflow the products.
    struct Case {
        int mode;
        s32 want;
    } cases[] = {{SPU_INTERPOLATION_NONE, 32767},
                 {SPU_INTERPOLATION_LINEAR, -32768 + (65535 * 32768 >> 16)},
                 {SPU_INTERPOLATION_COSINE, -32768 + (65535 * 32767 >> 16)}};
    MasterOn();
    for (const Case& c : cases) {
        coreSettings.spuInterpolationMode = c.mode;
        Poke16(RAM, 0x8000);
        Poke16(RAM + 2, 0x7FFF);
        Program(7, Control(127, 0, SPU_FORMAT_PCM16, 2), RAM, 0, 0, 4);
        Ch(7).stepInteger = 0;
        Ch(7).stepFraction = 0x80000000u;
        Ch(7).position = 0;
        Ch(7).positionFraction = 0;
        std::vector<s32> left;
        Mix(5, &left); // fetches at the 2nd and 4th output; the 5th lies halfway between them
        EXPECT_EQ(left[4], c.want) << "mode " << c.mode;
        Write32(ChannelReg(7, SOUNDx_CNT), 0);
    }
}

} // namespace
