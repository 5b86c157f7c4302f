#pragma once
// The BIOS service routines, one template body per service; P picks the processor whose
// registers and memory path the routine uses.
#include "core/memaccess.h"
#include "cpu/armcpu.h"

namespace bios {

// Cycle results are kept below this so that the SWI's own +3 and the runner's signed
// time offsets never wrap, whatever count the guest asks for.
constexpr u32 MAX_SERVICE_CYCLES = 0x7FFFFFF0;
VL_FORCEINLINE u32 SaturateCycles(u64 cycles) {
    return cycles > MAX_SERVICE_CYCLES ? MAX_SERVICE_CYCLES : (u32)cycles;
}

template <int P> VL_FORCEINLINE u8 Read8(u32 a) {
    return MemAccess_Read8<P, MEM_ACCESS_DATA>(a);
}
template <int P> VL_FORCEINLINE u16 Read16(u32 a) {
    return MemAccess_Read16<P, MEM_ACCESS_DATA>(a);
}
template <int P> VL_FORCEINLINE u32 Read32(u32 a) {
    return MemAccess_Read32<P, MEM_ACCESS_DATA>(a);
}
template <int P> VL_FORCEINLINE void Write8(u32 a, u8 v) {
    MemAccess_Write8<P, MEM_ACCESS_DATA>(a, v);
}
template <int P> VL_FORCEINLINE void Write16(u32 a, u16 v) {
    MemAccess_Write16<P, MEM_ACCESS_DATA>(a, v);
}
template <int P> VL_FORCEINLINE void Write32(u32 a, u32 v) {
    MemAccess_Write32<P, MEM_ACCESS_DATA>(a, v);
}

// clang-format off
#define BIOS_CONTROL_SERVICES(X) \
    X(SoftReset) X(bios_nop) X(WaitByLoop) X(IntrWait) X(VBlankIntrWait) X(Halt) X(Sleep) X(SoundBias) \
    X(IsDebugger) X(GetBootProcs) X(CustomHalt) X(CustomPost)
#define BIOS_DECOMP_SERVICES(X) \
    X(BitUnPack) X(LZ77UnCompWram) X(LZ77UnCompVram) X(HuffUnComp) X(RLUnCompWram) X(RLUnCompVram) \
    X(Diff8bitUnFilterWram) X(Diff16bitUnFilter)
#define BIOS_MATH_SERVICES(X) \
    X(Div) X(Sqrt) X(CpuSet) X(CpuFastSet) X(GetCRC16) X(GetSineTable) X(GetPitchTable) X(GetVolumeTable)
// clang-format on

#define BIOS_DECLARE(name) template <int P> u32 name();
BIOS_CONTROL_SERVICES(BIOS_DECLARE)
BIOS_DECOMP_SERVICES(BIOS_DECLARE)
BIOS_MATH_SERVICES(BIOS_DECLARE)
#undef BIOS_DECLARE

#define BIOS_INSTANTIATE(name)                                                                               \
    template u32 name<ARMCPU_ARM9>();                                                                        \
    template u32 name<ARMCPU_ARM7>();

} // namespace bios
