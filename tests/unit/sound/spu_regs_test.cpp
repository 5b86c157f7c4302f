/*
 * Checks what register writes do to the channels, the master control and the capture units, and
 * what register reads give back. A test writes through the fixture's Write8, Write16, Write32 or
 * Program, then looks at the decoded fields through Ch(n) and Core(), or at the value one of the
 * Spu_ReadReg functions returns. The width and order of the writes matter: some accesses evaluate
 * key-on and others do not, so merging two writes into one can change what a test proves.
 */
#include <string>

#include "sound_fixture.h"

namespace {

using SpuRegs = SoundTest;

constexpr u32 RAM = 0x02100000;

TEST_F(SpuRegs, StartBitStartsStopsAndNeverRestartsAPlayingChannel) {
    MasterOn();
    Program(4, Control(127, 64, SPU_FORMAT_PCM16, 1), RAM, 0xFC00, 0, 16);
    ASSERT_EQ(Ch(4).status, 1);
    EXPECT_EQ(Ch(4).position, -2);
    // Timer 0xFC00 gives 16756991 / 1024 / 44100 = 0.371 source samples per output sample, so
    // three output samples add 1.11 and carry the position past -2. One or two would leave the
    // whole position unchanged, and a restart would go unnoticed.
    Spu_MixSpan(true, Core(), 3);
    const s32 advanced = Ch(4).position;
    ASSERT_GT(advanced, -2);
    Write32(ChannelReg(4, SOUNDx_CNT), Control(100, 64, SPU_FORMAT_PCM16, 1));
    EXPECT_EQ(Ch(4).position, advanced) << "a set start bit must not restart a playing channel";
    EXPECT_EQ(Ch(4).volume, 100);
    Write32(ChannelReg(4, SOUNDx_CNT), Control(100, 64, SPU_FORMAT_PCM16, 1) & ~SOUNDxCNT_START.Mask());
    EXPECT_EQ(Ch(4).status, 0);
    EXPECT_EQ(Spu_ReadReg32(ChannelReg(4, SOUNDx_CNT)) & SOUNDxCNT_START.Mask(), 0u);
}

TEST_F(SpuRegs, KeyOnIsEvaluatedOnlyByTheWritesThatCoverTheStartBitOrTheMasterControl) {
    Program(2, Control(127, 0, SPU_FORMAT_PCM8, 1), RAM, 0, 0, 4);
    ASSERT_EQ(Ch(2).status, 0) << "master enable is clear";
    Write8(REG_SOUNDCNT + 1, 0x80); // enable through the high byte: no key-on evaluation
    EXPECT_EQ(Core().masterEnable, 1);
    EXPECT_EQ(Ch(2).status, 0);
    Write16(ChannelReg(2, SOUNDx_CNT), 127); // low half of the control: no evaluation either
    EXPECT_EQ(Ch(2).status, 0);
    // Shifting right by 24 leaves the control's top byte with the format, the repeat mode and the
    // start bit. The values equal those already set, so the write changes no setting and only adds
    // the evaluation.
    Write8(ChannelReg(2, SOUNDx_CNT + 3), (u8)(Control(0, 0, SPU_FORMAT_PCM8, 1) >> 24));
    EXPECT_EQ(Ch(2).status, 1) << "the byte with the start bit evaluates key-on";

    Program(3, Control(127, 0, SPU_FORMAT_PSG, 0), 0, 0, 0, 0);
    EXPECT_EQ(Ch(3).status, 1);
    // 127 has the enable bit clear. The channels' own start bits stay set, which is why the 32-bit
    // write below brings both back without touching their controls.
    Write16(REG_SOUNDCNT, 127); // master enable cleared by a 16-bit write stops every channel
    EXPECT_EQ(Ch(2).status, 0);
    EXPECT_EQ(Ch(3).status, 0);
    Write32(REG_SOUNDCNT, SOUNDCNT_ENABLE.Mask() | 127); // and setting it again restarts the keyed ones
    EXPECT_EQ(Ch(2).status, 1);
    EXPECT_EQ(Ch(3).status, 1);
}

TEST_F(SpuRegs, ZeroLengthStopsSampledFormatsButNotSquareWaves) {
    MasterOn();
    // The capture has to begin before Program, because the key-on inside it prints the message.
    testing::internal::CaptureStdout();
    Program(5, Control(127, 0, SPU_FORMAT_PCM16, 2), RAM, 0, 0, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "INFO: Stopping channel 5 due to zero length\n");
    EXPECT_EQ(Ch(5).status, 0);
    // Same zero length and loop start as above, but a square wave is computed rather than fetched,
    // so it has no end of data to reach. It also starts at 0, without the lead-in of two positions
    // seen with PCM16.
    Program(9, Control(127, 0, SPU_FORMAT_PSG, 0), 0, 0, 0, 0);
    EXPECT_EQ(Ch(9).status, 1);
    EXPECT_EQ(Ch(9).position, 0);
    EXPECT_EQ(Ch(9).noise, 0x7FFF);
}

TEST_F(SpuRegs, TimerGivesTheSourceRateAsA32Point32StepRoundedUp) {
    // The channel plays 16756991 / (65536 - timer) source samples per second; the step is that
    // over 44100, rounded up in the last fraction bit.
    struct Case {
        u16 timer;
    } cases[] = {{0xFFF0}, {0xFC00}, {0x0000}, {0xFFFF}, {0xFE2F}};
    for (const Case& c : cases) {
        Write16(ChannelReg(0, SOUNDx_TMR), c.timer);
        const unsigned __int128 num = (unsigned __int128)16756991 << 32;
        const unsigned __int128 den = (unsigned __int128)44100 * (65536 - c.timer);
        // Adding den - 1 before dividing rounds up. Timer 0xFFFF leaves a divisor of 1 * 44100 and
        // the largest step, about 379.98; timer 0 divides by 65536 * 44100 and gives the smallest,
        // about 0.0058.
        const u64 want = (u64)((num + den - 1) / den);
        EXPECT_EQ(((u64)Ch(0).stepInteger << 32) | Ch(0).stepFraction, want) << "timer " << c.timer;
    }
    Write16(ChannelReg(0, SOUNDx_TMR), 0xFFF0);
    EXPECT_EQ(Ch(0).stepInteger, 23u); // 16756991 / 16 / 44100 = 23.748...
}

TEST_F(SpuRegs, FieldsReadBackByWidthAndWriteOnlyRegistersReadZero) {
    Write32(ChannelReg(7, SOUNDx_CNT), 0x7B05837Fu & ~SOUNDxCNT_START.Mask()); // every field set, start clear
    Write32(ChannelReg(7, SOUNDx_SAD), 0xFFFFFFFF);
    Write32(ChannelReg(7, SOUNDx_TMR), 0x1234ABCD);
    Write32(ChannelReg(7, SOUNDx_LEN), 0xFFFFFFFF);
    // The source keeps bits 2 to 26 only, so it is word aligned, and the length keeps 22 bits.
    // Timer and loop start share one 32-bit write as its low and high halves.
    EXPECT_EQ(Ch(7).sourceAddress, 0x07FFFFFCu);
    EXPECT_EQ(Ch(7).length, 0x3FFFFFu);
    EXPECT_EQ(Ch(7).timer, 0xABCD);
    EXPECT_EQ(Ch(7).loopStart, 0x1234);
    struct Read {
        u32 offset;
        int width;
        u32 want;
    } reads[] = {
        {ChannelReg(7, 0), 4, 0x7B05837F & ~SOUNDxCNT_START.Mask()},
        {ChannelReg(7, 0), 2, 0x837F},
        {ChannelReg(7, 2), 2, 0x7B05},
        {ChannelReg(7, 1), 1, 0x83},
        {ChannelReg(7, 3), 1, 0x7B},
        {ChannelReg(7, SOUNDx_TMR), 4, 0x1234ABCD},
        {ChannelReg(7, SOUNDx_TMR + 1), 1, 0xAB},
        {ChannelReg(7, SOUNDx_PNT), 2, 0x1234},
        {ChannelReg(7, SOUNDx_SAD), 4, 0},
        {ChannelReg(7, SOUNDx_LEN), 4, 0},
    };
    for (const Read& r : reads) {
        const u32 got = r.width == 4 ? Spu_ReadReg32(r.offset)
                                     : (r.width == 2 ? Spu_ReadReg16(r.offset) : Spu_ReadReg8(r.offset));
        EXPECT_EQ(got, r.want) << std::hex << "offset 0x" << r.offset << " width " << r.width;
    }
    Write32(REG_SOUNDCNT, 0xFFFFFFFF);
    // Bits 7 and 14 and the whole upper half are not kept: 0xFFFF without 0x0080 and 0x4000 is
    // 0xBF7F.
    EXPECT_EQ(Spu_ReadReg32(REG_SOUNDCNT), 0xBF7Fu);
    EXPECT_EQ(Spu_ReadReg8(REG_SOUNDCNT + 1), 0xBF);
    EXPECT_EQ(Spu_ReadReg32(0x50C), 0u) << "not a register";
}

TEST_F(SpuRegs, BiasAndCaptureRegistersKeepTheirOwnBits) {
    Write16(REG_SNDCAP0CNT, 0x0909); // add and PCM8 on both units, not started
    Write32(REG_SOUNDBIAS, 0xFFFFFFFF);
    EXPECT_EQ(Core().bias, 0x3FF);
    EXPECT_EQ(Spu_ReadReg16(REG_SNDCAP0CNT), 0x0909) << "a 32-bit bias write leaves the capture controls";
    const u8 bytes[4] = {0xFF, 0xEE, 0xDD, 0xFF};
    // Low byte first, these make 0xFFDDEEFF, and keeping bits 2 to 26 turns that into 0x07DDEEFC.
    // Each write must preserve what the earlier ones stored.
    for (u32 b = 0; b < 4; b++)
        Write8(REG_SNDCAP1DAD + b, bytes[b]);
    EXPECT_EQ(Core().captures[1].destination, 0x07DDEEFCu);
    Write8(REG_SNDCAP1DAD + 3, 0x01);
    EXPECT_EQ(Core().captures[1].destination, 0x01DDEEFCu) << "the top byte changes bits 24-26 only";
    EXPECT_EQ(Spu_ReadReg32(REG_SNDCAP1DAD), 0x01DDEEFCu);
}

TEST_F(SpuRegs, CaptureStartRestartsFromTheDestinationWithAnEmptyFifo) {
    Write32(REG_SNDCAP0DAD, RAM);
    Write16(REG_SNDCAP0LEN, 0);
    Write8(REG_SNDCAP0CNT, SNDCAPCNT_START);
    SpuCaptureUnit& c = Core().captures[0];
    EXPECT_EQ(c.endAddress, RAM + 4) << "length 0 makes a 4-byte buffer";
    // Moved by hand, like the FIFO entries, so that the restart has something to undo. Unlike a
    // playing channel, a running capture unit does start over when its start bit is written again.
    c.writePointer = RAM + 2;
    c.fifo.Push(1);
    c.fifo.Push(2);
    Write16(REG_SNDCAP0LEN, 8);
    Write8(REG_SNDCAP0CNT, SNDCAPCNT_START);
    EXPECT_EQ(c.writePointer, RAM);
    EXPECT_EQ(c.endAddress, RAM + 32);
    EXPECT_EQ(c.fifo.count, 0);
    EXPECT_EQ(Spu_ReadReg8(REG_SNDCAP0CNT), SNDCAPCNT_START);
    Write8(REG_SNDCAP0CNT, 0);
    EXPECT_EQ(c.active, 0);
    EXPECT_EQ(c.writePointer, RAM) << "a stop changes nothing else";
}

TEST_F(SpuRegs, SampleReadsSeeTheArm7BiosWhateverRuns) {
    mmu.arm7Bios[0x123] = 0x5A;
    WriteLE16(mmu.arm7Bios, 0x200, 0xBEEF);
    EXPECT_EQ(Spu_ReadSample8(0x123), 0x5A);
    EXPECT_EQ(Spu_ReadSample16(0x200), 0xBEEF);
    Poke16(RAM, 0x1357);
    EXPECT_EQ(Spu_ReadSample16(RAM), 0x1357);
}

TEST_F(SpuRegs, TheOutputCopyTakesEveryWriteAndReadsComeFromTheEmulatedUnit) {
    // A second unit beside the fixture's. The write names it explicitly, so the emulated unit's
    // timer stays 0.
    SpuCore copy(16);
    Spu_WriteReg32(&copy, ChannelReg(1, SOUNDx_TMR), 0x2222);
    EXPECT_EQ(copy.channels[1].timer, 0x2222);
    EXPECT_EQ(Spu_ReadReg16(ChannelReg(1, SOUNDx_TMR)), 0) << "reads come from the emulated unit";
}

} // namespace
