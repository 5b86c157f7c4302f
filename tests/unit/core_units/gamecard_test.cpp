/*
 * Drives the card slot through its register-level functions and checks what the inserted device,
 * the I/O registers, the interrupt flags and card DMA see. A ROM transfer starts with a control
 * write, is drained through the data port and ends when its remaining byte count reaches zero. Two
 * fake devices take the card's place: one counts commands and data words, the other groups serial
 * bytes into commands. Both are reached through the global slot1Device, so the earlier pointer has
 * to be put back before a fake is destroyed.
 */
#include <vector>
#include "addons/slot1.h"
#include "core/dma.h"
#include "core/io_registers.h"
#include "core/irq.h"
#include "iomap/card_port.h"
#include "units_fixture.h"

namespace {
// A card that answers every data-port read with a counting word and records what it saw.
class CountingCard final : public Slot1Device {
  public:
    const Slot1DeviceInfo* Info() const override {
        static const Slot1DeviceInfo info{"test", "counting card", 0xEE};
        return &info;
    }
    void WriteCommand(int procNum, const u8* command) override {
        commands++;
        lastProc = procNum;
        firstByte = command[0];
    }
    void WriteData(int, u32) override { writes++; }
    // Returns 0x1000 for the first read, 0x1001 for the second and so on, so a value found later
    // shows which read produced it.
    u32 ReadData(int) override { return 0x1000 + reads++; }
    int commands = 0, writes = 0, lastProc = -1;
    u32 reads = 0;
    u8 firstByte = 0;
};

class GameCardTest : public UnitsTest {
  protected:
    // The pointer is saved after the base setup has run, so TearDown restores whatever that setup
    // left in place.
    void SetUp() override {
        UnitsTest::SetUp();
        saved = slot1Device;
        slot1Device = &card;
    }
    // The card is a member of the fixture and dies with it, so the global must stop pointing at it
    // here.
    void TearDown() override { slot1Device = saved; }
    static u32 RomCtrl(int cpu) { return ReadLE32(UnitIo(cpu), REG_ROMCTRL); }
    CountingCard card;
    Slot1Device* saved = nullptr;
};

TEST_F(GameCardTest, ZeroSizeTransferEndsAtOnceWithTheInterrupt) {
    GameCard_WriteAuxSpiCnt(ARMCPU_ARM9, AUXSPICNT_IRQ);
    UnitIo(ARMCPU_ARM9)[REG_CARD_COMMAND] = 0xB7;
    // The size code in bits 24-26 is 0, so there is no data to wait for: the transfer is over when
    // this call returns, and only 0x1234 is left of the written value.
    Mmu_WriteRomCtrl<ARMCPU_ARM9>(ROMCTRL_BUSY | ROMCTRL_DATA_READY | 0x1234);
    EXPECT_EQ(card.commands, 1);
    EXPECT_EQ(card.firstByte, 0xB7);
    EXPECT_EQ(RomCtrl(ARMCPU_ARM9), 0x1234u);
    EXPECT_NE(irq.iflags[0] & (1u << IRQ_BIT_CARD_DONE), 0u);
    EXPECT_EQ(irq.iflags[1], 0u);
}

TEST_F(GameCardTest, BlockSizeTable) {
    // Codes 1 to 6 follow 256 << code, for example 256 << 3 = 2048. Codes 0 and 7 break the
    // pattern with 0 and 4 bytes.
    const u32 sizes[8] = {0, 512, 1024, 2048, 4096, 8192, 16384, 4};
    for (u32 code = 0; code < 8; code++)
        EXPECT_EQ(GameCard_BlockSize(code << 24), sizes[code]);
}

TEST_F(GameCardTest, FourByteBlockEndsAfterOneRead) {
    Mmu_WriteRomCtrl<ARMCPU_ARM7>(ROMCTRL_BUSY | (7u << 24));
    EXPECT_EQ(gameCard.transferCount[1], 4);
    EXPECT_NE(RomCtrl(ARMCPU_ARM7) & ROMCTRL_BUSY, 0u);
    // Read without running the scheduler first. This single word uses up the four bytes, so the
    // read itself clears the busy bit.
    EXPECT_EQ(Mmu_ReadCardData<ARMCPU_ARM7>(), 0x1000u);
    EXPECT_EQ(RomCtrl(ARMCPU_ARM7) & ROMCTRL_BUSY, 0u);
    EXPECT_EQ(Mmu_ReadCardData<ARMCPU_ARM7>(), 0u) << "idle reads do not reach the card";
    EXPECT_EQ(card.reads, 1u);
}

TEST_F(GameCardTest, IdlePortWriteReachesTheCardAndLeavesTheCounterAtZero) {
    GameCard_WriteAuxSpiCnt(ARMCPU_ARM9, AUXSPICNT_IRQ);
    // No transfer is running, so the count is already 0 and must not drop below it, although the
    // word still reaches the card and raises the interrupt.
    Mmu_WriteCardData<ARMCPU_ARM9>(0xDEADBEEF);
    EXPECT_EQ(card.writes, 1);
    EXPECT_EQ(gameCard.transferCount[0], 0);
    EXPECT_NE(irq.iflags[0] & (1u << IRQ_BIT_CARD_DONE), 0u);
}

TEST_F(GameCardTest, ControlWriteWithoutStartKeepsNoStatusBits) {
    // Data-ready is deliberately set in the written value: it must not be stored, because the port
    // owns that bit.
    Mmu_WriteRomCtrl<ARMCPU_ARM9>(0xFFFFFFFF & ~ROMCTRL_BUSY & ~ROMCTRL_KEY2_APPLY);
    EXPECT_EQ(RomCtrl(ARMCPU_ARM9) & (ROMCTRL_BUSY | ROMCTRL_DATA_READY), 0u);
    EXPECT_EQ(card.commands, 0);
}

TEST_F(GameCardTest, TransferBecomesReadyAfterItsDelayAndFeedsCardDma) {
    // ARM7 channel 2: card start (bits 28-29 = 2), fixed source, 32-bit, destination main RAM.
    Dma_WriteRegister(ARMCPU_ARM7, 32, IoAddress(REG_DMA2SAD), IoAddress(REG_CARD_DATA));
    Dma_WriteRegister(ARMCPU_ARM7, 32, IoAddress(REG_DMA2DAD), 0x02000000);
    // 4 << 27 sets bit 29, which is the value 2 in bits 28-29. The word count is only 1, yet the
    // whole block must arrive.
    Dma_WriteRegister(ARMCPU_ARM7, 32, IoAddress(REG_DMA2CNT),
                      (1u << 31) | (1u << 26) | (4u << 27) | (2u << 23) | 1);
    RunUntil(100);
    EXPECT_EQ(dmaChannels[1][2].startMode, (u32)DMA_START_CARD);

    GameCard_WriteAuxSpiCnt(ARMCPU_ARM7, AUXSPICNT_IRQ);
    const u32 gap = 10;
    Mmu_WriteRomCtrl<ARMCPU_ARM7>(ROMCTRL_BUSY | (1u << 24) | gap); // 512 bytes
    // Worked out: 100 + 2 * (50 + 40 + 4) = 288, counted from the time 100 reached by the run
    // above.
    const u64 due = 100 + 2 * (gap * 5 + 40 + 4);
    EXPECT_EQ(scheduler.cardTransfer.time, due);
    RunUntil(due - 1);
    EXPECT_EQ(RomCtrl(ARMCPU_ARM7) & ROMCTRL_DATA_READY, 0u);
    RunUntil(due);
    EXPECT_EQ(card.reads, 128u) << "card DMA sizes itself from the remaining bytes";
    EXPECT_EQ(ReadLE32(mmu.mainRam, 0), 0x1000u);
    // 512 bytes are 128 words, so the last one lies at offset 508 and holds 0x107F. Matching both
    // ends shows that the destination advanced while the source stayed on the port.
    EXPECT_EQ(ReadLE32(mmu.mainRam, 4 * 127), 0x1000u + 127);
    EXPECT_EQ(gameCard.transferCount[1], 0);
    EXPECT_NE(irq.iflags[1] & (1u << IRQ_BIT_CARD_DONE), 0u);
}
} // namespace

