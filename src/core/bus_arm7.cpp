// The ARM7's view of memory: BIOS with read protection, its work RAM, the sound and wireless
// units, the real-time clock, the SPI bus and its IO registers.
#include <cstdio>
#include "addons/slot2.h"
#include "core/MMU.h"
#include "core/NDSSystem.h"
#include "core/bus_common.h"
#include "core/bus_shared_io.h"
#include "core/dma.h"
#include "core/gamecard.h"
#include "core/ipc.h"
#include "core/irq.h"
#include "core/jitclear.h"
#include "sound/spu.h"
#include "core/neighbours/wifi.h"
#include "core/scheduler.h"
#include "core/spi.h"
#include "core/timers.h"
#include "cpu/armcpu.h"
#include "rtc/rtc.h"

using namespace bus;

namespace {
struct WriteAcceptance {
    u8 ok[0x80] = {}; // word addresses 0x04000000-0x040001FF
    constexpr void Range(u32 from, u32 to) {
        for (u32 a = from; a <= to; a += 4)
            ok[a >> 2] = 1;
    }
    constexpr WriteAcceptance() {
        Range(0x004, 0x004);
        Range(0x0B0, 0x0EF);
        Range(0x100, 0x10F);
        Range(0x120, 0x120);
        Range(0x128, 0x128);
        Range(0x130, 0x13B);
        Range(0x180, 0x18B);
        Range(0x1A0, 0x1BB);
        Range(0x1C0, 0x1C0);
    }
};
constexpr WriteAcceptance ARM7_WRITABLE{};

bool WriteAccepted(u32 a) {
    const u32 w = a & 0x0FFFFFFC;
    if (w < 0x04000200) return ARM7_WRITABLE.ok[(w & 0x1FF) >> 2];
    if (w >= 0x04000204 && w <= 0x0400020B) return true;
    if (w >= 0x04000210 && w <= 0x04000217) return true;
    if (w == 0x04000240) return true;
    if (w >= 0x04000300 && w <= 0x0400030B) return true;
    return w == 0x04100000 || w == 0x04100010;
}

bool OutsideBios() {
    return arm7Cpu.instructionAddress > 0x3FFF;
}

template <int W> u32 IoRead(u32 a) {
    const u32 off = a & 0xFFFF;
    const u8* io = mmu.arm7Io;
    u32 shared;
    if (ReadSharedIo<ARMCPU_ARM7, W>(off, shared)) return shared;
    switch (off) {
    case 0x006:
    case 0x007:
        if constexpr (W == 2) return lineState.vcount & 0xFFFF;
        if constexpr (W == 1) return (lineState.vcount >> (8 * (off & 1))) & 0xFF;
        break;
    case 0x240:
        if constexpr (W != 1) {
            mmu.arm7Io[0x241] = mmu.wramCnt;
            return Load<W>(io, off);
        }
        break;
    case 0x241:
        if constexpr (W == 1) return mmu.wramCnt;
        break;
    case 0x304:
        if constexpr (W == 2) return PowCnt2_Read();
        break;
    default:
        break;
    }
    if (off >= 0x100 && off < 0x110) return ReadTimerIo<ARMCPU_ARM7, W>(io, off);
    if (off >= 0x0B0 && off < 0x0E0) return Dma_ReadRegister(ARMCPU_ARM7, W * 8, a);
    if constexpr (W == 4) {
        if ((a & 0x0FFFFFFF) == 0x04100000) return IpcFifo_Receive(ARMCPU_ARM7);
        if ((a & 0x0FFFFFFF) == 0x04100010) return Mmu_ReadCardData<ARMCPU_ARM7>();
    }
    // RTC (0x138) reads the register value the clock left there.
    return Load<W>(io, off);
}

void WriteVcount(u16 value) {
    const u32 line = lineState.vcount;
    if (line < 202 || line > 212) {
        std::printf("Attempt to set VCOUNT while not within 202-212 (%i), ignored\n", (int)line);
        return;
    }
    // A line counter beyond the last line (262) would never reach the frame's end.
    if (value > LINES_PER_FRAME - 1) {
        std::printf("Attempt to set VCOUNT to %i (beyond line 262), ignored\n", (int)value);
        return;
    }
    if (value != line) std::printf("VCOUNT set to %i (previous value %i)\n", (int)value, (int)line);
    Scanline_SetVcount(value);
}

template <int W> void IoWrite(u32 a, u32 val) {
    if (!WriteAccepted(a)) return;
    const u32 off = a & 0xFFFF;
    u8* io = mmu.arm7Io;
    if (off >= 0x0B0 && off < 0x0E0) {
        Dma_WriteRegister(ARMCPU_ARM7, W * 8, a, val);
        return;
    }
    if (off >= 0x100 && off < 0x110) {
        if constexpr (W == 1)
            std::printf("Unsupported 8bit write to timer registers\n");
        else
            WriteTimerIo<ARMCPU_ARM7, W>(io, off, val);
        return;
    }
    if (WriteSharedIo<ARMCPU_ARM7, W>(io, off, val)) return;
    switch (off) {
    case 0x006:
        if constexpr (W == 2) {
            WriteVcount((u16)val);
            return;
        }
        break;
    case 0x136:
        if constexpr (W == 2) return;
        break;
    case 0x138:
    case 0x139: {
        // The clock leaves the register value that a following read gives.
        u16 v = (u16)val;
        if constexpr (W == 1) {
            const u16 stored = ReadLE16(io, 0x138);
            v = off == 0x138 ? (u16)((stored & 0xFF00) | (val & 0xFF))
                             : (u16)((stored & 0xFF) | (val & 0xFF) << 8);
        }
        Rtc_SerialWrite(v);
        WriteLE16(io, 0x138, Rtc_ReadPort());
        if constexpr (W == 4) WriteLE16(io, 0x13A, (u16)(val >> 16));
        return;
    }
    case 0x180:
    case 0x181:
        IpcSync_Write(ARMCPU_ARM7, IpcSyncValue<W>(io, off, val));
        return;
    case 0x1C0:
        if constexpr (W == 2) {
            Spi_WriteControl((u16)val);
            return;
        }
        break;
    case 0x1C2:
        if constexpr (W != 4) {
            Spi_Transfer((u8)val);
            return;
        }
        break;
    case 0x204:
        if constexpr (W == 2) {
            WriteLE16(io, 0x204, (u16)((val & 0x7F) | (ReadLE16(mmu.arm9Io, 0x204) & ~0x7Fu)));
            return;
        }
        break;
    case 0x214:
    case 0x215:
    case 0x216:
    case 0x217:
        if constexpr (W == 1) io[off] = (u8)val;
        Irq_WriteIF(ARMCPU_ARM7, val << (8 * (off & 3)));
        return;
    case 0x300:
        if constexpr (W == 1) {
            if (OutsideBios()) return;
            io[off] = (u8)val;
            return;
        }
        break;
    case 0x301:
        if constexpr (W == 1) {
            if (val == 0x80) {
                arm7Cpu.haltFlags = 3;
                RequestReschedule();
            } else if (val == 0xC0) {
                consoleSleeping = 1;
                RequestReschedule();
            }
            io[off] = (u8)val;
            return;
        }
        break;
    case 0x304:
        if constexpr (W == 2) {
            PowCnt2_Write((u16)val);
            return;
        }
        break;
    default:
        break;
    }
    if constexpr (W == 4) {
        if ((a & 0x0FFFFFFF) == 0x04100010) {
            Mmu_WriteCardData<ARMCPU_ARM7>(val);
            return;
        }
        if ((a & 0x0FFFFFFF) == 0x04100000) return;
    }
    Store<W>(io, off, val);
}

bool Slot2OwnedByArm7() {
    return mmu.arm7Io[0x204] & 0x80;
}

// 0x03000000-0x037FFFFF by WRAMCNT; 0x03800000 and up is always the ARM7's own RAM.
u8* WramAt(u32 a, u32& o) {
    if (a & 0x00800000) {
        o = a & 0xFFFF;
        return mmu.arm7Wram;
    }
    switch (mmu.wramCnt & 3) {
    case 0:
        o = a & 0xFFFF;
        return mmu.arm7Wram;
    case 1:
        o = a & 0x3FFF;
        return mmu.sharedWram;
    case 2:
        o = 0x4000 + (a & 0x3FFF);
        return mmu.sharedWram;
    default:
        o = a & 0x7FFF;
        return mmu.sharedWram;
    }
}

template <int W> u32 WifiRead(u32 a) {
    if constexpr (W == 2)
        return Wifi_ReadIo16(a);
    else if constexpr (W == 1)
        return (a & 1) ? Wifi_ReadIo16(a - 1) >> 8 : Wifi_ReadIo16(a) & 0xFF;
    else
        return (u32)Wifi_ReadIo16(a | 2) << 16 | Wifi_ReadIo16(a);
}

template <int W> u32 Read(u32 addr) {
    const u32 a = Align<W>(addr);
    if (a < 0x4000 && OutsideBios()) return W == 1 ? 0xFF : (W == 2 ? 0xFFFF : 0xFFFFFFFF);
    if (a >= 0x04800000 && a <= 0x0480FFFF) return WifiRead<W>(a);
    if (a >= 0x08000000 && a <= 0x0A00FFFF) {
        if (!Slot2OwnedByArm7()) return 0;
        return Slot2Read<ARMCPU_ARM7, W>(a);
    }
    if (a >= 0x04000400 && a <= 0x0400051F) {
        if constexpr (W == 1)
            return Spu_ReadReg8(a & 0xFFF);
        else if constexpr (W == 2)
            return Spu_ReadReg16(a & 0xFFF);
        else
            return Spu_ReadReg32(a & 0xFFF);
    }
    const u32 region = a >> 24;
    if (region == 4) return IoRead<W>(a);
    if (region == 3) {
        u32 o;
        const u8* base = WramAt(a, o);
        return Load<W>(base, o);
    }
    if (region == 6) {
        u32 o;
        return Vram_TranslateArm7(a, o) ? Load<W>(mmu.vram, o) : 0;
    }
    return TableRead<ARMCPU_ARM7, W>(a);
}

template <int W> void SpuWrite(SpuCore* core, u32 off, u32 val) {
    if constexpr (W == 1)
        Spu_WriteReg8(core, off, (u8)val);
    else if constexpr (W == 2)
        Spu_WriteReg16(core, off, (u16)val);
    else
        Spu_WriteReg32(core, off, val);
}

template <int W> void Write(u32 addr, u32 val) {
    const u32 a = Align<W>(addr);
    if (a < 0x02000000) return;
    if (a >= 0x04800000 && a <= 0x0480FFFF) {
        if constexpr (W == 2) {
            Wifi_WriteIo16(a, (u16)val);
            WriteLE16(mmu.wirelessRam, a & 0xFFFF, (u16)val);
        } else if constexpr (W == 4) {
            Wifi_WriteIo16(a, (u16)val);
            Wifi_WriteIo16(a + 2, (u16)(val >> 16));
            WriteLE32(mmu.wirelessRam, a & 0xFFFF, val);
        }
        return;
    }
    if (a >= 0x08000000 && a <= 0x0A00FFFF) {
        if (Slot2OwnedByArm7()) Slot2Write<ARMCPU_ARM7, W>(a, val);
        return;
    }
    if (a >= 0x04000400 && a <= 0x0400051F) {
        if (SpuEmulationCore) SpuWrite<W>(SpuEmulationCore, a & 0xFFF, val);
        if (SpuOutputCore) SpuWrite<W>(SpuOutputCore, a & 0xFFF, val);
        return;
    }
    const u32 region = a >> 24;
    if (region == 4) {
        IoWrite<W>(a, val);
        return;
    }
    if (region == 3) {
        u32 o;
        u8* base = WramAt(a, o);
        Store<W>(base, o, val);
        Jit_ClearPage(ARMCPU_ARM7, a, W);
        return;
    }
    if (region == 6) {
        u32 o;
        if (!Vram_TranslateArm7(a, o)) return;
        Store<W>(mmu.vram, o, val);
        Jit_ClearPage(ARMCPU_ARM7, a, W);
        return;
    }
    TableWrite<ARMCPU_ARM7, W>(a, val);
    Jit_ClearPage(ARMCPU_ARM7, a, W);
}
} // namespace

u8 Mmu_Read8_Arm7(u32 addr) {
    return (u8)Read<1>(addr);
}
u16 Mmu_Read16_Arm7(u32 addr) {
    return (u16)Read<2>(addr);
}
u32 Mmu_Read32_Arm7(u32 addr) {
    return Read<4>(addr);
}
void Mmu_Write8_Arm7(u32 addr, u8 val) {
    Write<1>(addr, val);
}
void Mmu_Write16_Arm7(u32 addr, u16 val) {
    Write<2>(addr, val);
}
void Mmu_Write32_Arm7(u32 addr, u32 val) {
    Write<4>(addr, val);
}
