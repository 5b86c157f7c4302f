// The wireless window's registers and RAM with their side effects.
#include "wifi_fixture.h"

using namespace wifitest;

namespace {

// Two views of one register block are read here: REG is BASE + 0x8000, yet BASE + W_ID gives the
// same 0x1440 as REG + W_ID. Offsets with no register behind them, such as REG + 0x2F8 or BASE +
// 0x2000, read 0xFFFF and not 0.
TEST_F(WifiTest, ResetValuesAndUnmappedOffsets) {
    struct Case {
        u32 address;
        u16 value;
    } cases[] = {
        {REG + W_ID, 0x1440},          {REG + 0x002, 0xFFFF},        {BASE + 0x2000, 0xFFFF},
        {BASE + 0x3FFE, 0xFFFF},       {REG + 0x2F8, 0xFFFF},        {REG + W_POWER_US, 0x0001},
        {REG + W_TXREQ_READ, 0x0010},  {REG + W_POWERSTATE, 0x0200}, {REG + W_BB_POWER, 0x800D},
        {REG + W_RF_PINS, 0x00C6},     {REG + W_RF_STATUS, 0x0009},  {REG + W_MACADDR_0, 0xFFFF},
        {REG + W_BSSID_0 + 4, 0xFFFF}, {BASE + W_ID, 0x1440},        {REG + W_IF, 0x0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wifi_ReadIo16(c.address), c.value) << std::hex << c.address;
    // The RF and baseband values are taken from the state itself, so this check does not depend on
    // the serial ports.
    EXPECT_EQ(S().rf[0], 0x00007u);
    EXPECT_EQ(S().rf[8], 0x1E742u);
    EXPECT_EQ(S().bb[0x00], 0x6D);
    EXPECT_EQ(S().bb[0x64], 0xFF);
    // Four reads in a row, because a register that moved on with each read could still give 0
    // once.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(Rd(W_RANDOM), 0) << "nothing seeds the random register";
}

TEST_F(WifiTest, NothingAnswersWhileUnpowered) {
    // The power bit in the SPI block gates both directions. A read gives 0, not the 0xFFFF of an
    // unmapped offset, and a write is dropped: once power is back, the address register still
    // holds its reset value.
    spi.power.wirelessEnable = 0;
    EXPECT_EQ(Rd(W_ID), 0);
    Wr(W_MACADDR_0, 0x1234);
    spi.power.wirelessEnable = 1;
    EXPECT_EQ(Rd(W_MACADDR_0), 0xFFFF);
}

TEST_F(WifiTest, RamIsMirroredAndPlainRegistersKeepTheirMasks) {
    // 0x4000-0x5FFF is the 8 KB of wireless RAM, once.
    Wifi_WriteIo16(BASE + 0x4010, 0xBEEF);
    // The last halfword of the RAM: 0x5FFE - 0x4000 = 0x1FFE.
    Wifi_WriteIo16(BASE + 0x5FFE, 0xF00D);
    EXPECT_EQ(ReadLE16(S().ram, 0x0010), 0xBEEF);
    EXPECT_EQ(ReadLE16(S().ram, 0x1FFE), 0xF00D);
    EXPECT_EQ(Wifi_ReadIo16(BASE + 0x14010), 0xBEEF) << "the window repeats every 64 KB";
    EXPECT_EQ(Wifi_ReadIo16(BASE + 0x6000 + W_ID), 0x1440) << "0x6000 mirrors the registers";
    // Writing all ones makes the value read back equal to the mask. W_BB_MODE keeps bits 0 and 6
    // (0x0041), and W_RXBUF_RD_ADDR loses bit 0, so it stays on a halfword inside the 8 KB.
    struct Case {
        u32 reg;
        u16 written, read;
    } cases[] = {{W_AID_LOW, 0xFFFF, 0x000F},       {W_AID_FULL, 0xFFFF, 0x07FF},
                 {W_RXBUF_RD_ADDR, 0xFFFF, 0x1FFE}, {W_BEACONINT, 0xFFFF, 0x03FF},
                 {W_BB_MODE, 0xFFFF, 0x0041},       {W_MACADDR_0, 0x1234, 0x1234}};
    for (const Case& c : cases) {
        Wr(c.reg, c.written);
        EXPECT_EQ(Rd(c.reg), c.read) << std::hex << c.reg;
    }
    Wr(W_TXBUF_WR_ADDR, 0x0120);
    EXPECT_EQ(Rd(0x078), 0x0120) << "0x078 reads the TX write address";
}

TEST_F(WifiTest, TxDataPortAdvancesOnlyInTheMainWindow) {
    // A count of 1 means that a single data write brings it to 0 and raises IF bit 8. The same bit
    // is enabled in W_IE, and SetUp cleared iflags, so bit 24 there must come from this write.
    Wr(W_TXBUF_WR_ADDR, 0x0100);
    Wr(W_TXBUF_COUNT, 1);
    Wr(W_IE, 0x0100);
    Wr(W_TXBUF_WR_DATA, 0xCAFE);
    EXPECT_EQ(ReadLE16(S().ram, 0x100), 0xCAFE);
    EXPECT_EQ(Rd(W_TXBUF_WR_ADDR), 0x0102);
    EXPECT_EQ(Rd(W_IF) & 0x100, 0x100) << "the count reached 0";
    EXPECT_NE(irq.iflags[1] & (1u << 24), 0u) << "the ARM7 sees the wireless interrupt";
    // The first write moved the address on to 0x102, so the mirror's halfword lands there. The
    // address then stays at 0x102.
    Wifi_WriteIo16(REG + 0x1000 + W_TXBUF_WR_DATA, 0x1111);
    EXPECT_EQ(ReadLE16(S().ram, 0x102), 0x1111);
    EXPECT_EQ(Rd(W_TXBUF_WR_ADDR), 0x0102) << "the mirror stores only";
}

TEST_F(WifiTest, RxDataPortReadsTheRingAndCounts) {
    // The ring covers RAM bytes 0x100 to 0x107, four halfwords holding 0xA000 to 0xA003. The end
    // address is exclusive.
    Wr(W_RXBUF_BEGIN, 0x4100);
    Wr(W_RXBUF_END, 0x4108);
    for (u16 i = 0; i < 4; i++)
        WriteLE16(S().ram, 0x100 + 2 * i, (u16)(0xA000 + i));
    // The port steps the address first and fetches afterwards, so the first read returns 0xA001
    // from 0x102 and not 0xA000. The fourth read steps from 0x106 to 0x108, which is the end,
    // wraps to 0x100 and returns 0xA000.
    Wr(W_RXBUF_RD_ADDR, 0x0100);
    Wr(W_RXBUF_COUNT, 2);
    EXPECT_EQ(Rd(W_RXBUF_RD_DATA), 0xA001);
    EXPECT_EQ(Rd(0x1060), 0xA001) << "a mirror returns the latch";
    EXPECT_EQ(Rd(W_RXBUF_RD_DATA), 0xA002);
    EXPECT_EQ(Rd(W_IF) & 0x200, 0x200) << "count down to 0";
    EXPECT_EQ(Rd(W_RXBUF_RD_DATA), 0xA003);
    EXPECT_EQ(Rd(W_RXBUF_RD_DATA), 0xA000) << "wraps from the end to the begin";
    EXPECT_EQ(Rd(W_RXBUF_RD_ADDR), 0x0100);
}

TEST_F(WifiTest, ModeResetAndInterruptFlags) {
    // Bit 14 loads defaults into the ring bounds and the retry limit. Bit 0, written below, is a
    // separate action that puts 5 into register 0x27C; regs is indexed by halfword, hence the
    // division by 2.
    Wr(W_MODE_RST, 0x4000);
    EXPECT_EQ(Rd(W_RXBUF_BEGIN), 0x4000);
    EXPECT_EQ(Rd(W_RXBUF_END), 0x4800);
    EXPECT_EQ(Rd(W_TX_RETRYLIMIT), 0x0707);
    Wr(W_MODE_RST, 0x0001);
    EXPECT_EQ(S().regs[0x27C / 2], 5);
    // W_IF_SET takes a bit number, not a mask: 3 and 7 give 1 << 3 | 1 << 7 = 0x0088.
    Wr(W_IF_SET, 3);
    Wr(W_IF_SET, 7);
    EXPECT_EQ(Rd(W_IF), 0x0088);
    EXPECT_EQ(Rd(W_IF_SET), 0x0088) << "0x21C reads IF";
    Wr(W_IF_SET, 10);
    EXPECT_EQ(Rd(W_IF), 0x0088) << "bit 10 cannot be set";
    Wr(W_IF, 0x0008);
    EXPECT_EQ(Rd(W_IF), 0x0080) << "written ones acknowledge";
    Wr(W_IF, 0xFFFF);
    EXPECT_EQ(Rd(W_IF), 0);
}

TEST_F(WifiTest, BasebandAndRfSerialAccess) {
    // The data must be in W_BB_WRITE first, because the write to W_BB_CNT starts the transfer:
    // 0x5000 writes, 0x6000 reads, and the low bits select the register.
    auto bbWrite = [](u32 index, u8 value) {
        Wr(W_BB_WRITE, value);
        Wr(W_BB_CNT, (u16)(0x5000 | index));
    };
    auto bbRead = [](u32 index) {
        Wr(W_BB_CNT, (u16)(0x6000 | index));
        return Rd(W_BB_READ) & 0xFF;
    };
    bbWrite(0x01, 0x42);
    EXPECT_EQ(bbRead(0x01), 0x42);
    bbWrite(0x00, 0x11);
    EXPECT_EQ(bbRead(0x00), 0x6D) << "0x00 is read-only";
    bbWrite(0x64, 0x11);
    EXPECT_EQ(bbRead(0x64), 0xFF);
    EXPECT_EQ(bbRead(0x69), 0) << "past the last register";
    EXPECT_EQ(Rd(W_BB_BUSY) & 1, 0);

    Wr(W_RF_DATA1, 0xABCD);
    // The write to W_RF_DATA2 starts the transfer, so W_RF_DATA1 has to be filled before it. Bits
    // 0-1 are the top two data bits, the index starts at bit 2 and bit 7 asks for a read: 5 << 2 |
    // 2 with 0xABCD stores 0x2ABCD in register 5.
    Wr(W_RF_DATA2, (u16)(5 << 2 | 2));
    EXPECT_EQ(S().rf[5], 0x2ABCDu);
    // Cleared so that the 0xABCD seen afterwards can come from nowhere but the read.
    Wr(W_RF_DATA1, 0);
    Wr(W_RF_DATA2, (u16)(0x80 | 5 << 2));
    EXPECT_EQ(Rd(W_RF_DATA1), 0xABCD);
    EXPECT_EQ(Rd(W_RF_DATA2) & 3, 2);
    // Index 31 triggers a reset action and is not a register. Worked through: 0x3FFF0 without the
    // bits of 0x0C00F is 0x33FF0, and with 7 put in it is 0x33FF7.
    S().rf[0] = 0x3FFF0;
    Wr(W_RF_DATA2, (u16)(31 << 2));
    EXPECT_EQ(S().rf[0], (0x3FFF0u & ~0x0C00Fu) | 0x00007u) << "the reset action keeps the other bits";
}

TEST_F(WifiTest, SavestateRefusesSlotsThatWouldLoopForEver) {
    EMUFILE_MEMORY os;
    S().currentTxSlot = 2;
    Wifi_SaveState(os);
    std::vector<u8> bytes(os.Data(), os.Data() + os.Size());
    // Changed after saving, so that finding 2 again proves the load brought it back.
    S().currentTxSlot = 0;
    {
        EMUFILE_MEMORY is(bytes.data(), (s32)bytes.size());
        ASSERT_TRUE(Wifi_LoadState(is, (u32)bytes.size()));
        EXPECT_EQ(S().currentTxSlot, 2u);
    }
    // The state follows a 4-byte field in the stream, hence the offset. Slot 1 is a value the
    // loader refuses, while the 2 saved above is accepted.
    WriteLE32(bytes.data(), 4 + offsetof(WifiState, currentTxSlot), 1);
    S().currentTxSlot = 3;
    EMUFILE_MEMORY is(bytes.data(), (s32)bytes.size());
    EXPECT_FALSE(Wifi_LoadState(is, (u32)bytes.size()));
    EXPECT_EQ(S().currentTxSlot, 3u) << "the state stays as it was";
    EMUFILE_MEMORY shortOne(bytes.data(), 100);
    EXPECT_FALSE(Wifi_LoadState(shortOne, 100));
}

} // namespace
