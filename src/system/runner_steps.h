#pragma once
// What every runner of a pass is made of: one step of a processor (interpreted, compiled or watched
// by a debugger), the budgets lock-step gives each, the runner checks, halts, skips and spins.
// Included by runners.cpp alone (the passes are one translation unit, so that all of this inlines).
#include <vector>

#include "core/corestate.h"
#include "core/gxfifo.h"
#include "core/irq.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "cpu/poll_loop.h"
#include "cpu/step_inline.h"
#include "host/host_state.h"
#include "recompiler/dispatch.h"
#include "recompiler/jit.h"
#include "system/system.h"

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

// One step of processor P in its own cycles: an instruction, or with the recompiler a compiled
// block (the interpreter's step in passes with hooks or debugger checks).
// A block runs only as far as the interpreter would step this processor alone: budget is in its
// own cycles, timeBase the time its next instruction starts at.
// The ARM7's code (short bursts between IO accesses, much of it run a few times) costs more
// compiled than stepped in the rooms lock-step gives it, a held ARM9's 2000 cycles included:
// its blocks run only in longer rooms.
constexpr s32 ARM7_JIT_MIN_BUDGET = 2048;
static_assert(ARM7_JIT_MIN_BUDGET >= JitMinBudget);

template <int P, bool JIT, int KIND> VL_FORCEINLINE u32 StepCpu(s32 budget, u64 timeBase) {
    if constexpr (JIT) {
        if (budget < (P == ARMCPU_ARM7 ? ARM7_JIT_MIN_BUDGET : JitMinBudget))
            return step_detail::Step<P, KIND>();
        jitWindow.budget = (u32)budget;
        jitWindow.timeBase = timeBase;
        return Jit_Step<P, KIND>();
    } else {
        return step_detail::Step<P, KIND>();
    }
}

// An instruction of a processor a debugger stub watches: announced to the stub first (a
// breakpoint there stops before it runs), the post-execution hook after it (steps, break
// requests), the machine held at either boundary while a stop is recorded. Only in debugger
// passes, so the plain passes carry none of it.
VL_FORCEINLINE void HoldIfStopped() {
    if (VL_UNLIKELY(gdbHold.pending.load(std::memory_order_acquire) != 0) && gdbHold.wait)
        gdbHold.wait(gdbHold.data);
}
template <int P> __attribute__((noinline)) u32 GdbStep() {
    ArmCpu& cpu = CpuOf<P>();
    const GdbMemoryInterface* mi = cpu.memoryInterface;
    if (cpu.CPSR & CPSR_T)
        mi->prefetch16(mi->data, cpu.instructionAddress);
    else
        mi->prefetch32(mi->data, cpu.instructionAddress);
    HoldIfStopped();
    const u32 at = cpu.instructionAddress;
    const u32 cycles = step_detail::Step<P, STEP_CHECKED>();
    if (auto* hook = __atomic_load_n(&cpu.postExecHook, __ATOMIC_ACQUIRE))
        hook(__atomic_load_n(&cpu.postExecHookData, __ATOMIC_RELAXED), at, 0);
    // A BIOS service the instruction began and left under way is host code, not stopped inside:
    // the stop waits for the slice that ends it (the frame loop holds there).
    if (!cpu.biosProgress.kind) HoldIfStopped();
    return cycles;
}
template <int P, bool JIT, bool DBG, int KIND> VL_FORCEINLINE u32 StepOrDebug(s32 budget, u64 timeBase) {
    if constexpr (DBG) {
        if (ArmCpu_DebuggerAttached(CpuOf<P>())) return GdbStep<P>();
    }
    return StepCpu<P, JIT, KIND>(budget, timeBase);
}

