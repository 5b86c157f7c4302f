/*
 * Fills the geometry command FIFO through its packed port, its direct ports and GxFifoSend, then
 * takes entries out with GxFifoReceive to check decoding, order and limits. The fill level also
 * drives the status word, the geometry DMA trigger, the ARM9 interrupt bit and the CPU stall mask,
 * so several tests set a level and then look at one of these. The display FIFO, a separate ring
 * with its own head and tail, is covered at the end. The state is global, so tests that run
 * several cases reset the queue between them.
 */
#include "core/dma.h"
#include "core/gxfifo.h"
#include "core/io_registers.h"
#include "core/irq.h"
#include "core/machine.h"
#include "gpu/display_fifo.h"
#include "units_fixture.h"

namespace {
class GxFifoTest : public UnitsTest {
  protected:
    struct Entry {
        u8 command;
        u32 parameter;
    };
    // Takes entries until the queue reports empty, so the queue is consumed and a second call
    // returns nothing new.
    static std::vector<Entry> Drain() {
        std::vector<Entry> out;
        Entry e;
        while (GxFifoReceive(&e.command, &e.parameter))
            out.push_back(e);
        return out;
    }
};

TEST_F(GxFifoTest, PackedWordQueuesCommandsInOrder) {
    // Commands are taken from the low byte up: 0x10, 0x11, 0x15. The first needs one parameter and
    // holds back the two behind it, which need none.
    GxFifo_WritePacked(0x00151110);
    EXPECT_EQ(gxFifo.size, 0u) << "0x10 waits for its parameter";
    // The port now takes this word as the parameter of 0x10 and not as packed commands. It
    // completes 0x10 and lets the other two through.
    GxFifo_WritePacked(0xABCD);
    const auto got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].command, 0x10);
    EXPECT_EQ(got[0].parameter, 0xABCDu);
    EXPECT_EQ(got[1].command, 0x11);
    EXPECT_EQ(got[2].command, 0x15);
    EXPECT_EQ(gxFifo.paramsRemaining, 0u);
    GxFifo_WritePacked(0x41); // a new packed word starts at once
    EXPECT_EQ(Drain().size(), 1u);
}

TEST_F(GxFifoTest, PackedDecodingTable) {
    struct Case {
        std::vector<u32> writes;
        std::vector<u8> commands;
    };
    // Note the difference between bad codes: 0xFF is skipped and the 0x15 above it still runs,
    // while a low byte of 0x0F discards the whole word, 0x15 included. A command with several
    // parameters gives one entry for each, so 0x23 appears twice.
    const Case cases[] = {
        {{0x00000034}, {}},                       // waits for 32 parameters
        {{0x00004100 | 0x11}, {0x11, 0x41}},      // zero bytes between commands are skipped
        {{0x00001500 | 0x0F}, {}},                // a 0x01-0x0F low byte is no command
        {{0x000015FF}, {0x15}},                   // undefined codes are dropped
        {{0x00002315, 1, 2}, {0x15, 0x23, 0x23}}, // 0x23 takes two parameters
    };
    for (const Case& c : cases) {
        // Needed between cases: the first one leaves 0x34 waiting for parameters, and the next
        // case's word would be swallowed as one of them.
        GxFifo_Reset();
        for (u32 w : c.writes)
            GxFifo_WritePacked(w);
        const auto got = Drain();
        // Must be an ASSERT, since the loop below indexes the expected list by the number of
        // entries received.
        ASSERT_EQ(got.size(), c.commands.size()) << std::hex << c.writes[0];
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_EQ(got[i].command, c.commands[i]) << std::hex << c.writes[0];
    }
    GxFifo_Reset();
    GxFifo_WritePacked(0x34);
    for (u32 i = 0; i < 32; i++)
        GxFifo_WritePacked(i);
    EXPECT_EQ(gxFifo.size, 32u);
    EXPECT_EQ(gxFifo.paramsRemaining, 0u);
}

