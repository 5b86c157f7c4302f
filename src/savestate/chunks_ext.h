#pragma once
// Chunk 61: the units behind the memory map that save themselves field by field (save memory,
// geometry status, DMA, the cache model, divider flags, the DSi touch controller, the firmware
// image).
#include "types.h"

class EMUFILE;

void Savestate_WriteMmuExtChunk(EMUFILE& os);
bool Savestate_ReadMmuExtChunk(EMUFILE& is, u32 size);
