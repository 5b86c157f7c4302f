// ARM swaps (SWP, SWPB) and doubleword transfers (LDRD, STRD). A load into R15 (SWP into R15,
// LDRD of R14 and R15), an odd Rd and STRD of R14 and R15 call their handler.
#include "recompiler/arm_transfer.h"
#include "recompiler/emit_cycles.h"
#include "recompiler/mem_helpers.h"

using namespace asmjit;
using namespace jit_transfer;

namespace {
template <u32 BYTES> bool EmitSwap(JitEmitContext& c, u32 w) {
    const u32 rd = (w >> 12) & 15;
    if (rd == 15) {
        EmitHandlerCall(c, w, true);
        return true;
    }
    const x86::Gp addr = GuestValue(c, (w >> 16) & 15, "addr");
    const x86::Gp value = GuestValue(c, w & 15, "value");
    jit_emit::StoreTime(c);
    const JitSwapHelper fn = JitSwapHelperTable[c.cpuIndex + (BYTES == 1 ? 2 : 0)];
    const x86::Gp cycles = CallHelper(c, reinterpret_cast<const void*>(fn),
                                      FuncSignatureT<uint32_t, uint32_t, uintptr_t, uint32_t>(),
                                      {addr, RegisterSlot(c, rd), value});
    Jit_EmitCombineCycles(c, 4, cycles, 2);
    TransferEnd(c, cycles);
    return true;
}

// U, I, W and the load/store bit are bits of the word: one class serves many slots.
template <bool PRE> bool EmitDouble(JitEmitContext& c, u32 w) {
    const u32 rn = (w >> 16) & 15, rd = (w >> 12) & 15;
    const bool store = w & (1u << 5);
    if ((rd & 1) || rd >= 14) { // no pair helper; a load of R14 and R15 changes the flow
        EmitHandlerCall(c, w, !store);
        return true;
    }
    x86::Compiler& cc = c.cc;
    const x86::Gp base = GuestValue(c, rn, "base");
    x86::Gp sum = jit_emit::NewU32(cc, "sum");
    cc.mov(sum, base);
    const bool up = w & (1u << 23);
    if (w & (1u << 22)) {
        const u32 immediate = ((w >> 4) & 0xF0) | (w & 0xF);
        if (up)
            cc.add(sum, immediate);
        else
            cc.sub(sum, immediate);
    } else {
        const x86::Gp offset = GuestValue(c, w & 15, "rm");
        if (up)
            cc.add(sum, offset);
        else
            cc.sub(sum, offset);
    }
    // R15 written back is replaced by the prefetch of the next instruction.
    const bool writeback = rn != 15 && (!PRE || (w & (1u << 21)));
    if (!PRE && writeback) cc.mov(jit_emit::Reg(c, rn), sum); // before the access, as the handler does
    const x86::Gp addr = PRE ? sum : base;
    jit_emit::StoreTime(c);
    const JitDoublewordHelper fn = (store ? JitStrdHelperTable : JitLdrdHelperTable)[c.cpuIndex * 16 + rd];
    if (PRE && writeback && !store) cc.mov(jit_emit::Reg(c, rn), sum);
    const x86::Gp cycles =
        CallHelper(c, reinterpret_cast<const void*>(fn), FuncSignatureT<uint32_t, uint32_t>(), {addr});
    if (PRE && writeback && store) cc.mov(jit_emit::Reg(c, rn), sum);
    Jit_EmitCombineCycles(c, 3, cycles, 2);
    TransferEnd(c, cycles);
    return true;
}
} // namespace

JitEmitter JitArm_SwapEmitter(ArmClassId id) {
    switch (id) {
    case ARMCLS_OP_SWP:
        return &EmitSwap<4>;
    case ARMCLS_OP_SWPB:
        return &EmitSwap<1>;
    case ARMCLS_OP_LDRD_STRD_OFFSET_PRE_INDEX:
        return &EmitDouble<true>;
    case ARMCLS_OP_LDRD_STRD_POST_INDEX:
        return &EmitDouble<false>;
    default:
        return nullptr;
    }
}
