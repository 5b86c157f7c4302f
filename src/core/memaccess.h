#pragma once
// The inline access path in front of the bus functions: script hooks, watch lists, the data
// TCM and main-RAM fast paths. Every processor access, DMA word, cheat write, debugger read
// and sound-unit sample read goes through here.
#include "core/MMU.h"
#include "core/bus_common.h"
#include "core/corestate.h"
#include "core/jitclear.h"
#include "core/memhooks.h"

enum MemAccessKind : int {
    MEM_ACCESS_CODE = 0,  // instruction fetch
    MEM_ACCESS_DATA = 1,  // load or store by an instruction
    MEM_ACCESS_DATA2 = 2, // reserved, behaves like MEM_ACCESS_DATA
    MEM_ACCESS_DMA = 3,   // DMA unit: the ARM9 TCMs are invisible
    MEM_ACCESS_DEBUG = 4, // cheats, debugger, sound unit: the ARM7 BIOS is readable
};

namespace memaccess_detail {
// The data-TCM window as loads see it (off in load mode) and as stores see it.
VL_FORCEINLINE bool InDtcmRead(u32 addr) {
    return (addr & mmu.dtcmReadMask) == mmu.dtcmReadBase;
}
VL_FORCEINLINE bool InDtcmWrite(u32 addr) {
    return (addr & mmu.dtcmWriteMask) == mmu.dtcmWriteBase;
}
VL_FORCEINLINE void CheckWatch(const std::vector<u32>& list, u32 addr) {
    if (VL_LIKELY(list.empty())) return;
    for (u32 a : list)
        if (a == addr) {
            ClearExecuteEnabled();
            return;
        }
}
// The hooks of an access in a hooked range: the scripts', and the debugger's watch of processor P
// for the loads and stores of its instructions (not fetches, DMA or debugger accesses).
template <int P, int K> __attribute__((noinline)) void RunHooks(u32 addr, u32 size, int kind) {
    LuaHost_RunMemoryHooks(addr, size, kind);
    if constexpr (K == MEM_ACCESS_DATA || K == MEM_ACCESS_DATA2) {
        const MemDebugWatch& w = memDebugWatch[P];
        if (w.access) w.access(w.data, addr, size, kind);
    }
}
using bus::BusRead;
using bus::BusWrite;
using bus::Load;
using bus::Store;
template <int W> VL_FORCEINLINE u32 MainRamMask() {
    if constexpr (W == 1)
        return mmu.mainRamMask8;
    else if constexpr (W == 2)
        return mmu.mainRamMask16;
    else
        return mmu.mainRamMask32;
}
template <int W> constexpr u32 AlignMask() {
    return W == 1 ? ~0u : (W == 2 ? ~1u : ~3u);
}

// The memory side of a read, after the hooks and the watch list.
template <int P, int K, int W> VL_FORCEINLINE u32 ReadMemory(u32 addr) {
    if constexpr (P == ARMCPU_ARM9 && K != MEM_ACCESS_CODE) {
        if (InDtcmRead(addr)) return Load<W>(mmu.dtcm, addr & 0x3FFF & AlignMask<W>());
    }
    // The ARM9's reads of main RAM the ARM7 wrote ahead take the bus's path (arm9MainRamLoads).
    if ((addr & 0x0F000000) == (P == ARMCPU_ARM9 ? arm9MainRamLoads : 0x02000000u)) {
        if ((addr & 0x0F000000) != 0x02000000) __builtin_unreachable(); // the only region it names
        return Load<W>(mmu.mainRam, addr & MainRamMask<W>());
    }
    // The instruction TCM: code, its literal pools and the words a B reads around it.
    if constexpr (P == ARMCPU_ARM9) {
        if (addr < mmu.itcmReadLimit) return Load<W>(mmu.itcm, addr & 0x7FFF & AlignMask<W>());
    }
    return BusRead<P, W>(addr);
}

template <int P, int K, int W> VL_FORCEINLINE u32 Read(u32 addr) {
    if constexpr (P == ARMCPU_ARM7 && K == MEM_ACCESS_DEBUG) {
        if (addr < 0x4000) return Load<W>(mmu.arm7Bios, addr & AlignMask<W>() & 0x3FFF);
    }
    if constexpr (P == ARMCPU_ARM9 && K == MEM_ACCESS_DMA) {
        if (addr < 0x02000000 || InDtcmWrite(addr)) return 0;
    }
    if (VL_UNLIKELY(MemHook_RangeIsHooked(MEMHOOK_READ, addr, W))) RunHooks<P, K>(addr, W, MEMHOOK_READ);
    CheckWatch(ReadWatchList, addr);
    return ReadMemory<P, K, W>(addr);
}

// A write of main RAM at offset by processor P: the recompiler's handling first where the chunk
// is marked (code, or the ARM7's steps ahead), out of line so that the plain store stays short.
template <int W> __attribute__((noinline)) void StoreMainRamMarked(u32 offset, u32 val) {
    jitBlocks.codeWritten(JIT_CODE_MAIN_RAM, offset, W);
    Store<W>(mmu.mainRam, offset, val);
}
template <int W, int P> VL_FORCEINLINE void StoreMainRam(u32 offset, u32 val) {
    if (VL_UNLIKELY(jitBlocks.mainRam != nullptr)) {
        const u8* code = jitBlocks.mainRamCode;
        if (VL_LIKELY(code != nullptr)) {
            const u8 m = code[offset >> 8];
            if (VL_UNLIKELY(P == ARMCPU_ARM7 ? (m & JIT_CHUNK_CODE) != 0 : m != 0))
                return StoreMainRamMarked<W>(offset, val);
        } else {
            Jit_ClearMainRam<W, P>(offset);
        }
    }
    Store<W>(mmu.mainRam, offset, val);
}

// The memory side of a processor's write, between the watch list and the hooks.
template <int P, int W> VL_FORCEINLINE void WriteMemory(u32 addr, u32 val) {
    if (P == ARMCPU_ARM9 && InDtcmWrite(addr)) {
        Store<W>(mmu.dtcm, addr & 0x3FFF & AlignMask<W>(), val);
    } else if ((addr & 0x0F000000) == 0x02000000) {
        StoreMainRam<W, P>(addr & MainRamMask<W>(), val);
    } else {
        BusWrite<P, W>(addr, val);
    }
}

template <int P, int K, int W> VL_FORCEINLINE void Write(u32 addr, u32 val) {
    if constexpr (P == ARMCPU_ARM9 && K == MEM_ACCESS_DMA) {
        if (addr < 0x02000000 || InDtcmWrite(addr)) return;
    }
    CheckWatch(WriteWatchList, addr);
    WriteMemory<P, W>(addr, val);
    if (VL_UNLIKELY(MemHook_RangeIsHooked(MEMHOOK_WRITE, addr, W))) RunHooks<P, K>(addr, W, MEMHOOK_WRITE);
}
} // namespace memaccess_detail

