#pragma once
// Cycle cost of data accesses and instruction fetches. These run beside every load, store and
// fetch, so they are inline templates: without advanced timing a data access is one table
// lookup and one store of the last address.
#include "core/MMU.h"
#include "core/cache.h"
#include "core/processor_records.h"
#include "core/settings.h"
#include "types.h"

enum MemDirection : int { MEM_READ = 0, MEM_WRITE = 1 };

// Wait cycles by processor, width class (0: 8/16-bit, 1: 32-bit) and address >> 24; the
// 16-value row of regions 0x0-0xF repeats so bits 28-31 never matter.
namespace memtiming_detail {
constexpr u8 ROW[2][2][16] = {
    {{1, 1, 2, 2, 2, 2, 2, 2, 16, 16, 16, 2, 2, 2, 2, 2},
     {1, 1, 4, 2, 2, 4, 4, 2, 32, 32, 32, 2, 2, 2, 2, 2}},
    {{1, 1, 1, 1, 1, 1, 1, 1, 8, 8, 8, 1, 1, 1, 1, 1}, {1, 1, 2, 1, 1, 2, 2, 1, 16, 16, 16, 1, 1, 1, 1, 1}},
};
struct WaitTable {
    u8 v[2][2][256];
    constexpr WaitTable() : v{} {
        for (int p = 0; p < 2; ++p)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    v[p][c][i] = ROW[p][c][i & 15];
    }
};
} // namespace memtiming_detail
inline constexpr memtiming_detail::WaitTable DataWaitTable{};

// The state lives beside the processors' records (core/processor_records.h).
inline constexpr MemTimingState& memTiming = processorRecords.timing;

// Empties both cache models and makes the next access of every kind non-sequential.
void MemTiming_Reset();

template <int P> VL_FORCEINLINE u32& MemTiming_LastData() {
    if constexpr (P == ARMCPU_ARM9)
        return memTiming.lastDataAddress9;
    else
        return memTiming.lastDataAddress7;
}
template <int P> VL_FORCEINLINE u32& MemTiming_LastFetch() {
    if constexpr (P == ARMCPU_ARM9)
        return memTiming.lastFetchAddress9;
    else
        return memTiming.lastFetchAddress7;
}

// Table value of one access.
template <int P, int WIDTH> VL_FORCEINLINE u32 MemTiming_TableCycles(u32 addr) {
    return DataWaitTable.v[P][WIDTH == 32 ? 1 : 0][addr >> 24];
}

// The ARM9's cache line fills from main RAM with advanced timing: an instruction fetch that
// misses, and a data load that misses (a word or a narrower access, random or sequential).
constexpr u32 ICACHE_MISS_CYCLES = 52;
constexpr u32 DCACHE_MISS_WORD = 52, DCACHE_MISS_WORD_SEQ = 36;
constexpr u32 DCACHE_MISS_NARROW = 42, DCACHE_MISS_NARROW_SEQ = 34;

// Wait computation with an explicit sequential flag (advanced timing).
template <int P, int WIDTH, int DIR> VL_FORCEINLINE u32 MemTiming_WaitCycles(u32 addr, bool sequential) {
    if constexpr (P == ARMCPU_ARM7) {
        return MemTiming_TableCycles<P, WIDTH>(addr) + (sequential ? 0 : 1);
    } else {
        // Load mode sends reads past the data TCM; stores still land in it.
        if constexpr (DIR == MEM_READ) {
            if ((addr & mmu.dtcmReadMask) == mmu.dtcmReadBase) return 1;
        } else {
            if ((addr & mmu.dtcmWriteMask) == mmu.dtcmWriteBase) return 1;
        }
        if ((addr & 0x0F000000) == 0x02000000) {
            if constexpr (DIR == MEM_READ) {
                if (ArmCache_AccessData(memTiming.dcache, addr)) return 1;
                if constexpr (WIDTH == 32)
                    return sequential ? DCACHE_MISS_WORD_SEQ : DCACHE_MISS_WORD;
                else
                    return sequential ? DCACHE_MISS_NARROW_SEQ : DCACHE_MISS_NARROW;
            } else {
                if (ArmCache_ProbeData(memTiming.dcache, addr)) return 1;
                const u32 t = MemTiming_TableCycles<P, WIDTH>(addr);
                return sequential ? t : t * 2;
            }
        }
        return MemTiming_TableCycles<P, WIDTH>(addr) + (sequential ? 0 : 6);
    }
}

