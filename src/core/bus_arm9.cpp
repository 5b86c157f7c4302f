// The ARM9's view of memory: region dispatch; the IO registers and the slot-2 device answer
// through the ports set from above.
#include "core/MMU.h"
#include "core/bus_common.h"
#include "core/jitclear.h"
#include "core/wram_arm7.h"

using namespace bus;

namespace {
template <int W> u32 Read(u32 addr) {
    const u32 a = Align<W>(addr);
    if (a < 0x02000000) {
        // Outside the instruction-TCM window (or in its load mode) nothing answers here.
        return a < mmu.itcmReadLimit ? Load<W>(mmu.itcm, a & 0x7FFF) : 0;
    }
    if (a >= 0x08000000 && a <= 0x0A00FFFF) return PortRead<ARMCPU_ARM9, W>(busPorts.slot2, a);
    const u32 region = a >> 24;
    if (region == 4) return PortRead<ARMCPU_ARM9, W>(busPorts.io, a);
    if (region == 3) {
        bool mapped;
        const u32 o = Arm9SharedWramOffset(a, mapped);
        return mapped ? Load<W>(mmu.sharedWram, o) : 0;
    }
    if (region == 6) {
        u32 o;
        return Vram_TranslateArm9(a, o) ? Load<W>(mmu.vram, o) : 0;
    }
    if (VL_UNLIKELY(mainRamAheadWritten != 0) && (a & 0x0F000000) == 0x02000000) {
        // As the direct paths read it: they come here while the ARM7 has written main RAM ahead.
        const u32 o = a & (W == 4 ? mmu.mainRamMask32 : W == 2 ? mmu.mainRamMask16 : mmu.mainRamMask8);
        Jit_AheadRead(o);
        return Load<W>(mmu.mainRam, o);
    }
    return TableRead<ARMCPU_ARM9, W>(a);
}

template <int W> void Write(u32 addr, u32 val) {
    const u32 a = Align<W>(addr);
    if (a < 0x02000000) {
        if (a < mmu.itcmWriteLimit) {
            Store<W>(mmu.itcm, a & 0x7FFF, val);
            Jit_ClearItcm(a, W);
        }
        return;
    }
    if (a >= 0x08000000 && a <= 0x0A00FFFF) {
        PortWrite<ARMCPU_ARM9, W>(busPorts.slot2, a, val);
        return;
    }
    const u32 region = a >> 24;
    if (region == 4) {
        PortWrite<ARMCPU_ARM9, W>(busPorts.io, a, val);
        return;
    }
    if (region - 5 <= 2) {  // palette, VRAM, OAM
        if (W == 1) return; // byte writes are dropped
        mmu.displayMemoryWritten = 1;
        if (region == 7) {
            Store<W>(mmu.OamMemory, a & 0x7FF, val);
        } else if (region == 6) {
            u32 o;
            if (!Vram_TranslateArm9(a, o)) return;
            Store<W>(mmu.vram, o, val);
            Jit_ClearVram(o, W);
        } else {
            TableWrite<ARMCPU_ARM9, W>(a, val);
        }
        return;
    }
    if (region == 3) {
        bool mapped;
        const u32 o = Arm9SharedWramOffset(a, mapped);
        if (!mapped) return;
        Store<W>(mmu.sharedWram, o, val);
        Jit_ClearWram(JIT_CODE_SHARED_WRAM, o, W);
        return;
    }
    // Main RAM as the processors' own stores see it: compiled code over the bytes is dropped.
    if (region == 2) Jit_ClearMainRam<W, ARMCPU_ARM9>(a & 0x3FFFFF);
    TableWrite<ARMCPU_ARM9, W>(a, val);
}
} // namespace

u8 Mmu_Read8_Arm9(u32 addr) {
    return (u8)Read<1>(addr);
}
u16 Mmu_Read16_Arm9(u32 addr) {
    return (u16)Read<2>(addr);
}
u32 Mmu_Read32_Arm9(u32 addr) {
    return Read<4>(addr);
}
void Mmu_Write8_Arm9(u32 addr, u8 val) {
    Write<1>(addr, val);
}
void Mmu_Write16_Arm9(u32 addr, u16 val) {
    Write<2>(addr, val);
}
void Mmu_Write32_Arm9(u32 addr, u32 val) {
    Write<4>(addr, val);
}
