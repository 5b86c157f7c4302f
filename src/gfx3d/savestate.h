#pragma once
// The 3D engine in a savestate: chunk 90 (a table of tagged fields, mostly a mirror of the
// geometry-command state, and the last 3D frame) and chunk 91 (lists, matrix stacks, packed
// command state, lights and the queued part of the command ring). A savestate is outside data:
// every loaded index and count is bounded.
#include "types.h"

class EMUFILE;

constexpr u32 GFX3D_LISTS_VERSION = 5;

// Before a save: completes a frame in flight and fills the mirror and the saved frame.
void Gfx3D_PrepareStateSave();
// Chunk 90's fields and their reader (the size is the chunk's payload).
void Gfx3D_SaveStateTable(EMUFILE& os);
bool Gfx3D_LoadStateTable(EMUFILE& is, u32 size);
// Chunk 91 payload; the reader is false when the version word cannot be read or is newer than
// this build's, and when the queued commands (version 5) do not fit the ring.
void Gfx3D_SaveLists(EMUFILE& os);
bool Gfx3D_LoadState(EMUFILE& is, u32 size);
// After every chunk was read: the mirror, the render states and the saved frame go live.
void Gfx3D_ApplyLoadedState();
