#pragma once
// The interpreter step as an inline body, for the runners' loops: a call per instruction would
// spend more on its prologue than on a typical handler. step.h has the out-of-line forms.
#include "arm/arm_table.h"
#include "core/memaccess.h"
#include "core/memtiming.h"
#include "cpu/armcpu.h"
#include "cpu/thumb.h"

namespace step_detail {

// Loads the instruction at nextFetchAddress and returns its fetch cost.
template <int P> VL_FORCEINLINE u32 Prefetch() {
    ArmCpu& cpu = CpuOf<P>();
    const u32 previous = cpu.instructionAddress;
    if (!(cpu.CPSR & CPSR_T)) {
        const u32 a = cpu.nextFetchAddress & ~3u;
        cpu.instructionAddress = a;
        cpu.R[15] = a + 8;
        cpu.nextFetchAddress = a + 4;
        cpu.instruction = MemAccess_Read32<P, MEM_ACCESS_CODE>(a);
        return MemTiming_FetchCycles<P, 32>(a);
    }
    const u32 a = cpu.nextFetchAddress & ~1u;
    cpu.instructionAddress = a;
    cpu.R[15] = a + 4;
    cpu.nextFetchAddress = a + 2;
    cpu.instruction = MemAccess_Read16<P, MEM_ACCESS_CODE>(a);
    if constexpr (P == ARMCPU_ARM9) {
        // The upper halfword came with the word fetched for the instruction before it.
        if ((a & 2) && a == previous + 2) return 0;
    }
    return MemTiming_FetchCycles<P, 16>(a);
}

template <int P> VL_FORCEINLINE void RunExecHook(u32 addr, u32 size) {
    if (VL_UNLIKELY(MemHook_RangeIsHooked(MEMHOOK_EXEC, addr, size)))
        LuaHost_RunMemoryHooks(addr, size, MEMHOOK_EXEC);
}

// Condition test, handler, prefetch of the next instruction; returns the step's cycles.
template <int P> VL_FORCEINLINE u32 Step() {
    ArmCpu& cpu = CpuOf<P>();
    const u32 insn = cpu.instruction;
    u32 cycles;
    if (!(cpu.CPSR & CPSR_T)) {
        if (ArmConditionPasses(cpu.CPSR, insn)) {
            RunExecHook<P>(cpu.instructionAddress, 4);
            cycles = ArmInterp_Execute<P>(insn);
        } else {
            cycles = 1;
        }
    } else {
        RunExecHook<P>(cpu.instructionAddress, 2);
        cycles = ThumbHandlerTable[P][insn >> 6](insn);
    }
    const u32 fetch = Prefetch<P>();
    return MemTiming_CombineFetchExecute<P>(cycles, fetch);
}

} // namespace step_detail
