#include "cpu/step.h"

#include "arm/arm_table.h"
#include "core/memaccess.h"
#include "core/memtiming.h"
#include "cpu/thumb.h"

namespace {
template <int P> VL_FORCEINLINE u32 PrefetchImpl() {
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

} // namespace

template <int P> u32 ArmCpu_Prefetch() {
    return PrefetchImpl<P>();
}

template u32 ArmCpu_Prefetch<ARMCPU_ARM9>();
template u32 ArmCpu_Prefetch<ARMCPU_ARM7>();

namespace {

template <int P> VL_FORCEINLINE void RunExecHook(u32 addr, u32 size) {
    if (VL_UNLIKELY(MemHook_RangeIsHooked(MEMHOOK_EXEC, addr, size)))
        LuaHost_RunMemoryHooks(addr, size, MEMHOOK_EXEC);
}

template <int P> VL_FORCEINLINE u32 StepInterp() {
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
    const u32 fetch = PrefetchImpl<P>();
    return MemTiming_CombineFetchExecute<P>(cycles, fetch);
}

template <int P> void Refetch() {
    ArmCpu& cpu = CpuOf<P>();
    cpu.nextFetchAddress = cpu.instructionAddress;
    ArmCpu_Prefetch<P>();
}

} // namespace

u32 ArmCpu_StepInterp_Arm9() {
    return StepInterp<ARMCPU_ARM9>();
}
u32 ArmCpu_StepInterp_Arm7() {
    return StepInterp<ARMCPU_ARM7>();
}

void ArmCpu_RefetchBoth() {
    Refetch<ARMCPU_ARM9>();
    Refetch<ARMCPU_ARM7>();
}
