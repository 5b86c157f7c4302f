// The processor runners of one frame-loop pass: both processors advance in lock-step up to
// the target offset, the one behind stepping first (the ARM9 on a tie). Halted or stalled
// processors skip in jumps of at most 4000 cycles.
#include <vector>

#include "core/corestate.h"
#include "core/gxfifo.h"
#include "core/irq.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "cpu/poll_loop.h"
#include "cpu/step_inline.h"
#include "cpu/straight_run.h"
#include "host/host_state.h"
#include "recompiler/block_tables.h"
#include "recompiler/dispatch.h"
#include "recompiler/jit.h"
#include "recompiler/mem_helpers.h"
#include "system/arm7_ahead.h"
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
ahead::Window aheadWindow;
RunnerAheadCounts aheadCounts;

// The main-RAM chunks the window's steps read or wrote: marked in mainRamCode while they are
// ahead.
VL_FORCEINLINE void MarkChunk(ahead::Window& w, u32 offset, u8 bit) {
    u8& m = jit_detail::mainRamCodeMap[offset >> 8];
    if (!(m & JIT_CHUNK_AHEAD)) w.marked[w.marks++] = offset >> 8;
    m |= bit;
}
VL_FORCEINLINE void ClearMarks(ahead::Window& w) {
    if (VL_LIKELY(w.marks == 0)) return;
    for (u32 k = 0; k < w.marks; ++k)
        jit_detail::mainRamCodeMap[w.marked[k]] &= (u8)~JIT_CHUNK_AHEAD;
    w.marks = 0;
    w.fetchChunk = ~0u;
    mainRamAheadWritten = 0;
    arm9MainRamLoads = 0x02000000;
}

// The ARM9 has passed the window's steps (or no step went ahead): they stand, and a window
// that stood makes the next try come sooner.
VL_FORCEINLINE void CloseWindow() {
    ahead::Window& w = aheadWindow;
    if (w.steps != 0) w.penalty >>= 1;
    w.steps = 0;
    w.io = false;
    ClearMarks(w);
}

// Takes the ARM7 back to before the window's first step and steps again those that started at
// or before last (the start of the ARM9's last instruction): lock-step runs them before the
// runner check that instruction asked for. The steps read nothing the ARM9 wrote meanwhile, so
// they come out as they did. Steps taken back cost twice: the next tries wait longer each time.
template <int KIND> __attribute__((noinline)) void Arm7Rewind(s32& a7, u32& last7, s32 last, u64 start) {
    ahead::Window& w = aheadWindow;
    for (u32 k = w.words; k-- > 0;) {
        const u32 o = w.offset[k];
        std::memcpy((o & ahead::Window::MAIN_WORD) ? mmu.mainRam + (o & ~ahead::Window::MAIN_WORD)
                                                   : mmu.arm7Wram + o,
                    &w.value[k], 4);
    }
    ClearMarks(w);
    std::memcpy(static_cast<void*>(&arm7Cpu), w.cpu, offsetof(ArmCpu, R13_usr));
    memTiming.lastFetchAddress7 = w.lastFetch;
    memTiming.lastDataAddress7 = w.lastData;
    a7 = w.origin;
    last7 = w.last7;
    u32 k = w.steps;
    for (; k > 0 && a7 <= last; --k) {
        currentTime = start + (u64)a7;
        last7 = step_detail::Step<ARMCPU_ARM7, KIND>();
        a7 += 2 * (s32)last7;
    }
    w.steps = 0;
    w.io = false;
    if (k != 0) {
        w.penalty =
            w.penalty * 2 + 1 < ahead::Window::MAX_PENALTY ? w.penalty * 2 + 1 : ahead::Window::MAX_PENALTY;
        w.cooldown = w.penalty;
    }
}

