#pragma once
// One instruction word of either processor to one line of assembly text, for the debugger views.
#include <array>
#include "types.h"

// Writes one NUL-terminated line into out (at least DisasmBufferSize bytes) and returns out.
using DisasmFormatter = char* (*)(u32 address, u32 instruction, char* out);
inline constexpr int DisasmBufferSize = 112;

extern const std::array<char[3], 16> DisasmConditionNames;
extern const std::array<char[4], 16> DisasmRegisterNames;

// By the interpreter's table index ((w >> 16) & 0xFF0) | ((w >> 4) & 0xF), and by h >> 6.
const std::array<DisasmFormatter, 4096>& ArmDisasmTable();
const std::array<DisasmFormatter, 1024>& ThumbDisasmTable();

// Partial target of the last first half of a Thumb long branch that was formatted; the second
// half adds to it, so a listing formatted in order shows the right target.
extern u32 ThumbBlHighPart;

char* DisassembleArm(u32 address, u32 instruction, char* out);
char* DisassembleThumb(u32 address, u32 instruction, char* out);

// "R0-R3,R5" from a list of count registers in the low bits of mask; out holds 100 bytes.
char* FormatRegisterList(u32 mask, int count, char* out);
