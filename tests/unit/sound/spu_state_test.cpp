/*
 * Saves the sound unit to memory and loads it back, in the current layout and in older ones, and
 * checks what survives, what is derived and what is refused. Busy sets up a unit with several
 * formats and a capture in progress; Save and Load move it through a byte vector, usually with
 * Spu_Init in between so that leftovers cannot satisfy a check. Older chunks come from cutting a
 * current one short or from OldChunk. The rejection test patches fields by byte offset, so its
 * numbers depend on the layout of version 8.
 */
#include <cmath>

#include "sound/spu_state.h"
#include "sound_fixture.h"
#include "utils/emufile.h"

namespace {

using SpuState = SoundTest;

constexpr u32 RAM = 0x02400000;

std::vector<u8> Save() {
    std::vector<u8> bytes;
    EMUFILE_MEMORY os(&bytes);
    Spu_SaveState(os);
    return bytes;
}

// Takes the bytes by value, so the stream works on its own copy and a caller can load the same
// state again.
bool Load(std::vector<u8> bytes) {
    EMUFILE_MEMORY is(&bytes);
    return Spu_LoadState(is);
}

// A busy unit: looping ADPCM, a square wave, noise and an active capture.
void Busy() {
    SoundTest::MasterOn(100, 1 << SOUNDCNT_LEFT.shift);
    // The ADPCM header: the low half is the initial predictor, 0, and the step index above it is
    // 0x20 = 32.
    WriteLE32(mmu.mainRam, RAM & mmu.mainRamMask32, 0x00200000);
    for (u32 i = 0; i < 32; i++)
        mmu.mainRam[(RAM + 4 + i) & mmu.mainRamMask8] = (u8)(i * 37);
    SoundTest::Program(0, SoundTest::Control(90, 20, SPU_FORMAT_ADPCM, 1), RAM, 0xF000, 2, 6);
    // This channel sets the rate of capture unit 0. Timer 0xF800 steps by 0.186 per output sample,
    // and 100 scanlines of about 2.80 samples make some 280, so the unit passes about 50 crossings
    // and its 16-entry FIFO is full by the end.
    SoundTest::Program(1, SoundTest::Control(127, 64, SPU_FORMAT_PCM16, 1, 2), RAM, 0xF800, 1, 4);
    SoundTest::Program(9, SoundTest::Control(64, 100, SPU_FORMAT_PSG, 0, 1, 5), 0, 0xFE00, 0, 0);
    SoundTest::Program(15, SoundTest::Control(64, 0, SPU_FORMAT_PSG, 0), 0, 0xFF00, 0, 0);
    SoundTest::Write32(REG_SNDCAP0DAD, RAM + 0x1000);
    SoundTest::Write16(REG_SNDCAP0LEN, 64);
    SoundTest::Write8(REG_SNDCAP0CNT, SNDCAPCNT_START);
    SoundTest::Write16(REG_SOUNDBIAS, 0x200);
    for (int line = 0; line < 100; line++)
        Spu_EmulateScanline();
}

TEST_F(SpuState, Version8RoundTripsExactlyAndLoopsReReadTheAdpcmHeader) {
    Busy();
    const std::vector<u8> first = Save();
    ASSERT_EQ(first.size(), SPU_STATE_SIZE_V8);
    EXPECT_EQ(ReadLE32(first.data(), 0), 8u);
    // A copy rather than a reference, because Spu_Init and the load below replace the channel's
    // state.
    const SpuChannel before = Ch(0);
    const double fraction = SpuSampleFraction;

    Spu_Init(SNDCORE_DUMMY, SPU_DEFAULT_BUFFER);
    ASSERT_TRUE(Load(first));
    // Equal bytes cover what is stored; the field checks that follow would catch a save and a load
    // that agree on dropping something.
    EXPECT_EQ(Save(), first);
    EXPECT_EQ(SpuSampleFraction, fraction);
    const SpuChannel& after = Ch(0);
    EXPECT_EQ(after.position, before.position);
    EXPECT_EQ(after.positionFraction, before.positionFraction);
    EXPECT_EQ(after.stepInteger, before.stepInteger);
    EXPECT_EQ(after.stepFraction, before.stepFraction);
    EXPECT_EQ(after.historyIndex, before.historyIndex);
    EXPECT_EQ(std::memcmp(after.history, before.history, sizeof(after.history)), 0);
    EXPECT_EQ(after.totalSamples, before.totalSamples) << "derived on load";
    EXPECT_EQ(after.adpcmLoopIndex, SPU_ADPCM_LOOP_RECOVER);
    EXPECT_EQ(after.adpcmPredictor, before.adpcmPredictor);
    EXPECT_EQ(Core().captures[0].fifo.count, 16);
}

// A unit that mixed silence (and so stopped looking at its channels) sounds again at once after
// a load or a register write that starts something.
TEST_F(SpuState, AQuietUnitSoundsAgainAfterALoadOrAWrite) {
    Busy();
    const std::vector<u8> busy = Save();
    const auto quietUnit = [] {
        Spu_Init(SNDCORE_DUMMY, SPU_DEFAULT_BUFFER);
        MasterOn();
        // Mixing with no channel started is what brings the unit to Quiet().
        Mix(4, nullptr);
        ASSERT_TRUE(Core().Quiet());
    };
    const auto sounds = [] {
        std::vector<s32> left, right;
        // At timer 0xFE00 a square wave steps by 0.742 per output sample, so 64 samples cover
        // about 47 steps, almost six periods of eight.
        Mix(64, &left, &right);
        for (size_t i = 0; i < left.size(); i++)
            if (left[i] != 0 || right[i] != 0) return true;
        return false;
    };
    quietUnit();
    ASSERT_TRUE(Load(busy));
    EXPECT_TRUE(sounds()) << "after a load";
    quietUnit();
    Program(11, Control(127, 64, SPU_FORMAT_PSG, 0, 0, 3), 0, 0xFE00, 0, 0);
    EXPECT_TRUE(sounds()) << "after a key-on";
}

TEST_F(SpuState, Version7LoadsWithTheDecoderOnItsNewestSampleAndNoSoundEnding) {
    // A one-shot that has just ended and is held, next to the busy unit.
    Busy();
    Poke16(RAM + 0x2000, 0x1111);
    Poke16(RAM + 0x2002, 0x2222);
    // One word of PCM16 is two samples. Timer 0xFF00 steps by 1.48 per output sample and 20
    // scanlines give about 56 of those, so the sound is long over when its tail is checked.
    Program(4, Control(127, 0, SPU_FORMAT_PCM16, 2) | SOUNDxCNT_HOLD.Mask(), RAM + 0x2000, 0xFF00, 0, 1);
    for (int line = 0; line < 20; line++)
        Spu_EmulateScanline();
    ASSERT_EQ(Ch(4).tail, SPU_TAIL_HELD);
    // Version 7 is version 8 without the channels' endings at the back.
    std::vector<u8> v7 = Save();
    v7.resize(SPU_STATE_SIZE_V7);
    // Byte 0 is the low byte of the little-endian version number, so this alone turns 8 into 7.
    v7[0] = 7;
    // Has to be read before Spu_Init resets the channel. The mask maps the index onto the four
    // history slots.
    const s16 newest = Ch(0).history[Ch(0).historyIndex & 3];
    Spu_Init(SNDCORE_DUMMY, SPU_DEFAULT_BUFFER);
    ASSERT_TRUE(Load(v7));
    EXPECT_EQ(Ch(0).adpcmPredictor, newest);
    EXPECT_EQ(Ch(4).tail, 0);
    EXPECT_EQ(Ch(4).heldSample, 0);
    const std::vector<u8> again = Save();
    ASSERT_TRUE(Load(again));
    EXPECT_EQ(Save(), again);
}

TEST_F(SpuState, LoadingBringsTheOutputCopyInLine) {
    Busy();
    const std::vector<u8> state = Save();
    Spu_Init(SNDCORE_DUMMY, SPU_DEFAULT_BUFFER);
    SpuCore output(64);
    SpuOutputCore = &output;
    // EXPECT and not ASSERT: a failed load must still reach the last line, which clears the global
    // pointer before the local unit it points to goes away.
    EXPECT_TRUE(Load(state));
    EXPECT_EQ(output.channels[9].position, Ch(9).position);
    EXPECT_EQ(output.masterVolume, 100);
    SpuOutputCore = nullptr;
}

// Older layouts, written field by field as those versions did.
struct OldChunk {
    // Values are appended little-endian and without padding, so the order of the calls is the
    // layout: 0x1234 goes in as 34 12, and a double as its 64-bit pattern, low half first.
    std::vector<u8> bytes;
    void U8(u8 v) { bytes.push_back(v); }
    void U16(u16 v) {
        U8((u8)v);
        U8((u8)(v >> 8));
    }
    void U32(u32 v) {
        U16((u16)v);
        U16((u16)(v >> 16));
    }
    void F64(double d) {
        u64 v;
        std::memcpy(&v, &d, 8);
        U32((u32)v);
        U32((u32)(v >> 32));
    }
    // One channel of versions 2-6; keyOn only from version 4.
    void Channel(u32 version, u32 n, u8 format, u8 shift, double position, double step) {
        U32(n);
        // The second of these bytes is the shift code and the seventh the format.
        for (u8 b : {(u8)127, shift, (u8)0, (u8)64, (u8)0, (u8)1, format, (u8)1})
            U8(b);
        U32(RAM);
        U16(0xFC00);
        // Loop start 1 and length 3 count words: for PCM16 that makes (1 + 3) * 2 = 8 samples, the
        // total the load has to derive.
        U16(1);
        U32(3);
        F64(position);
        F64(step);
        U32(0);
        U16(0x1234); // history 0
        U16(0);
        U32(5); // ADPCM index
        U16(0x7FFF);
        U16(0);
        if (version >= 4) U8(1);
    }
};

TEST_F(SpuState, Version6KeepsPositionsAsDoublesAndAShiftCodeOfFourMeansThree) {
    OldChunk c;
    c.U32(6);
    c.Channel(6, 0, SPU_FORMAT_PCM16, 4, 1.5, 0.25);
    for (u32 n = 1; n < 16; n++)
        c.Channel(6, n, SPU_FORMAT_PCM8, 0, 0, 0);
    c.F64(0.25);
    for (u8 b : {(u8)99, (u8)2, (u8)1, (u8)0, (u8)1, (u8)1})
        c.U8(b);
    c.U16(0x200);
    for (int k = 0; k < 2; k++) {
        for (int b = 0; b < 5; b++)
            c.U8(0);
        c.U32(RAM + 0x800);
        c.U16(16);
        c.U8(1);
        c.U32(RAM + 0x810);
        c.U32(RAM + 0x840);
        c.F64(3.5); // step fraction 0x80000000, sample counter 3
    }
    // Both FIFOs come after both units instead of each beside its own. The third word is the tail,
    // read back below as 5.
    for (int k = 0; k < 2; k++) {
        c.U32(1);
        c.U32(2);
        c.U32(5);
        c.U32(3);
        for (int e = 0; e < 16; e++)
            c.U16((u16)e);
    }
    ASSERT_TRUE(Load(c.bytes));
    // 1.5 splits into 1 and 0.5 * 2^32 = 0x80000000, and the step 0.25 into 0 and 0x40000000.
    EXPECT_EQ(Ch(0).position, 1);
    EXPECT_EQ(Ch(0).positionFraction, 0x80000000u);
    EXPECT_EQ(Ch(0).stepInteger, 0u);
    EXPECT_EQ(Ch(0).stepFraction, 0x40000000u);
    EXPECT_EQ(Ch(0).dataShift, 3);
    EXPECT_EQ(Ch(0).history[0], 0x1234);
    EXPECT_EQ(Ch(0).totalSamples, 8u);
    EXPECT_EQ(Ch(0).historyIndex, 0);
    EXPECT_EQ(Core().masterVolume, 99);
    EXPECT_EQ(Core().captures[1].stepFraction, 0x80000000u);
    EXPECT_EQ(Core().captures[1].sampleCounter, 3u);
    EXPECT_EQ(Core().captures[1].fifo.tail, 5);
    EXPECT_EQ(SpuSampleFraction, 0.25);
}

TEST_F(SpuState, Version3TakesTheMasterControlFromTheSavedRegister) {
    OldChunk c;
    c.U32(3);
    for (u32 n = 0; n < 16; n++)
        c.Channel(3, n, SPU_FORMAT_PSG, 0, 2, 1);
    c.F64(0.5);
    // The chunk ends at the sample fraction, so volume and enable can only come from this
    // register, which must be set before the load. Left source 3 is there to show that the load
    // does not take it over.
    WriteLE16(mmu.arm7Io, REG_SOUNDCNT, (u16)(SOUNDCNT_ENABLE.Mask() | 0x7F | 3 << SOUNDCNT_LEFT.shift));
    ASSERT_TRUE(Load(c.bytes));
    EXPECT_EQ(Core().masterVolume, 0x7F);
    EXPECT_EQ(Core().masterEnable, 1);
    EXPECT_EQ(Core().leftSource, 0) << "the other master fields stay at their reset";
    EXPECT_EQ(Core().bias, SOUNDBIAS_DEFAULT) << "a bias of 0 would cut every negative sample";
    EXPECT_EQ(Core().captures[0].active, 0);
    EXPECT_EQ(Ch(7).position, 2);
}

TEST_F(SpuState, AChunkTheUnitCannotTakeFailsAndChangesNothing) {
    Busy();
    const std::vector<u8> good = Save();
    // With 56 bytes for each of the 16 channels, the sample fraction lies at 4 + 16 * 56 = 900.
    // Limits worth knowing: FIFO slots end at 15, so tail 16 is refused, but a count of 16 is a
    // full FIFO and loads, hence 17. The largest step, from timer 0xFFFF, is about 379.98, which
    // puts 381 out of reach.
    const u32 channel0 = 4, fields = channel0 + 4; // after the version, then channel 0's number
    struct Case {
        const char* what;
        u32 offset;
        int size;
        u64 value;
    } cases[] = {
        {"format 4", fields + 6, 1, 4},
        {"shift code 5", fields + 1, 1, 5},
        {"ADPCM index 89", channel0 + 56 - 7, 4, 89},
        {"FIFO tail 16", 4 + 16 * 56 + 8 + 8 + 56 + 8, 4, 16},
        {"FIFO count 17", 4 + 16 * 56 + 8 + 8 + 56 + 12, 4, 17},
        {"fraction not a number", 4 + 16 * 56, 8, 0x7FF8000000000000ull},
        {"a step no timer gives", channel0 + 37, 4, 381}, // step integer
        {"an ending of 5 fetches", SPU_STATE_SIZE_V7, 1, 5},
    };
    for (const Case& c : cases) {
        std::vector<u8> bad = good;
        // Patches the field low byte first: 89 in four bytes becomes 59 00 00 00.
        for (int b = 0; b < c.size; b++)
            bad[c.offset + b] = (u8)(c.value >> (8 * b));
        // Each case starts from a fresh unit holding the good state, so the comparison after the
        // refused load shows even a partly applied chunk.
        Spu_Init(SNDCORE_DUMMY, SPU_DEFAULT_BUFFER);
        ASSERT_TRUE(Load(good));
        EXPECT_FALSE(Load(bad)) << c.what;
        EXPECT_EQ(Save(), good) << c.what << ": the unit changed";
    }
    // Two bytes are too few for the four-byte version number.
    EXPECT_FALSE(Load({1, 0})) << "no version";
}

} // namespace