// A runner check an ARM9 step asked for that lock-step takes before the ARM7's next steps and
// that can change them: a reschedule or a stop (the pass ends there, the ARM7's interrupts come
// between passes), or a stall. The others (the ARM9's short loops, branches to itself, halt)
// look at the ARM9 alone, and the ARM7's steps ahead see nothing of the ARM9: they stand.
VL_FORCEINLINE bool CheckSeesArm7() {
    if (!executeEnabled.load(std::memory_order_relaxed) || cpuStallMask != 0 || IsStalled(arm7Cpu) ||
        IsStalled(arm9Cpu) || (arm7Cpu.haltFlags & 5) != 0)
        return true;
    if (!rescheduleRequested.load(std::memory_order_relaxed)) return false;
    // A reschedule ends the pass, and the ARM7 takes interrupts between passes: the steps ahead
    // stand unless the ARM9 changed the ARM7's interrupt registers or moved an event that reaches
    // the ARM7 before their last. Steps that read or wrote main RAM never outlive the pass: the
    // events between passes (DMA, the display's and the sound unit's reads) reach it.
    const ahead::Window& w = aheadWindow;
    return w.marks != 0 || irq.iflags[ARMCPU_ARM7] != w.irq7[0] || irq.ie[ARMCPU_ARM7] != w.irq7[1] ||
           irq.ime[ARMCPU_ARM7] != w.irq7[2] ||
           scheduler.NextArm7EventTime() <= w.start + (u64)(s64)w.lastStart;
}

// The running pass's thread: only its ARM9 steps settle the window.
thread_local bool runnerThread = false;

// An ARM9 IO access at currentTime (the start of its instruction) that changes what the steps
// ahead read: lock-step runs the ARM7's steps that start before it first and those at or after
// it later, so the rest are taken back before the access, and the running block leaves after it.
template <int KIND> void Arm9IoSettle() {
    if (!runnerThread) return;
    ahead::Window& w = aheadWindow;
    arm9IoSettle = nullptr;
    const u64 now = currentTime;
    Arm7Rewind<KIND>(w.runnerA7, w.runnerLast7, (s32)((s64)now - (s64)w.start) - 1, w.start);
    currentTime = now;
    jitWindow.budget = 0;
}

// An access of a main-RAM chunk the steps ahead marked, by anything but those steps (an ARM9
// store into a chunk they read or wrote, an ARM9 load of one they wrote), before it is made:
// lock-step makes the ARM7's steps that start before the ARM9's instruction first, and those at
// or after it later, so the rest are taken back before the access and the running block leaves
// after it.
template <int KIND> void MainRamConflict(u32, u32) {
    ahead::Window& w = aheadWindow;
    if (w.steps == 0 || !w.arm9Step || !runnerThread) return;
    const u64 now = currentTime;
    Arm7Rewind<KIND>(w.runnerA7, w.runnerLast7, (s32)((s64)now - (s64)w.start) - 1, w.start);
    currentTime = now;
    jitWindow.budget = 0;
}

// The chunks the ARM9's next step may fetch from, against those the steps ahead wrote: the
// ARM9's instruction fields were fetched by its last instruction, and a block compiled there
// reads the words from a loop's start up to a block before it to a block past its end.
VL_FORCEINLINE u32 Arm9BlockBytes() {
    return (Jit_UnitLimit() + 2) * 4;
}
VL_FORCEINLINE bool Arm9CodeNear(u32 offset) {
    const u32 ia = arm9Cpu.instructionAddress;
    if (!ahead::Main(ia)) return false;
    const u32 lo = (ia - Arm9BlockBytes()) & mmu.mainRamMask32;
    return (((offset >> 8) - (lo >> 8)) & (mmu.mainRamMask8 >> 8)) <= ((lo & 0xFF) + 3 * Arm9BlockBytes()) >>
           8;
}
VL_FORCEINLINE bool Arm9FetchSeesWrites() {
    const u32 ia = arm9Cpu.instructionAddress;
    if (!ahead::Main(ia)) return false;
    const u8* map = jit_detail::mainRamCodeMap;
    const u32 lo = ia - Arm9BlockBytes();
    for (u32 o = 0, span = 3 * Arm9BlockBytes() + 0xFF; o <= span; o += 0x100)
        if (map[((lo + o) & mmu.mainRamMask32) >> 8] & JIT_CHUNK_AHEAD_WRITE) return true;
    return false;
}

