#pragma once
// The ARM9 alone in a pass (the ARM7 held, or a pass of the ARM9 only): its straight runs, and with
// the recompiler its blocks with the cold code between them.
#include "cpu/straight_run.h"
#include "system/runner_steps.h"

namespace {

// The ARM9's straight runs from now to end in the instruction set it is in (on into Thumb from
// ARM), each instruction first asked of Visit.
template <int KIND, class Visit> VL_FORCEINLINE s64 StraightRun(s64 now, s64 end) {
    return (arm9Cpu.CPSR & CPSR_T) ? straight_detail::ThumbRun<KIND, Visit>(now, end)
                                   : straight_detail::ArmRun<KIND, Visit>(now, end);
}

// Code with no block that the warm-up has not reached, run by the straight runs with each
// instruction's visit counted as the dispatch counts it: a run stops before an instruction with
// a block in its entry or outside the cached memories, and before one the warm-up has reached.
struct ColdVisit {
    static constexpr bool ACTIVE = true;
    static VL_FORCEINLINE bool Stop(u32 a, s64 now) {
        void** entry = Jit_SlotOf<ARMCPU_ARM9>(a);
        return entry == nullptr || *entry != nullptr ||
               Jit_WarmAt(a, jitWarmUpVisits, jitWarmUpCycles, (u64)now);
    }
};

// The ARM9 alone with the recompiler, not held: the steps of Arm9StepOrSkip with the budget
// left to the target, until the target or a runner check. Cold code takes the straight runs,
// every step counted as the dispatch counts it, while the room is a block's; the room below that
// (where no block is entered) the interpreter's runs, uncounted.
template <int KIND> VL_FORCEINLINE s32 JitRun(s32 a9, s32 target, u64 start) {
    const s64 s = (s64)start;
    do {
        const s32 budget = target - a9;
        if (budget < JitMinBudget) {
            a9 = (s32)(StraightRun<KIND, straight_detail::NoVisit>(s + a9, s + target) - s);
            continue;
        }
        void** entry = Jit_SlotOf<ARMCPU_ARM9>(arm9Cpu.instructionAddress);
        if (entry != nullptr && *entry == nullptr) {
            // Runs while the room stays at the minimum or above; no progress: the first
            // instruction is warm.
            const s32 ran = (s32)(StraightRun<KIND, ColdVisit>(s + a9, s + target - (JitMinBudget - 1)) - s);
            if (ran != a9) {
                a9 = ran;
                continue;
            }
        }
        jitWindow.budget = (u32)budget;
        jitWindow.timeBase = start + (u64)a9;
        a9 += (s32)Jit_Step<ARMCPU_ARM9, KIND>();
        currentTime = start + (s64)a9;
    } while (a9 < target && !CheckRequested());
    return a9;
}

template <bool JIT, bool DBG, int KIND> RunnerOffsets RunArm9Only(u64 start, s32 target, s32 a9, s32 a7) {
    RequestRunnerCheck();
    pollloop::NewPass();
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
            if (!held) {
                // A step costs at least a cycle, so an unchanged offset means no spin.
                const s32 spun = SpinsAlone<KIND>(a9, target);
                if (spun != a9) {
                    a9 = spun;
                    currentTime = start + (s64)a9;
                    continue;
                }
                if (arm9Cpu.loopBranchTaken) a9 = pollloop::Check<KIND>(a9, target, true);
                currentTime = start + (s64)a9;
            }
        }
        if constexpr (DBG) {
            if (BreakpointHit<ARMCPU_ARM9>()) break;
            if (arm7Cpu.breakpoints && !arm7Cpu.breakpoints->empty() && BreakpointHit<ARMCPU_ARM7>()) break;
        }
        if constexpr (JIT && !DBG && KIND != STEP_CHECKED) {
            if (!held) {
                a9 = JitRun<KIND>(a9, target, start);
                continue;
            }
        }
        if constexpr (!JIT && !DBG && KIND != STEP_CHECKED) {
            if (!held) {
                // Each instruction set takes its straight runs, one after the other while no
                // runner check comes (a run ends at each switch of instruction set).
                const s64 s = (s64)start, end = s + target;
                s64 now = s + a9;
                do {
                    now = StraightRun<KIND, straight_detail::NoVisit>(now, end);
                } while (now < end && !CheckRequested());
                a9 = (s32)(now - s);
                continue;
            }
        }
        Arm9StepOrSkip<JIT, DBG, KIND>(a9, target, held, start);
        currentTime = start + (s64)a9;
    }
    return {a9, a7};
}

} // namespace