// No read (write) hook and no read (write) watch is set. Nothing that an access without them
// runs can set one, so an instruction that finds them unset may take the memory side alone for
// all its accesses.
VL_FORCEINLINE bool MemAccess_ReadsPlain() {
    return hookRegions[MEMHOOK_READ].broad.empty() && ReadWatchList.empty();
}
VL_FORCEINLINE bool MemAccess_WritesPlain() {
    return hookRegions[MEMHOOK_WRITE].broad.empty() && WriteWatchList.empty();
}

template <int P, int K> VL_FORCEINLINE u8 MemAccess_Read8(u32 addr) {
    return (u8)memaccess_detail::Read<P, K, 1>(addr);
}
template <int P, int K> VL_FORCEINLINE u16 MemAccess_Read16(u32 addr) {
    return (u16)memaccess_detail::Read<P, K, 2>(addr);
}
template <int P, int K> VL_FORCEINLINE u32 MemAccess_Read32(u32 addr) {
    return memaccess_detail::Read<P, K, 4>(addr);
}
template <int P, int K> VL_FORCEINLINE void MemAccess_Write8(u32 addr, u8 val) {
    memaccess_detail::Write<P, K, 1>(addr, val);
}
template <int P, int K> VL_FORCEINLINE void MemAccess_Write16(u32 addr, u16 val) {
    memaccess_detail::Write<P, K, 2>(addr, val);
}
template <int P, int K> VL_FORCEINLINE void MemAccess_Write32(u32 addr, u32 val) {
    memaccess_detail::Write<P, K, 4>(addr, val);
}