// Between passes, a window a reschedule left open (the ARM9 has not passed its steps) taken back to
// the lock-step order before a pass that cannot keep it or where the frame loop stops.
template <int KIND> void SettleWindow() {
    ahead::Window& w = aheadWindow;
    const u64 now = currentTime;
    s32 a7 = (s32)(arm7Time - w.start);
    u32 last7 = 0;
    Arm7Rewind<KIND>(a7, last7, w.last9Start, w.start);
    arm7Time = w.start + (s64)a7;
    currentTime = now;
}

// Steps the ARM7 ahead while its next instruction keeps apart from the ARM9 and starts before
// limit. A step that asks for a runner check (none that keeps apart should) is taken back with
// the rest of the window.
// The ARM7's next step looked at in full (Next), before it is taken ahead: false where it does
// not keep apart or the window has no room for it. Notes what it overwrites, and its main-RAM
// bytes for AfterStep; the window's first step records the state to take back to.
template <int KIND> VL_FORCEINLINE bool BeforeStep(s32 at, u32 cost, u32 steps) {
    ahead::Window& w = aheadWindow;
    const ahead::Effect e = ahead::Next(arm7Cpu);
    if (!e.apart || w.words + e.bytes / 4 > ahead::Window::MAX_WORDS) return false;
    const bool mainStore = e.main && e.bytes != 0 && ahead::Main(e.lo);
    if (e.main) {
        // Room for its marks (a fetch, two read chunks, two written ones); a store keeps off
        // compiled code and the ARM9's next fetches.
        if (w.marks + 5 > ahead::Window::MAX_MARKS) return false;
        for (u32 o = 0; mainStore && o < e.bytes; o += 4) {
            const u32 off = (e.lo + o) & mmu.mainRamMask32;
            if ((jit_detail::mainRamCodeMap[off >> 8] & JIT_CHUNK_CODE) || Arm9CodeNear(off)) return false;
        }
    }
    if (steps == 0) {
        std::memcpy(w.cpu, static_cast<const void*>(&arm7Cpu), offsetof(ArmCpu, R13_usr));
        w.origin = at;
        w.last7 = cost;
        w.lastFetch = memTiming.lastFetchAddress7;
        w.lastData = memTiming.lastDataAddress7;
        w.words = 0;
        w.irq7[0] = irq.iflags[ARMCPU_ARM7];
        w.irq7[1] = irq.ie[ARMCPU_ARM7];
        w.irq7[2] = irq.ime[ARMCPU_ARM7];
        w.settle = &SettleWindow<KIND>;
        mainRamAheadConflict = &MainRamConflict<KIND>;
    }
    w.io |= e.io;
    for (u32 o = 0; o < e.bytes; o += 4) {
        w.offset[w.words] =
            mainStore ? ahead::Window::MAIN_WORD | ((e.lo + o) & mmu.mainRamMask32) : (e.lo + o) & 0xFFFC;
        w.value[w.words++] = ahead::OwnWord(e.lo + o);
    }
    w.storeBytes = mainStore ? e.bytes : 0;
    w.storeLo = e.lo;
    w.readBytes = e.readBytes;
    w.readLo = e.readLo;
    w.marking = mainStore || e.readBytes != 0;
    return true;
}
// The marks of the main-RAM bytes a step read and wrote (BeforeStep).
__attribute__((noinline)) void AfterStep() {
    ahead::Window& w = aheadWindow;
    w.marking = false;
    for (u32 o = 0; o < w.storeBytes; o += 4)
        MarkChunk(w, (w.storeLo + o) & mmu.mainRamMask32, JIT_CHUNK_AHEAD_WRITE);
    if (w.storeBytes != 0) {
        mainRamAheadWritten = 1;
        arm9MainRamLoads = ~0u; // no region: the ARM9's compiled loads test the chunk
    }
    if (w.readBytes != 0) {
        MarkChunk(w, w.readLo & mmu.mainRamMask32, JIT_CHUNK_AHEAD_READ);
        MarkChunk(w, (w.readLo + w.readBytes - 1) & mmu.mainRamMask32, JIT_CHUNK_AHEAD_READ);
    }
}

