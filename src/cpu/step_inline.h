#pragma once
// The interpreter step as an inline body, for the runners' loops: a call per instruction would
// spend more on its prologue than on a typical handler. step.h has the out-of-line forms.
#include "core/memaccess.h"
#include "core/memtiming.h"
#include "core/wram_arm7.h"
#include "cpu/arm_table.h"
#include "cpu/armcpu.h"
#include "cpu/thumb.h"

namespace step_detail {

// How a step fetches: CHECKED runs the read and execute hooks and the read watch list and reads
// the timing mode from the settings (the debugger's and scripts' path); the FAST kinds, chosen for
// a pass without hooks and watch lists, fetch straight from memory with the timing mode fixed.
enum StepKind : int { STEP_CHECKED = 0, STEP_FAST_BASIC, STEP_FAST_ADVANCED };
template <int KIND> constexpr int TimingOf() {
    return KIND == STEP_CHECKED ? TIMING_SETTING : KIND == STEP_FAST_BASIC ? TIMING_BASIC : TIMING_ADVANCED;
}

// A code read with no hook or watch list to run: main RAM, the ARM9 instruction TCM and the
// ARM7 work RAM inline, the rest through the bus.
template <int P, int W> VL_FORCEINLINE u32 FetchRead(u32 a) {
    if ((a & 0x0F000000) == 0x02000000)
        return bus::Load<W>(mmu.mainRam, a & memaccess_detail::MainRamMask<W>());
    if constexpr (P == ARMCPU_ARM9) {
        if (a < mmu.itcmReadLimit) return bus::Load<W>(mmu.itcm, a & (W == 4 ? 0x7FFC : 0x7FFE));
    } else {
        if ((a & 0x0F000000) == 0x03000000) {
            u32 o;
            const u8* base = Arm7WramAt(a, o);
            return bus::Load<W>(base, o);
        }
    }
    return bus::BusRead<P, W>(a);
}
template <int P, int W, int KIND> VL_FORCEINLINE u32 CodeRead(u32 a) {
    if constexpr (KIND == STEP_CHECKED)
        return memaccess_detail::Read<P, MEM_ACCESS_CODE, W>(a);
    else
        return FetchRead<P, W>(a);
}

// Loads the instruction at nextFetchAddress and returns its fetch cost, in the instruction set
// the caller knows the processor is in.
template <int P, int KIND> VL_FORCEINLINE u32 PrefetchArm() {
    ArmCpu& cpu = CpuOf<P>();
    const u32 a = cpu.nextFetchAddress & ~3u;
    cpu.instructionAddress = a;
    cpu.R[15] = a + 8;
    cpu.nextFetchAddress = a + 4;
    cpu.instruction = CodeRead<P, 4, KIND>(a);
    return MemTiming_FetchCycles<P, 32, TimingOf<KIND>()>(a);
}
template <int P, int KIND> VL_FORCEINLINE u32 PrefetchThumb() {
    ArmCpu& cpu = CpuOf<P>();
    const u32 previous = cpu.instructionAddress;
    const u32 a = cpu.nextFetchAddress & ~1u;
    cpu.instructionAddress = a;
    cpu.R[15] = a + 4;
    cpu.nextFetchAddress = a + 2;
    cpu.instruction = CodeRead<P, 2, KIND>(a);
    if constexpr (P == ARMCPU_ARM9) {
        // The upper halfword came with the word fetched for the instruction before it.
        if ((a & 2) && a == previous + 2) return 0;
    }
    return MemTiming_FetchCycles<P, 16, TimingOf<KIND>()>(a);
}
// Loads the instruction at nextFetchAddress and returns its fetch cost.
template <int P, int KIND = STEP_CHECKED> VL_FORCEINLINE u32 Prefetch() {
    if (!(CpuOf<P>().CPSR & CPSR_T)) return PrefetchArm<P, KIND>();
    return PrefetchThumb<P, KIND>();
}

template <int P, int KIND> VL_FORCEINLINE void RunExecHook(u32 addr, u32 size) {
    if constexpr (KIND == STEP_CHECKED) {
        if (VL_UNLIKELY(MemHook_RangeIsHooked(MEMHOOK_EXEC, addr, size)))
            LuaHost_RunMemoryHooks(addr, size, MEMHOOK_EXEC);
    }
}

// Condition test, handler, prefetch of the next instruction; returns the step's cycles.
template <int P, int KIND = STEP_CHECKED> VL_FORCEINLINE u32 Step() {
    ArmCpu& cpu = CpuOf<P>();
    const u32 insn = cpu.instruction;
    u32 cycles;
    if (!(cpu.CPSR & CPSR_T)) {
        if (ArmConditionPasses(cpu.CPSR, insn)) {
            RunExecHook<P, KIND>(cpu.instructionAddress, 4);
            cycles = ArmInterp_Execute<P, KIND != STEP_CHECKED>(insn);
        } else {
            cycles = 1;
        }
    } else {
        RunExecHook<P, KIND>(cpu.instructionAddress, 2);
        // The handler takes the halfword alone: its copy of the argument costs what the mask does.
        const u32 half = insn & 0xFFFF;
        cycles = ThumbHandlerTable[P][ThumbSlot(half)](half);
    }
    const u32 fetch = Prefetch<P, KIND>();
    return MemTiming_CombineFetchExecute<P, TimingOf<KIND>()>(cycles, fetch);
}

// A pass may take the FAST kinds when no read or execute hook and no read watch is set.
inline bool FetchChecksIdle() {
    return hookRegions[MEMHOOK_READ].broad.empty() && hookRegions[MEMHOOK_EXEC].broad.empty() &&
           ReadWatchList.empty();
}

} // namespace step_detail
