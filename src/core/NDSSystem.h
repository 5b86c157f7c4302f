#pragma once
// The console as a whole: start-up, ROM load, reset, the per-frame loop and its counters.
#include <string>
#include "types.h"

struct EmulationStopInfo {
    u32 reason = 0; // 0 stopped, 1000 powered off by the game, 2001 processor exception
    u32 value = 0;  // for 2001: 1 = ARM9, 2 = ARM7
    u32 arm9R15 = 0;
    u32 arm9Instruction = 0;
    u32 arm9InstructionAddress = 0;
    u32 arm7R15 = 0;
    u32 arm7Instruction = 0;
    u32 arm7InstructionAddress = 0;
};

enum : u32 {
    STOP_REASON_NONE = 0,
    STOP_REASON_POWER_OFF = 1000,
    STOP_REASON_CPU_EXCEPTION = 2001,
    STOP_REASON_OTHER = 10000,
};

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

// What InitSystem did. With a release list to import (trovixImportPath) it converts the list and
// the program then ends: the console is not started.
enum InitResult : int {
    INIT_OK = 0,
    INIT_FAILED = -1,                // the sound unit could not start
    INIT_DATABASE_IMPORTED = 2,      // the list was converted into "<list>.vlb"
    INIT_DATABASE_IMPORT_FAILED = 3, // the list was unusable or the database not written
};
int InitSystem();
// 1 on success; -1 for a missing name or an invalid header; the open result otherwise.
// A failed boot (image not bootable) returns -1 and leaves nothing running.
// BIOS dumps: the ARM9's first 4 KB and the ARM7's 16 KB.
constexpr u32 BIOS_ARM9_SIZE = 0x1000;
constexpr u32 BIOS_ARM7_SIZE = 0x4000;
// Whether path is a usable BIOS file of the processor (a regular file of exactly its size);
// why says what is wrong otherwise.
bool Bios_CheckFile(const char* path, int procNum, std::string& why);

int LoadRom(const char* fileName, const char* physicalName = nullptr, const char* logicalName = nullptr);
// Power button. Returns false when the loaded image could not be booted; the processors
// are then not run until a successful reset.
bool ResetSystem();
bool BootWithoutFirmware();
void ExecuteCoreFrame();
void ShutdownSystem();

void StopEmulation(u32 reason, u32 value);
EmulationStopInfo GetEmulationStopInfo();
// Copies where both processors stand into info.
void FillStopRegisters(EmulationStopInfo& info);
void StallCpus();
void ResumeCpus();
void EnterConsoleSleep();
// Runs the enabled cheats of a kind; memory they changed resets the recompiler's blocks.
void ApplyCheats(int kind);
void CheckPendingIrqs();

// Set by the scripting host around its own resets (a movie then records no reset command).
extern bool resetRequestedByScript;

// True once a ROM was loaded and the last reset booted it.
bool System_IsBooted();

// Runners: offsets from start, target at most 4000 past it.
struct RunnerOffsets {
    s32 arm9;
    s32 arm7;
};
RunnerOffsets RunCpus_Interp(u64 start, s32 target, s32 a9, s32 a7);
RunnerOffsets RunArm9Only_Interp(u64 start, s32 target, s32 a9, s32 a7);
RunnerOffsets RunCpus_Jit(u64 start, s32 target, s32 a9, s32 a7);
RunnerOffsets RunArm9Only_Jit(u64 start, s32 target, s32 a9, s32 a7);

// Processor load in percent (0-100) from the last 16 frames.
void CpuLoadAverage(u32& arm9Percent, u32& arm7Percent);
extern u32 cpuLoadRing[2][16];
extern u32 cpuLoadRingIndex;

// Game patches chosen by the game code at every reset.
struct GameHacks;
void SelectGameHacks(GameHacks& hacks);