// The ARM7's next step of a known class (ahead::KnownNext) after the window's first, looked at
// without Next: QUICK_STOP where it does not keep apart or the window has no room for it,
// QUICK_FULL where Next must look (a class it does not take). Its main-RAM data is marked before
// the step, which nothing but its own store sees (the ARM7's stores look at code alone); the
// runners leave room for a data chunk and a fetch. main: its fetches may be in main RAM; counted:
// it fetches, reads or writes main RAM.
enum Quick : u8 { QUICK_STOP, QUICK_TAKEN, QUICK_FULL };
VL_FORCEINLINE Quick QuickStep(const ahead::Class& c, bool& main, bool& counted) {
    using ahead::Class;
    using ahead::Window;
    ahead::Window& w = aheadWindow;
    const ArmCpu& cpu = arm7Cpu;
    main = counted = c.main;
    if (c.kind == Class::APART || (c.conditional && !ArmConditionPasses(cpu.CPSR, c.insn)))
        return QUICK_TAKEN;
    if (c.kind == Class::BRANCH) {
        // The handler reads the word before it for a debug message, which it would print.
        const u32 before = c.address - 4;
        if (ahead::OwnWord(before) == 0xE1A0C00C) return QUICK_STOP;
        main = true;
        if (ahead::Main(before)) {
            MarkChunk(w, before & mmu.mainRamMask32, JIT_CHUNK_AHEAD_READ);
            counted = true;
        }
        return QUICK_TAKEN;
    }
    if (c.kind != Class::TRANSFER) return QUICK_FULL;
    const u32 at = (cpu.R[c.base] + c.offset) & ~3u;
    if (ahead::Main(at)) {
        main = counted = true;
        const u32 off = at & mmu.mainRamMask32;
        if (c.load) {
            MarkChunk(w, off, JIT_CHUNK_AHEAD_READ);
            return QUICK_TAKEN;
        }
        // A store keeps off compiled code and the ARM9's next fetches.
        if (w.words + 1 > Window::MAX_WORDS || (jit_detail::mainRamCodeMap[off >> 8] & JIT_CHUNK_CODE) ||
            Arm9CodeNear(off))
            return QUICK_STOP;
        w.offset[w.words] = Window::MAIN_WORD | off;
        std::memcpy(&w.value[w.words++], mmu.mainRam + off, 4);
        MarkChunk(w, off, JIT_CHUNK_AHEAD_WRITE);
        mainRamAheadWritten = 1;
        arm9MainRamLoads = ~0u; // no region: the ARM9's compiled loads test the chunk
        return QUICK_TAKEN;
    }
    if (ahead::Own(at)) {
        if (!c.load) {
            if (w.words + 1 > Window::MAX_WORDS) return QUICK_STOP;
            w.offset[w.words] = at & 0xFFFC;
            std::memcpy(&w.value[w.words++], mmu.arm7Wram + (at & 0xFFFC), 4);
        }
        return QUICK_TAKEN;
    }
    if (c.load && c.single && ahead::StableIo(at)) {
        w.io = true;
        return QUICK_TAKEN;
    }
    return QUICK_STOP;
}

// A short loop the ARM7 runs ahead (a wait on a word the ARM9 will write) that came back to its
// start as it was there before (registers, flags, the last fetch and data addresses) and stored
// nothing repeats itself: what it reads stays as it is while its steps are ahead (an ARM9 access
// that changes it takes them back first), so every further iteration takes the same steps and
// cycles. Arm7Ahead takes the whole iterations up to its limit at once.
constexpr u32 AHEAD_LOOP_BYTES = 64;
struct AheadLoop {
    u32 address = 1; // the loop's start at its last visit (odd: none)
    u32 R[16];
    u32 CPSR, lastFetch, lastData, words, steps, mainTaken;
    s32 at;
    VL_FORCEINLINE bool Repeats(u32 words7) const {
        return CPSR == arm7Cpu.CPSR && words == words7 && lastFetch == memTiming.lastFetchAddress7 &&
               lastData == memTiming.lastDataAddress7 && std::memcmp(R, arm7Cpu.R, sizeof R) == 0;
    }
    VL_FORCEINLINE void Take(u32 to, s32 at7, u32 words7, u32 steps7, u32 main7) {
        address = to;
        std::memcpy(R, arm7Cpu.R, sizeof R);
        CPSR = arm7Cpu.CPSR;
        lastFetch = memTiming.lastFetchAddress7;
        lastData = memTiming.lastDataAddress7;
        words = words7;
        steps = steps7;
        mainTaken = main7;
        at = at7;
    }
};

