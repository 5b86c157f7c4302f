#pragma once
// Pieces shared by the ARM9 and ARM7 bus functions and the inline access path in front of
// them: width-generic loads and stores, the generic region-table access and the choice of bus
// function by processor and width.
#include "core/MMU.h"

namespace bus {
// W is the access width in bytes (1, 2, 4).
template <int W> VL_FORCEINLINE u32 Load(const u8* base, u32 off) {
    if constexpr (W == 1)
        return base[off];
    else if constexpr (W == 2)
        return ReadLE16(base, off);
    else
        return ReadLE32(base, off);
}
template <int W> VL_FORCEINLINE void Store(u8* base, u32 off, u32 val) {
    if constexpr (W == 1)
        base[off] = (u8)val;
    else if constexpr (W == 2)
        WriteLE16(base, off, (u16)val);
    else
        WriteLE32(base, off, val);
}
// The bus function of processor P for an access of W bytes.
template <int P, int W> VL_FORCEINLINE u32 BusRead(u32 addr) {
    if constexpr (P == ARMCPU_ARM9) {
        if constexpr (W == 1)
            return Mmu_Read8_Arm9(addr);
        else if constexpr (W == 2)
            return Mmu_Read16_Arm9(addr);
        else
            return Mmu_Read32_Arm9(addr);
    } else {
        if constexpr (W == 1)
            return Mmu_Read8_Arm7(addr);
        else if constexpr (W == 2)
            return Mmu_Read16_Arm7(addr);
        else
            return Mmu_Read32_Arm7(addr);
    }
}
template <int P, int W> VL_FORCEINLINE void BusWrite(u32 addr, u32 val) {
    if constexpr (P == ARMCPU_ARM9) {
        if constexpr (W == 1)
            Mmu_Write8_Arm9(addr, (u8)val);
        else if constexpr (W == 2)
            Mmu_Write16_Arm9(addr, (u16)val);
        else
            Mmu_Write32_Arm9(addr, val);
    } else {
        if constexpr (W == 1)
            Mmu_Write8_Arm7(addr, (u8)val);
        else if constexpr (W == 2)
            Mmu_Write16_Arm7(addr, (u16)val);
        else
            Mmu_Write32_Arm7(addr, val);
    }
}
// Bits 28-31 never decide; halfword and word accesses are forced to alignment.
template <int W> VL_FORCEINLINE u32 Align(u32 addr) {
    addr &= 0x0FFFFFFF;
    if constexpr (W == 2) addr &= ~1u;
    if constexpr (W == 4) addr &= ~3u;
    return addr;
}
template <int CPU, int W> VL_FORCEINLINE u32 TableRead(u32 a) {
    const MmuRegion& r = mmuRegionTable[CPU][(a >> 20) & 0xFF];
    return Load<W>(r.base, a & r.mask);
}
template <int CPU, int W> VL_FORCEINLINE void TableWrite(u32 a, u32 val) {
    const MmuRegion& r = mmuRegionTable[CPU][(a >> 20) & 0xFF];
    Store<W>(r.base, a & r.mask, val);
}
// Which bytes of the register at [reg, reg + size) an access of W bytes at a touches.
template <int W> VL_FORCEINLINE bool Touches(u32 a, u32 reg, u32 size) {
    return a < reg + size && a + W > reg;
}
} // namespace bus
