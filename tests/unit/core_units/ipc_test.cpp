/*
 * Checks the two word FIFOs and the sync register that connect the ARM9 and the ARM7. A word sent
 * by one processor is received by the other, so the sender's send flags and the receiver's receive
 * flags describe the same queue and have to change together. SetUp enables both sides, and tests
 * that need another state write the control register again. Interrupt checks look at both
 * processors' flags, because a request must reach only the intended one.
 */
#include "core/io_registers.h"
#include "core/ipc.h"
#include "core/irq.h"
#include "units_fixture.h"

namespace {
class IpcTest : public UnitsTest {
  protected:
    static u16 FifoCnt(int cpu) { return ReadLE16(UnitIo(cpu), REG_IPCFIFOCNT); }
    static u32 Sync(int cpu) { return ReadLE32(UnitIo(cpu), REG_IPCSYNC); }
    void SetUp() override {
        UnitsTest::SetUp();
        IpcFifo_WriteControl(ARMCPU_ARM9, IPCFIFOCNT_ENABLE);
        IpcFifo_WriteControl(ARMCPU_ARM7, IPCFIFOCNT_ENABLE);
    }
};

TEST_F(IpcTest, ResetStateShowsBothFifosEmpty) {
    Ipc_Reset();
    // Bits 0 and 8 are the send-empty and receive-empty flags. The enable bit written by SetUp is
    // gone as well.
    EXPECT_EQ(FifoCnt(ARMCPU_ARM9), 0x0101);
    EXPECT_EQ(FifoCnt(ARMCPU_ARM7), 0x0101);
}

TEST_F(IpcTest, SeventeenthWordIsLostWithTheErrorBit) {
    // The FIFO holds 16 words, so 0x100 to 0x10F are kept and 0x110 is dropped. The reads below
    // show that the loss does not disturb the older words.
    for (u32 i = 0; i < 17; i++)
        IpcFifo_Send(ARMCPU_ARM9, 0x100 + i);
    EXPECT_NE(FifoCnt(ARMCPU_ARM9) & IPCFIFOCNT_ERROR, 0);
    EXPECT_NE(FifoCnt(ARMCPU_ARM9) & IPCFIFOCNT_SEND_FULL, 0);
    EXPECT_NE(FifoCnt(ARMCPU_ARM7) & IPCFIFOCNT_RECV_FULL, 0);
    for (u32 i = 0; i < 16; i++)
        EXPECT_EQ(IpcFifo_Receive(ARMCPU_ARM7), 0x100 + i);
    EXPECT_NE(FifoCnt(ARMCPU_ARM7) & IPCFIFOCNT_RECV_EMPTY, 0);
    EXPECT_NE(FifoCnt(ARMCPU_ARM9) & IPCFIFOCNT_SEND_EMPTY, 0);
}

TEST_F(IpcTest, EmptyReadRepeatsLastWordWithErrorUntilAcknowledged) {
    EXPECT_EQ(IpcFifo_Receive(ARMCPU_ARM9), 0u) << "nothing received yet";
    EXPECT_NE(FifoCnt(ARMCPU_ARM9) & IPCFIFOCNT_ERROR, 0);
    IpcFifo_WriteControl(ARMCPU_ARM9, IPCFIFOCNT_ENABLE);
    EXPECT_NE(FifoCnt(ARMCPU_ARM9) & IPCFIFOCNT_ERROR, 0) << "writing 0 to the error bit keeps it";
    // The error bit is cleared by writing 1 to it. Enable is written along with it, because
    // leaving it out would switch the FIFO off.
    IpcFifo_WriteControl(ARMCPU_ARM9, IPCFIFOCNT_ENABLE | IPCFIFOCNT_ERROR);
    EXPECT_EQ(FifoCnt(ARMCPU_ARM9) & IPCFIFOCNT_ERROR, 0);

    IpcFifo_Send(ARMCPU_ARM7, 0x11000001);
    IpcFifo_Send(ARMCPU_ARM7, 0x1100000F);
    EXPECT_EQ(IpcFifo_Receive(ARMCPU_ARM9), 0x11000001u);
    EXPECT_EQ(IpcFifo_Receive(ARMCPU_ARM9), 0x1100000Fu);
    EXPECT_EQ(FifoCnt(ARMCPU_ARM9) & IPCFIFOCNT_ERROR, 0);
    EXPECT_EQ(IpcFifo_Receive(ARMCPU_ARM9), 0x1100000Fu) << "empty: the most recent word again";
    EXPECT_NE(FifoCnt(ARMCPU_ARM9) & IPCFIFOCNT_ERROR, 0);
}

TEST_F(IpcTest, SendClearEmptiesWaitingWords) {
    for (u32 i = 0; i < 5; i++)
        IpcFifo_Send(ARMCPU_ARM7, i + 1);
    EXPECT_EQ(IpcFifo_Receive(ARMCPU_ARM9), 1u);
    EXPECT_EQ(FifoCnt(ARMCPU_ARM9) & IPCFIFOCNT_RECV_EMPTY, 0);
    // The sender clears its own queue: four of the five words are still waiting and are thrown
    // away, which the receiver sees as empty.
    IpcFifo_WriteControl(ARMCPU_ARM7, IPCFIFOCNT_ENABLE | IPCFIFOCNT_SEND_CLEAR);
    EXPECT_NE(FifoCnt(ARMCPU_ARM7) & IPCFIFOCNT_SEND_EMPTY, 0);
    EXPECT_NE(FifoCnt(ARMCPU_ARM9) & IPCFIFOCNT_RECV_EMPTY, 0);
    // Returns 0 and not the 1 received earlier, so the clear also forgets the word that an empty
    // read would repeat.
    EXPECT_EQ(IpcFifo_Receive(ARMCPU_ARM9), 0u);
    EXPECT_NE(FifoCnt(ARMCPU_ARM9) & IPCFIFOCNT_ERROR, 0);
}

TEST_F(IpcTest, DisabledFifoIgnoresSendAndReadsZero) {
    IpcFifo_WriteControl(ARMCPU_ARM9, 0);
    IpcFifo_Send(ARMCPU_ARM9, 0x1234);
    EXPECT_EQ(ipc.fifo[0].size, 0);
    // A disabled FIFO reads as 0 without raising the error bit, unlike an enabled one that is
    // empty.
    EXPECT_EQ(IpcFifo_Receive(ARMCPU_ARM9), 0u);
    EXPECT_EQ(FifoCnt(ARMCPU_ARM9) & IPCFIFOCNT_ERROR, 0);
}

TEST_F(IpcTest, FifoInterruptsReachTheRightProcessor) {
    IpcFifo_WriteControl(ARMCPU_ARM7, IPCFIFOCNT_ENABLE | IPCFIFOCNT_RECV_IRQ);
    // Cleared after the control write, so that the flags checked next come from the send alone.
    irq.iflags[0] = irq.iflags[1] = 0;
    IpcFifo_Send(ARMCPU_ARM9, 7);
    EXPECT_NE(irq.iflags[1] & (1u << IRQ_BIT_IPC_RECV_NOT_EMPTY), 0u);
    EXPECT_EQ(irq.iflags[0], 0u);

    IpcFifo_WriteControl(ARMCPU_ARM9, IPCFIFOCNT_ENABLE | IPCFIFOCNT_SEND_IRQ);
    EXPECT_EQ(irq.iflags[0], 0u) << "send FIFO not empty yet";
    // Taking the only waiting word empties the ARM9's send queue, so a read by the ARM7 raises the
    // request on the ARM9.
    EXPECT_EQ(IpcFifo_Receive(ARMCPU_ARM7), 7u);
    EXPECT_NE(irq.iflags[0] & (1u << IRQ_BIT_IPC_SEND_EMPTY), 0u);
}

TEST_F(IpcTest, SyncPassesTheNibbleAndRequestsTheInterrupt) {
    // Bit 14 lets the ARM7 accept sync interrupts. Without it the request below would not set its
    // flag.
    IpcSync_Write(ARMCPU_ARM7, 0x4000);
    irq.iflags[1] = 0;
    // Bit 13 requests the interrupt and bits 8-11 carry 0xA, which shows up in bits 0-3 on the
    // ARM7's side.
    IpcSync_Write(ARMCPU_ARM9, 0x2A00);
    EXPECT_EQ(Sync(ARMCPU_ARM7) & 0xF, 0xAu);
    EXPECT_EQ(Sync(ARMCPU_ARM9), 0x2A00u);
    EXPECT_NE(irq.iflags[1] & (1u << IRQ_BIT_IPCSYNC), 0u);
    IpcSync_Write(ARMCPU_ARM7, 0x0300);
    EXPECT_EQ(Sync(ARMCPU_ARM9) & 0xF, 0x3u);
    EXPECT_EQ(irq.iflags[0] & (1u << IRQ_BIT_IPCSYNC), 0u) << "the ARM9 does not accept interrupts";
}

TEST_F(IpcTest, LoadedPositionsAreBroughtIntoRange) {
    // The three values are out of range and also disagree with each other. Validation has to
    // restore the ring rule too: head plus size, modulo 16, equals tail.
    ipc.fifo[0].head = 200;
    ipc.fifo[0].tail = 37;
    ipc.fifo[0].size = 99;
    IpcFifo_ValidateLoaded();
    EXPECT_LT(ipc.fifo[0].head, 16);
    EXPECT_LT(ipc.fifo[0].tail, 16);
    EXPECT_EQ((ipc.fifo[0].head + ipc.fifo[0].size) % 16, ipc.fifo[0].tail);
    // 40 reads are more than the ring can hold, so both the remaining words and the empty case are
    // covered.
    for (int i = 0; i < 40; i++)
        IpcFifo_Receive(ARMCPU_ARM7); // never reads outside the ring
}
} // namespace