// Aligned: most of a lock-step pass's time is this loop's, whose speed moved by 5 % with where
// the code before it happened to end.
template <int KIND>
__attribute__((noinline, aligned(64))) void Arm7Ahead(s32& a7, u32& last7, s32 limit, u64 start) {
    ahead::Window& w = aheadWindow;
    // The offset and the counts in registers; the window's copies written back before anything
    // that reads them.
    // The last step's start is the offset before its cost.
    s32 at = a7;
    u32 cost = last7, steps = w.steps, mainTaken = 0;
    const u32 first = steps;
    const auto sync = [&] {
        const u32 taken = steps - first;
        a7 = at;
        last7 = cost;
        w.steps = steps;
        w.passSteps += taken;
        if (taken != 0) w.lastStart = at - 2 * (s32)cost;
        aheadCounts.steps += taken;
        aheadCounts.mainSteps += mainTaken;
    };
    AheadLoop loop;
    while (at < limit && steps < ahead::Window::MAX_STEPS) {
        // Room for a step's marks: two data chunks and its fetch (BeforeStep asks for more).
        if (VL_UNLIKELY(w.marks + 3 > ahead::Window::MAX_MARKS)) break;
        // Most steps are register operations classified before: their memory is their fetch.
        // main: the step's fetch may be in main RAM; full: its main-RAM bytes are marked after it
        // (BeforeStep's look); counted: it fetched, read or wrote main RAM.
        bool main, counted = false, full = false;
        const ahead::Class* c = steps != 0 ? ahead::KnownNext(arm7Cpu) : nullptr;
        const Quick q = VL_LIKELY(c != nullptr) ? QuickStep(*c, main, counted) : QUICK_FULL;
        if (VL_UNLIKELY(q != QUICK_TAKEN)) {
            if (q == QUICK_STOP || !BeforeStep<KIND>(at, cost, steps)) break;
            main = full = true;
            counted = w.marking || ahead::Main(arm7Cpu.instructionAddress);
        }
        ++steps;
        currentTime = start + (u64)at;
        const u32 from = arm7Cpu.instructionAddress;
        // A known class's handler is called straight (the interpreter's step without its
        // condition test and decode).
        if (VL_LIKELY(!full) && c->handler != nullptr) {
            const u32 cycles = c->handler(c->insn);
            cost = MemTiming_CombineFetchExecute<ARMCPU_ARM7, step_detail::TimingOf<KIND>()>(
                cycles, step_detail::Prefetch<ARMCPU_ARM7, KIND>());
        } else {
            cost = step_detail::Step<ARMCPU_ARM7, KIND>();
        }
        at += 2 * (s32)cost;
        if (VL_UNLIKELY(full) && w.marking) AfterStep();
        // The fetch the step made, marked once for each run of fetches in one chunk.
        if (main) {
            const u32 ia = arm7Cpu.instructionAddress;
            if (VL_UNLIKELY((ia >> 8) != w.fetchChunk)) {
                if (ahead::Main(ia)) MarkChunk(w, ia & mmu.mainRamMask32, JIT_CHUNK_AHEAD_READ);
                w.fetchChunk = ia >> 8;
            }
        }
        mainTaken += counted;
        if (VL_UNLIKELY(CheckRequested())) {
            sync();
            Arm7Rewind<KIND>(a7, last7, w.origin - 1, start);
            return;
        }
        // A branch back to a loop's start: the iterations that end by the limit and the window's
        // most steps at once where the last one repeated itself.
        const u32 to = arm7Cpu.instructionAddress;
        if (VL_UNLIKELY(from - to - 1 < AHEAD_LOOP_BYTES)) {
            if (loop.address == to && loop.Repeats(w.words) && at < limit) {
                const s32 period = at - loop.at;
                const u32 n = steps - loop.steps, byLimit = (u32)((limit - at) / period),
                          byCount = (ahead::Window::MAX_STEPS - steps) / n;
                const u32 k = byLimit < byCount ? byLimit : byCount;
                at += (s32)k * period;
                steps += k * n;
                mainTaken += k * (mainTaken - loop.mainTaken);
            }
            loop.Take(to, at, w.words, steps, mainTaken);
        }
    }
    sync();
    // An ARM7 that cannot go ahead now (code or data the ARM9 can reach) is tried less often
    // while it stays so.
    if (w.steps == 0) {
        w.misses =
            w.misses * 2 + 1 < ahead::Window::MAX_MISSES ? w.misses * 2 + 1 : ahead::Window::MAX_MISSES;
        w.cooldown = w.misses;
    } else {
        w.misses = 0;
    }
}