namespace {
// A save chip that records the bytes of each selected command.
class RecordingSaveCard final : public Slot1Device {
  public:
    const Slot1DeviceInfo* Info() const override {
        static const Slot1DeviceInfo info{"test", "recording save chip", 0xED};
        return &info;
    }
    u8 AuxSpiTransfer(int, u8 value) override {
        current.push_back(value);
        return 0;
    }
    void AuxSpiRelease(int) override {
        // A release with no bytes collected adds nothing, so repeated releases cannot create empty
        // commands.
        if (!current.empty()) commands.push_back(current);
        current.clear();
    }
    std::vector<u8> current;
    std::vector<std::vector<u8>> commands;
};
} // namespace

// How programs drive the save chip's select line: the command ends after the byte sent with the
// hold bit clear, or when the slot's serial mode is switched off; clearing hold alone does not
// end it, so a last byte sent after clearing hold still belongs to the command.
TEST(GameCardAuxSpi, CommandEndsAfterTheByteSentWithoutHold) {
    RecordingSaveCard chip;
    Slot1Device* saved = slot1Device;
    slot1Device = &chip;
    constexpr u16 ON = AUXSPICNT_ENABLE | AUXSPICNT_SPI_MODE;
    struct Step {
        bool cnt; // AUXSPICNT write, else AUXSPIDATA write
        u16 value;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::vector<u8>> expected;
    };
    // In the first case 0xAB still joins 0x02 and 0x10, and 0x05, sent with hold already clear,
    // becomes a command of its own.
    const Case cases[] = {
        {"hold cleared before the last byte",
         {{true, ON | AUXSPICNT_HOLD},
          {false, 0x02},
          {false, 0x10},
          {true, ON},
          {false, 0xAB},
          {false, 0x05}},
         {{0x02, 0x10, 0xAB}, {0x05}}},
        {"serial mode switched off with hold still on",
         {{true, ON | AUXSPICNT_HOLD},
          {false, 0x03},
          {false, 0x00},
          {true, AUXSPICNT_HOLD},
          {true, ON | AUXSPICNT_HOLD},
          {false, 0x05},
          {true, 0}},
         {{0x03, 0x00}, {0x05}}},
    };
    for (const Case& c : cases) {
        chip.commands.clear();
        chip.current.clear();
        GameCard_WriteAuxSpiCnt(ARMCPU_ARM9, 0, 0xFFFF);
        // Cleared again because zeroing the control register may itself release the chip, and that
        // must not count towards this case.
        chip.commands.clear();
        for (const Step& s : c.steps) {
            if (s.cnt)
                GameCard_WriteAuxSpiCnt(ARMCPU_ARM9, s.value, 0xFFFF);
            else
                GameCard_WriteAuxSpiData(ARMCPU_ARM9, (u8)s.value);
        }
        EXPECT_EQ(chip.commands, c.expected) << c.name;
    }
    // The chip is a local object, so the global is restored before it goes out of scope. EXPECT
    // does not return on failure, so this line is still reached.
    slot1Device = saved;
}