// Tracker form: decides sequentiality against last, then stores the new address.
template <int P, int WIDTH, int DIR> VL_FORCEINLINE u32 MemTiming_TrackedWaitCycles(u32& last, u32 addr) {
    const bool sequential = addr == last + WIDTH / 8;
    last = addr;
    return MemTiming_WaitCycles<P, WIDTH, DIR>(addr, sequential);
}

// Wait cycles of one data access (width in bits: 8, 16 or 32); updates the last data address.
template <int P, int WIDTH, int DIR> VL_FORCEINLINE u32 MemTiming_AccessCycles(u32 addr) {
    static_assert(WIDTH == 8 || WIDTH == 16 || WIDTH == 32);
    if constexpr (WIDTH == 16) addr &= ~1u;
    if constexpr (WIDTH == 32) addr &= ~3u;
    if (!coreSettings.advancedTiming) {
        MemTiming_LastData<P>() = addr;
        return MemTiming_TableCycles<P, WIDTH>(addr);
    }
    return MemTiming_TrackedWaitCycles<P, WIDTH, DIR>(MemTiming_LastData<P>(), addr);
}

// A memory instruction's cost: ARM9 max(internal, access), ARM7 internal + access.
template <int P, int WIDTH, int DIR> VL_FORCEINLINE u32 MemTiming_AluMemCycles(u32 internalCycles, u32 addr) {
    const u32 access = MemTiming_AccessCycles<P, WIDTH, DIR>(addr);
    if constexpr (P == ARMCPU_ARM9)
        return internalCycles > access ? internalCycles : access;
    else
        return internalCycles + access;
}

// Timing mode of a code path: read from the settings at each use, or fixed for a whole
// runner pass (the settings only change between frames).
enum MemTimingMode : int { TIMING_SETTING = 0, TIMING_BASIC, TIMING_ADVANCED };
template <int MODE> VL_FORCEINLINE bool MemTiming_Advanced() {
    if constexpr (MODE == TIMING_SETTING)
        return coreSettings.advancedTiming;
    else
        return MODE == TIMING_ADVANCED;
}

// Cost of one instruction fetch (width 16 or 32: the instruction set).
template <int P, int WIDTH, int MODE = TIMING_SETTING> VL_FORCEINLINE u32 MemTiming_FetchCycles(u32 addr) {
    static_assert(WIDTH == 16 || WIDTH == 32);
    if (!MemTiming_Advanced<MODE>()) return 1;
    u32& last = MemTiming_LastFetch<P>();
    if constexpr (P == ARMCPU_ARM9) {
        // Both instruction sets fetch words on the ARM9.
        const u32 a = addr & ~3u;
        const bool sequential = a == last + 4;
        last = a;
        if (a < mmu.itcmReadLimit) return 1;
        if ((a & 0x0F000000) == 0x02000000)
            return ArmCache_AccessInstruction(memTiming.icache, a) ? 1 : ICACHE_MISS_CYCLES;
        return MemTiming_TableCycles<P, 32>(a) + (sequential ? 0 : 6);
    } else {
        const u32 a = addr & (WIDTH == 32 ? ~3u : ~1u);
        const bool sequential = a == last + WIDTH / 8;
        last = a;
        return MemTiming_TableCycles<P, WIDTH>(a) + (sequential ? 0 : 1);
    }
}

template <int P, int MODE = TIMING_SETTING>
VL_FORCEINLINE u32 MemTiming_CombineFetchExecute(u32 execCycles, u32 fetchCycles) {
    if (!MemTiming_Advanced<MODE>()) return execCycles;
    return execCycles > fetchCycles ? execCycles : fetchCycles;
}
