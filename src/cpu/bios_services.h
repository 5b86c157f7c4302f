#pragma once
// The BIOS service routines, one template body per service; P picks the processor whose
// registers and memory path the routine uses.
#include "core/memaccess.h"
#include "cpu/armcpu.h"

namespace bios {

// Cycle results are kept below this so that the SWI's own +3 and the runners' signed 32-bit
// time offsets never wrap, whatever count the guest asks for: an ARM7 step counts twice there,
// on top of an offset of up to a pass.
constexpr u32 MAX_SERVICE_CYCLES = 0x3FFFF000;
VL_FORCEINLINE u32 SaturateCycles(u64 cycles) {
    return cycles > MAX_SERVICE_CYCLES ? MAX_SERVICE_CYCLES : (u32)cycles;
}

using dataaccess::Read16;
using dataaccess::Read32;
using dataaccess::Read8;
using dataaccess::Write16;
using dataaccess::Write32;
using dataaccess::Write8;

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
