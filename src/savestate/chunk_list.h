#pragma once
// The chunks of a savestate body by name; the list itself (order, writers, readers and what
// follows a load) is the table in chunks.cpp.
#include "types.h"

class EMUFILE;

enum class SavestateChunkId : u32 {
    Arm9 = 1,
    Arm7 = 2,
    Cp15 = 3,
    Memory = 4,
    System = 5,
    TimingInput = 51,
    Map = 60,
    MmuExt = 61,
    Gpu2D = 7,
    Sound = 8,
    Mic = 81,
    Gfx3D = 90,
    Gfx3DLists = 91,
    Counters = 100,
    Movie = 101,
    Wifi = 111,
    Rtc = 120,
    GameInfo = 130,
    Slot1 = 140,
    Slot2 = 150,
    Reserved160 = 160,
    Reserved170 = 170,
    Reserved180 = 180,
};

// Name of a chunk of the list, or null for an id that is not in it.
const char* Savestate_ChunkName(u32 id);

using SavestateChunkSave = void (*)(EMUFILE& os);
using SavestateChunkLoad = bool (*)(EMUFILE& is, u32 size);
// The movie's chunk belongs to the layer above: it sets its writer and reader here. Unset (or
// null), the chunk says no movie runs and a loaded one is skipped.
void Savestate_SetMovieChunk(SavestateChunkSave save, SavestateChunkLoad load);
