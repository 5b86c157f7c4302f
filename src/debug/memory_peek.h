#pragma once
// Reads for the tool windows: the debugger's side-effect-free view of a processor's memory. No
// script hook, no read breakpoint and no consuming IO port runs, so a window's repaint never
// stops the game or changes what it reads; the ARM7 BIOS image shows below 0x4000.
#include "types.h"

u8 Debug_Peek8(int cpu, u32 address);
u16 Debug_Peek16(int cpu, u32 address);
u32 Debug_Peek32(int cpu, u32 address);
void Debug_PeekRange(int cpu, u32 start, u32 count, u8* buffer);
// The memory editor's writes: stored as a processor would, with no write hook or breakpoint.
void Debug_Poke8(int cpu, u32 address, u8 value);
void Debug_Poke16(int cpu, u32 address, u16 value);
void Debug_Poke32(int cpu, u32 address, u32 value);
