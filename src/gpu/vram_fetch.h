#pragma once
// Reads of engine VRAM addresses through the page map (unmapped pages read the blank page).
#include "core/MMU.h"

inline const u8* VramPointer(u32 address) {
    return mmu.vram + mmu.vramPageMap[(address >> 14) & 0x1FF] * VRAM_PAGE_SIZE + (address & 0x3FFF);
}
inline u8 VramRead8(u32 address) {
    return *VramPointer(address);
}
inline u16 VramRead16(u32 address) {
    return ReadLE16(VramPointer(address & ~1u), 0);
}
