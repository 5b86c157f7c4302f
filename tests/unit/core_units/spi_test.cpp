/*
 * Sends bytes over the ARM7's serial bus to the power, touch and firmware devices and checks their
 * answers, then checks the two power control registers. Select() picks the device and says whether
 * the chip select is held; Transfer() sends a byte and returns the one that came back. With the
 * select held, bytes form one command, so what a byte means depends on those sent before it.
 */
#include "core/input.h"
#include "core/io_registers.h"
#include "core/machine.h"
#include "iomap/spi_bus.h"
#include "units_fixture.h"

namespace {
class SpiTest : public UnitsTest {
  protected:
    static u8 Transfer(u8 b) {
        // The answer is fetched from the data register in I/O memory, where the ARM7 would read
        // it.
        Spi_Transfer(b);
        return (u8)ReadLE16(mmu.arm7Io, REG_SPIDATA);
    }
    static void Select(SpiDevice device, bool hold, u16 baud = 0) {
        Spi_WriteControl((u16)((device << SPICNT_DEVICE_SHIFT) | (hold ? SPICNT_HOLD : 0) | baud));
    }
    // Touch input is global state, so it is cleared here to start each test with the pen up.
    void SetUp() override {
        UnitsTest::SetUp();
        touchState = TouchState{};
    }
};

TEST_F(SpiTest, PowerOffRequestStopsEmulation) {
    // Cleared first, so that the reason found below must come from this request.
    emulationStopInfo = EmulationStopInfo{};
    Select(SPI_DEVICE_POWER, true);
    testing::internal::CaptureStdout();
    Transfer(0x00); // control: register 0, write
    Transfer(0x40); // power-off bit
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(GetEmulationStopInfo().reason, (u32)STOP_REASON_POWER_OFF);
    EXPECT_EQ(executeEnabled.load(), 0);
    EXPECT_NE(out.find("SYSTEM POWERED OFF VIA ARM7 SPI POWER DEVICE\n"), std::string::npos);
    EXPECT_NE(out.find("Did your main() return?\n"), std::string::npos);
}

TEST_F(SpiTest, PowerManagementRegistersReadBack) {
    Select(SPI_DEVICE_POWER, true);
    // Bit 7 of the control byte asks for a read and the low bits name the register; the byte after
    // it carries the data.
    const u8 resetValues[5] = {0x0D, 0x00, 0x01, 0x00, 0x03};
    for (u8 r = 0; r < 5; r++) {
        EXPECT_EQ(Transfer(0x80 | r), 0x80 | r) << "the control byte echoes";
        EXPECT_EQ(Transfer(0xAA), resetValues[r]) << "register " << (int)r;
    }
    Transfer(0x04); // write register 4
    Transfer(0x01);
    Transfer(0x87); // 7 reads as 4
    EXPECT_EQ(Transfer(0), 0x01);
    // Writing register 4 must not be taken for a power-off.
    EXPECT_EQ(executeEnabled.load(), 1);
}

TEST_F(SpiTest, TouchPositionAlternatesHalvesWhileHeld) {
    // A position comes as two bytes: the low five bits shifted up by 3, then the rest. 0x0A3 gives
    // 3 << 3 = 0x18, then 0x0A3 >> 5 = 0x05.
    touchState.touchAdcY = 0x0A3;
    touchState.touchAdcX = 0x7E5;
    Select(SPI_DEVICE_TOUCH, true);
    EXPECT_EQ(Transfer(0x90), 0x18);
    EXPECT_EQ(Transfer(0x00), 0x05);
    EXPECT_EQ(Transfer(0x00), 0x18);
    // With 1 here the next held byte is the low half; the three bytes before would otherwise make
    // it the high one.
    spi.tscHalfToggle = 1;
    EXPECT_EQ(Transfer(0xD0), (u8)((0x7E5 & 0x1F) << 3));
    EXPECT_EQ(Transfer(0x00), (u8)(0x7E5 >> 5));
    Select(SPI_DEVICE_TOUCH, false);
    EXPECT_EQ(Transfer(0xD0), (u8)((0x7E5 & 0x1F) << 3));
    EXPECT_EQ(Transfer(0x00), (u8)((0x7E5 & 0x1F) << 3)) << "without hold every byte is the low half";
}

TEST_F(SpiTest, TemperatureAndPressureChannels) {
    struct Case {
        u8 command;
        bool hold;
        u8 first, second;
    };
    // The halves are split as for positions: 0x60 and 0x16 stand for 22 * 32 + 12 = 716, and 0x08
    // and 0x1B for 27 * 32 + 1 = 865. Without hold the low half repeats.
    const Case cases[] = {{0x80, true, 0x60, 0x16},
                          {0xF0, true, 0x08, 0x1B},
                          {0x80, false, 0x60, 0x60},
                          {0xB0, true, 0, 0},
                          {0xC0, true, 0, 0}}; // pen up: Z1 and Z2 are 0
    for (const Case& c : cases) {
        spi.tscHalfToggle = 1;
        Select(SPI_DEVICE_TOUCH, c.hold);
        EXPECT_EQ(Transfer(c.command), c.first) << std::hex << (int)c.command;
        EXPECT_EQ(Transfer(0), c.second) << std::hex << (int)c.command;
    }
    touchState.touchActive = 1;
    touchState.rawX = 128 << 4;
    touchState.rawY = 96 << 4;
    u32 z1, z2;
    // With the pen down both values must be above zero and z2 the larger; the exact numbers are
    // left open.
    Spi_TouchPressure(&z1, &z2);
    EXPECT_GT(z1, 0u);
    EXPECT_GT(z2, z1);
}

TEST_F(SpiTest, FirmwareNeedsBaudRateZero) {
    Select(SPI_DEVICE_FIRMWARE, true, 1);
    // Standard output is captured around the transfer, since the refusal shows both as a 0 answer
    // and as a printed message.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Transfer(0x03), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Wrong SPI baud rate for firmware access\n"),
              std::string::npos);
}

