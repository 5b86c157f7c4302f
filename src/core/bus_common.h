#pragma once
// Pieces shared by the ARM9 and ARM7 bus functions and the inline access path in front of
// them: width-generic loads and stores, the generic region-table access and the choice of bus
// function by processor and width.
#include "core/MMU.h"

// The handlers behind the IO region (0x04000000-0x04FFFFFF: the IO registers, and on the ARM7
// the sound and wireless units) and the slot-2 region (0x08000000-0x0A00FFFF) of each processor,
// by access width (index 0, 1, 2 for 1, 2, 4 bytes), set from above at start-up (iomap/). Until
// then those regions read as 0 and take no writes.
struct BusPort {
    u32 (*read[3])(u32 addr);
    void (*write[3])(u32 addr, u32 val);
};
struct BusPorts {
    BusPort io[2];    // by processor (ARMCPU_ARM9, ARMCPU_ARM7)
    BusPort slot2[2]; // the slot's owner decides inside
};
extern BusPorts busPorts;
// Every handler; a null one keeps the region's quiet default.
void Mmu_SetBusPorts(const BusPorts& ports);
// Where the ARM7's current instruction lies (its BIOS answers only to code inside it), set by the
// processors' owner at start-up; until then the ARM7 counts as inside its BIOS.
void Mmu_SetArm7InstructionAddress(const u32* address);
extern const u32* arm7InstructionAddress;

namespace bus {
// Index into a BusPort's handlers for an access of W bytes.
template <int W> constexpr int PortIndex() {
    return W == 1 ? 0 : (W == 2 ? 1 : 2);
}
template <int P, int W> VL_FORCEINLINE u32 PortRead(const BusPort (&ports)[2], u32 a) {
    return ports[P].read[PortIndex<W>()](a);
}
template <int P, int W> VL_FORCEINLINE void PortWrite(const BusPort (&ports)[2], u32 a, u32 val) {
    ports[P].write[PortIndex<W>()](a, val);
}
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
