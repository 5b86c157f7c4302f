#pragma once
// Run-time memory helpers of compiled code: single loads and stores, block transfers, swaps and
// doubleword transfers. Each helper does the whole access as the interpreter's handler does it
// (hooks, watch lists, the data TCM, main RAM, the bus, the clearing of compiled blocks under
// the written bytes, the access timing). The main-RAM and data-TCM accesses that the generated
// code does itself (direct_access.cpp) fall back to them for every other case.
//
// The single-transfer tables have one cell per processor and region class. An emitter picks the
// cell of the region its address had at compile time; the cell's helper tests that region first
// and falls back to the full path, so a wrong guess only costs a few compares.
//
// The bodies are inline templates: an emitter needing another base cycle count (a load into R15)
// takes the address of its own instance.
#include <bit>

#include "core/corestate.h"
#include "core/memaccess.h"
#include "core/memtiming.h"
#include "core/wram_arm7.h"
#include "cpu/armcpu.h"
#include "types.h"

enum JitRegionClass : u32 {
    JIT_REGION_ANY = 0,
    JIT_REGION_MAIN_RAM = 1,
    JIT_REGION_DTCM = 2,        // ARM9 only
    JIT_REGION_ARM7_WRAM = 3,   // ARM7 loads only
    JIT_REGION_SHARED_WRAM = 4, // ARM7 loads only
};
constexpr u32 JIT_LOAD_CLASSES = 5;
constexpr u32 JIT_STORE_CLASSES = 3;

// The class of an address for processor cpu (0 ARM9, 1 ARM7) at compile time; noWorkRam (stores)
// never gives the two work-RAM classes.
u32 Jit_ClassifyAddress(int cpu, u32 address, bool noWorkRam);

enum JitLoadKind : int { JIT_LOAD_S8 = 0, JIT_LOAD_U8, JIT_LOAD_S16, JIT_LOAD_U16, JIT_LOAD_32 };

using JitLoadHelper = u32 (*)(u32 address, u32* destination);
using JitStoreHelper = u32 (*)(u32 address, u32 value);
using JitBlockTransferHelper = u32 (*)(u32 address, u64 packedList, u32 count);
using JitSwapHelper = u32 (*)(u32 address, u32* destination, u32 value);
using JitDoublewordHelper = u32 (*)(u32 address);

// Cell = processor * JIT_LOAD_CLASSES + class; the cells no emitter may pick are null.
extern const JitLoadHelper JitLoadSigned8HelperTable[2 * JIT_LOAD_CLASSES];
extern const JitLoadHelper JitLoad8HelperTable[2 * JIT_LOAD_CLASSES];
extern const JitLoadHelper JitLoadSigned16HelperTable[2 * JIT_LOAD_CLASSES];
extern const JitLoadHelper JitLoad16HelperTable[2 * JIT_LOAD_CLASSES];
extern const JitLoadHelper JitLoad32HelperTable[2 * JIT_LOAD_CLASSES];
// Word loads into R15 (5 internal cycles), by the same cells.
extern const JitLoadHelper JitLoadPcHelperTable[2 * JIT_LOAD_CLASSES];
// Cell = processor * JIT_STORE_CLASSES + class.
extern const JitStoreHelper JitStore8HelperTable[2 * JIT_STORE_CLASSES];
extern const JitStoreHelper JitStore16HelperTable[2 * JIT_STORE_CLASSES];
extern const JitStoreHelper JitStore32HelperTable[2 * JIT_STORE_CLASSES];
// Index (processor * 2 + store) * 2 + up.
extern const JitBlockTransferHelper JitBlockTransferHelperTable[8];
// Index processor + 2 for the byte form.
extern const JitSwapHelper JitSwapHelperTable[4];
// Index processor * 16 + Rd; only the even Rd below 14 are filled.
extern const JitDoublewordHelper JitLdrdHelperTable[32];
extern const JitDoublewordHelper JitStrdHelperTable[32];

// The load table of a kind.
const JitLoadHelper* Jit_LoadHelperTable(JitLoadKind kind);
// The store table of an access width in bytes (1, 2 or 4).
const JitStoreHelper* Jit_StoreHelperTable(u32 width);

// The register list as the block-transfer helpers take it: the register of the n-th word in
// bits 4n-4n+3, the lowest register first for an increasing transfer, the highest first for a
// decreasing one. count receives the number of registers.
constexpr u64 Jit_PackRegisterList(u32 list, bool up, u32& count) {
    u64 packed = 0;
    count = 0;
    for (int k = 0; k < 16; ++k) {
        const u32 r = up ? (u32)k : 15u - (u32)k;
        if (list & (1u << r)) packed |= (u64)r << (4 * count++);
    }
    return packed;
}

