#pragma once
// The BIOS service routines, one template body per service; P picks the processor whose
// registers and memory path the routine uses.
#include <cstring>
#include <type_traits>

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

// The services whose work grows with a guest-given length run in slices of about this many
// cycles: the first from the SWI, each further one from the frame loop in a pass its processor is
// due in. A slice that leaves work costs at least this much, more than a pass, so its processor
// steps no instruction before the service is done; the host's time per emulated frame stays bounded.
constexpr u64 SLICE_CYCLES = 1u << 18;

// The services that run in slices, as BiosProgress::kind.
enum BiosSlicedService : u32 {
    SLICED_NONE = 0,
    SLICED_CPUSET,
    SLICED_CPUFASTSET,
    SLICED_CRC16,
    SLICED_BITUNPACK,
    SLICED_LZ77_WRAM,
    SLICED_LZ77_VRAM,
    SLICED_HUFFMAN,
    SLICED_RL_WRAM,
    SLICED_RL_VRAM,
    SLICED_DIFF8,
    SLICED_DIFF16,
    SLICED_COUNT,
};

// Ends a slice: keeps the service's state when work is left, else clears the record. Returns the
// slice's cycles.
template <int P, class State> VL_FORCEINLINE u32 EndSlice(u32 kind, const State& s, bool done, u64 cycles) {
    static_assert(sizeof(State) <= sizeof(BiosProgress::words) && std::is_trivially_copyable_v<State>);
    BiosProgress& p = CpuOf<P>().biosProgress;
    if (done) {
        p = {};
    } else {
        p.kind = kind;
        std::memcpy(p.words, &s, sizeof s);
    }
    return (u32)cycles;
}
template <class State> VL_FORCEINLINE State SliceState(const BiosProgress& p) {
    State s;
    std::memcpy(&s, p.words, sizeof s);
    return s;
}

// The next slice of a service of each file, and whether a loaded record of its kinds is one the
// services could have left.
template <int P> u32 ContinueCopyService(u32 kind);
template <int P> u32 ContinueDecompService(u32 kind);
bool CopyProgressValid(const BiosProgress& p);
bool DecompProgressValid(const BiosProgress& p);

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
