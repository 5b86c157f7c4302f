/*
 * Holds the counters, flags and console state shared across the machine, passes stop and cheat
 * calls to callbacks that do nothing until installed, and turns the load samples into percentages.
 */
#include "core/machine.h"

#include "core/corestate.h"
#include "core/scheduler.h"

u32 frameCount = 0;
u32 lagFrameCount = 0;
u8 lagFlag = 0;
u32 lagStreak = 0;
u32 framePassCount = 0;
u32 idleCycles[2] = {};
u32 cpuStallMask = 0;
u32 consoleSleeping = 0;
u32 directBootDone = 0;
EmulationStopInfo emulationStopInfo;
ConsoleState consoleState;

namespace {
void (*stopStep)() = nullptr;
void (*cheatRunner)(int kind) = nullptr;
} // namespace

void Machine_SetStopStep(void (*step)()) {
    stopStep = step;
}

void Machine_RunStopStep() {
    if (stopStep) stopStep();
}
void Machine_SetCheatRunner(void (*run)(int kind)) {
    cheatRunner = run;
}
void ApplyCheats(int kind) {
    if (cheatRunner) cheatRunner(kind);
}

EmulationStopInfo GetEmulationStopInfo() {
    return emulationStopInfo;
}

u32 cpuLoadRing[2][16] = {};
u32 cpuLoadRingIndex = 0;

void CpuLoadAverage(u32& arm9Percent, u32& arm7Percent) {
    u32* out[2] = {&arm9Percent, &arm7Percent};
    for (int p = 0; p < 2; p++) {
        const u32* s = cpuLoadRing[p];
        const u32 i0 = cpuLoadRingIndex & 15;
        u32 load = 0;
        for (u32 k = 0; k < 16; k++) {
            const u32 avg =
                (s[(i0 + k) & 15] + s[(i0 + k + 1) & 15] + s[(i0 + k + 2) & 15] + s[(i0 + k + 3) & 15]) >> 2;
            // Each step keeps an eighth of the running value, so the windows read last dominate.
            // Both shifts round down: a constant average of 800 gives 700, 787, 798 and then stays
            // at 799, just under the true load.
            load = (load >> 3) + ((avg * 7) >> 3);
        }
        const u32 percent = (u32)((load * 100u) / (u32)FRAME_CYCLES);
        *out[p] = percent > 100 ? 100 : percent;
    }
}
