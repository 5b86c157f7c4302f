#pragma once
// The console as a whole: start-up, ROM load, reset, the per-frame loop and its runners.
// The frame loop, lock-step, the ARM7's steps ahead and when they are taken back, with the
// invariants a change must keep: docs/runners.md.
#include <string>
#include "host/stop_info.h"
#include "types.h"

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

// Set by the scripting host around its own resets (a movie then records no reset command).
extern bool resetRequestedByScript;

// True once a ROM was loaded and the last reset booted it.
bool System_IsBooted();
// Why the console stopped (STOP_REASON_NONE while it runs).
EmulationStopInfo System_StopInfo();
// The lag counter and streak from zero (a hotkey's).
void System_ResetLagCounter();

// Runners: offsets from start, target at most 4000 past it.
struct RunnerOffsets {
    s32 arm9;
    s32 arm7;
};
RunnerOffsets RunCpus_Interp(u64 start, s32 target, s32 a9, s32 a7);
// Takes back the ARM7's steps ahead of the ARM9 that a pass left open (arm7Time and the ARM7 as
// lock-step has them). The frame loop calls it after its loop of passes in every frame the
// console is awake (the frame finished or execution stopped), so that nothing between frames sees
// the ARM7 ahead; a pass that cannot go on with the steps ahead (the debuggers' or the fetch's
// checks, one that does not step ahead) calls it before it runs.
void Runners_SettleAhead();
// Counts since the start: the ARM7's steps taken ahead of the ARM9, and those among them that
// touched main RAM (for tests and measurements).
struct RunnerAheadCounts {
    u64 steps = 0, mainSteps = 0;
};
RunnerAheadCounts Runners_AheadCounts();
// At a reset: no steps ahead, and the tries of them start afresh (the last program's passes say
// nothing of the next one's).
void Runners_Reset();
RunnerOffsets RunArm9Only_Interp(u64 start, s32 target, s32 a9, s32 a7);
RunnerOffsets RunCpus_Jit(u64 start, s32 target, s32 a9, s32 a7);
RunnerOffsets RunArm9Only_Jit(u64 start, s32 target, s32 a9, s32 a7);
// A pass of both processors where the runners would make it at once with both halted (no
// debugger, hook, watch or steps ahead): its notes taken as that pass takes them and true; the
// caller moves both processors to the target as idle time. False (nothing done) otherwise.
bool Runners_TakeHaltedPass();
// After such a pass and its events, the passes that follow while both stay halted, not stalled,
// and no stop is asked for: the notes the first took stand (nothing but a processor's step sets
// them; the pass serial is only compared), the debugger's state changes only while the frame loop
// stops, and with both halted the hooks and watches select a pass of the same result. The
// frame loop makes them and counts them here once the row ends (the runners' later tries of
// steps ahead wait for a count of passes).
void Runners_EndHaltedPasses(u32 passes);

// Makes the slot-2 devices test bus ownership and access time (EXMEMCNT).
void Rom_InstallSlot2AccessCheck();
// The path of the ROM database file, set by InitSystem.
extern std::string romDatabasePath;
// Runs the enabled cheats of a kind; memory they changed resets the recompiler's blocks.
void System_ApplyCheats(int kind);

// Game patches chosen by the game code at every reset.
struct GameHacks;
void SelectGameHacks(GameHacks& hacks);
