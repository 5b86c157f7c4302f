#pragma once
// Timestamps and control flags of the frame loop and the scheduler, read by the runners,
// the instruction handlers and the debugger front ends.
#include <atomic>
#include "core/processor_records.h"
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
// (It lives beside the processors' records, as currentTime: see core/processor_records.h.)
inline constexpr std::atomic<u8>& runnerCheckRequested = processorRecords.run.runnerCheckRequested;

inline constexpr u64& currentTime = processorRecords.run.currentTime; // ARM9 cycles
extern u64 arm9Time;
extern u64 arm7Time;

// Set by the runners while the ARM7 has taken steps ahead of the ARM9 that read IO registers an
// ARM9 access can change (IPCSYNC, IPCFIFOCNT, VRAMSTAT, WRAMSTAT): the ARM9's accesses that
// change them (writes to the IPC registers and to VRAMCNT/WRAMCNT, reads of the IPC FIFO) call
// it first, so that those steps come out as in lock-step. Null otherwise.
extern void (*arm9IoSettle)();
VL_FORCEINLINE bool Arm9IoChangesArm7View(u32 a, bool write) {
    const u32 off = a & 0xFFFFFF;
    return write ? off - 0x180u < 0xCu || off - 0x240u < 0xCu : (off & ~3u) == 0x100000u;
}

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