TEST_F(GxFifoTest, DirectPortSendsDefinedCommandsOnly) {
    GxFifo_WriteDirect(IoAddress(GxCommandPort(0x10)), 0);
    GxFifo_WriteDirect(IoAddress(GxCommandPort(0x3C)), 5); // undefined
    const auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].command, 0x10);
}

TEST_F(GxFifoTest, HalfFullStatusTriggersGeometryDma) {
    for (u32 i = 0; i < 128; i++)
        GxFifoSend(0x10, i);
    // Bit 25 means less than half full, and 128 entries are not less than half. Bits 16-24 hold
    // the count.
    EXPECT_EQ((gxStatus.read32() >> 25) & 1, 0u);
    EXPECT_EQ((gxStatus.read32() >> 16) & 0x1FF, 128u);
    // An enabled geometry-FIFO channel waiting for its trigger.
    DmaChannelUnit& ch = dmaChannels[0][0];
    ch.enable = 1;
    dmaEnabledMask |= 1u; // as the control write keeps it
    ch.startMode = DMA_START_GXFIFO;
    // Cleared so that the 1 checked below can only come from the receive.
    ch.checkPending = 0;
    u8 c;
    u32 p;
    // Going from 128 to 127 entries crosses the threshold, which sets bit 25 and triggers the
    // waiting channel in the same call.
    ASSERT_TRUE(GxFifoReceive(&c, &p));
    EXPECT_EQ((gxStatus.read32() >> 25) & 1, 1u);
    EXPECT_EQ(ch.triggered, 1u);
    EXPECT_EQ(ch.checkPending, 1u);
}

TEST_F(GxFifoTest, FullRingNeverOverwritesUnreadEntries) {
    // The ten sends beyond the capacity are dropped, so the newest entries are lost and the first
    // one out still carries parameter 0.
    for (u32 i = 0; i < GXFIFO_CAPACITY + 10; i++)
        GxFifoSend(0x10, i);
    EXPECT_EQ(gxFifo.size, GXFIFO_CAPACITY);
    u8 c;
    u32 p;
    ASSERT_TRUE(GxFifoReceive(&c, &p));
    EXPECT_EQ(p, 0u) << "the oldest entry survived";
    EXPECT_EQ((gxStatus.read32() >> 16) & 0x1FF, 0x1FFu) << "count saturates at 255 with bit 24";
}

TEST_F(GxFifoTest, BothPortsStallAboveTwoHundredFiftyFourEntries) {
    struct Case {
        bool packed;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        GxFifo_Reset();
        // Cleared by hand so that a stall from the packed pass cannot satisfy the check in the
        // direct pass.
        cpuStallMask = 0;
        for (u32 i = 0; i < 255; i++)
            GxFifoSend(0x10, i);
        if (c.packed)
            GxFifo_WritePacked(0x11);
        else
            GxFifo_WriteDirect(IoAddress(REG_MTX_PUSH), 0);
        EXPECT_EQ(cpuStallMask & 1, 1u) << (c.packed ? "packed" : "direct");
    }
    GxFifo_Reset();
    cpuStallMask = 0;
    // One entry fewer than above: the write that brings the queue to 255 must not stall.
    for (u32 i = 0; i < 254; i++)
        GxFifoSend(0x10, i);
    GxFifo_WritePacked(0x11);
    EXPECT_EQ(cpuStallMask, 0u);
}

