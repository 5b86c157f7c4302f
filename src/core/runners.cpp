// The processor runners of one frame-loop pass: both processors advance in lock-step up to
// the target offset, the one behind stepping first (the ARM9 on a tie). Halted or stalled
// processors skip in jumps of at most 4000 cycles.
#include <vector>

#include "core/NDSSystem.h"
#include "core/corestate.h"
#include "core/gxfifo.h"
#include "core/settings.h"
#include "core/neighbours/frontend.h"
#include "cpu/armcpu.h"
#include "cpu/step_inline.h"

namespace {

constexpr s32 MAX_SKIP = 4000;

VL_FORCEINLINE bool ShouldStop() {
    return rescheduleRequested.load(std::memory_order_relaxed) ||
           !executeEnabled.load(std::memory_order_relaxed);
}

VL_FORCEINLINE bool IsStalled(const ArmCpu& cpu) {
    return __atomic_load_n(&cpu.stalled, __ATOMIC_RELAXED) != 0;
}

using step_detail::STEP_CHECKED;
using step_detail::STEP_FAST_ADVANCED;
using step_detail::STEP_FAST_BASIC;

// One step of processor P in its own cycles. The recompiler variant dispatches compiled
// blocks once a recompiler is linked in; until then it runs the interpreter.
template <int P, bool JIT, int KIND> VL_FORCEINLINE u32 StepCpu() {
    return step_detail::Step<P, KIND>();
}

template <int P> VL_FORCEINLINE bool BreakpointHit() {
    ArmCpu& cpu = CpuOf<P>();
    const std::vector<u32>* list = cpu.breakpoints;
    if (VL_LIKELY(list == nullptr || list->empty())) return false;
    if (cpu.stepOnce) return false;
    const u32 addr = cpu.instructionAddress;
    for (u32 a : *list)
        if (a == addr) {
            ClearExecuteEnabled();
            emulationPaused.store(true, std::memory_order_relaxed);
            Frontend_NotifyBreakpoint(P, addr);
            return true;
        }
    return false;
}

template <int P> VL_FORCEINLINE void DebuggerChecks() {
    ArmCpu& cpu = CpuOf<P>();
    if (VL_UNLIKELY(cpu.stepOnce)) {
        cpu.stepOnce = 0;
        ClearExecuteEnabled();
    }
    const u32 addr = cpu.instructionAddress;
    if (VL_UNLIKELY(cpu.stepOverAddress != 0) && cpu.stepOverAddress == addr) {
        cpu.stepOverAddress = 0;
        ClearExecuteEnabled();
    }
    if (VL_UNLIKELY(cpu.runToReturnRearmAddress != 0) && cpu.runToReturnRearmAddress == addr) {
        cpu.runToReturnRearmAddress = 0;
        cpu.runToReturnArmed = 1;
    }
}

// Breakpoints, single steps, step-over and run-to-return only change while the emulation is
// paused (or, for run-to-return, once it is armed), so a pass that starts with none of them
// set runs without the per-instruction debugger checks.
template <int P> VL_FORCEINLINE bool DebuggerIdle() {
    const ArmCpu& cpu = CpuOf<P>();
    return (cpu.breakpoints == nullptr || cpu.breakpoints->empty()) && !cpu.stepOnce &&
           cpu.stepOverAddress == 0 && cpu.runToReturnRearmAddress == 0 && !cpu.runToReturnArmed;
}

// A processor that runs nothing this step: halted (the ARM7 also asleep), stalled by the geometry
// FIFO or a DMA, or held by a debugger.
VL_FORCEINLINE bool Arm9Held() {
    return (arm9Cpu.haltFlags & 1) || cpuStallMask != 0 || IsStalled(arm9Cpu);
}
VL_FORCEINLINE bool Arm7Held() {
    return (arm7Cpu.haltFlags & 5) || cpuStallMask != 0 || IsStalled(arm7Cpu);
}

// The one-byte test of every step. When the byte is set it is cleared and the conditions behind
// it are looked at; it is set again while any of them holds, so a held processor is looked at
// every step, as the skipping needs.
VL_FORCEINLINE bool CheckRequested() {
    return VL_UNLIKELY(runnerCheckRequested.load(std::memory_order_relaxed) != 0);
}
VL_FORCEINLINE void TakeCheck() {
    runnerCheckRequested.store(0, std::memory_order_relaxed);
}

VL_FORCEINLINE s32 SkipTo(s32 now, s32 target) {
    return now + MAX_SKIP < target ? now + MAX_SKIP : target;
}

template <bool JIT, bool DBG, int KIND> VL_FORCEINLINE void Arm9StepOrSkip(s32& a9, s32 target, bool held) {
    if (held) {
        const s32 next = SkipTo(a9, target);
        idleCycles[ARMCPU_ARM9] += (u32)(next - a9);
        if (gxFifo.size < 255) cpuStallMask &= ~1u;
        a9 = next;
    } else {
        a9 += (s32)StepCpu<ARMCPU_ARM9, JIT, KIND>();
    }
    if constexpr (DBG) DebuggerChecks<ARMCPU_ARM9>();
}

template <bool JIT, bool DBG, int KIND> RunnerOffsets RunArm9Only(u64 start, s32 target, s32 a9, s32 a7) {
    RequestRunnerCheck();
    while (a9 < target) {
        bool held = false;
        if (CheckRequested()) {
            TakeCheck();
            if (ShouldStop()) {
                RequestRunnerCheck();
                break;
            }
            held = Arm9Held();
            if (held) RequestRunnerCheck();
        }
        if constexpr (DBG) {
            if (BreakpointHit<ARMCPU_ARM9>()) break;
            if (arm7Cpu.breakpoints && !arm7Cpu.breakpoints->empty() && BreakpointHit<ARMCPU_ARM7>()) break;
        }
        Arm9StepOrSkip<JIT, DBG, KIND>(a9, target, held);
        currentTime = start + (s64)a9;
    }
    return {a9, a7};
}

template <bool JIT, bool DBG, int KIND> RunnerOffsets RunCpus(u64 start, s32 target, s32 a9, s32 a7) {
    s32 m = a9 < a7 ? a9 : a7;
    if (m >= target) return {a9, a7};
    RequestRunnerCheck();
    do {
        bool held9 = false;
        if (CheckRequested()) {
            TakeCheck();
            if (ShouldStop()) {
                RequestRunnerCheck();
                break;
            }
            held9 = Arm9Held();
            if (held9 || Arm7Held()) RequestRunnerCheck();
        }
        if constexpr (DBG) {
            if (BreakpointHit<ARMCPU_ARM9>() || BreakpointHit<ARMCPU_ARM7>()) break;
        }
        if (a9 <= m) Arm9StepOrSkip<JIT, DBG, KIND>(a9, target, held9);
        if (a7 <= m) {
            // Looked at after the ARM9's step, which may have stalled both processors.
            if (CheckRequested() && Arm7Held()) {
                const s32 next = SkipTo(a7, target);
                idleCycles[ARMCPU_ARM7] += (u32)(next - a7);
                a7 = next;
                if (a7 >= target) {
                    currentTime = start + (s64)a9;
                    return RunArm9Only<JIT, DBG, KIND>(start, target, a9, a7);
                }
            } else {
                a7 += 2 * (s32)StepCpu<ARMCPU_ARM7, JIT, KIND>();
            }
            if constexpr (DBG) DebuggerChecks<ARMCPU_ARM7>();
        }
        m = a9 < a7 ? a9 : a7;
        currentTime = start + (s64)m;
    } while (m < target);
    return {a9, a7};
}

VL_FORCEINLINE bool BothDebuggersIdle() {
    return DebuggerIdle<ARMCPU_ARM9>() && DebuggerIdle<ARMCPU_ARM7>();
}

// The instantiation of a pass, chosen once: the debugger's checks, the hooks and watch lists of
// the fetch, and the timing mode. JIT selects the execution engine.
template <bool JIT, bool BOTH> RunnerOffsets RunPass(u64 start, s32 target, s32 a9, s32 a7) {
#define VL_RUN(DBG, KIND)                                                                                    \
    return BOTH ? RunCpus<JIT, DBG, KIND>(start, target, a9, a7) : RunArm9Only<JIT, DBG, KIND>(start, target, a9, a7)
    if (!BothDebuggersIdle()) VL_RUN(true, STEP_CHECKED);
    if (!step_detail::FetchChecksIdle()) VL_RUN(false, STEP_CHECKED);
    if (coreSettings.advancedTiming) VL_RUN(false, STEP_FAST_ADVANCED);
    VL_RUN(false, STEP_FAST_BASIC);
#undef VL_RUN
}

} // namespace

RunnerOffsets RunCpus_Interp(u64 start, s32 target, s32 a9, s32 a7) {
    return RunPass<false, true>(start, target, a9, a7);
}
RunnerOffsets RunArm9Only_Interp(u64 start, s32 target, s32 a9, s32 a7) {
    return RunPass<false, false>(start, target, a9, a7);
}
RunnerOffsets RunCpus_Jit(u64 start, s32 target, s32 a9, s32 a7) {
    return RunPass<true, true>(start, target, a9, a7);
}
RunnerOffsets RunArm9Only_Jit(u64 start, s32 target, s32 a9, s32 a7) {
    return RunPass<true, false>(start, target, a9, a7);
}
