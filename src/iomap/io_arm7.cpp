// The ARM7's IO registers (the sound and wireless units, the real-time clock, the SPI bus among
// them) and its side of the slot-2 device, behind the memory map's ports.
#include <cstdio>
#include "addons/slot2.h"
#include "core/MMU.h"
#include "core/bus_common.h"
#include "core/dma.h"
#include "core/gamecard.h"
#include "core/io_registers.h"
#include "core/ipc.h"
#include "core/irq.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "core/timers.h"
#include "cpu/armcpu.h"
#include "iomap/iomap.h"
#include "iomap/shared_io.h"
#include "iomap/spi_bus.h"
#include "recompiler/jit.h"
#include "rtc/rtc.h"
#include "sound/spu.h"
#include "wifi/wifi.h"

using namespace bus;

namespace {
// Words of IO offsets 0x000-0x1FF that accept writes.
struct WriteAcceptance {
    // One flag per 32-bit word, indexed by offset >> 2: 0x80 words of 4 bytes span exactly 0x200
    // bytes of registers. A flag left at 0 makes WriteAccepted refuse the whole word.
    u8 ok[0x80] = {};
    // The words from register `first` to the one holding the `size` bytes of register `last`.
    constexpr void Range(u32 first, u32 last, u32 size = 4) {
        // Steps from `first` in whole words, so `first` must be word-aligned. With first 0x10,
        // last 0x1A and size 2 the bound is 0x1C and the words 0x10, 0x14 and 0x18 are marked; the
        // default size of 4 would move the bound to 0x1E and mark 0x1C as well.
        for (u32 a = first; a < last + size; a += 4)
            ok[a >> 2] = 1;
    }
    constexpr WriteAcceptance() {
        Range(REG_DISPSTAT, REG_DISPSTAT);
        Range(REG_DMA0SAD, REG_DMA3FILL);
        Range(REG_TM0CNT_L, REG_TM3CNT_L);
        Range(REG_SIODATA32, REG_SIODATA32);
        Range(REG_SIOCNT, REG_SIOCNT);
        Range(REG_KEYINPUT, REG_RTC);
        Range(REG_IPCSYNC, REG_IPCFIFOSEND);
        Range(REG_AUXSPICNT, REG_CARD_SEED1_H, 2);
        Range(REG_SPICNT, REG_SPICNT);
    }
};
// Built during compilation, so a Range call that ran past the table would fail to compile instead
// of writing out of bounds.
constexpr WriteAcceptance ARM7_WRITABLE{};

// Decides per word, not per byte: the mask drops the two low address bits, so a byte write at
// offset 0x205 is judged as 0x204. It also drops the top four address bits.
bool WriteAccepted(u32 a) {
    const u32 w = (a & 0x0FFFFFFC) - IO_BASE;
    if (w < 0x200) return ARM7_WRITABLE.ok[w >> 2];
    if (w >= REG_EXMEMSTAT && w <= REG_IME) return true;
    if (w >= REG_IE && w <= REG_IF) return true;
    if (w == REG_VRAMSTAT) return true;
    if (w >= REG_POSTFLG && w <= REG_BIOSPROT) return true;
    return w == REG_IPCFIFORECV || w == REG_CARD_DATA;
}

// The ARM7's BIOS fills the first 16 KB, so 0x3FFF is its last byte. IoWrite uses this to let only
// BIOS code change REG_POSTFLG.
bool OutsideBios() {
    return arm7Cpu.instructionAddress > 0x3FFF;
}

// W is the access width in bytes. The shared registers get the first chance, then exact offsets,
// then the timer and DMA ranges; a case whose width does not match breaks out and ends at the
// stored bytes.
template <int W> u32 IoRead(u32 a) {
    const u32 off = a & 0xFFFF;
    const u8* io = mmu.arm7Io;
    u32 shared;
    if (ReadSharedIo<ARMCPU_ARM7, W>(off, shared)) return shared;
    switch (off) {
    case REG_VCOUNT:
    case REG_VCOUNT + 1:
        if constexpr (W == 2) return lineState.vcount & 0xFFFF;
        if constexpr (W == 1) return (lineState.vcount >> (8 * (off & 1))) & 0xFF;
        break;
    case REG_VRAMSTAT:
        if constexpr (W != 1) {
            // The WRAM setting lives in mmu.wramCnt, so its byte in the register block is
            // refreshed before a wider load picks it up. Without this the load could return an old
            // setting.
            mmu.arm7Io[REG_WRAMSTAT] = mmu.wramCnt;
            return Load<W>(io, off);
        }
        break;
    case REG_WRAMSTAT:
        if constexpr (W == 1) return mmu.wramCnt;
        break;
    // Every width reads the power flags; the halfword above them holds no register.
    case REG_POWCNT2:
        if constexpr (W == 4) return PowCnt2_Read() | (u32)ReadLE16(io, REG_POWCNT2 + 2) << 16;
        return W == 1 ? PowCnt2_Read() & 0xFF : PowCnt2_Read();
    case REG_POWCNT2 + 1:
        if constexpr (W == 1) return PowCnt2_Read() >> 8;
        break;
    default:
        break;
    }
    if (off >= REG_TM0CNT_L && off < REG_TIMERS_END) return ReadTimerIo<ARMCPU_ARM7, W>(io, off);
    if (off >= REG_DMA0SAD && off < REG_DMA_END) return Dma_ReadRegister(ARMCPU_ARM7, W * 8, a);
    if constexpr (W == 4) {
        // The whole address is compared because `off` keeps only 16 bits and cannot tell these
        // ports from low registers. Only word reads reach the FIFO and the card; narrower ones
        // take the stored bytes.
        if ((a & 0x0FFFFFFF) == IoAddress(REG_IPCFIFORECV)) return IpcFifo_Receive(ARMCPU_ARM7);
        if ((a & 0x0FFFFFFF) == IoAddress(REG_CARD_DATA)) return Mmu_ReadCardData<ARMCPU_ARM7>();
    }
    // RTC reads the register value the clock left there.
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
    // Refused writes end here silently, before any handler or stored byte is touched. A new
    // writable register therefore needs an entry in WriteAcceptance or WriteAccepted as well as
    // its handler below.
    if (!WriteAccepted(a)) return;
    const u32 off = a & 0xFFFF;
    u8* io = mmu.arm7Io;
    if (off >= REG_DMA0SAD && off < REG_DMA_END) {
        Dma_WriteRegister(ARMCPU_ARM7, W * 8, a, val);
        return;
    }
    if (off >= REG_TM0CNT_L && off < REG_TIMERS_END) {
        WriteTimerIo<ARMCPU_ARM7, W>(io, off, val);
        return;
    }
    if (WriteSharedIo<ARMCPU_ARM7, W>(io, off, val)) return;
    switch (off) {
    case REG_VCOUNT:
        if constexpr (W == 2) {
            WriteVcount((u16)val);
            return;
        }
        break;
    case REG_EXTKEYIN:
        if constexpr (W == 2) return;
        break;
    case REG_RTC:
    case REG_RTC + 1: {
        // The clock leaves the register value that a following read gives.
        u16 v = (u16)val;
        // The clock takes the full 16-bit value, so a byte write is merged with the stored other
        // half. With 0x1234 stored, writing 0xAB to the upper byte sends 0xAB34, and to the lower
        // byte 0x12AB.
        if constexpr (W == 1) {
            const u16 stored = ReadLE16(io, REG_RTC);
            v = off == REG_RTC ? (u16)((stored & 0xFF00) | (val & 0xFF))
                               : (u16)((stored & 0xFF) | (val & 0xFF) << 8);
        }
        Rtc_SerialWrite(v);
        // Must follow the serial write, because the port value may be a result of it. What is kept
        // is the clock's answer, not the value written.
        WriteLE16(io, REG_RTC, Rtc_ReadPort());
        if constexpr (W == 4) WriteLE16(io, REG_RTC + 2, (u16)(val >> 16));
        return;
    }
    case REG_IPCSYNC:
    case REG_IPCSYNC + 1:
        IpcSync_Write(ARMCPU_ARM7, IpcSyncValue<W>(io, off, val));
        return;
    case REG_SPICNT:
        if constexpr (W == 2) {
            Spi_WriteControl((u16)val);
            return;
        }
        break;
    case REG_SPIDATA:
        if constexpr (W != 4) {
            Spi_Transfer((u8)val);
            return;
        }
        break;
    case REG_EXMEMSTAT:
        if constexpr (W == 2) {
            // The ARM7 controls only EXMEMCNT_OWN_BITS; the rest is taken from the ARM9's
            // register. After this store the two registers can differ only in the own bits, which
            // the ARM9's EXMEMCNT write also preserves.
            WriteLE16(io, REG_EXMEMSTAT,
                      (u16)((val & EXMEMCNT_OWN_BITS) |
                            (ReadLE16(mmu.arm9Io, REG_EXMEMCNT) & ~(u32)EXMEMCNT_OWN_BITS)));
            return;
        }
        break;
    case REG_IF:
    case REG_IF + 1:
    case REG_IF + 2:
    case REG_IF + 3:
        if constexpr (W == 1) io[off] = (u8)val;
        // Moves the written lane to its place in the 32-bit flag word: byte 0x10 written to REG_IF
        // + 2 arrives as 0x00100000.
        Irq_WriteIF(ARMCPU_ARM7, val << (8 * (off & 3)));
        return;
    case REG_POSTFLG:
        if constexpr (W == 1) {
            if (OutsideBios()) return;
            io[off] = (u8)val;
            // The firmware boot is over: the block size it lowered comes back.
            if (val == 1 && jitBlockSizeLowered) {
                coreSettings.jitBlockSize = jitSavedBlockSize;
                jitBlockSizeLowered = false;
            }
            return;
        }
        break;
    case REG_HALTCNT:
        if constexpr (W == 1) {
            // The whole byte is compared, so a value other than these two is stored with no
            // further effect. Both matches ask the scheduler for a new pass after changing the run
            // state.
            if (val == HALTCNT_HALT) {
                arm7Cpu.haltFlags = 3;
                RequestReschedule();
            } else if (val == HALTCNT_SLEEP) {
                consoleSleeping = 1;
                RequestReschedule();
            }
            io[off] = (u8)val;
            return;
        }
        break;
    // Every width sets the power flags from the bytes it covers (a byte at 0x305 covers none).
    case REG_POWCNT2:
        PowCnt2_Write((u16)(W == 1 ? val & 0xFF : val));
        if constexpr (W == 4) WriteLE16(io, REG_POWCNT2 + 2, (u16)(val >> 16));
        return;
    case REG_POWCNT2 + 1:
        if constexpr (W == 1) return;
        break;
    default:
        break;
    }
    if constexpr (W == 4) {
        if ((a & 0x0FFFFFFF) == IoAddress(REG_CARD_DATA)) {
            Mmu_WriteCardData<ARMCPU_ARM7>(val);
            return;
        }
        // WriteAccepted lets this address through, so this return is what keeps a word write to
        // the receive port from reaching Store.
        if ((a & 0x0FFFFFFF) == IoAddress(REG_IPCFIFORECV)) return;
    }
    Store<W>(io, off, val);
}

// Looks at the register on each access, so a change of owner takes effect from the next access
// without rebuilding the ports.
bool Slot2OwnedByArm7() {
    return mmu.arm7Io[REG_EXMEMSTAT] & EXMEMCNT_SLOT2_ARM7;
}

// The wireless unit is read in halfwords. If the halfword is 0xBEEF, the even byte reads 0xEF and
// the odd byte 0xBE. A word joins two reads and needs a word-aligned address, because `a | 2` must
// name the upper half.
template <int W> u32 WifiRead(u32 a) {
    if constexpr (W == 2)
        return Wifi_ReadIo16(a);
    else if constexpr (W == 1)
        return (a & 1) ? Wifi_ReadIo16(a - 1) >> 8 : Wifi_ReadIo16(a) & 0xFF;
    else
        return (u32)Wifi_ReadIo16(a | 2) << 16 | Wifi_ReadIo16(a);
}

template <int W> void SpuWrite(SpuCore* core, u32 off, u32 val) {
    if constexpr (W == 1)
        Spu_WriteReg8(core, off, (u8)val);
    else if constexpr (W == 2)
        Spu_WriteReg16(core, off, (u16)val);
    else
        Spu_WriteReg32(core, off, val);
}

// The IO region: the wireless unit's mirrors, the sound registers, the rest of the IO registers.
template <int W> u32 IoRegionRead(u32 a) {
    // Has to be tested before IoRead, which looks at only the low 16 address bits and would take a
    // wireless address for an ordinary register.
    if (a >= WIFI_BASE && a <= WIFI_LAST) return WifiRead<W>(a);
    if (a >= IoAddress(REG_SOUND0CNT) && a < IoAddress(REG_SOUND_END)) {
        if constexpr (W == 1)
            return Spu_ReadReg8(a & 0xFFF);
        else if constexpr (W == 2)
            return Spu_ReadReg16(a & 0xFFF);
        else
            return Spu_ReadReg32(a & 0xFFF);
    }
    return IoRead<W>(a);
}

template <int W> void IoRegionWrite(u32 a, u32 val) {
    if (a >= WIFI_BASE && a <= WIFI_LAST) {
        // Byte writes to the wireless unit have no effect. A word goes out as two halfwords, lower
        // first: 0x12345678 sends 0x5678 to a and 0x1234 to a + 2. The written value is also
        // copied into wirelessRam at the low 16 address bits.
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
    if (a >= IoAddress(REG_SOUND0CNT) && a < IoAddress(REG_SOUND_END)) {
        // Either core may be absent. Both receive the same write, so that their registers stay in
        // step.
        if (SpuEmulationCore) SpuWrite<W>(SpuEmulationCore, a & 0xFFF, val);
        if (SpuOutputCore) SpuWrite<W>(SpuOutputCore, a & 0xFFF, val);
        return;
    }
    IoWrite<W>(a, val);
}

// While the ARM9 holds the slot, the ARM7 reads 0 and its writes are dropped.
template <int W> u32 Slot2PortRead(u32 a) {
    if (!Slot2OwnedByArm7()) return 0;
    return Slot2Read<ARMCPU_ARM7, W>(a);
}
template <int W> void Slot2PortWrite(u32 a, u32 val) {
    if (Slot2OwnedByArm7()) Slot2Write<ARMCPU_ARM7, W>(a, val);
}
} // namespace

// Replaces both ports completely. Handlers are listed by width (1, 2, 4 bytes), reads before
// writes; swapping two entries would still compile, since their signatures match.
void IoMap_Arm7Ports(BusPort& io, BusPort& slot2) {
    io = {{IoRegionRead<1>, IoRegionRead<2>, IoRegionRead<4>},
          {IoRegionWrite<1>, IoRegionWrite<2>, IoRegionWrite<4>}};
    slot2 = {{Slot2PortRead<1>, Slot2PortRead<2>, Slot2PortRead<4>},
             {Slot2PortWrite<1>, Slot2PortWrite<2>, Slot2PortWrite<4>}};
}
