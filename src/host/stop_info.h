#pragma once
// Why the console stopped: the record the core fills when a game powers the console off or a
// processor takes an exception, as the host reads it to end its run.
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