namespace jit_mem {
using memaccess_detail::InDtcmRead;
using memaccess_detail::InDtcmWrite;

// The shared access procedures: the interpreter's data access path and its timing.
template <int P, int W> VL_FORCEINLINE u32 ReadAccess(u32 a) {
    return memaccess_detail::Read<P, MEM_ACCESS_DATA, W>(a);
}
template <int P, int W> VL_FORCEINLINE void WriteAccess(u32 a, u32 v) {
    memaccess_detail::Write<P, MEM_ACCESS_DATA, W>(a, v);
}
template <int P, int W, int DIR> VL_FORCEINLINE u32 AccessCycles(u32 a) {
    return MemTiming_AccessCycles<P, W * 8, DIR>(a);
}

// After an access by the full path (which may reach an IO register that asks for the runners):
// the block's budget spent where it did, so that the block's budget test after the instruction
// leaves (after its last instruction it leaves anyway: its ways on into other code test the
// request first). The direct paths reach no IO register.
VL_FORCEINLINE void SpendBudgetOnCheck() {
    // A plain read of the byte (the runners' own thread sets it): one compare with memory.
    if (*reinterpret_cast<const u8*>(&runnerCheckRequested) != 0) arm9Cpu.runWindow.budget = 0;
}

// No read hook and no read watch: the direct paths may skip the full access path.
VL_FORCEINLINE bool ReadsPlain() {
    return hookRegions[MEMHOOK_READ].broad.empty() && ReadWatchList.empty();
}
VL_FORCEINLINE bool WritesPlain() {
    return hookRegions[MEMHOOK_WRITE].broad.empty() && WriteWatchList.empty();
}

} // namespace jit_mem

// 1 while no write hook and no write watch is set: the stores written into the generated code
// test it and leave every other case to their helper. The runners take it at the start of each
// pass that may run compiled code; nothing sets a hook or a watch inside such a pass (scripts
// run from hooks, which already clear it; the debugger's passes take the checked step).
inline constexpr u8& jitDirectStores = processorRecords.run.jitDirectStores;
inline void Jit_NotePassWrites() {
    const u8 direct = jit_mem::WritesPlain() ? 1 : 0;
    if (VL_LIKELY(direct == jitDirectStores)) return;
    jitDirectStores = direct;
    Mmu_UpdateCompiledWindows(); // its store side follows the flag
}

namespace jit_mem {
// A read of W bytes at the aligned address a, the region REGION tried first.
template <int P, int W, int REGION> VL_FORCEINLINE u32 Read(u32 a) {
    if constexpr (REGION == JIT_REGION_MAIN_RAM) {
        if (VL_LIKELY((a & 0x0F000000) == (P == ARMCPU_ARM9 ? arm9MainRamLoads : 0x02000000u) &&
                      (P == ARMCPU_ARM7 || !InDtcmRead(a)) && ReadsPlain()))
            return bus::Load<W>(mmu.mainRam, a & memaccess_detail::MainRamMask<W>());
    } else if constexpr (REGION == JIT_REGION_DTCM) {
        static_assert(P == ARMCPU_ARM9);
        if (VL_LIKELY(InDtcmRead(a) && ReadsPlain())) return bus::Load<W>(mmu.dtcm, a & 0x3FFF);
    } else if constexpr (REGION == JIT_REGION_ARM7_WRAM || REGION == JIT_REGION_SHARED_WRAM) {
        static_assert(P == ARMCPU_ARM7);
        if (VL_LIKELY((a & 0x0F000000) == 0x03000000 && ReadsPlain())) {
            u32 o;
            const u8* base = Arm7WramAt(a, o);
            return bus::Load<W>(base, o);
        }
    }
    const u32 v = ReadAccess<P, W>(a);
    SpendBudgetOnCheck();
    return v;
}

template <int P, int W, int REGION> VL_FORCEINLINE void Write(u32 a, u32 v) {
    if constexpr (REGION == JIT_REGION_MAIN_RAM) {
        if (VL_LIKELY((a & 0x0F000000) == 0x02000000 && (P == ARMCPU_ARM7 || !InDtcmWrite(a)) &&
                      WritesPlain())) {
            const u32 o = a & memaccess_detail::MainRamMask<W>();
            Jit_ClearMainRam<W, P>(o);
            bus::Store<W>(mmu.mainRam, o, v);
            return;
        }
    } else if constexpr (REGION == JIT_REGION_DTCM) {
        static_assert(P == ARMCPU_ARM9);
        if (VL_LIKELY(InDtcmWrite(a) && WritesPlain())) {
            bus::Store<W>(mmu.dtcm, a & 0x3FFF, v);
            return;
        }
    }
    WriteAccess<P, W>(a, v);
    SpendBudgetOnCheck();
}

constexpr int LoadWidth(JitLoadKind k) {
    return k == JIT_LOAD_32 ? 4 : (k == JIT_LOAD_S16 || k == JIT_LOAD_U16) ? 2 : 1;
}
} // namespace jit_mem