TEST_F(SpiTest, DsiControllerPagesAndAutoIncrement) {
    touchState.rawX = 0x1234;
    touchState.touchActive = 1;
    Select(SPI_DEVICE_TOUCH, true);
    spi.dsiTouch.Reset();
    EXPECT_EQ(spi.dsiTouch.Transfer(0x00), 0xFF); // write from register 0
    spi.dsiTouch.Transfer(0xFC);                  // page 0xFC
    EXPECT_EQ(spi.dsiTouch.registers[0], 0xFC);
    spi.dsiTouch.Reset();
    spi.dsiTouch.registers[0] = 0xFC;
    // The command byte holds the register number shifted left by one, with bit 0 set for a read,
    // so 0x03 reads from register 1. The register then advances by itself: rawX 0x1234 arrives as
    // 0x12, then 0x34.
    spi.dsiTouch.Transfer(0x03); // read from register 1
    EXPECT_EQ(spi.dsiTouch.Transfer(0), 0x12);
    EXPECT_EQ(spi.dsiTouch.Transfer(0), 0x34);
    Select(SPI_DEVICE_TOUCH, false);
    spi.dsiTouch.Transfer(0);
    EXPECT_EQ(spi.dsiTouch.state, 0u) << "releasing the chip select ends the command";
}

TEST_F(SpiTest, PowerControlRegisters) {
    PowCnt1_WriteByte(0, 0x0F);
    PowCnt1_WriteByte(1, 0x82);
    EXPECT_EQ(PowCnt1_Read(), 0x820F);
    // Writing one byte must leave the other alone. 0xF0 has none of the low byte's defined bits,
    // so that half becomes 0 while 0x82 stays.
    PowCnt1_WriteByte(0, 0xF0);
    EXPECT_EQ(PowCnt1_Read(), 0x8200) << "only the defined bits read back";
    PowCnt2_Write(1);
    EXPECT_EQ(PowCnt2_Read(), 1);
    // Two bits are kept here, so 0xFFFE reads back as 2.
    PowCnt2_Write(0xFFFE);
    EXPECT_EQ(PowCnt2_Read(), 2);
}
} // namespace
