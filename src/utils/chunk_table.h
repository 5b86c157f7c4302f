#pragma once
// Field-table chunks of a savestate: each unit describes its saved fields as a table, and
// these helpers write and match them on any stream.
#include "types.h"

class EMUFILE;

// One field of a table chunk: tag, element size, element count, where the data lives.
struct SaveChunkField {
    char tag[4];
    u32 elementSize;
    u32 count;
    void* data;
};

// Writes per field tag / u32 size / u32 count / data: a chunk's body (the chunk list frames it).
void Savestate_WriteTableFields(EMUFILE& os, const SaveChunkField* fields, u32 fieldCount);
// Reads fields until size bytes are consumed; takes a field only when tag, size and count
// match one of the table, skips others. Returns false on a short or malformed chunk.
bool Savestate_ReadTableChunk(EMUFILE& is, u32 size, const SaveChunkField* fields, u32 fieldCount);
