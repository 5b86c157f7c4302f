// The processor runners of one frame-loop pass, chosen once a pass: lock-step of both processors
// (runner_lockstep.h, with the ARM7 ahead of runner_ahead.h), the ARM9 alone (runner_arm9_alone.h),
// or both halted at once. Halted or stalled processors skip in jumps of at most 4000 cycles.
#include "system/runner_lockstep.h"

namespace {

// Both processors halted (neither stalled nor held by a debugger) in a pass without hooks or
// debugger checks: lock-step runs nothing and moves each one that is behind the target there as
// idle time. That pass at once: the check it takes clears the branch notes and leaves a check
// asked for, and the time ends at the ARM9's offset. False (nothing done) otherwise.
VL_FORCEINLINE bool BothHalted() {
    return (arm9Cpu.haltFlags & 1) && (arm7Cpu.haltFlags & 5) && cpuStallMask == 0 && !IsStalled(arm9Cpu) &&
           !IsStalled(arm7Cpu) && !ShouldStop();
}
__attribute__((noinline)) RunnerOffsets SkipHaltedPass(u64 start, s32 target, s32 a9, s32 a7) {
    if (a9 >= target && a7 >= target) return {a9, a7};
    arm9Cpu.selfBranchTaken = 0;
    arm7Cpu.selfBranchTaken = 0;
    if (a9 < target) {
        idleCycles[ARMCPU_ARM9] += (u32)(target - a9);
        a9 = target;
    }
    if (a7 < target) {
        idleCycles[ARMCPU_ARM7] += (u32)(target - a7);
        a7 = target;
    }
    currentTime = start + (s64)a9;
    RequestRunnerCheck();
    pollloop::NewPass();
    return {a9, a7};
}

VL_FORCEINLINE bool BothDebuggersIdle() {
    return DebuggerIdle<ARMCPU_ARM9>() && DebuggerIdle<ARMCPU_ARM7>();
}

// The instantiation of a pass, chosen once: the debugger's checks, the hooks and watch lists of
// the fetch, and the timing mode. JIT selects the execution engine.
template <bool JIT, bool BOTH> RunnerOffsets RunPass(u64 start, s32 target, s32 a9, s32 a7) {
#define VL_RUN(DBG, KIND)                                                                                    \
    return BOTH ? RunCpus<JIT, DBG, KIND>(start, target, a9, a7)                                             \
                : RunArm9Only<JIT, DBG, KIND>(start, target, a9, a7)
    if constexpr (JIT) {
        Jit_NotePassWrites();
        Jit_NotePassStart();
    }
    if (VL_UNLIKELY(!BothDebuggersIdle() || !step_detail::FetchChecksIdle())) {
        Runners_SettleAhead();
        if (!BothDebuggersIdle()) VL_RUN(true, STEP_CHECKED);
        VL_RUN(false, STEP_CHECKED);
    }
    if (BOTH && target <= MAX_SKIP && aheadWindow.steps == 0 && BothHalted()) {
        // The try AheadPass makes for the pass (the ARM7 halted: a cooldown step only).
        if (JIT && aheadWindow.passCooldown != 0) --aheadWindow.passCooldown;
        return SkipHaltedPass(start, target, a9, a7);
    }
    if constexpr (JIT && BOTH) {
        if (aheadWindow.steps != 0 ? MemAccess_WritesPlain() : AheadPass()) {
            return coreSettings.advancedTiming
                       ? RunCpus<true, false, STEP_FAST_ADVANCED, true>(start, target, a9, a7)
                       : RunCpus<true, false, STEP_FAST_BASIC, true>(start, target, a9, a7);
        }
    }
    Runners_SettleAhead();
    if (coreSettings.advancedTiming) VL_RUN(false, STEP_FAST_ADVANCED);
    VL_RUN(false, STEP_FAST_BASIC);
#undef VL_RUN
}

} // namespace

bool Runners_TakeHaltedPass() {
    if (aheadWindow.steps != 0 || !BothHalted() || !BothDebuggersIdle() || !step_detail::FetchChecksIdle())
        return false;
    if (coreSettings.jitEnabled && aheadWindow.passCooldown != 0) --aheadWindow.passCooldown;
    arm9Cpu.selfBranchTaken = 0;
    arm7Cpu.selfBranchTaken = 0;
    RequestRunnerCheck();
    pollloop::NewPass();
    return true;
}

void Runners_EndHaltedPasses(u32 passes) {
    if (!coreSettings.jitEnabled) return;
    u32& cooldown = aheadWindow.passCooldown;
    cooldown = cooldown > passes ? cooldown - passes : 0;
}

RunnerAheadCounts Runners_AheadCounts() {
    return aheadCounts;
}

void Runners_Reset() {
    ahead::Window& w = aheadWindow;
    w.steps = 0;
    w.io = false;
    ClearMarks(w);
    w.cooldown = w.penalty = w.misses = 0;
    w.passCooldown = w.passPenalty = 0;
}

void Runners_SettleAhead() {
    if (VL_UNLIKELY(aheadWindow.steps != 0)) aheadWindow.settle();
}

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
