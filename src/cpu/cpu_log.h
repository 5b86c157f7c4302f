#pragma once
// Where the processor core sends its diagnostics and its emulation stops: the core's log
// channel 10 and the frame loop's stop record.
#include "types.h"

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void CpuLog(const char* fmt, ...);
// The same with the source name and line the message is attributed to.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
void CpuLogAt(const char* file, int line, const char* fmt, ...);

// Records the stop (reason, value, both processors' R15/instruction/address) and stops emulation.
void CpuStopEmulation(u32 reason, u32 value);

struct ArmCpu;
// Guest debug output: the zero-terminated string at R0 (SWI 0xFC), and the formatted message
// that starts at instructionAddress + offset (the Thumb debug-branch convention).
void CpuDebugPrint(ArmCpu* cpu);
void CpuDebugFormat(ArmCpu* cpu, u32 offset);
