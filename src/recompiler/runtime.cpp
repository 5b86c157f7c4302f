// Run-time helpers of compiled code: the interpreter step of one instruction, which every
// instruction without an emitter calls, and the step of code that is never cached.
#include <cstdio>

#include "cpu/arm_table.h"
#include "cpu/step_inline.h"
#include "cpu/thumb.h"
#include "recompiler/dispatch.h"
#include "recompiler/runtime.h"

using step_detail::STEP_FAST_ADVANCED;
using step_detail::STEP_FAST_BASIC;
using step_detail::TimingOf;

// Runs single guest instructions for compiled code with the interpreter's own handlers and step,
// so that both share one timing. JitHelper_Step calls a handler whose address arrives as an
// integer, then prefetches; the handler must come first because the prefetch works from the
// processor record it may have changed. An ARM instruction whose condition fails costs 1 cycle and
// skips the handler. JitHelper_Advance is the same tail alone, while JitHelper_StepAt and
// Jit_Uncached take the whole step.
template <int P, int KIND, bool THUMB> u32 JitHelper_Step(u64 handler, u32 word) {
    ArmCpu& cpu = CpuOf<P>();
    u32 cycles;
    if constexpr (THUMB) {
        cycles = reinterpret_cast<ThumbOpHandler>(handler)(word);
    } else {
        cycles = ArmConditionPasses(cpu.CPSR, word) ? reinterpret_cast<ArmOpHandler>(handler)(word) : 1;
    }
    const u32 fetch = step_detail::Prefetch<P, KIND>();
    return MemTiming_CombineFetchExecute<P, TimingOf<KIND>()>(cycles, fetch);
}

// Jumped to from an entry before the block's prolog, the stack as compiled code has it (aligned
// as at a call, see AlignedEntryFrame): it aligns its own.
template <int P, int KIND> __attribute__((force_align_arg_pointer)) u32 JitHelper_StepAt(u32 cycles) {
    // The time must be set before the step, which may read it. It counts ARM9 cycles, so ARM7
    // cycles count double: 10 of them move it 20 past timeBase.
    currentTime = jitWindow.timeBase + (P == ARMCPU_ARM7 ? 2 * (u64)cycles : (u64)cycles);
    return cycles + step_detail::Step<P, KIND>();
}

template <int P, int KIND> u32 JitHelper_Advance(u32 execCycles) {
    const u32 fetch = step_detail::Prefetch<P, KIND>();
    return MemTiming_CombineFetchExecute<P, TimingOf<KIND>()>(execCycles, fetch);
}

template <int P, bool THUMB> u32 JitHelper_CodeWord(u32 a) {
    return THUMB ? step_detail::FetchRead<P, 2>(a) : step_detail::FetchRead<P, 4>(a);
}
template u32 JitHelper_CodeWord<ARMCPU_ARM9, false>(u32);
template u32 JitHelper_CodeWord<ARMCPU_ARM9, true>(u32);
template u32 JitHelper_CodeWord<ARMCPU_ARM7, false>(u32);
template u32 JitHelper_CodeWord<ARMCPU_ARM7, true>(u32);

namespace {
// Shared by both processors and both timing kinds, so the message is printed once at most.
bool unmappedReported = false;

// Looks at bits 24-27 only: 0x02000000 gives 2 and passes, 0x04000000 and 0x08000000 do not.
bool InSomeMemory(u32 a) {
    const u32 region = (a >> 24) & 0xF;
    return region != 4 && region != 5 && region != 7 && region < 8;
}
} // namespace

// The report changes nothing in the run: the step follows either way. Addresses from 0xFFFF0000 up
// give region 15 and need their own exemption from it.
template <int P, int KIND> u32 Jit_Uncached() {
    const u32 a = CpuOf<P>().instructionAddress;
    if (!unmappedReported && !InSomeMemory(a) && a < 0xFFFF0000u) {
        unmappedReported = true;
        std::printf("JIT: use unmapped memory address %08X\n", a);
    }
    return step_detail::Step<P, KIND>();
}

// The bodies are in this file, so each processor and timing kind that other files use must be
// instantiated here.
#define VL_JIT_HELPERS(P, KIND)                                                                              \
    template u32 JitHelper_Step<P, KIND, false>(u64, u32);                                                   \
    template u32 JitHelper_Step<P, KIND, true>(u64, u32);                                                    \
    template u32 JitHelper_Advance<P, KIND>(u32);                                                            \
    template u32 JitHelper_StepAt<P, KIND>(u32);                                                             \
    template u32 Jit_Uncached<P, KIND>();
VL_JIT_HELPERS(ARMCPU_ARM9, STEP_FAST_BASIC)
VL_JIT_HELPERS(ARMCPU_ARM9, STEP_FAST_ADVANCED)
VL_JIT_HELPERS(ARMCPU_ARM7, STEP_FAST_BASIC)
VL_JIT_HELPERS(ARMCPU_ARM7, STEP_FAST_ADVANCED)
#undef VL_JIT_HELPERS
