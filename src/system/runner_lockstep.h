#pragma once
// Both processors in lock-step up to the target: the one behind steps first (the ARM9 on a tie),
// spins and halts skip, the ARM7 alone once the ARM9 is held at the target, and with the
// recompiler the passes whose ARM7 steps ahead (runner_ahead.h).
#include "system/runner_ahead.h"
#include "system/runner_arm9_alone.h"

namespace {

// The ARM7 spinning on a branch to itself in its own work RAM, which nothing else can write,
// only spends time: while no runner check is pending, a compiled ARM9 block may run as far as
// the pass goes and the ARM7's steps that would have come between its instructions are made up
// afterwards (CatchUpSpin). A check is set only by the block's last instruction, after which it
// leaves, so every ARM7 step before that one sees no check, as in lock-step.
VL_FORCEINLINE bool Arm7SpinsApart(u32 spin7, bool arm9Busy) {
    return spin7 != 0 && !arm9Busy && (arm7Cpu.instructionAddress >> 23) == 0x07 && !CheckRequested();
}
// The ARM7's spin steps that start before lastStart (the start of the ARM9's last instruction)
// at once; returns lastStart, the lock-step minimum of the step that ran that instruction.
VL_FORCEINLINE s32 CatchUpSpin(s32& a7, u32& last7, u32 spin7, s32 lastStart) {
    if (a7 < lastStart) {
        const s32 step = 2 * (s32)spin7;
        a7 += (lastStart - a7 + step - 1) / step * step;
        last7 = spin7;
    }
    return lastStart;
}

// The ARM7's steps ahead of the ARM9 (system/arm7_ahead.h), kept until the ARM9 passes them.
// The ARM7 spinning on a branch to itself in its own work RAM, behind the ARM9 (held, or
// ahead after a block): lock-step steps it alone up to limit (the ARM9's offset or the target),
// each step as the last, and only the ARM9's step can end the spin. Those steps at once.
VL_FORCEINLINE s32 SpinsBehind(s32 a7, u32 spin7, s32 limit) {
    if (a7 >= limit || (arm7Cpu.instructionAddress >> 23) != 0x07) return a7;
    const s32 step = 2 * (s32)spin7;
    return a7 + (limit - a7 + step - 1) / step * step;
}

// The ARM7 alone beside a held ARM9 with the recompiler: its rooms reach the pass's end, as the
// ARM9's do alone, so its blocks run from the ARM9's minimum room. What runs there are its
// interrupt handlers, most of their code a few times a frame: cold code steps as the
// interpreter's loop does, each step counted over the ARM7's longer span of the warm-up (every
// instruction's count, as blocks end before code the interpreter has not run).
template <int KIND> VL_FORCEINLINE u32 Arm7AloneJitStep(s32 budget, u64 timeBase) {
    const u32 addr = arm7Cpu.instructionAddress;
    if (budget >= JitMinBudget) {
        void** entry = Jit_SlotOf<ARMCPU_ARM7>(addr);
        if (entry != nullptr &&
            (*entry != nullptr || Jit_WarmOver(addr, jitWarmUpVisits, jitWarmUpCycles7))) {
            jitWindow.budget = (u32)budget;
            jitWindow.timeBase = timeBase;
            return Jit_StepThroughEntry<ARMCPU_ARM7, KIND>(entry);
        }
    }
    return step_detail::Step<ARMCPU_ARM7, KIND>();
}

// The ARM9 at or past the target and held (it skipped there): lock-step steps the ARM7 alone up
// to the target, each step as the last, and takes a runner check at every step for the held
// ARM9. Those steps without the ARM9's half of the loop and its checks: nothing the ARM9 is held
// by ends within the pass while it steps no more (interrupts and the DMA and FIFO events come
// between passes; a debugger's stall asks for a check itself), so only the checks the ARM7's own
// steps ask for are taken, with the ARM9's branch notes as lock-step takes them. Entered at a
// runner check the pass has taken (held7: the ARM7 held there).
template <bool JIT, int KIND>
__attribute__((noinline)) RunnerOffsets RunArm7Only(u64 start, s32 target, s32 a9, s32 a7, u32 last7,
                                                    u32 spin7, bool held7) {
    for (;;) {
        if (held7) {
            const s32 next = SkipTo(a7, target);
            idleCycles[ARMCPU_ARM7] += (u32)(next - a7);
            a7 = next;
            if (a7 >= target) {
                currentTime = start + (s64)a9;
                RequestRunnerCheck();
                pollloop::NewPass();
                return {a9, a7};
            }
        } else if (VL_UNLIKELY(spin7 != 0)) {
            last7 = SpinStep<ARMCPU_ARM7, KIND>(spin7);
            a7 += 2 * (s32)last7;
            if (spin7 != 0) a7 = SpinsBehind(a7, spin7, target);
        } else {
            const s32 budget = (target - a7 + 1) / 2;
            if constexpr (JIT)
                last7 = Arm7AloneJitStep<KIND>(budget, start + (u64)a7);
            else
                last7 = step_detail::Step<ARMCPU_ARM7, KIND>();
            a7 += 2 * (s32)last7;
        }
        currentTime = start + (s64)(a9 < a7 ? a9 : a7);
        if (a7 >= target) return {a9, a7};
        held7 = false;
        if (CheckRequested()) {
            TakeCheck();
            if (ShouldStop()) {
                RequestRunnerCheck();
                return {a9, a7};
            }
            const bool held9 = Arm9Held();
            held7 = Arm7Held();
            if (held7) RequestRunnerCheck();
            SpinCost<KIND>(arm9Cpu, 0);
            if (const u32 c = SpinCost<KIND>(arm7Cpu, last7)) spin7 = c;
            if (!held9 && arm9Cpu.loopBranchTaken)
                a9 = pollloop::Check<KIND>(a9, target, spin7 != 0 || held7);
        }
    }
}

// The ARM7 held at lock-step's look after the ARM9's step (which may have stalled both): it skips
// ahead as idle time. True when that takes it to the target, the time then at the ARM9's offset
// (the ARM9 goes on alone).
VL_FORCEINLINE bool Arm7SkipsToTarget(s32& a7, s32 a9, s32 target, u64 start) {
    const s32 next = SkipTo(a7, target);
    idleCycles[ARMCPU_ARM7] += (u32)(next - a7);
    a7 = next;
    const bool reached = next >= target;
    if (reached) currentTime = start + (s64)a9;
    return reached;
}

// AHEAD: the ARM7 may step ahead of the ARM9 (a pass of AheadPass). Kept out of line: inlined
// into the entries, the plain passes' loop runs slower.
template <bool JIT, bool DBG, int KIND, bool AHEAD = false>
__attribute__((noinline)) RunnerOffsets RunCpus(u64 start, s32 target, s32 a9, s32 a7) {
    static_assert(!AHEAD || (JIT && !DBG && KIND != STEP_CHECKED));
    s32 m = a9 < a7 ? a9 : a7;
    if (m >= target) return {a9, a7};
    RequestRunnerCheck();
    pollloop::NewPass();
    u32 last9 = 0, last7 = 0, spin9 = 0, spin7 = 0;
    ahead::Window& w = aheadWindow;
    if constexpr (AHEAD) {
        // A window left open by the last pass goes on in this one.
        if (w.steps != 0) {
            const s32 d = (s32)(start - w.start);
            w.origin -= d;
            w.lastStart -= d;
            w.last9Start -= d;
        } else {
            w.last9Start = a9;
        }
        w.start = start;
        runnerThread = true;
    }
    do {
        bool held9 = false;
        if (CheckRequested()) {
            TakeCheck();
            const bool open = AHEAD && w.steps != 0;
            // A check that can change the ARM7's steps ahead: the ARM7 as lock-step would have it.
            if (AHEAD && VL_UNLIKELY(w.steps != 0) && CheckSeesArm7()) {
                Arm7Rewind<KIND>(a7, last7, w.last9Start, start);
            }
            if (ShouldStop()) {
                RequestRunnerCheck();
                break;
            }
            held9 = Arm9Held();
            const bool held7 = Arm7Held();
            if (held9 || held7) RequestRunnerCheck();
            if (const u32 c = SpinCost<KIND>(arm9Cpu, last9)) spin9 = c;
            if (const u32 c = SpinCost<KIND>(arm7Cpu, last7)) spin7 = c;
            // Check leaves a9 as it is unless a short loop was noted: the call only then.
            if (!held9 && arm9Cpu.loopBranchTaken)
                a9 = pollloop::Check<KIND>(a9, target, spin7 != 0 || Arm7Held());
            // The ARM9 halted or spinning steps alone again: the steps ahead stand.
            if (AHEAD && VL_UNLIKELY(w.steps != 0) && (held9 || spin9 != 0)) CloseWindow();
            if (!DBG && KIND != STEP_CHECKED && held9 && a9 >= target && a7 <= m && !open) {
                const RunnerOffsets r = RunArm7Only<JIT, KIND>(start, target, a9, a7, last7, spin7, held7);
                if constexpr (AHEAD) EndAheadPass();
                return r;
            }
        }
        if constexpr (DBG) {
            if (BreakpointHit<ARMCPU_ARM9>() || BreakpointHit<ARMCPU_ARM7>()) break;
        }
        if (a9 <= m) {
            if (JIT && !DBG && Arm7SpinsApart(spin7, held9 || spin9 != 0)) {
                Arm9StepOrSkip<JIT, DBG, KIND>(a9, target, false, last9, spin9, target, start);
                m = CatchUpSpin(a7, last7, spin7, (s32)((s64)currentTime - (s64)start));
            } else if (AHEAD && w.steps != 0) {
                m = w.last9Start = Arm9StepBesideWindow<KIND>(a9, target, last9, a7, last7, start);
            } else {
                Arm9StepOrSkip<JIT, DBG, KIND>(a9, target, held9, last9, spin9, a7, start);
            }
        }
        if (a7 <= m) {
            // Looked at after the ARM9's step, which may have stalled both processors.
            if (CheckRequested() && Arm7Held()) {
                if (Arm7SkipsToTarget(a7, a9, target, start)) {
                    if constexpr (AHEAD) EndAheadPass();
                    return RunArm9Only<JIT, DBG, KIND>(start, target, a9, a7);
                }
            } else if (VL_UNLIKELY(spin7 != 0)) {
                last7 = SpinStep<ARMCPU_ARM7, KIND>(spin7);
                a7 += 2 * (s32)last7;
                if (spin7 != 0) a7 = SpinsBehind(a7, spin7, a9 < target ? a9 : target);
            } else {
                last7 = StepOrDebug<ARMCPU_ARM7, JIT, DBG, KIND>(Arm7Budget(a7, a9, target), start + (u64)a7);
                a7 += 2 * (s32)last7;
                if constexpr (AHEAD) {
                    if (a7 - a9 < JitMinBudget - 1 && spin9 == 0 && !CheckRequested())
                        TryArm7Ahead<KIND>(a7, last7, a9, target, start);
                }
            }
            if constexpr (DBG) DebuggerChecks<ARMCPU_ARM7>();
        }
        m = a9 < a7 ? a9 : a7;
        currentTime = start + (s64)m;
        if constexpr (!AHEAD && !DBG) {
            // The iterations while no check is asked for and neither spins: the same steps
            // without the rest of the loop.
            if (spin9 == 0 && spin7 == 0) {
                while (m < target && !CheckRequested()) {
                    if (a9 < a7) {
                        Arm9StepOrSkip<JIT, DBG, KIND>(a9, target, false, last9, spin9, a7, start);
                    } else if (a7 < a9) {
                        last7 = StepOrDebug<ARMCPU_ARM7, JIT, DBG, KIND>(Arm7Budget(a7, a9, target),
                                                                         start + (u64)a7);
                        a7 += 2 * (s32)last7;
                    } else {
                        // Both at one offset: the ARM9's step, then the ARM7's as the whole
                        // iteration makes it (the check the ARM9's step may ask for waits).
                        Arm9StepOrSkip<JIT, DBG, KIND>(a9, target, false, last9, spin9, a7, start);
                        if (CheckRequested() && Arm7Held()) {
                            if (Arm7SkipsToTarget(a7, a9, target, start))
                                return RunArm9Only<JIT, DBG, KIND>(start, target, a9, a7);
                        } else {
                            last7 = StepOrDebug<ARMCPU_ARM7, JIT, DBG, KIND>(Arm7Budget(a7, a9, target),
                                                                             start + (u64)a7);
                            a7 += 2 * (s32)last7;
                        }
                    }
                    m = a9 < a7 ? a9 : a7;
                    currentTime = start + (s64)m;
                }
            }
        }
    } while (m < target);
    if constexpr (AHEAD) {
        // Steps over main RAM never outlive the pass (CheckSeesArm7 takes them back before).
        if (VL_UNLIKELY(w.steps != 0 && w.marks != 0)) Arm7Rewind<KIND>(a7, last7, w.last9Start, start);
        EndAheadPass();
    }
    return {a9, a7};
}

} // namespace
