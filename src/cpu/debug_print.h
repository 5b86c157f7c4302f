#pragma once
// Guest debug output: software interrupt 0xFC and the formatted-message branch of the Thumb set.
#include <string>
#include "types.h"

struct ArmCpu;

// Longest guest string read; a string without a NUL within it is cut there.
enum : u32 { DEBUG_GUEST_STRING_MAX = 4096 };

// Prints the NUL-terminated guest string at R0 of the processor to standard output and flushes.
// Reads with debug byte reads; changes no processor state.
void DebugPrintGuestString(ArmCpu* cpu);
// Reads the message at instructionAddress + offset, replaces %r0%..%r15%, %sp%, %lr%, %pc% (as
// %08X), %scanline%, %frame% (%d) and %totalclks% (%lld), prints it with "%s" and flushes.
void DebugFormatMessage(ArmCpu* cpu, u32 offset);

// Expansion of a message text as DebugFormatMessage does it.
struct DebugFormatValues {
    const u32* registers; // 16
    int scanline;
    int frame;
    s64 totalClocks;
};
std::string DebugFormatExpand(const std::string& text, const DebugFormatValues& values);

// The frame loop supplies the current line and frame count.
using DebugCounterFn = int (*)();
void DebugPrint_SetCounterSources(DebugCounterFn scanline, DebugCounterFn frame);