// Loads and stores made by an instruction, or by a BIOS service on the program's behalf.
namespace dataaccess {
template <int P> VL_FORCEINLINE u8 Read8(u32 a) {
    return MemAccess_Read8<P, MEM_ACCESS_DATA>(a);
}
template <int P> VL_FORCEINLINE u16 Read16(u32 a) {
    return MemAccess_Read16<P, MEM_ACCESS_DATA>(a);
}
template <int P> VL_FORCEINLINE u32 Read32(u32 a) {
    return MemAccess_Read32<P, MEM_ACCESS_DATA>(a);
}
template <int P> VL_FORCEINLINE void Write8(u32 a, u8 v) {
    MemAccess_Write8<P, MEM_ACCESS_DATA>(a, v);
}
template <int P> VL_FORCEINLINE void Write16(u32 a, u16 v) {
    MemAccess_Write16<P, MEM_ACCESS_DATA>(a, v);
}
template <int P> VL_FORCEINLINE void Write32(u32 a, u32 v) {
    MemAccess_Write32<P, MEM_ACCESS_DATA>(a, v);
}
// Single loads and stores in three forms. With no hook or watch of the access's direction set,
// an address in main RAM or the ARM9's data TCM (for a read also its instruction TCM) is read or
// written straight from memory without a call (ACCESS_RAM), so a handler taking it needs no stack
// frame, and any other goes to the bus at once (ACCESS_BUS); with one set, the whole path
// (ACCESS_CHECKED).
enum DataAccessForm : int { ACCESS_CHECKED = 0, ACCESS_RAM, ACCESS_BUS };
template <int P, int DIR> VL_FORCEINLINE bool ChecksIdle() {
    return DIR == 0 ? MemAccess_ReadsPlain() : MemAccess_WritesPlain();
}
template <int P, int DIR> VL_FORCEINLINE bool InRam(u32 a) {
    if constexpr (P == ARMCPU_ARM9) {
        if (DIR == 0 ? memaccess_detail::InDtcmRead(a) : memaccess_detail::InDtcmWrite(a)) return true;
        // Main RAM the ARM7 wrote ahead is read on the bus's path (arm9MainRamLoads).
        if (DIR == 0) return (a & 0x0F000000) == arm9MainRamLoads || a < mmu.itcmReadLimit;
    }
    return (a & 0x0F000000) == 0x02000000;
}
template <int P, int W, int FORM> VL_FORCEINLINE u32 DataRead(u32 a) {
    using namespace memaccess_detail;
    if constexpr (FORM == ACCESS_CHECKED) {
        return Read<P, MEM_ACCESS_DATA, W>(a);
    } else if constexpr (FORM == ACCESS_BUS) {
        return BusRead<P, W>(a);
    } else {
        if constexpr (P == ARMCPU_ARM9) {
            if (InDtcmRead(a)) return Load<W>(mmu.dtcm, a & 0x3FFF & AlignMask<W>());
            // InRam's instruction TCM, which ends at main RAM at most.
            if (a < 0x02000000) return Load<W>(mmu.itcm, a & 0x7FFF & AlignMask<W>());
        }
        if ((a & 0x0F000000) != 0x02000000) __builtin_unreachable(); // InRam's main RAM
        return Load<W>(mmu.mainRam, a & MainRamMask<W>());
    }
}
template <int P, int W, int FORM> VL_FORCEINLINE void DataWrite(u32 a, u32 v) {
    using namespace memaccess_detail;
    if constexpr (FORM == ACCESS_CHECKED) {
        Write<P, MEM_ACCESS_DATA, W>(a, v);
    } else if constexpr (FORM == ACCESS_BUS) {
        BusWrite<P, W>(a, v);
    } else if (P == ARMCPU_ARM9 && InDtcmWrite(a)) {
        Store<W>(mmu.dtcm, a & 0x3FFF & AlignMask<W>(), v);
    } else {
        StoreMainRam<W, P>(a & MainRamMask<W>(), v);
    }
}
// The whole-path form of a handler body, kept out of line so that the plain form stays a leaf.
template <auto F, class... A> __attribute__((noinline)) u32 OutOfLine(A... args) {
    return F(args...);
}
// Runs a handler body F<FORM>(args) in the form the access at address at (direction DIR: 0
// read, 1 write) allows: the RAM form inline, the others out of line.
template <int P, int DIR, auto RAM_F, auto BUS_F, auto CHECKED_F, class... A>
VL_FORCEINLINE u32 WithDataAccess(u32 at, A... args) {
    if (VL_LIKELY((ChecksIdle<P, DIR>()))) {
        if (VL_LIKELY((InRam<P, DIR>(at)))) return RAM_F(args...);
        return OutOfLine<BUS_F>(args...);
    }
    return OutOfLine<CHECKED_F>(args...);
}

// A word of a block transfer: the memory side alone when the instruction found no hook or watch
// of its direction set (PLAIN).
template <int P, bool PLAIN> VL_FORCEINLINE u32 BlockRead32(u32 a) {
    if constexpr (PLAIN)
        return memaccess_detail::ReadMemory<P, MEM_ACCESS_DATA, 4>(a);
    else
        return Read32<P>(a);
}
template <int P, bool PLAIN> VL_FORCEINLINE void BlockWrite32(u32 a, u32 v) {
    if constexpr (PLAIN)
        memaccess_detail::WriteMemory<P, 4>(a, v);
    else
        Write32<P>(a, v);
}
} // namespace dataaccess
