#pragma once
// The memories as the tool windows show them, read where the console stores them (no bus, so no
// side effect and no breakpoint): main RAM and the TCMs for the RAM search, the palettes, VRAM's
// banks and its page map for the graphics viewers, the sprite tables.
#include <vector>

#include "types.h"

struct DebugMemory {
    const u8* mainRam;
    const u8* itcm;
    const u8* dtcm;
    u32 dtcmBase; // where the ARM9 sees the data TCM
};
DebugMemory Debug_Memories();

// Palette entry 0-19: the four palette-RAM palettes (engine A BG, A OBJ, B BG, B OBJ), the BG and
// OBJ extended palette slots and the texture palette slots; null (and no colours) when unmapped.
const u8* Debug_Palette(int entry, u32& colours);
// A byte of VRAM's banks A-I as stored (0xA4000 bytes; 0 past them).
u8 Debug_VramByte(u32 offset);
// Where an ARM9 VRAM address (0x06000000-0x068A3FFF) is stored in the banks.
u32 Debug_VramOffset(u32 address);
// An engine's (0 main, 1 sub) sprite attribute table, 128 entries of 8 bytes.
const u8* Debug_Oam(int engine);

// The addresses the memory viewer watches for reads and for writes (a script's hooks see them).
std::vector<u32>& Debug_WatchList(bool write);

class EMUFILE;
// The whole machine's memories in one file, for the memory dump; false when it could not be written.
bool Debug_DumpMemory(EMUFILE& file);
