#pragma once
// Thumb decode table of both processors: entry instruction >> 6, one handler per class and
// processor. A handler takes the zero-extended halfword and returns its cycles.
#include <array>
#include "types.h"

using ThumbOpHandler = u32 (*)(u32 instruction);

// Row 0 the ARM9 instances, row 1 the ARM7 instances of the same classes.
extern const std::array<std::array<ThumbOpHandler, 1024>, 2> ThumbHandlerTable;
extern const std::array<const char*, 1024> ThumbOpcodeNameTable;

// The slot of an instruction: bits 15-6 only, so that a word with its upper half set (an ARM word
// left in the pipeline by a bad state or a raw CPSR write) cannot index past the table.
constexpr u32 ThumbSlot(u32 instruction) {
    return (instruction >> 6) & 0x3FF;
}
