// The per-frame loop: run due hardware events, deliver interrupts, run both processors up to
// the next event, until the sequencer ends the frame at the start of line 262.
#include "system/system.h"

#include <cstdio>

#include "addons/backup.h"
#include "cheats/cheats.h"
#include "core/corestate.h"
#include "core/gxfifo.h"
#include "core/input.h"
#include "core/irq.h"
#include "core/scheduler.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "cpu/bios.h"
#include "cpu/cpu_control.h"
#include "cpu/gdb_interfaces.h"
#include "gpu/gpu.h"
#include "recompiler/jit.h"
#include "wifi/wifi.h"

// Set by a reset that booted; cleared by one that could not. Nothing runs while clear.
bool systemBooted = false;

EmulationStopInfo System_StopInfo() {
    return GetEmulationStopInfo();
}

void System_ResetLagCounter() {
    lagFrameCount = 0;
    lagStreak = 0;
}

bool System_IsBooted() {
    return systemBooted;
}

static constexpr u32 MAX_PASS_CYCLES = 4000;

void System_ApplyCheats(int kind) {
    if (!cheatList) return;
    cheatList->Apply(kind);
    if (cheatList->ChangedMemory() && coreSettings.jitEnabled) {
        std::printf(
            "Cheat code operation potentially not compatible with JIT operations. Resetting JIT...\n");
        Jit_Reset(true, true);
    }
    cheatList->ClearChangedMemory();
}

// A long BIOS service under way goes on by a slice in each pass its processor is due in (held or
// not, as the whole service would have run at once); the runner steps nothing of that processor
// before the slice that ends it.
// A debugger's stop recorded during a service (a watched word it wrote, a break request) is
// taken where the service returns, once its last slice is over.
static void ContinueBiosServices(u64 start, s32 target, s32& a9, s32& a7) {
    if (arm9Cpu.biosProgress.kind && a9 < target) {
        currentTime = start + (s64)a9;
        a9 += (s32)Bios_ContinueService<ARMCPU_ARM9>();
    }
    if (arm7Cpu.biosProgress.kind && a7 < target) {
        currentTime = start + (s64)a7;
        a7 += 2 * (s32)Bios_ContinueService<ARMCPU_ARM7>();
    }
    currentTime = start;
    if (VL_UNLIKELY(gdbHold.pending.load(std::memory_order_acquire) != 0) && gdbHold.wait &&
        !arm9Cpu.biosProgress.kind && !arm7Cpu.biosProgress.kind)
        gdbHold.wait(gdbHold.data);
}

// An interrupt requested and enabled (or the geometry FIFO's, which depends on the FIFO): the
// check between passes may enter it or wake a halted processor.
VL_FORCEINLINE bool IrqCheckDue() {
    return VL_UNLIKELY(
        ((irq.iflags[0] & irq.ie[0]) | (irq.iflags[1] & irq.ie[1]) | (irq.ie[0] & IRQ_GXFIFO_MASK)) != 0);
}

// Both halted as the runners' halted pass takes them: neither stalled, no stop asked for.
VL_FORCEINLINE bool StillHalted() {
    return (arm9Cpu.haltFlags & 1) && (arm7Cpu.haltFlags & 5) && cpuStallMask == 0 &&
           __atomic_load_n(&arm9Cpu.stalled, __ATOMIC_RELAXED) == 0 &&
           __atomic_load_n(&arm7Cpu.stalled, __ATOMIC_RELAXED) == 0 &&
           executeEnabled.load(std::memory_order_relaxed);
}

