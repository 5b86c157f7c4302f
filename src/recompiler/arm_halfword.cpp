// ARM halfword and signed transfers (STRH, LDRH, LDRSB, LDRSH) with an 8-bit split immediate or
// a register offset, in the offset, pre-indexed and post-indexed forms.
#include "recompiler/arm_transfer.h"

using namespace asmjit;
using namespace jit_transfer;

namespace {
template <int OP, int U, int IMM, int ADDR> bool EmitHalf(JitEmitContext& c, u32 w) {
    if (OP != HOP_STRH && ((w >> 12) & 15) == 15) { // the handler's write of R15, then the prefetch
        EmitHandlerCall(c, w, true);
        return true;
    }
    const x86::Gp offset = IMM ? x86::Gp() : GuestValue(c, w & 15, "rm");
    const u32 immediate = IMM ? (((w >> 4) & 0xF0) | (w & 0xF)) : 0;
    EmitSingle(c, w, OP != HOP_STRH, OP == HOP_LDRSB ? 1 : 2, OP == HOP_LDRSB || OP == HOP_LDRSH, U, ADDR,
               offset, immediate);
    return true;
}
} // namespace

JitEmitter JitArm_HalfwordEmitter(ArmClassId id) {
    switch (id) {
#define VL_HALF_CASE(name, OP, U, IMM, ADDR)                                                                 \
    case ARMCLS_##name:                                                                                      \
        return &EmitHalf<OP, U, IMM, ADDR>;
        VL_ARM_HALF_CLASSES(VL_HALF_CASE)
#undef VL_HALF_CASE
    default:
        return nullptr;
    }
}
