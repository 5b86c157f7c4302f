#pragma once
// Helpers shared by the ARM-state handler families: field extraction, flag arithmetic, the
// data access operations of the executing processor and the way each processor combines an
// instruction's internal cycles with its access times.
#include <algorithm>
#include "core/corestate.h"
#include "core/memaccess.h"
#include "core/memtiming.h"
#include "cpu/aluflags.h"
#include "cpu/arm_classes.h"
#include "cpu/armcpu.h"

namespace arm_detail {

VL_FORCEINLINE u32 RnField(u32 i) {
    return (i >> 16) & 0xF;
}
VL_FORCEINLINE u32 RdField(u32 i) {
    return (i >> 12) & 0xF;
}
VL_FORCEINLINE u32 RsField(u32 i) {
    return (i >> 8) & 0xF;
}
VL_FORCEINLINE u32 RmField(u32 i) {
    return i & 0xF;
}

VL_FORCEINLINE void SetNZ(ArmCpu& cpu, u32 r) {
    cpu.CPSR = (cpu.CPSR & ~(CPSR_N | CPSR_Z)) | (r & CPSR_N) | (r == 0 ? (u32)CPSR_Z : 0u);
}
VL_FORCEINLINE void SetFlag(ArmCpu& cpu, u32 bit, bool on) {
    cpu.CPSR = on ? (cpu.CPSR | bit) : (cpu.CPSR & ~bit);
}
VL_FORCEINLINE u32 CarryIn(const ArmCpu& cpu) {
    return (cpu.CPSR >> 29) & 1;
}

// A memory instruction's cost: the ARM9 overlaps its internal cycles with the accesses, the
// ARM7 adds them.
template <int P> VL_FORCEINLINE u32 CombineCycles(u32 internalCycles, u32 accessCycles) {
    if constexpr (P == ARMCPU_ARM9)
        return std::max(internalCycles, accessCycles);
    else
        return internalCycles + accessCycles;
}

using dataaccess::ACCESS_BUS;
using dataaccess::ACCESS_CHECKED;
using dataaccess::ACCESS_RAM;
using dataaccess::BlockRead32;
using dataaccess::BlockWrite32;
using dataaccess::DataRead;
using dataaccess::DataWrite;
using dataaccess::Read16;
using dataaccess::Read32;
using dataaccess::Read8;
using dataaccess::WithDataAccess;
using dataaccess::Write16;
using dataaccess::Write32;
using dataaccess::Write8;

// Word load into R15 by LDR and LDM without S: the ARM9 interworks on bit 0, the ARM7 does not.
template <int P> VL_FORCEINLINE void LoadPc(ArmCpu& cpu, u32 value) {
    if constexpr (P == ARMCPU_ARM9) {
        cpu.CPSR = (cpu.CPSR & ~CPSR_T) | ((value & 1) << 5);
        cpu.R[15] = value & 0xFFFFFFFE;
    } else {
        cpu.R[15] = value & 0xFFFFFFFC;
    }
    cpu.nextFetchAddress = cpu.R[15];
}

// Return from an exception: the SPSR copy is taken first, switchMode banks under the mode the
// CPSR still names, then the CPSR is replaced.
VL_FORCEINLINE void RestoreCpsrFromSpsr(ArmCpu& cpu) {
    const u32 spsr = cpu.SPSR;
    switchMode(&cpu, spsr & CPSR_MODE_MASK);
    cpu.CPSR = spsr;
    RequestReschedule();
}

// Entry into an exception mode from an ARM-state instruction (software interrupt, breakpoint).
VL_FORCEINLINE void EnterException(ArmCpu& cpu, u8 mode, u32 link, u32 vectorOffset) {
    const u32 oldCpsr = cpu.CPSR;
    switchMode(&cpu, mode);
    cpu.R[14] = link;
    cpu.SPSR = oldCpsr;
    cpu.CPSR = (cpu.CPSR & ~CPSR_T) | CPSR_I;
    RequestReschedule();
    cpu.R[15] = cpu.vectorBase + vectorOffset;
    cpu.nextFetchAddress = cpu.R[15];
}

} // namespace arm_detail
