// ARM word and byte transfers (LDR, STR, LDRB, STRB and their T forms) with an immediate or a
// scaled register offset, in the offset, pre-indexed and post-indexed forms; a word load into
// R15 is a jump (a return from a call that pushed LR, a jump table).
#include "recompiler/arm_transfer.h"

using namespace asmjit;
using namespace jit_transfer;

namespace {
template <int L, int B, int U, int ADDR, int KIND> bool EmitLdrStr(JitEmitContext& c, u32 w) {
    if (L && B && ((w >> 12) & 15) == 15) { // a byte into R15: the handler's odd jump
        EmitHandlerCall(c, w, true);
        return true;
    }
    const x86::Gp offset = KIND == OFF_IMM ? x86::Gp() : ScaledOffset(c, w, KIND);
    EmitSingle(c, w, L, B ? 1 : 4, false, U, ADDR, offset, KIND == OFF_IMM ? (w & 0xFFF) : 0);
    return true;
}
} // namespace

JitEmitter JitArm_LdrStrEmitter(ArmClassId id) {
    switch (id) {
#define VL_LDRSTR_CASE(name, L, B, U, ADDR, KIND)                                                            \
    case ARMCLS_##name:                                                                                      \
        return &EmitLdrStr<L, B, U, ADDR, KIND>;
        VL_ARM_LDRSTR_CLASSES(VL_LDRSTR_CASE)
#undef VL_LDRSTR_CASE
    default:
        return nullptr;
    }
}