TEST_F(GxFifoTest, InterruptBitIsComputedAndCannotBeAcknowledged) {
    gxStatus.write32(2u << 30); // interrupt while empty
    EXPECT_NE(Irq_ReadIF(ARMCPU_ARM9) & IRQ_GXFIFO_MASK, 0u);
    // Writing ones acknowledges ordinary requests, but this bit follows the fill level and stays
    // while the queue is empty. It goes away once an entry is sent, with no acknowledge.
    Irq_WriteIF(ARMCPU_ARM9, 0xFFFFFFFF);
    EXPECT_NE(Irq_ReadIF(ARMCPU_ARM9) & IRQ_GXFIFO_MASK, 0u);
    EXPECT_EQ(Irq_ReadIF(ARMCPU_ARM7) & IRQ_GXFIFO_MASK, 0u);
    GxFifoSend(0x10, 0);
    EXPECT_EQ(Irq_ReadIF(ARMCPU_ARM9) & IRQ_GXFIFO_MASK, 0u);
    gxStatus.write32(1u << 30); // less than half full
    EXPECT_NE(Irq_ReadIF(ARMCPU_ARM9) & IRQ_GXFIFO_MASK, 0u);
}

TEST_F(GxFifoTest, StatusWriteClearsStackErrorAndSetsMode) {
    gxStatus.stackError = 1;
    gxStatus.fifoIrqMode = 3;
    // Bit 15 clears the stack error. Bits 30-31 are zero in the same write, so the interrupt mode
    // falls from 3 to 0.
    gxStatus.write(32, IoAddress(REG_GXSTAT), 0x8000);
    EXPECT_EQ(gxStatus.stackError, 0);
    EXPECT_EQ(gxStatus.fifoIrqMode, 0);
    EXPECT_EQ(gxStatus.read32() & 0x04000000u, 0x04000000u) << "empty";
}

TEST_F(GxFifoTest, DisplayFifoLineWrapsAroundTheEnd) {
    // Fills the ring exactly once, so the tail is back at 0 and each slot holds its own index. A
    // value read later is therefore the position it came from.
    for (u32 i = 0; i < DISPFIFO_WORDS; i++)
        DispFifo_Push(i);
    EXPECT_EQ(dispFifo.tail, 0u);
    // 16 words remain before the end at 0x6000, so the other 112 of the line come from the start
    // and the head stops at 112.
    dispFifo.head = 0x5FF0;
    u32 line[128];
    DispFifoRecvLine(line);
    EXPECT_EQ(line[0], 0x5FF0u);
    EXPECT_EQ(line[15], 0x5FFFu);
    EXPECT_EQ(line[16], 0u);
    EXPECT_EQ(line[127], 111u);
    EXPECT_EQ(dispFifo.head, 112u);
    // 0x5F80 + 128 is exactly 0x6000: nothing is read from the start, but the head must still wrap
    // to 0.
    dispFifo.head = 0x5F80;
    DispFifoRecvLine(line);
    EXPECT_EQ(line[127], 0x5FFFu);
    EXPECT_EQ(dispFifo.head, 0u);
}

TEST_F(GxFifoTest, DisplayFifoLanesAdvanceOnTheLastLane) {
    // The low half alone does not complete a word. The tail moves only when the lane holding the
    // top byte is written.
    DispFifo_WriteLane(16, IoAddress(REG_DISP_MMEM_FIFO), 0x1111);
    EXPECT_EQ(dispFifo.tail, 0u);
    DispFifo_WriteLane(16, IoAddress(REG_DISP_MMEM_FIFO) + 2, 0x2222);
    EXPECT_EQ(dispFifo.tail, 1u);
    for (u32 lane = 0; lane < 4; lane++)
        DispFifo_WriteLane(8, IoAddress(REG_DISP_MMEM_FIFO) + lane, 0xA0 + lane);
    EXPECT_EQ(dispFifo.tail, 2u);
    EXPECT_EQ(DispFifo_ReceiveWord(), 0x22221111u);
    EXPECT_EQ(DispFifo_ReceiveWord(), 0xA3A2A1A0u);
    // Positions far outside the ring, as damaged saved data could hold. Only their range is
    // checked afterwards, not which slot they land on.
    dispFifo.head = 0x123456;
    dispFifo.tail = 0xFFFFFFFF;
    DispFifo_ValidateLoaded();
    EXPECT_LT(dispFifo.head, DISPFIFO_WORDS);
    EXPECT_LT(dispFifo.tail, DISPFIFO_WORDS);
}
} // namespace
