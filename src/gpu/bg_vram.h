#pragma once
// Background reads of engine VRAM through the page map: every 32-bit engine address reads a defined
// byte (unmapped 16 KB ranges read the blank page, addresses past an engine's region its mirrors).
#include "core/MMU.h"
#include "types.h"

VL_FORCEINLINE const u8* VramBytes(u32 addr) {
    return mmu.vram + mmu.vramPageMap[(addr >> 14) & 0x1FF] * VRAM_PAGE_SIZE + (addr & (VRAM_PAGE_SIZE - 1));
}
VL_FORCEINLINE u8 VramRead8(u32 addr) {
    return *VramBytes(addr);
}
// addr even: both bytes lie in one page.
VL_FORCEINLINE u16 VramRead16(u32 addr) {
    return ReadLE16(VramBytes(addr), 0);
}

// Text-map entry of background x on a map row: column (x >> 3) & ((width - 1) >> 3), the right-hand
// 32 x 32 block 0x800 bytes on.
VL_FORCEINLINE u16 ReadTextBgMapEntry(u32 rowAddr, u16 x, u16 widthMinus1) {
    const u16 col = static_cast<u16>((x >> 3) & (widthMinus1 >> 3));
    return VramRead16(rowAddr + (col & 31) * 2 + (col > 31 ? 0x800 : 0));
}
