#pragma once
// IO registers both processors lay out alike (IPC, AUXSPICNT/AUXSPIDATA, ROMCTRL, IME/IE/IF,
// the timers) and the slot-2 device: decoded once here for processor P and an access of W
// bytes. What each processor does differently stays in its own file.
#include "addons/slot2.h"
#include "core/MMU.h"
#include "core/bus_common.h"
#include "core/io_registers.h"
#include "core/ipc.h"
#include "core/irq.h"
#include "core/timers.h"
#include "iomap/card_port.h"

namespace bus {
// True with the value in `out` when `off` is a shared register this width reads; false leaves
// the access to the caller's own decode.
template <int P, int W> VL_FORCEINLINE bool ReadSharedIo(u32 off, u32& out) {
    switch (off) {
    case REG_AUXSPICNT:
        if constexpr (W == 2) {
            out = gameCard.auxSpiCnt;
            return true;
        }
        break;
    case REG_IME:
        if constexpr (W != 1) {
            out = irq.ime[P];
            return true;
        }
        break;
    case REG_IE:
        if constexpr (W == 2) {
            out = irq.ie[P] & 0xFFFF;
            return true;
        }
        if constexpr (W == 4) {
            out = irq.ie[P];
            return true;
        }
        break;
    case REG_IE + 2:
        if constexpr (W == 2) {
            out = irq.ie[P] >> 16;
            return true;
        }
        break;
    case REG_IF:
    case REG_IF + 1:
    case REG_IF + 2:
    case REG_IF + 3: {
        const u32 v = Irq_ReadIF(P);
        if constexpr (W == 4)
            out = v;
        else if constexpr (W == 2)
            out = (v >> (8 * (off & 2))) & 0xFFFF;
        else
            out = (v >> (8 * (off & 3))) & 0xFF;
        return true;
    }
    default:
        break;
    }
    return false;
}

// True when `off` is a shared register this width writes and the write was done; false leaves
// the access to the caller's own decode (and its store of the bytes).
template <int P, int W> VL_FORCEINLINE bool WriteSharedIo(u8* io, u32 off, u32 val) {
    switch (off) {
    case REG_IPCFIFOCNT:
        if constexpr (W != 1) {
            IpcFifo_WriteControl(P, (u16)val);
            return true;
        }
        break;
    case REG_IPCFIFOSEND:
        if constexpr (W == 4) {
            IpcFifo_Send(P, val);
            return true;
        }
        break;
    case REG_AUXSPICNT:
    case REG_AUXSPICNT + 1:
        if constexpr (W == 1) {
            GameCard_WriteAuxSpiCnt(P, (u16)(val << (8 * (off & 1))), off & 1 ? 0xFF00 : 0x00FF);
            return true;
        }
        if constexpr (W == 2) {
            GameCard_WriteAuxSpiCnt(P, (u16)val, 0xFFFF);
            return true;
        }
        break;
    case REG_AUXSPIDATA:
        if constexpr (W != 4) {
            GameCard_WriteAuxSpiData(P, (u8)val);
            return true;
        }
        break;
    case REG_ROMCTRL:
        if constexpr (W == 2) {
            Mmu_WriteRomCtrl<P>((ReadLE32(io, REG_ROMCTRL) & 0xFFFF0000) | (val & 0xFFFF));
            return true;
        }
        if constexpr (W == 4) {
            Mmu_WriteRomCtrl<P>(val);
            return true;
        }
        break;
    case REG_ROMCTRL + 2:
        if constexpr (W == 2) {
            Mmu_WriteRomCtrl<P>((ReadLE32(io, REG_ROMCTRL) & 0xFFFF) | val << 16);
            return true;
        }
        break;
    case REG_IME:
        if constexpr (W != 1) {
            Store<W>(io, off, val);
            Irq_WriteIME(P, val);
            return true;
        }
        break;
    case REG_IE:
        if constexpr (W == 2) {
            Irq_WriteIE(P, val, 0x0000FFFF);
            return true;
        }
        if constexpr (W == 4) {
            Irq_WriteIE(P, val);
            return true;
        }
        break;
    case REG_IE + 2:
        if constexpr (W == 2) {
            Irq_WriteIE(P, val << 16, 0xFFFF0000);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

// IPCSYNC as a halfword after a write of W bytes at `off`.
template <int W> VL_FORCEINLINE u16 IpcSyncValue(const u8* io, u32 off, u32 val) {
    if constexpr (W == 1) {
        const u16 stored = ReadLE16(io, REG_IPCSYNC);
        return off == REG_IPCSYNC ? (u16)((stored & 0xFF00) | val) : (u16)((stored & 0x00FF) | val << 8);
    } else {
        return (u16)val;
    }
}

// Timer n's counter and control as an access of W bytes at `off` reads them.
template <int P, int W> VL_FORCEINLINE u32 ReadTimerIo(const u8* io, u32 off) {
    const int n = (off >> 2) & 3;
    const u32 counter = Timer_ReadCounter(P, n);
    const u32 control = ReadLE16(io, REG_TM0CNT_H + TIMER_STRIDE * n);
    const u32 word = counter | control << 16;
    if constexpr (W == 4)
        return word;
    else if constexpr (W == 2)
        return (off & 2) ? control : counter;
    else
        return (word >> (8 * (off & 3))) & 0xFF;
}

// A write of any width to the timer registers. A byte changes its half of the reload or of the
// control and keeps the other byte; a control byte starts a stopped timer but leaves a running
// one counting, and the upper byte holds no bits the timer uses.
template <int P, int W> VL_FORCEINLINE void WriteTimerIo(u8* io, u32 off, u32 val) {
    const int n = (off >> 2) & 3;
    if constexpr (W == 1) {
        const u32 shift = 8 * (off & 1);
        if (!(off & 2)) {
            const u16 reload = timers[P][n].reload;
            Timer_WriteReload(P, n, (u16)((reload & ~(0xFFu << shift)) | (val & 0xFF) << shift));
        } else if (shift == 0) {
            Timer_ChangeControl(P, n, (u16)((ReadLE16(io, off) & 0xFF00) | (val & 0xFF)));
        } else {
            io[off] = (u8)val;
        }
    } else if constexpr (W == 2) {
        if (off & 2)
            Timer_WriteControl(P, n, (u16)val);
        else
            Timer_WriteReload(P, n, (u16)val);
    } else {
        Timer_WriteReload(P, n, (u16)val);
        WriteLE16(io, REG_TM0CNT_L + TIMER_STRIDE * n, (u16)val);
        Timer_WriteControl(P, n, (u16)(val >> 16));
    }
}

// The slot-2 device as processor P sees it once it owns the slot; an empty slot floats high.
template <int P, int W> VL_FORCEINLINE u32 Slot2Read(u32 a) {
    if (!slot2Device) return W == 1 ? 0xFF : (W == 2 ? 0xFFFF : 0xFFFFFFFF);
    if constexpr (W == 1)
        return slot2Device->ReadByte(P, a);
    else if constexpr (W == 2)
        return slot2Device->ReadHalf(P, a);
    else
        return slot2Device->ReadWord(P, a);
}
template <int P, int W> VL_FORCEINLINE void Slot2Write(u32 a, u32 val) {
    if (!slot2Device) return;
    if constexpr (W == 1)
        slot2Device->WriteByte(P, a, (u8)val);
    else if constexpr (W == 2)
        slot2Device->WriteHalf(P, a, (u16)val);
    else
        slot2Device->WriteWord(P, a, val);
}
} // namespace bus