// A single load at address (unaligned: halfwords drop bit 0, words rotate), the extended value
// stored to destination; returns the instruction's cycles with BASE internal cycles, as the
// interpreter's handlers combine them (ARM9 the larger, ARM7 the sum).
template <int P, JitLoadKind K, int REGION, u32 BASE = 3> u32 JitHelper_Load(u32 address, u32* destination) {
    constexpr int W = jit_mem::LoadWidth(K);
    const u32 a = W == 4 ? address & ~3u : W == 2 ? address & ~1u : address;
    const u32 v = jit_mem::Read<P, W, REGION>(a);
    if constexpr (K == JIT_LOAD_S8)
        *destination = (u32)(s32)(s8)v;
    else if constexpr (K == JIT_LOAD_S16)
        *destination = (u32)(s32)(s16)v;
    else if constexpr (K == JIT_LOAD_32)
        *destination = std::rotr(v, (int)(address & 3) * 8);
    else
        *destination = v;
    return MemTiming_AluMemCycles<P, W * 8, MEM_READ>(BASE, a);
}

// A single store of the low W bytes of value at address (aligned down, never rotated).
template <int P, int W, int REGION, u32 BASE = 2> u32 JitHelper_Store(u32 address, u32 value) {
    const u32 a = W == 4 ? address & ~3u : W == 2 ? address & ~1u : address;
    jit_mem::Write<P, W, REGION>(a, W == 4 ? value : W == 2 ? (value & 0xFFFF) : (value & 0xFF));
    return MemTiming_AluMemCycles<P, W * 8, MEM_WRITE>(BASE, a);
}

// Words of a block transfer from address (the first word; bits 0-1 ignored) upwards or
// downwards, the registers taken from the packed list; returns the sum of the words' access
// cycles, 0 for no word. Registers are read and written in the record of P as the words go.
namespace jit_mem {
// The memory a whole transfer of count words from first lies in, when it is read or written
// directly: main RAM (off the ARM9's data TCM) or the data TCM, else null.
template <int P, bool UP, int DIR> VL_FORCEINLINE u8* DirectBlock(u32 first, u32 count, u32& mask) {
    if (!(DIR == MEM_READ ? ReadsPlain() : WritesPlain())) return nullptr;
    const u32 last = UP ? first + 4 * (count - 1) : first - 4 * (count - 1);
    const auto inDtcm = [](u32 a) { return DIR == MEM_READ ? InDtcmRead(a) : InDtcmWrite(a); };
    // The ARM9's loads word by word while the ARM7 has written main RAM ahead (each read tested).
    if (((first | last) & 0x0F000000) == 0x02000000 && ((first & last) & 0x0F000000) == 0x02000000 &&
        (P == ARMCPU_ARM7 ||
         (!inDtcm(first) && !inDtcm(last) && (DIR != MEM_READ || !mainRamAheadWritten)))) {
        mask = mmu.mainRamMask32;
        return mmu.mainRam;
    }
    if (P == ARMCPU_ARM9 && inDtcm(first) && inDtcm(last)) {
        mask = 0x3FFC;
        return mmu.dtcm;
    }
    return nullptr;
}
// The timing of a direct transfer with basic timing: every word costs its region's wait, the
// last is the last data access. Advanced timing times the words one by one as they go.
template <int P, bool UP> VL_FORCEINLINE u32 DirectBlockCycles(u32 first, u32 count) {
    MemTiming_LastData<P>() = UP ? first + 4 * (count - 1) : first - 4 * (count - 1);
    return count * MemTiming_TableCycles<P, 32>(first);
}
} // namespace jit_mem