// How far ahead of the ARM9 the ARM7 goes: to the pass's end, so that the ARM9's blocks are cut
// there and not at a window's end (take-backs are rare: see CheckSeesArm7).
constexpr s32 AHEAD_ROOM = 4000;
VL_FORCEINLINE s32 AheadLimit(s32 a9, s32 target) {
    return a9 + AHEAD_ROOM < target ? a9 + AHEAD_ROOM : target;
}

// Whether the ARM9's next step finds a block in its entry (compiled, or the interpreter's record
// of code that would not compile).
VL_FORCEINLINE u32 Arm9Compiled() {
    void** entry = Jit_SlotOf<ARMCPU_ARM9>(arm9Cpu.instructionAddress);
    return entry != nullptr && *entry != nullptr;
}

// The ARM9's step while the ARM7 has steps ahead; returns the start of its last instruction.
// Lock-step runs the ARM7's steps that start by then before a runner check that instruction
// asked for, and none after.
template <int KIND>
__attribute__((noinline)) s32 Arm9StepBesideWindow(s32& a9, s32 target, u32& last9, s32& a7, u32& last7,
                                                   u64 start) {
    ahead::Window& w = aheadWindow;
    if (a7 - a9 < JitMinBudget - 1) {
        Arm7Ahead<KIND>(a7, last7, AheadLimit(a9, target), start);
        currentTime = start + (u64)a9;
        if (w.steps == 0) return a9;
    }
    w.runnerA7 = a7;
    w.runnerLast7 = last7;
    if (w.io) arm9IoSettle = &Arm9IoSettle<KIND>;
    w.arm9Step = true;
    // An instruction fetched before the ARM7 wrote over it (a step of lock-step's own, beside the
    // window) runs as fetched, as the interpreter's step runs it; a block compiled there now
    // would run the new word.
    const u32 ia = arm9Cpu.instructionAddress;
    const bool stale =
        ahead::Main(ia) &&
        arm9Cpu.instruction != ((arm9Cpu.CPSR & CPSR_T) ? bus::Load<2>(mmu.mainRam, ia & mmu.mainRamMask16)
                                                        : bus::Load<4>(mmu.mainRam, ia & mmu.mainRamMask32));
    w.passCompiled += Arm9Compiled();
    last9 = VL_UNLIKELY(stale)
                ? step_detail::Step<ARMCPU_ARM9, KIND>()
                : StepCpu<ARMCPU_ARM9, true, KIND>(Arm9Budget(a9, a7, target), start + (u64)a9);
    a9 += (s32)last9;
    // The steps lock-step makes next while the window stays open with room for a block, no check
    // is asked for and the steps ahead wrote no main RAM (nothing the ARM9's fetches or blocks must
    // look at): where the ARM9's code is cold, the interpreter's steps, counted as the miss path
    // counts them (which would find the code so again), without the rest of the loop.
    while (w.steps != 0 && a9 <= w.lastStart && a9 < target && a7 - a9 >= JitMinBudget - 1 &&
           !CheckRequested() && mainRamAheadWritten == 0) {
        if (target - a9 >= JitMinBudget) {
            const u32 addr = arm9Cpu.instructionAddress;
            void** entry = Jit_SlotOf<ARMCPU_ARM9>(addr);
            if (entry == nullptr || *entry != nullptr ||
                Jit_WarmAt(addr, jitWarmUpVisits, jitWarmUpCycles, start + (u64)a9))
                break;
        }
        currentTime = start + (u64)a9;
        last9 = step_detail::Step<ARMCPU_ARM9, KIND>();
        a9 += (s32)last9;
    }
    w.arm9Step = false;
    a7 = w.runnerA7;
    last7 = w.runnerLast7;
    arm9IoSettle = nullptr;
    const s32 last = (s32)((s64)currentTime - (s64)start);
    // The ARM9's next instruction, fetched by its last one, or the block compiled there reads
    // what the steps ahead wrote: lock-step has the steps that start before that instruction
    // first, the rest after; the fields are fetched again.
    if (VL_UNLIKELY(mainRamAheadWritten != 0) && w.steps != 0 && Arm9FetchSeesWrites()) {
        Arm7Rewind<KIND>(a7, last7, last - 1, start);
        const u32 ia = arm9Cpu.instructionAddress;
        arm9Cpu.instruction = (arm9Cpu.CPSR & CPSR_T) ? bus::Load<2>(mmu.mainRam, ia & mmu.mainRamMask16)
                                                      : bus::Load<4>(mmu.mainRam, ia & mmu.mainRamMask32);
        return last;
    }
    // An IO access may have settled the window already.
    if (w.steps != 0) {
        if (CheckRequested() && w.lastStart > last && CheckSeesArm7()) {
            Arm7Rewind<KIND>(a7, last7, last, start);
        } else if (a9 > w.lastStart) {
            CloseWindow();
        }
    }
    return last;
}

