// The ARM7's view of memory: BIOS with read protection, its work RAM and VRAM; the IO registers
// (the sound and wireless units among them) and the slot-2 device answer through the ports set
// from above.
#include "core/MMU.h"
#include "core/bus_common.h"
#include "core/jitclear.h"
#include "core/wram_arm7.h"

using namespace bus;

namespace {
bool OutsideBios() {
    return *arm7InstructionAddress > 0x3FFF;
}

template <int W> u32 Read(u32 addr) {
    const u32 a = Align<W>(addr);
    if (a < 0x4000 && OutsideBios()) return W == 1 ? 0xFF : (W == 2 ? 0xFFFF : 0xFFFFFFFF);
    if (a >= 0x08000000 && a <= 0x0A00FFFF) return PortRead<ARMCPU_ARM7, W>(busPorts.slot2, a);
    const u32 region = a >> 24;
    if (region == 4) return PortRead<ARMCPU_ARM7, W>(busPorts.io, a);
    if (region == 3) {
        u32 o;
        const u8* base = Arm7WramAt(a, o);
        return Load<W>(base, o);
    }
    if (region == 6) {
        u32 o;
        return Vram_TranslateArm7(a, o) ? Load<W>(mmu.vram, o) : 0;
    }
    return TableRead<ARMCPU_ARM7, W>(a);
}

template <int W> void Write(u32 addr, u32 val) {
    const u32 a = Align<W>(addr);
    if (a < 0x02000000) return;
    if (a >= 0x08000000 && a <= 0x0A00FFFF) {
        PortWrite<ARMCPU_ARM7, W>(busPorts.slot2, a, val);
        return;
    }
    const u32 region = a >> 24;
    if (region == 4) {
        PortWrite<ARMCPU_ARM7, W>(busPorts.io, a, val);
        return;
    }
    if (region == 3) {
        u32 o;
        u8* base = Arm7WramAt(a, o);
        Store<W>(base, o, val);
        Jit_ClearWram(base == mmu.arm7Wram ? JIT_CODE_ARM7_WRAM : JIT_CODE_SHARED_WRAM, o, W);
        return;
    }
    if (region == 6) {
        u32 o;
        mmu.displayMemoryWritten = 1;
        if (!Vram_TranslateArm7(a, o)) return;
        Store<W>(mmu.vram, o, val);
        Jit_ClearVram(o, W);
        return;
    }
    // Main RAM as the processors' own stores see it: compiled code over the bytes is dropped.
    if (region == 2) Jit_ClearMainRam<W, ARMCPU_ARM7>(a & 0x3FFFFF);
    TableWrite<ARMCPU_ARM7, W>(a, val);
}
} // namespace

u8 Mmu_Read8_Arm7(u32 addr) {
    return (u8)Read<1>(addr);
}
u16 Mmu_Read16_Arm7(u32 addr) {
    return (u16)Read<2>(addr);
}
u32 Mmu_Read32_Arm7(u32 addr) {
    return Read<4>(addr);
}
void Mmu_Write8_Arm7(u32 addr, u8 val) {
    Write<1>(addr, val);
}
void Mmu_Write16_Arm7(u32 addr, u16 val) {
    Write<2>(addr, val);
}
void Mmu_Write32_Arm7(u32 addr, u32 val) {
    Write<4>(addr, val);
}
