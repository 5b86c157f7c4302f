/*
 * Moves single bytes between the ARM7 and the devices on its SPI bus, and keeps the power-control
 * bits. Spi_WriteControl records the control value in the shared spi state; Spi_Transfer takes the
 * device from that value, so it has to be written first, hands the byte to that device's handler
 * and stores the reply in SPIDATA. Exchanges longer than one byte keep their progress in spi
 * between calls. The POWCNT functions split register writes into flags in spi.power and build
 * reads back from them.
 */
#include "iomap/spi_bus.h"

#include <cstdio>

#include "core/MMU.h"
#include "core/input.h"
#include "core/settings.h"
#include "cpu/cpu_control.h"
#include "firmware/flash.h"
#include "gfx3d/render_state.h"
#include "gpu/gpu.h"
#include "host/host_state.h"

namespace {
constexpr u32 JITTER_PERIOD = 25;
constexpr u16 JITTER_BIT = 0x10;

// Bytes come in pairs: the first is kept as control (bit 7 read, low three bits register) and
// echoed, the second is the data. 0x80 then any byte returns register 0.
u8 PowerManagementTransfer(u8 byte) {
    if (!spi.powerControlWritten) {
        spi.powerControl = byte;
        spi.powerControlWritten = 1;
        return byte;
    }
    u32 r = spi.powerControl & 7;
    // Numbers 5 to 7 fall on register 4: control 0x87 reads register 4.
    if (r > 4) r = 4;
    u8 reply = byte;
    if (spi.powerControl & 0x80) {
        reply = spi.powerRegisters[r];
    } else {
        spi.powerRegisters[r] = byte;
        if (spi.powerRegisters[0] & POWMAN_REG0_POWER_OFF) Spi_PowerOff();
    }
    spi.powerControlWritten = 0;
    return reply;
}

// One 12-bit value over two bytes: the low five bits shifted up, then the high bits.
u8 HalfwordReply(u32 value, u32 lowMask, bool hold) {
    // Without hold the reply is the low part and the next held byte gives the high part; held
    // bytes alternate. 0xABC goes out as 0x55 and 0xE0, and 0x55E0 >> 3 is 0xABC again.
    if (!hold || spi.tscHalfToggle) {
        spi.tscHalfToggle = hold ? 0 : 1;
        return (u8)((value & lowMask) << 3);
    }
    spi.tscHalfToggle = 1;
    return (u8)(value >> 5);
}

u8 TemperatureReply(bool hold, u8 first, u8 second) {
    if (hold && spi.tscHalfToggle == 0) {
        spi.tscHalfToggle = 1;
        return second;
    }
    if (hold) {
        spi.tscHalfToggle = 0;
        return first;
    }
    spi.tscHalfToggle = 1;
    return first;
}

u8 ClassicTouchTransfer(u8 byte) {
    // The channel comes from the last non-zero byte, so the zero bytes that clock a reply out keep
    // it: 0xD1 selects 5, the X position.
    const u32 ch = (spi.spiCommand >> 4) & 7;
    const bool hold = (spi.spiCnt & SPICNT_HOLD) != 0;
    switch (ch) {
    case 0:
        return TemperatureReply(hold, 0x60, 0x16);
    case 7:
        return TemperatureReply(hold, 0x08, 0x1B);
    case 1:
        // Counts bytes on the Y channel, with the setting off too; on the 25th both axes flip
        // together, and the next flip restores them.
        if (++touchState.jitterCounter >= JITTER_PERIOD) {
            touchState.jitterCounter = 0;
            if (coreSettings.gameHacks.jitterTouch) {
                touchState.touchAdcX ^= JITTER_BIT;
                touchState.touchAdcY ^= JITTER_BIT;
            }
        }
        return HalfwordReply(touchState.touchAdcY, 0x1F, hold);
    case 5:
        return HalfwordReply(touchState.touchAdcX, 0x1F, hold);
    case 3:
    case 4: {
        u32 z1, z2;
        Spi_TouchPressure(&z1, &z2);
        // The 0xFF mask gives the same byte as 0x1F: bits 5 to 7, shifted up by three, fall
        // outside the u8.
        return HalfwordReply(ch == 3 ? z1 : z2, 0xFF, hold);
    }
    case 6:
        // A byte with bit 7 set is answered with 0 and takes no microphone sample.
        return (byte & 0x80) ? 0 : (u8)(FeedMicSample(appliedInput.microphone != 0) & 0xFF);
    default:
        return byte;
    }
}
} // namespace

// Register 0 selects the page. Page 0xFC repeats X over registers 1 to 10 and Y over 11 to 20, the
// odd register holding the high byte.
u8 DsiTouchController::ReadRegister(u8 idx) const {
    const u8 page = registers[0];
    const bool penUp = !touchState.touchActive;
    if (page == 3) {
        if (idx == 9) return penUp ? 0x40 : 0;
        if (idx == 14) return penUp ? 2 : 0;
        return 0xFF;
    }
    if (page == 0xFC) {
        if (idx >= 1 && idx <= 10) return (idx & 1) ? (u8)(touchState.rawX >> 8) : (u8)touchState.rawX;
        if (idx >= 11 && idx <= 20) return (idx & 1) ? (u8)(touchState.rawY >> 8) : (u8)touchState.rawY;
        return 0xFF;
    }
    return 0xFF;
}

