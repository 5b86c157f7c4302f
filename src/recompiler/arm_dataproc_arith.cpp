// ARM additions, subtractions and comparisons: SUB, RSB, ADD, ADC, SBC, RSC, CMP and CMN in
// every operand form. The guest carry enters the host carry with a dword bit test (inverted for
// the subtractions' borrow), so one host instruction gives the result and all four flags.
#include "recompiler/arm_dataproc.h"

using namespace asmjit;
using namespace jit_emit;

namespace jit_dp {
namespace {

constexpr bool IsArithmetic(int opc) {
    return !IsLogical(opc);
}
constexpr bool IsSubtraction(int opc) {
    return opc == 2 || opc == 3 || opc == 6 || opc == 7 || opc == 10;
}
constexpr bool IsReversed(int opc) {
    return opc == 3 || opc == 7;
}

template <int OPC, int S, int FORM> bool EmitArithmetic(JitEmitContext& c, u32 w) {
    x86::Compiler& cc = c.cc;
    constexpr u32 CYCLES = IsRegShift(FORM) ? 2 : 1;
    const u32 rn = (w >> 16) & 15, rd = (w >> 12) & 15;
    const Operand2 op = EmitOperand2<FORM>(c, w, false);
    constexpr bool WITH_CARRY = OPC == 5 || OPC == 6 || OPC == 7;
    constexpr InstId ID = OPC == 5                  ? x86::Inst::kIdAdc
                          : WITH_CARRY              ? x86::Inst::kIdSbb
                          : (OPC == 4 || OPC == 11) ? x86::Inst::kIdAdd
                                                    : x86::Inst::kIdSub;
    if (!IsCompare(OPC) && !IsReversed(OPC) && rd == rn && rd != 15) {
        // Rd = Rd op operand 2 in place: one host instruction on the register.
        if constexpr (WITH_CARRY) {
            cc.bt(Cpsr(c), 29);
            if (OPC != 5) cc.cmc();
        }
        Apply(cc, ID, Reg(c, rd), op);
        if constexpr (S != 0) StoreArithFlags(c, IsSubtraction(OPC));
        FinishStraight(c, CYCLES);
        return true;
    }
    // Rn op operand 2, or operand 2 op Rn for RSB and RSC.
    x86::Gp res = jit_emit::NewU32(cc, "res");
    if constexpr (IsReversed(OPC)) {
        if (op.isImm)
            cc.mov(res, op.imm);
        else
            cc.mov(res, op.value);
    } else {
        cc.mov(res, Reg(c, rn));
    }
    if constexpr (WITH_CARRY) {
        cc.bt(Cpsr(c), 29);
        if (OPC != 5) cc.cmc();
    }
    if constexpr (IsReversed(OPC))
        cc.emit(ID, res, Reg(c, rn));
    else
        Apply(cc, ID, res, op);
    if constexpr (!IsCompare(OPC)) {
        if (rd == 15) {
            FinishR15Result(c, res, S != 0, CYCLES);
            return true;
        }
        cc.mov(Reg(c, rd), res); // leaves the host flags
    }
    if constexpr (S != 0) StoreArithFlags(c, IsSubtraction(OPC));
    FinishStraight(c, CYCLES);
    return true;
}

template <int OPC, int S, int FORM> constexpr JitEmitter ArithmeticEmitter() {
    if constexpr (IsArithmetic(OPC))
        return &EmitArithmetic<OPC, S, FORM>;
    else
        return nullptr;
}

} // namespace

void RegisterArithmetic(ClassEmitters& byClass) {
#define VL_JIT_DP_ARITH(name, OPC, S, FORM)                                                                  \
    if (const JitEmitter e = ArithmeticEmitter<OPC, S, FORM>()) byClass[ARMCLS_##name] = e;
    VL_ARM_DP_CLASSES(VL_JIT_DP_ARITH)
#undef VL_JIT_DP_ARITH
}

} // namespace jit_dp
