#pragma once
// What the Thumb transfer emitters share (thumb_mem.cpp, thumb_stack.cpp).
#include "recompiler/emit_common.h"

namespace jit_emit {
// The end of a Thumb transfer whose execute cycles are the run-time value given, with the exit
// tests after it: the access may have reached an IO register that requests the runners.
inline void ThumbTransferEnd(JitEmitContext& c, const asmjit::x86::Gp& cycles) {
    FinishStraight(c, cycles);
    c.exitTests = true;
}
} // namespace jit_emit
