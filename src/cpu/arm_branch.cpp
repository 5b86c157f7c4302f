// B and BL, including their condition-15 form BLX immediate, the guest debug-message marker
// around a B and the debugger's run-to-return disarm at a call.
#include "cpu/arm_common.h"
#include "cpu/debug_print.h"

using namespace arm_detail;

namespace {

VL_FORCEINLINE u32 BranchOffset(u32 i) {
    return (u32)(((s32)(i << 8)) >> 6);
}

// Reads for the debug-message test: the processor's read path, value only, no timing. The ARM7
// sees its BIOS straight below 0x4000, as the debug reads do. PLAIN: no read hook or watch is
// set, so the ARM9's read is the memory side alone.
template <int P, bool PLAIN> VL_FORCEINLINE u32 PeekWord(u32 addr) {
    if constexpr (P == ARMCPU_ARM7)
        return MemAccess_Read32<P, MEM_ACCESS_DEBUG>(addr);
    else if constexpr (PLAIN)
        return memaccess_detail::ReadMemory<P, MEM_ACCESS_DATA, 4>(addr);
    else
        return Read32<P>(addr);
}
template <int P, bool PLAIN> VL_FORCEINLINE u32 PeekHalf(u32 addr) {
    if constexpr (P == ARMCPU_ARM7)
        return MemAccess_Read16<P, MEM_ACCESS_DEBUG>(addr);
    else if constexpr (PLAIN)
        return memaccess_detail::ReadMemory<P, MEM_ACCESS_DATA, 2>(addr);
    else
        return Read16<P>(addr);
}

template <int P, bool PLAIN> VL_FORCEINLINE u32 Branch(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    // "MOV R12, R12; B over; .hword 0x6464; .hword 0; text": print the formatted message.
    if (PeekWord<P, PLAIN>(cpu.instructionAddress - 4) == 0xE1A0C00C &&
        PeekHalf<P, PLAIN>(cpu.instructionAddress + 4) == 0x6464)
        DebugFormatMessage(&cpu, 8);
    if ((instr >> 28) == 0xF) {
        // BLX immediate with H = 0 always links. Unlike BL it leaves the run-to-return state
        // alone; with H = 1 the encoding decodes to OP_BL, which does disarm it.
        cpu.CPSR |= CPSR_T;
        cpu.R[14] = cpu.nextFetchAddress;
    }
    // PLAIN runs in the ARM9's ARM loop, where only BLX sets the T bit.
    const bool thumb = PLAIN ? (instr >> 28) == 0xF : (cpu.CPSR & CPSR_T) != 0;
    cpu.R[15] = (cpu.R[15] + BranchOffset(instr)) & (thumb ? 0xFFFFFFFE : 0xFFFFFFFC);
    cpu.nextFetchAddress = cpu.R[15];
    if (VL_UNLIKELY(instr == 0xEAFFFFFE)) NoteSelfBranch(cpu);
    NoteShortLoop<P>(cpu, cpu.instructionAddress - cpu.R[15], cpu.R[15]);
    return 3;
}

} // namespace

template <int P> u32 OP_B(u32 instr) {
    return Branch<P, false>(instr);
}
u32 ArmInterp_BranchReadsPlain9(u32 instr) {
    return Branch<ARMCPU_ARM9, true>(instr);
}

template <int P> u32 OP_BL(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    u32 base = cpu.R[15];
    if ((instr >> 28) == 0xF) {
        cpu.CPSR |= CPSR_T;
        base += 2;
    }
    cpu.R[14] = cpu.nextFetchAddress;
    const u32 mask = (cpu.CPSR & CPSR_T) ? 0xFFFFFFFE : 0xFFFFFFFC;
    cpu.R[15] = (base + BranchOffset(instr)) & mask;
    cpu.nextFetchAddress = cpu.R[15];
    if (cpu.runToReturnArmed) {
        cpu.runToReturnArmed = 0;
        cpu.runToReturnRearmAddress = cpu.R[15] + 4;
    }
    return 3;
}

VL_ARM_BRANCH_CLASSES(VL_ARM_INSTANTIATE)
