#pragma once
// What the ARM data-processing emitters share: the flag write-back, the write of a result into
// R15 and the registration of the two families (logical operations and moves; arithmetic and
// comparisons by addition and subtraction).
#include <array>

#include "recompiler/arm_operand2.h"

namespace jit_dp {

using ClassEmitters = std::array<JitEmitter, ARMCLS_COUNT>;

constexpr bool IsLogical(int opc) {
    return opc == 0 || opc == 1 || opc == 8 || opc == 9 || (opc >= 12 && opc <= 15);
}
constexpr bool IsCompare(int opc) {
    return opc >= 8 && opc <= 11;
}

// N and Z from res, C from the shifter as op says; V kept.
void StoreLogicalFlags(JitEmitContext& c, const asmjit::x86::Gp& res, const Operand2& op);
// N, Z, C and V from the host flags of the addition or subtraction just emitted (nothing that
// changes the host flags may come between). A subtraction's ARM carry is the host's no-borrow.
void StoreArithFlags(JitEmitContext& c, bool subtraction);
// res into R15 and the next fetch; with S the exception return (CPSR from the SPSR of the mode
// left, its banked registers, the address aligned by the restored T). Ends the instruction:
// the block ends after it.
void FinishR15Result(JitEmitContext& c, const asmjit::x86::Gp& res, bool restoreStatus, u32 cycles);

void RegisterLogical(ClassEmitters& byClass);
void RegisterArithmetic(ClassEmitters& byClass);

} // namespace jit_dp
