#pragma once
// The memory viewer's five address spaces: the ARM9's and the ARM7's view of memory (16 MB
// windows whose start moves), the firmware image, the loaded game image (read-only, from the
// card's byte 0) and the whole 32-bit space as the ARM9 sees it. Reads go the way a processor's debugger
// reads go (script read hooks, the read watch list); writes are bus writes with all their effects.
#include <vector>
#include "types.h"

enum MemRegionKind : u32 {
    MEMREGION_ARM9 = 0,
    MEMREGION_ARM7 = 1,
    MEMREGION_FIRMWARE = 2,
    MEMREGION_CARTROM = 3,
    MEMREGION_FULL = 4,
};

struct MemoryRegion {
    char shortName[16];
    char longName[16];
    u32 kind;
    u32 start;
    u32 size; // the end is start + size, modulo 2^32
};

// Shared by every memory viewer; the five records are made on first use.
std::vector<MemoryRegion>& MemoryRegionList();
const MemoryRegion& MemRegion_Get(u32 region);

// count bytes from start. Without a game the "CartROM" region reads zeros, and bytes past the end
// of the game image are zeros.
void MemRegion_Read(u8* buffer, u32 region, u32 start, u32 count);
// 0 outside the region's range.
u8 MemRegion_ReadByte(u32 region, u32 address);
// One unit, least significant byte at the lowest address. Firmware bytes past the image's end
// are left out; the game image is never written.
void MemRegion_Write8(u32 region, u32 address, u8 value);
void MemRegion_Write16(u32 region, u32 address, u16 value);
void MemRegion_Write32(u32 region, u32 address, u32 value);
bool MemRegion_IsEditable(u32 region, u32 address);
