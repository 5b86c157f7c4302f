#pragma once
// The running machine's own state beside its units: frame counters, stalls, sleep, the console
// model, the stop record; and the steps the layer above sets (what a stop also ends, the cheats
// the frame's line events run).
#include "host/stop_info.h"
#include "types.h"

// Frame counters, cleared by the reset.
extern u32 frameCount;
extern u32 lagFrameCount;
extern u8 lagFlag; // the ARM9 read of KEYINPUT clears it
extern u32 lagStreak;
extern u32 framePassCount;

// ARM9-cycle time each processor spent halted or stalled since the last load sample
// (index ARMCPU_ARM9 / ARMCPU_ARM7).
extern u32 idleCycles[2];

// Bit 0: the ARM9 wrote to a full geometry FIFO; bit n+1: DMA channel n holds the buses.
extern u32 cpuStallMask;
extern u32 consoleSleeping;
extern u32 directBootDone;

extern EmulationStopInfo emulationStopInfo;

// State of the running console copied from the settings at reset.
struct ConsoleState {
    u32 consoleType = 0xFF;
    u32 debugConsole = 0;
    u32 ensataEmulation = 0;
    u32 ensataHandshake = 0;
    u32 ensataIpcLatch = 0;
    u16 paddlePosition = 0;
    u32 reservedWord = 0;
};
extern ConsoleState consoleState;

EmulationStopInfo GetEmulationStopInfo();

// Set from above: what a stop also ends (the wireless links, the frame being drawn), and the
// runner of the enabled cheats of a kind (the ARM7's VBlank runs the Action Replay ones).
void Machine_SetStopStep(void (*step)());
// Runs that step alone (closing the game image ends the same work).
void Machine_RunStopStep();
enum CheatKind : int { CHEAT_KIND_INTERNAL = 0, CHEAT_KIND_ACTION_REPLAY = 1, CHEAT_KIND_CODEBREAKER = 2 };
void Machine_SetCheatRunner(void (*run)(int kind));
void ApplyCheats(int kind);

// Processor load in percent (0-100) from the last 16 frames.
void CpuLoadAverage(u32& arm9Percent, u32& arm7Percent);
extern u32 cpuLoadRing[2][16];
extern u32 cpuLoadRingIndex;