template <int P, bool UP> u32 JitHelper_LoadMultiple(u32 address, u64 packedList, u32 count) {
    ArmCpu& cpu = CpuOf<P>();
    if (count == 0) return 0;
    u32 mask;
    if (const u8* mem = jit_mem::DirectBlock<P, UP, MEM_READ>(address & ~3u, count, mask)) {
        if (coreSettings.advancedTiming) {
            u32 sum = 0;
            for (u32 k = 0, a = address & ~3u; k < count; ++k, a += UP ? 4 : (u32)-4, packedList >>= 4) {
                cpu.R[packedList & 15] = ReadLE32(mem, a & mask);
                sum += jit_mem::AccessCycles<P, 4, MEM_READ>(a);
            }
            return sum;
        }
        for (u32 k = 0, a = address & ~3u; k < count; ++k, a += UP ? 4 : (u32)-4, packedList >>= 4)
            cpu.R[packedList & 15] = ReadLE32(mem, a & mask);
        return jit_mem::DirectBlockCycles<P, UP>(address & ~3u, count);
    }
    u32 sum = 0;
    for (u32 k = 0; k < count; ++k) {
        const u32 a = address & ~3u;
        cpu.R[packedList & 15] = jit_mem::ReadAccess<P, 4>(a);
        sum += jit_mem::AccessCycles<P, 4, MEM_READ>(a);
        packedList >>= 4;
        address += UP ? 4 : (u32)-4;
    }
    jit_mem::SpendBudgetOnCheck();
    return sum;
}
template <int P, bool UP> u32 JitHelper_StoreMultiple(u32 address, u64 packedList, u32 count) {
    const ArmCpu& cpu = CpuOf<P>();
    if (count == 0) return 0;
    u32 mask;
    if (u8* mem = jit_mem::DirectBlock<P, UP, MEM_WRITE>(address & ~3u, count, mask)) {
        const bool advanced = coreSettings.advancedTiming;
        u32 sum = 0;
        for (u32 k = 0, a = address & ~3u; k < count; ++k, a += UP ? 4 : (u32)-4, packedList >>= 4) {
            if (mem == mmu.mainRam) Jit_ClearMainRam<4, P>(a & mask);
            WriteLE32(mem, a & mask, cpu.R[packedList & 15]);
            if (advanced) sum += jit_mem::AccessCycles<P, 4, MEM_WRITE>(a);
        }
        return advanced ? sum : jit_mem::DirectBlockCycles<P, UP>(address & ~3u, count);
    }
    u32 sum = 0;
    for (u32 k = 0; k < count; ++k) {
        const u32 a = address & ~3u;
        jit_mem::WriteAccess<P, 4>(a, cpu.R[packedList & 15]);
        sum += jit_mem::AccessCycles<P, 4, MEM_WRITE>(a);
        packedList >>= 4;
        address += UP ? 4 : (u32)-4;
    }
    jit_mem::SpendBudgetOnCheck();
    return sum;
}

// SWP (W 4) and SWPB (W 1): the old memory value to destination after the store of value;
// returns the two accesses' cycles (the emitter combines them with the 4 internal cycles).
template <int P, int W> u32 JitHelper_Swap(u32 address, u32* destination, u32 value) {
    const u32 a = W == 4 ? address & ~3u : address;
    const u32 old = jit_mem::ReadAccess<P, W>(a);
    jit_mem::WriteAccess<P, W>(a, W == 4 ? value : (value & 0xFF));
    *destination = W == 4 ? std::rotr(old, (int)(address & 3) * 8) : old;
    u32 t = jit_mem::AccessCycles<P, W, MEM_READ>(a);
    t += jit_mem::AccessCycles<P, W, MEM_WRITE>(a);
    return t;
}

// LDRD and STRD of Rd and Rd + 1 at address & ~3 and the word after it; returns the two
// accesses' cycles (the emitter combines them with the 3 internal cycles).
template <int P, u32 RD> u32 JitHelper_Ldrd(u32 address) {
    static_assert(RD % 2 == 0 && RD < 14);
    ArmCpu& cpu = CpuOf<P>();
    const u32 a1 = address & ~3u, a2 = a1 + 4;
    cpu.R[RD] = jit_mem::ReadAccess<P, 4>(a1);
    cpu.R[RD + 1] = jit_mem::ReadAccess<P, 4>(a2);
    u32 t = jit_mem::AccessCycles<P, 4, MEM_READ>(a1);
    t += jit_mem::AccessCycles<P, 4, MEM_READ>(a2);
    return t;
}
template <int P, u32 RD> u32 JitHelper_Strd(u32 address) {
    static_assert(RD % 2 == 0 && RD < 14);
    const ArmCpu& cpu = CpuOf<P>();
    const u32 a1 = address & ~3u, a2 = a1 + 4;
    jit_mem::WriteAccess<P, 4>(a1, cpu.R[RD]);
    jit_mem::WriteAccess<P, 4>(a2, cpu.R[RD + 1]);
    u32 t = jit_mem::AccessCycles<P, 4, MEM_WRITE>(a1);
    t += jit_mem::AccessCycles<P, 4, MEM_WRITE>(a2);
    return t;
}
