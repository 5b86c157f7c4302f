// ARM logical operations and moves: AND, EOR, TST, TEQ, ORR, MOV, BIC and MVN in every operand
// form; with S they set N and Z from the result and C from the shifter, V is kept.
#include "recompiler/arm_dataproc.h"

using namespace asmjit;
using namespace jit_emit;

namespace jit_dp {
namespace {

template <int OPC, int S, int FORM> bool EmitLogical(JitEmitContext& c, u32 w) {
    x86::Compiler& cc = c.cc;
    constexpr u32 CYCLES = IsRegShift(FORM) ? 2 : 1;
    const u32 rn = (w >> 16) & 15, rd = (w >> 12) & 15;
    if constexpr (OPC == 13 && S == 0 && FORM == DP_LSL_IMM) {
        if ((w & 0xF8F) == rd && rd != 15) { // MOV Rd, Rd: a no-operation
            FinishStraight(c, CYCLES);
            return true;
        }
    }
    Operand2 op = EmitOperand2<FORM>(c, w, S != 0);
    // MOV with a register-specified LSL/LSR of R15 sees the PC one word further on.
    if constexpr (OPC == 13 && (FORM == DP_LSL_REG || FORM == DP_LSR_REG)) {
        if ((w & 15) == 15) cc.add(op.value, 4);
    }
    if constexpr (OPC == 14 || OPC == 15) { // BIC is AND with the inverse, MVN moves it
        if (op.isImm)
            op.imm = ~op.imm;
        else
            cc.not_(op.value);
    }
    constexpr InstId ID = (OPC == 1 || OPC == 9) ? x86::Inst::kIdXor
                          : OPC == 12            ? x86::Inst::kIdOr
                                                 : x86::Inst::kIdAnd;
    constexpr bool MOVE = OPC == 13 || OPC == 15;
    if (S == 0 && rd != 15 && (MOVE || rd == rn)) { // without flags: straight into Rd
        Apply(cc, MOVE ? x86::Inst::kIdMov : ID, Reg(c, rd), op);
        FinishStraight(c, CYCLES);
        return true;
    }
    x86::Gp res = jit_emit::NewU32(cc, "res");
    if constexpr (MOVE) {
        Apply(cc, x86::Inst::kIdMov, res, op);
    } else {
        cc.mov(res, Reg(c, rn));
        Apply(cc, ID, res, op);
    }
    if constexpr (!IsCompare(OPC)) {
        if (rd == 15) {
            FinishR15Result(c, res, S != 0, CYCLES);
            return true;
        }
        cc.mov(Reg(c, rd), res);
    }
    if constexpr (S != 0) StoreLogicalFlags(c, res, op);
    FinishStraight(c, CYCLES);
    return true;
}

template <int OPC, int S, int FORM> constexpr JitEmitter LogicalEmitter() {
    if constexpr (IsLogical(OPC))
        return &EmitLogical<OPC, S, FORM>;
    else
        return nullptr;
}

} // namespace

void RegisterLogical(ClassEmitters& byClass) {
#define VL_JIT_DP_LOGICAL(name, OPC, S, FORM)                                                                \
    if (const JitEmitter e = LogicalEmitter<OPC, S, FORM>()) byClass[ARMCLS_##name] = e;
    VL_ARM_DP_CLASSES(VL_JIT_DP_LOGICAL)
#undef VL_JIT_DP_LOGICAL
}

} // namespace jit_dp
