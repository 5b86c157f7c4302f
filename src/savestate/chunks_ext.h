#pragma once
// Chunk 61: the units behind the memory map that save themselves field by field (save memory,
// geometry status, DMA, the cache model, divider flags, the DSi touch controller, the firmware
// image), and the chunk names the reader's messages use.
#include "types.h"

class EMUFILE;

void Savestate_WriteMmuExtChunk(EMUFILE& os);
bool Savestate_ReadMmuExtChunk(EMUFILE& is, u32 size);
// Name of a chunk of the list, or null for an id that is not in it.
const char* Savestate_ChunkName(u32 id);
