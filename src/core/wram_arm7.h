#pragma once
// Where an address of region 3 lands. ARM7: 0x03000000-0x037FFFFF by WRAMCNT, 0x03800000 and up
// always the ARM7's own RAM. Inline, because the ARM7's code fetches from there on every step
// and the recompiler finds its blocks by these offsets.
#include "core/MMU.h"

VL_FORCEINLINE u8* Arm7WramAt(u32 a, u32& o) {
    if (a & 0x00800000) {
        o = a & 0xFFFF;
        return mmu.arm7Wram;
    }
    switch (mmu.wramCnt & 3) {
    case 0:
        o = a & 0xFFFF;
        return mmu.arm7Wram;
    case 1:
        o = a & 0x3FFF;
        return mmu.sharedWram;
    case 2:
        o = 0x4000 + (a & 0x3FFF);
        return mmu.sharedWram;
    default:
        o = a & 0x7FFF;
        return mmu.sharedWram;
    }
}

// The ARM9's view of shared WRAM by WRAMCNT: the offset of a, or mapped false when the ARM7 has
// it all.
VL_FORCEINLINE u32 Arm9SharedWramOffset(u32 a, bool& mapped) {
    mapped = true;
    switch (mmu.wramCnt & 3) {
    case 0:
        return a & 0x7FFF;
    case 1:
        return 0x4000 + (a & 0x3FFF);
    case 2:
        return a & 0x3FFF;
    default:
        mapped = false;
        return 0;
    }
}
