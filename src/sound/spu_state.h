#pragma once
// The sound unit's savestate chunk: the emulated unit and the per-scanline fraction.
#include "types.h"

class EMUFILE;

constexpr u32 SPU_STATE_VERSION = 8;
constexpr u32 SPU_STATE_SIZE_V7 = 1068;
constexpr u32 SPU_STATE_SIZE_V8 = SPU_STATE_SIZE_V7 + 16 * 5; // the end of each sound

void Spu_SaveState(EMUFILE& os);
// Reads versions 0-8 (a later version as 8). False when the version is missing or the chunk
// holds a value the unit cannot take; the unit is then left as it was.
bool Spu_LoadState(EMUFILE& is);
