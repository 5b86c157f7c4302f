/*
 * Writes fields as self-describing records and matches them against a table when reading. A table
 * field that the stream lacks keeps its present data, and a failure midway leaves the fields read
 * before it already replaced.
 */
#include "utils/chunk_table.h"

#include <cstring>
#include <vector>
#include "utils/emufile.h"

void Savestate_WriteTableFields(EMUFILE& os, const SaveChunkField* fields, u32 fieldCount) {
    for (u32 i = 0; i < fieldCount; i++) {
        os.Write(fields[i].tag, 4);
        os.WriteU32(fields[i].elementSize);
        os.WriteU32(fields[i].count);
        os.Write(fields[i].data, (size_t)fields[i].elementSize * fields[i].count);
    }
}

bool Savestate_ReadTableChunk(EMUFILE& is, u32 size, const SaveChunkField* fields, u32 fieldCount) {
    u64 consumed = 0;
    std::vector<u8> scratch;
    while (consumed < size) {
        char tag[4];
        u32 elementSize = 0, count = 0;
        if (is.Read(tag, 4) != 4 || !is.ReadU32(elementSize) || !is.ReadU32(count)) return false;
        const u64 bytes = (u64)elementSize * count;
        // The 12 bytes are tag, size and count. The 64-bit sum cannot wrap even with both factors
        // at their 32-bit maximum, so the test below catches oversized records before their data
        // is read.
        consumed += 12 + bytes;
        if (consumed > size) return false;
        const SaveChunkField* match = nullptr;
        for (u32 i = 0; i < fieldCount; i++)
            if (std::memcmp(fields[i].tag, tag, 4) == 0 && fields[i].elementSize == elementSize &&
                fields[i].count == count) {
                match = &fields[i];
                break;
            }
        if (match) {
            if (is.Read(match->data, (size_t)bytes) != bytes) return false;
        } else if (is.Seek((s64)bytes, SEEK_CUR) != 0) {
            return false;
        }
    }
    return true;
}
