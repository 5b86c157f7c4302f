#pragma once
// Savestate chunk framing as the console core's units see it: each unit describes its saved
// fields as a table, and the savestate subsystem writes and matches them. Until that
// subsystem is built nothing writes or reads a savestate file; the table helpers below are
// the chunk format itself and work on any stream.
#include "types.h"

class EMUFILE;

// One field of a table chunk: tag, element size, element count, where the data lives.
struct SaveChunkField {
    char tag[4];
    u32 elementSize;
    u32 count;
    void* data;
};

// Writes id, size, then per field tag / u32 size / u32 count / data.
void Savestate_WriteTableChunk(EMUFILE& os, u32 chunkId, const SaveChunkField* fields, u32 fieldCount);
// Reads fields until size bytes are consumed; takes a field only when tag, size and count
// match one of the table, skips others. Returns false on a short or malformed chunk.
bool Savestate_ReadTableChunk(EMUFILE& is, u32 size, const SaveChunkField* fields, u32 fieldCount);
