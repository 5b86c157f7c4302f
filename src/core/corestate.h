#pragma once
// Timestamps and control flags of the frame loop and the scheduler, read by the runners,
// the instruction handlers and the debugger front ends.
#include <atomic>
#include "types.h"

// Run flag of the frame loop. Handlers clear it on a watch-list hit or a run-to-return stop;
// the GDB stub's thread writes it without the emulation lock, hence atomic (relaxed is enough:
// it is re-read every step and nothing else is published through it).
extern std::atomic<u8> executeEnabled;
// Set by every change that can make an interrupt pending or move an event earlier; the runners
// stop after the current instruction and the frame loop re-evaluates.
extern std::atomic<u8> rescheduleRequested;
// Set by every change the runners must look at before the next instruction: a reschedule
// request, a cleared run flag, a halt or a stall. The runners test this one byte per step and
// look at the conditions themselves only when it is set.
extern std::atomic<u8> runnerCheckRequested;

extern u64 currentTime; // ARM9 cycles
extern u64 arm9Time;
extern u64 arm7Time;

VL_FORCEINLINE void RequestRunnerCheck() {
    runnerCheckRequested.store(1, std::memory_order_relaxed);
}
// An unconditional branch to itself: the runners look at it at their next check and may let
// the processor spin without stepping (a field of the processor, set with the runner check).
template <class Cpu> VL_FORCEINLINE void NoteSelfBranch(Cpu& cpu) {
    cpu.selfBranchTaken = 1;
    RequestRunnerCheck();
}
// A taken branch back over at most four instructions of the ARM9 (target is where it goes):
// possibly a polling loop, which the runners look at (core/poll_loop.h).
template <int P, class Cpu> VL_FORCEINLINE void NoteShortLoop(Cpu& cpu, u32 back, u32 target) {
    if constexpr (P == 0) {
        if (VL_LIKELY(back - 1 >= 16) || ((cpu.loopRejected >> ((target >> 1) & 63)) & 1)) return;
        cpu.loopBranchTaken = 1;
        cpu.loopBranchAddress = cpu.instructionAddress;
        RequestRunnerCheck();
    }
}
VL_FORCEINLINE void RequestReschedule() {
    rescheduleRequested.store(1, std::memory_order_relaxed);
    RequestRunnerCheck();
}
VL_FORCEINLINE void ClearExecuteEnabled() {
    executeEnabled.store(0, std::memory_order_relaxed);
    RequestRunnerCheck();
}
