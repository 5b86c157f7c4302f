#pragma once
// Decode tables of the ARM-state interpreter shared by both processors: one handler per
// opcode class, picked by twelve instruction bits, and the condition mask table.
#include <array>
#include "cpu/aluflags.h"
#include "cpu/armcpu.h"
#include "types.h"

// Handler contract: the instruction word in, the cycles it took out (in the executing
// processor's own cycles). All other state is the processor record and emulated memory.
using ArmOpHandler = u32 (*)(u32 instr);

// Row 0 holds the ARM9 instances, row 1 the ARM7 instances of the same classes.
extern const std::array<std::array<ArmOpHandler, 4096>, 2> ArmHandlerTable;
// Class names ("OP_AND_LSL_IMM", "OP_UND", ...) by the same index, shared by both rows.
extern const std::array<const char*, 4096> ArmOpcodeNameTable;

// Index of an instruction: bits 27-20 as the row, bits 7-4 as the column.
constexpr u32 ArmInstructionIndex(u32 instr) {
    return ((instr >> 16) & 0xFF0) | ((instr >> 4) & 0xF);
}

namespace arm_table_detail {
constexpr bool ConditionHolds(u32 nzcv, u32 cond) {
    const bool n = nzcv & 8, z = nzcv & 4, c = nzcv & 2, v = nzcv & 1;
    switch (cond) {
    case 0x0:
        return z;
    case 0x1:
        return !z;
    case 0x2:
        return c;
    case 0x3:
        return !c;
    case 0x4:
        return n;
    case 0x5:
        return !n;
    case 0x6:
        return v;
    case 0x7:
        return !v;
    case 0x8:
        return c && !z;
    case 0x9:
        return !c || z;
    case 0xA:
        return n == v;
    case 0xB:
        return n != v;
    case 0xC:
        return !z && n == v;
    case 0xD:
        return z || n != v;
    default:
        return true;
    }
}
constexpr std::array<u8, 256> BuildConditionTable() {
    std::array<u8, 256> t{};
    for (u32 nzcv = 0; nzcv < 16; ++nzcv)
        for (u32 cond = 0; cond < 16; ++cond)
            // Condition 15 lets only the branch rows (bits 27-25 = 101) through: BLX immediate.
            t[(nzcv << 4) | cond] = cond == 15 ? 0x20 : (ConditionHolds(nzcv, cond) ? 0xFF : 0x00);
    return t;
}
} // namespace arm_table_detail

// Index (NZCV << 4) | condition; bit k of a byte set = an instruction whose bits 27-25 are k runs.
inline constexpr std::array<u8, 256> ConditionTable = arm_table_detail::BuildConditionTable();

namespace arm_table_detail {
// By NZCV: bit c set = condition c (0-14) holds; one shift tests it.
struct ConditionMasks {
    u16 v[16];
    constexpr ConditionMasks() : v{} {
        for (u32 nzcv = 0; nzcv < 16; ++nzcv)
            for (u32 cond = 0; cond < 15; ++cond)
                if (ConditionHolds(nzcv, cond)) v[nzcv] |= (u16)(1u << cond);
    }
};
inline constexpr ConditionMasks CONDITION_MASKS{};
} // namespace arm_table_detail

// MASK_FIRST: a condition the mask passes goes on at once and condition 15 (no bit in any mask)
// is looked at only where the mask test fails; the ARM9's ARM loop takes this form, the
// interpreter's step the other, each the one that compiles shorter there.
template <bool MASK_FIRST = false> VL_FORCEINLINE bool ArmConditionPasses(u32 cpsr, u32 instr) {
    const u32 cond = instr >> 28;
    if (VL_LIKELY(cond == 0xE)) return true;
    if constexpr (MASK_FIRST) {
        if ((arm_table_detail::CONDITION_MASKS.v[cpsr >> 28] >> cond) & 1) return true;
        if (VL_LIKELY(cond != 0xF)) return false;
    } else {
        if (VL_LIKELY(cond != 0xF)) return (arm_table_detail::CONDITION_MASKS.v[cpsr >> 28] >> cond) & 1;
    }
    return (ConditionTable[((cpsr >> 24) & 0xF0) | cond] >> ((instr >> 25) & 7)) & 1;
}

// Offset of the register-offset word and byte transfers: Rm shifted by bits 11-7 as the immediate
// shift forms of data processing do (LSR/ASR #0 mean #32, ROR #0 is RRX), without a carry-out.
// SHIFT is the shift type of bits 6-5 (0 LSL, 1 LSR, 2 ASR, 3 ROR), fixed per handler class.
template <int P, int SHIFT> VL_FORCEINLINE u32 ArmInterp_ScaledRegisterOffsetOf(u32 instr) {
    const ArmCpu& cpu = CpuOf<P>();
    return ShiftByImmediate<SHIFT>(cpu.R[instr & 0xF], (instr >> 7) & 0x1F, (cpu.CPSR >> 29) & 1).value;
}
template <int P> VL_FORCEINLINE u32 ArmInterp_ScaledRegisterOffset(u32 instr) {
    switch ((instr >> 5) & 3) {
    case 0:
        return ArmInterp_ScaledRegisterOffsetOf<P, 0>(instr);
    case 1:
        return ArmInterp_ScaledRegisterOffsetOf<P, 1>(instr);
    case 2:
        return ArmInterp_ScaledRegisterOffsetOf<P, 2>(instr);
    default:
        return ArmInterp_ScaledRegisterOffsetOf<P, 3>(instr);
    }
}

// The ARM9's B (and BLX immediate) for a pass with no read hook or watch set, and the ARM9's row
// with it in place of OP_B.
u32 ArmInterp_BranchReadsPlain9(u32 instr);
extern const std::array<ArmOpHandler, 4096> ArmHandlerTableReadsPlain9;

// Runs one ARM-state instruction of processor P whose condition already passed; READS_PLAIN: in a
// pass with no read hook or watch set.
template <int P, bool READS_PLAIN = false> VL_FORCEINLINE u32 ArmInterp_Execute(u32 instr) {
    if constexpr (P == ARMCPU_ARM9 && READS_PLAIN)
        return ArmHandlerTableReadsPlain9[ArmInstructionIndex(instr)](instr);
    else
        return ArmHandlerTable[P][ArmInstructionIndex(instr)](instr);
}