// Both processors halted at the console's time, nothing to wake them and no BIOS service under
// way: the runners' pass would only move both to its target as idle time. The passes from here
// go without the runners, each with the events due at its end, while the events leave both so
// (the line's phases of a halted stretch, several lines in a row). The pass at start is taken
// (Runners_TakeHaltedPass); returns the next event time.
static u64 HaltedPasses(u64 next) {
    static_assert(MAX_PASS_CYCLES >= LINE_PHASE_LENGTH[0] + LINE_PHASE_LENGTH[1] + LINE_PHASE_LENGTH[2]);
    u32 more = 0;
    EventScheduler::HaltedLineRun line;
    for (;;) {
        // Most halted passes are a line's start and its HBlank: whole lines at once where they can be.
        next = scheduler.RunHaltedLines(next, MAX_PASS_CYCLES, line, StillHalted);
        if (line.passes != 0) {
            more += line.passes - 1;
        } else {
            const u64 start = currentTime, limit = start + MAX_PASS_CYCLES;
            const u64 end = next < limit ? next : limit;
            const u32 idle = (u32)(end - start);
            idleCycles[ARMCPU_ARM9] += idle;
            idleCycles[ARMCPU_ARM7] += idle;
            currentTime = arm9Time = arm7Time = end;
            framePassCount++;
            next = scheduler.ExecuteDueEvents();
        }
        if (scheduler.frameFinished || IrqCheckDue() || next <= currentTime) break;
        rescheduleRequested.store(0, std::memory_order_relaxed);
        if (!StillHalted()) break;
        ++more;
    }
    Runners_EndHaltedPasses(more);
    return next;
}

VL_FORCEINLINE bool HaltedAtTime(u64 next) {
    return arm9Time == currentTime && arm7Time == currentTime && next > currentTime &&
           (arm9Cpu.haltFlags & 1) && (arm7Cpu.haltFlags & 5) &&
           (arm9Cpu.biosProgress.kind | arm7Cpu.biosProgress.kind) == 0;
}

void ExecuteCoreFrame() {
    if (!systemBooted) return;
    // A committed input that the front end did not apply itself reaches the registers now.
    if (bufferedInputPending) Input_Apply();
    lagFlag = 1;
    scheduler.frameFinished = 0;
    framePassCount = 0;

    if (consoleSleeping) {
        if (Irq_Pending(ARMCPU_ARM7) != 0) consoleSleeping = 0;
        lagFrameCount++;
        lagStreak++;
    } else {
        framePassCount = 1;
        u64 next = scheduler.ExecuteDueEvents();
        while (!scheduler.frameFinished) {
            if (!executeEnabled.load(std::memory_order_relaxed)) break;
            // Nothing requested and enabled: the check would change nothing. Else the check
            // may enter an interrupt, and the next event time is taken after it.
            if (IrqCheckDue()) {
                CheckPendingIrqs();
                next = scheduler.NextEventTime();
            }
            const u64 start = currentTime;
            rescheduleRequested.store(0, std::memory_order_relaxed);
            if (HaltedAtTime(next) && Runners_TakeHaltedPass()) {
                next = HaltedPasses(next);
                continue;
            }
            const u64 limit = start + MAX_PASS_CYCLES;
            const s32 target = (s32)((next < limit ? next : limit) - start);
            s32 a9 = (s32)(arm9Time - start);
            s32 a7 = (s32)(arm7Time - start);
            if (VL_UNLIKELY((arm9Cpu.biosProgress.kind | arm7Cpu.biosProgress.kind) != 0))
                ContinueBiosServices(start, target, a9, a7);
            const RunnerOffsets r = coreSettings.jitEnabled ? RunCpus_Jit(start, target, a9, a7)
                                                            : RunCpus_Interp(start, target, a9, a7);
            arm9Time = start + (s64)r.arm9;
            arm7Time = start + (s64)r.arm7;
            if (arm9Cpu.haltFlags & 1) {
                idleCycles[ARMCPU_ARM9] += (u32)(currentTime - arm9Time);
                arm9Time = currentTime;
            }
            if (arm7Cpu.haltFlags & 1) {
                idleCycles[ARMCPU_ARM7] += (u32)(currentTime - arm7Time);
                arm7Time = currentTime;
            }
            framePassCount++;
            next = scheduler.ExecuteDueEvents();
        }
        Runners_SettleAhead();
        if (lagFlag) {
            lagFrameCount++;
            lagStreak++;
        } else {
            lagStreak = 0;
        }
    }

    frameCount++;
    // Writes a save the game changed more than a second ago; a clean save costs one test.
    backupDevice.FlushIfDue();
    ApplyCheats(CHEAT_KIND_INTERNAL);
    for (auto& patch : coreSettings.gameHacks.patches)
        patch->apply();
}