// The ARM9's budget: it steps alone while its offset stays at or below the ARM7's (peer) and below
// the target. The ARM7's: while twice its cycles keep it below the ARM9 and the target.
// Most lock-step rooms are a few cycles: a room the peer alone keeps below a block's minimum is
// 0 at one test (the step it selects is the same).
VL_FORCEINLINE s32 Arm9Budget(s32 a9, s32 peer, s32 target) {
    if (peer - a9 < JitMinBudget - 1) return 0;
    const s32 byPeer = peer - a9 + 1;
    return byPeer < target - a9 ? byPeer : target - a9;
}
VL_FORCEINLINE s32 Arm7Budget(s32 a7, s32 a9, s32 target) {
    if (a9 - a7 < 2 * ARM7_JIT_MIN_BUDGET - 1) return 0;
    const s32 byPeer = (a9 - a7 + 1) / 2, byTarget = (target - a7 + 1) / 2;
    return byPeer < byTarget ? byPeer : byTarget;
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
// set and no debugger stub attached runs without the per-instruction debugger checks.
template <int P> VL_FORCEINLINE bool DebuggerIdle() {
    const ArmCpu& cpu = CpuOf<P>();
    return (cpu.breakpoints == nullptr || cpu.breakpoints->empty()) && !cpu.stepOnce &&
           cpu.stepOverAddress == 0 && cpu.runToReturnRearmAddress == 0 && !cpu.runToReturnArmed &&
           !ArmCpu_DebuggerAttached(cpu);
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

// A processor spinning on a branch to itself changes nothing but its time: every further step
// costs what the last one did, until an interrupt (taken between passes) or a write over the
// branch, so such a step only reads the instruction word again. The branch handlers note the
// branch and ask for a runner check; passes with hooks or debugger checks step normally.
constexpr u32 ARM_B_SELF = 0xEAFFFFFE;
constexpr u32 THUMB_B_SELF = 0xE7FE;

VL_FORCEINLINE bool IsSelfBranch(const ArmCpu& cpu, u32 insn) {
    return (cpu.CPSR & CPSR_T) ? insn == THUMB_B_SELF : insn == ARM_B_SELF;
}

// At a runner check: the cost of one spin step when the processor's last step (costing
// lastCost) was a branch to itself that fetched itself again, else 0.
template <int KIND> VL_FORCEINLINE u32 SpinCost(ArmCpu& cpu, u32 lastCost) {
    if (!cpu.selfBranchTaken) return 0;
    cpu.selfBranchTaken = 0;
    if constexpr (KIND == STEP_CHECKED) return 0;
    return IsSelfBranch(cpu, cpu.instruction) ? lastCost : 0;
}

// One step of a spinning processor; ends the spin when the word read is no longer the branch.
template <int P, int KIND> VL_FORCEINLINE u32 SpinStep(u32& spinCost) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 a = cpu.instructionAddress;
    cpu.instruction =
        (cpu.CPSR & CPSR_T) ? step_detail::CodeRead<P, 2, KIND>(a) : step_detail::CodeRead<P, 4, KIND>(a);
    const u32 c = spinCost;
    if (!IsSelfBranch(cpu, cpu.instruction)) spinCost = 0;
    return c;
}

// The ARM9 alone in a pass, at a runner check after a branch to itself: this step measures the
// spin's cost and, when it fetched the branch again, moves the ARM9 over all further steps to
// the target at once (nothing else runs, so nothing can write over the branch). Returns the new
// offset, or a9 itself when the ARM9 does not spin and the step is still to be made.
template <int KIND> __attribute__((noinline)) s32 SpinsAloneStep(s32 a9, s32 target) {
    if (!SpinCost<KIND>(arm9Cpu, 1)) return a9;
    const u32 addr = arm9Cpu.instructionAddress;
    const s32 c = (s32)step_detail::Step<ARMCPU_ARM9, KIND>();
    a9 += c;
    arm9Cpu.selfBranchTaken = 0;
    if (arm9Cpu.instructionAddress == addr && IsSelfBranch(arm9Cpu, arm9Cpu.instruction) && a9 < target)
        a9 += (target - a9 + c - 1) / c * c;
    return a9;
}
// Most checks come without a branch to itself: that test stays in the runner.
template <int KIND> VL_FORCEINLINE s32 SpinsAlone(s32 a9, s32 target) {
    return VL_UNLIKELY(arm9Cpu.selfBranchTaken) ? SpinsAloneStep<KIND>(a9, target) : a9;
}

template <bool JIT, bool DBG, int KIND>
VL_FORCEINLINE void Arm9StepOrSkip(s32& a9, s32 target, bool held, u32& last, u32& spin, s32 peer,
                                   u64 start) {
    if (held) {
        const s32 next = SkipTo(a9, target);
        idleCycles[ARMCPU_ARM9] += (u32)(next - a9);
        if (gxFifo.size < 255) cpuStallMask &= ~1u;
        a9 = next;
    } else {
        last = VL_UNLIKELY(spin != 0)
                   ? SpinStep<ARMCPU_ARM9, KIND>(spin)
                   : StepOrDebug<ARMCPU_ARM9, JIT, DBG, KIND>(Arm9Budget(a9, peer, target), start + (u64)a9);
        a9 += (s32)last;
    }
    if constexpr (DBG) DebuggerChecks<ARMCPU_ARM9>();
}

template <bool JIT, bool DBG, int KIND>
VL_FORCEINLINE void Arm9StepOrSkip(s32& a9, s32 target, bool held, u64 start) {
    u32 last = 0, spin = 0;
    Arm9StepOrSkip<JIT, DBG, KIND>(a9, target, held, last, spin, target, start);
}

} // namespace