// The first byte is the register number shifted up by one with the read flag in bit 0 (0x13 reads
// register 9); later bytes step through the registers, 127 wrapping to 0.
u8 DsiTouchController::Transfer(u8 b) {
    u8 reply = 0;
    if (state == 0) {
        state = 1;
        index = (b >> 1) & 0x7F;
        readMode = b & 1;
        reply = ReadRegister(index);
    } else if (state == 1) {
        if (!readMode) registers[index] = b;
        reply = ReadRegister(index);
        index = (index + 1) & 0x7F;
    }
    if (!(spi.spiCnt & SPICNT_HOLD)) {
        state = 0;
        second = 0;
        readMode = 1;
    }
    return reply;
}

void Spi_WriteControl(u16 value) {
    const u16 old = spi.spiCnt;
    const bool firmwareHeld =
        ((old & SPICNT_DEVICE_MASK) >> SPICNT_DEVICE_SHIFT) == SPI_DEVICE_FIRMWARE && (old & SPICNT_HOLD);
    const bool staysFirmware = ((value & SPICNT_DEVICE_MASK) >> SPICNT_DEVICE_SHIFT) == SPI_DEVICE_FIRMWARE;
    // The new hold bit is not looked at: clearing hold ahead of a command's last byte must not end
    // that command. The control write after it does.
    if (!(firmwareHeld && staysFirmware)) Firmware_SpiRelease(&firmwareFlash);
    spi.spiCnt = value;
    WriteLE16(mmu.arm7Io, REG_SPICNT, value);
}

void Spi_Transfer(u8 byte) {
    if (byte != 0) spi.spiCommand = byte;
    u8 reply;
    switch ((spi.spiCnt & SPICNT_DEVICE_MASK) >> SPICNT_DEVICE_SHIFT) {
    case SPI_DEVICE_POWER:
        reply = PowerManagementTransfer(byte);
        break;
    case SPI_DEVICE_FIRMWARE:
        if (spi.spiCnt & SPICNT_BAUD_MASK) {
            std::printf("Wrong SPI baud rate for firmware access\n");
            reply = 0;
        } else {
            reply = Firmware_SpiCommand(&firmwareFlash, byte);
        }
        break;
    case SPI_DEVICE_TOUCH:
        reply = consoleState.consoleType == CONSOLE_TYPE_DSI ? spi.dsiTouch.Transfer(byte)
                                                             : ClassicTouchTransfer(byte);
        break;
    default:
        reply = byte;
        break;
    }
    WriteLE16(mmu.arm7Io, REG_SPIDATA, reply);
}

void Spi_TouchPressure(u32* z1, u32* z2) {
    if (!touchState.touchActive) {
        *z1 = *z2 = 0;
        return;
    }
    const float p = (float)coreSettings.stylusPressure;
    // The model interpolates over the screen in pixels.
    const float h = (float)(touchState.rawX >> 4) / 256.0f;
    const float v = (float)(touchState.rawY >> 4) / 192.0f;
    // Corner values for z1: e bottom left, f top right, g top left, blended bilinearly. A pressure
    // of 50 gives g = 88.
    const float e = 0.56f * p + 136.0f, f = 1.06f * p + 864.0f, g = 0.16f * p + 80.0f;
    *z1 = (u32)(s32)(((4.6f * p + 1100.0f - e - f + g) * h + (e - g)) * v + ((f - g) * h + g));
    const float l = 3900.0f - 0.59999996f * p, m = 2600.0f - 2.3999999f * p, o = 2300.0f - 3.24f * p;
    *z2 = (u32)(s32)(((3950.0f - 0.38f * p - l - m + o) * h + (l - o)) * v + ((m - o) * h + o));
}

void Spi_PowerOff() {
    std::printf("SYSTEM POWERED OFF VIA ARM7 SPI POWER DEVICE\n");
    std::printf("Did your main() return?\n");
    StopEmulation(STOP_REASON_POWER_OFF, 0);
}

void PowCnt1_WriteByte(u32 offset, u8 value) {
    PowerFlags& pf = spi.power;
    const u8 oldGeometry = pf.geometryEnable;
    if (offset == 0) {
        pf.lcdEnable = value & 1;
        pf.engineAEnable = (value >> 1) & 1;
        pf.renderEnable = (value >> 2) & 1;
        pf.geometryEnable = (value >> 3) & 1;
    } else {
        pf.engineBEnable = (value >> 1) & 1;
        pf.displaySwap = (value >> 7) & 1;
        if (gpuCore) {
            gpuCore->screens[0].AttachEngine(pf.displaySwap ? 0 : 1);
            gpuCore->screens[1].AttachEngine(pf.displaySwap ? 1 : 0);
        }
    }
    // Only a change from on to off resets; repeated zeros and upper-byte writes do not.
    if (oldGeometry && !pf.geometryEnable) Gfx3D_ResetRenderRegisters();
}

u16 PowCnt1_Read() {
    const PowerFlags& pf = spi.power;
    return (u16)(pf.lcdEnable | pf.engineAEnable << 1 | pf.renderEnable << 2 | pf.geometryEnable << 3 |
                 pf.engineBEnable << 9 | pf.displaySwap << 15);
}

void PowCnt2_Write(u16 value) {
    spi.power.speakerEnable = value & 1;
    spi.power.wirelessEnable = (value >> 1) & 1;
    // The sound mixer reads the speaker bit from the register array: one value for both.
    mmu.arm7Io[REG_POWCNT2] = (u8)(value & POWCNT2_WRITABLE);
}

u16 PowCnt2_Read() {
    return (u16)(spi.power.speakerEnable | spi.power.wirelessEnable << 1);
}
