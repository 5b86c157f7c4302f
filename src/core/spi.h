#pragma once
// The state of the ARM7 SPI bus (SPICNT, SPIDATA) with the power-management device, the firmware
// flash and the touch-screen controller, and of the power-control registers POWCNT1 (ARM9) and
// POWCNT2 (ARM7); their register accesses are iomap/spi_bus.h's.
#include "core/io_registers.h"
#include "types.h"

enum SpiDevice : u32 { SPI_DEVICE_POWER = 0, SPI_DEVICE_FIRMWARE = 1, SPI_DEVICE_TOUCH = 2 };
constexpr u8 POWMAN_REG0_POWER_OFF = 0x40;

struct DsiTouchController {
    u8 index = 0;
    u8 readMode = 1;
    u32 state = 0;  // 0 waiting for the first byte, 1 transferring
    u32 second = 0; // kept and saved
    u8 registers[128] = {};
    void Reset();
    u8 ReadRegister(u8 idx) const;
    u8 Transfer(u8 b);
};

struct PowerFlags {
    u8 lcdEnable = 0, engineAEnable = 0, renderEnable = 0, geometryEnable = 0;
    u8 engineBEnable = 0, displaySwap = 0;
    u8 speakerEnable = 0, wirelessEnable = 0;
};

struct SpiState {
    u16 spiCnt = 0;     // [M_SX]
    u16 spiCommand = 0; // [M_SC] last non-zero SPIDATA byte
    // Power-management latch.
    u8 powerControl = 0;                                   // [PMCN]
    u32 powerControlWritten = 0;                           // [PMCW]
    u8 powerRegisters[5] = {0x0D, 0x00, 0x01, 0x00, 0x03}; // [PMCR]
    // Touch-screen controller. The touch position, ADC values and jitter counter are the
    // input code's (touchState of core/input.h); the pressure is the stylus setting.
    u32 tscHalfToggle = 1;
    DsiTouchController dsiTouch;
    PowerFlags power;
};
extern SpiState spi;

// Reset of the SPI devices: the latch, the toggle and the DSi controller; spiCnt = 0,
// spiCommand keeps its value. The power flags are set by the system reset.
void Spi_Reset();