// The ARM9 left with too little room for a block: the ARM7's steps that keep apart first. Steps
// that start before the ARM9's next one are lock-step's own: only a window reaching past it stays
// open (the ARM7 steps no more until then).
template <int KIND>
__attribute__((noinline)) void TryArm7Ahead(s32& a7, u32& last7, s32 a9, s32 target, u64 start) {
    ahead::Window& w = aheadWindow;
    if (w.cooldown != 0) {
        --w.cooldown;
        return;
    }
    Arm7Ahead<KIND>(a7, last7, AheadLimit(a9, target), start);
    if (w.steps != 0 && w.lastStart < a9) CloseWindow();
}

// Passes that let the ARM7 go ahead cost a little more each step: they are taken where the ARM7
// runs from its own RAM or main RAM, its stores run no hook or watch, and the last such passes took enough
// steps ahead; a pass that took fewer makes the next tries wait longer. The steps ahead give the
// ARM9 room for its blocks: where it found none beside them (code run too rarely to compile, an
// interrupt handler run a few times a frame, whose every step there takes the recompiler's
// miss path) the tries wait up to 16,383 passes: the halted passes count too, and a frame of
// such code has about a thousand.
VL_FORCEINLINE bool AheadPass() {
    ahead::Window& w = aheadWindow;
    if (w.passCooldown != 0) {
        --w.passCooldown;
        return false;
    }
    if (!ahead::Reach(arm7Cpu.instructionAddress) || (arm7Cpu.haltFlags & 5) != 0 || !MemAccess_WritesPlain())
        return false;
    w.passSteps = 0;
    w.passCompiled = 0;
    return true;
}
// The end of a pass of AheadPass. Steps still ahead (a reschedule ended the pass before the ARM9
// passed them) stay in the window: the next pass goes on with it, or it is taken back before a
// pass that cannot (Runners_SettleAhead).
VL_FORCEINLINE void EndAheadPass() {
    ahead::Window& w = aheadWindow;
    runnerThread = false;
    const bool cold = w.passSteps != 0 && w.passCompiled == 0;
    if (w.passSteps < ahead::Window::PASS_STEPS_WORTH || cold) {
        const u32 most = cold ? ahead::Window::MAX_COLD_PASS_PENALTY : ahead::Window::MAX_PASS_PENALTY;
        w.passPenalty = w.passPenalty * 2 + 1 < most ? w.passPenalty * 2 + 1 : most;
        w.passCooldown = w.passPenalty;
    } else {
        w.passPenalty = 0;
    }
}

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
