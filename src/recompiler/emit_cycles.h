#pragma once
// Cycle pieces the emitters share: the multiply count from the multiplier's value, and the way
// each processor merges an instruction's own cycles with the cycles of its memory accesses.
// Also the narrow operands of the processor record that the flag and halfword code uses.
#include "recompiler/emit_common.h"

namespace jit_emit {

// The byte of CPSR holding N, Z, C, V and Q in bits 7 to 3.
inline asmjit::x86::Mem CpsrFlagsByte(const JitEmitContext& c) {
    return Field8(c, offsetof(ArmCpu, CPSR) + 3);
}
// Bits 31-16 (top) or 15-0 of register r.
inline asmjit::x86::Mem RegHalf(const JitEmitContext& c, u32 r, bool top) {
    return asmjit::x86::word_ptr(c.cpu, (s32)(offsetof(ArmCpu, R) + 4 * r + (top ? 2 : 0)));
}

// Which of CPSR's flags the host flags of the instruction just emitted give: SF and ZF are N
// and Z, CF is C (its inverse after a subtraction, whose carry is no borrow), OF is V.
enum class HostFlags { NZ, NZC, NZCV_ADD, NZCV_SUB };

// Those flags of CPSR from the host flags, the other bits kept: the flags read with LAHF (and
// SETO), turned into CPSR's bits by one table load and merged. Emit right after the instruction
// that set them (moves between leave them).
// carry (NZC after a TEST, which clears CF): a 0/1 variable or constant for C instead.
void Jit_EmitStoreHostFlags(JitEmitContext& c, HostFlags kind,
                            const asmjit::Operand_& carry = asmjit::Operand_());

// N and Z of CPSR from the host flags of a test of the result, the other bits kept.
inline void Jit_EmitStoreNZ(JitEmitContext& c) {
    Jit_EmitStoreHostFlags(c, HostFlags::NZ);
}

} // namespace jit_emit

// The cycles of a multiply whose multiplier was loaded into multiplier (changed in place):
// baseCycles plus the multiplier's significant bytes (1 to 4; a signed multiplier's leading
// ones count like leading zeros). Branch-free; returns a new 32-bit variable with the count.
asmjit::x86::Gp Jit_EmitMultiplyCycles(JitEmitContext& c, const asmjit::x86::Gp& multiplier, bool isSigned,
                                       u32 baseCycles);

// Merges an instruction's own cycles into cycles, which holds its memory cycles: the ARM9
// takes the larger of the two, the ARM7 their sum. knownMinimum is a lower bound of the memory
// cycles known while compiling; on the ARM9 nothing is emitted when it reaches aluCycles.
void Jit_EmitCombineCycles(JitEmitContext& c, s32 aluCycles, const asmjit::x86::Gp& cycles, s32 knownMinimum);
