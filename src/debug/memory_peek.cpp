/*
 * Reads and writes either processor's memory for debugging, with cpu 0 as the ARM9 and any other
 * value as the ARM7. Low ARM7 reads come straight from the BIOS array, the rest through the
 * processor's memory interface; pokes use the debug access path.
 */
#include "debug/memory_peek.h"

#include "core/MMU.h"
#include "core/memaccess.h"

namespace {
bool InArm7Bios(int cpu, u32 address) {
    return cpu != 0 && address < 0x4000;
}
} // namespace

u8 Debug_Peek8(int cpu, u32 address) {
    if (InArm7Bios(cpu, address)) return mmu.arm7Bios[address];
    return Mmu_MemoryInterface(cpu).read8(nullptr, address);
}

u16 Debug_Peek16(int cpu, u32 address) {
    // The low byte is at the even address: 0x1235 reads 0x1234 and 0x1235.
    if (InArm7Bios(cpu, address))
        return (u16)(Debug_Peek8(cpu, address & ~1u) | (Debug_Peek8(cpu, address | 1) << 8));
    return Mmu_MemoryInterface(cpu).read16(nullptr, address);
}

u32 Debug_Peek32(int cpu, u32 address) {
    if (InArm7Bios(cpu, address)) {
        // Aligning down keeps all four bytes inside the BIOS range: 0x3FFF reads 0x3FFC to 0x3FFF.
        const u32 a = address & ~3u;
        return (u32)Debug_Peek16(cpu, a) | ((u32)Debug_Peek16(cpu, a + 2) << 16);
    }
    return Mmu_MemoryInterface(cpu).read32(nullptr, address);
}

void Debug_PeekRange(int cpu, u32 start, u32 count, u8* buffer) {
    // Each byte chooses its own path, so a range may cross the BIOS end.
    for (u32 i = 0; i < count; i++)
        buffer[i] = Debug_Peek8(cpu, start + i);
}

void Debug_Poke8(int cpu, u32 address, u8 value) {
    if (cpu)
        memaccess_detail::Write<ARMCPU_ARM7, MEM_ACCESS_DEBUG, 1>(address, value);
    else
        memaccess_detail::Write<ARMCPU_ARM9, MEM_ACCESS_DEBUG, 1>(address, value);
}

void Debug_Poke16(int cpu, u32 address, u16 value) {
    if (cpu)
        memaccess_detail::Write<ARMCPU_ARM7, MEM_ACCESS_DEBUG, 2>(address, value);
    else
        memaccess_detail::Write<ARMCPU_ARM9, MEM_ACCESS_DEBUG, 2>(address, value);
}

void Debug_Poke32(int cpu, u32 address, u32 value) {
    if (cpu)
        memaccess_detail::Write<ARMCPU_ARM7, MEM_ACCESS_DEBUG, 4>(address, value);
    else
        memaccess_detail::Write<ARMCPU_ARM9, MEM_ACCESS_DEBUG, 4>(address, value);
}
