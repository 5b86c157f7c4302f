// ARM load and store multiple in the four addressing modes, with and without writeback. The
// plain forms and the loads of R15 (a return, with S an exception return) move their words in the
// generated code where EmitDirectBlock serves the address, else through the block-transfer
// helper with the list packed at compile time; the user-bank forms, an empty list, R15 as the
// base and a listed base with the processor's own store or writeback rule call their handler.
#include "core/memtiming.h"
#include "cpu/arm_common.h"
#include "recompiler/arm_transfer.h"
#include "recompiler/emit_cycles.h"
#include "recompiler/mem_helpers.h"

using namespace asmjit;
using namespace jit_transfer;

namespace {
// The exception return of LDM^ after its words: R15 from the loaded word (bit 0 keeps a Thumb
// address), the CPSR and the bank from the SPSR, as the handler does.
void JitHelper_ReturnFromLoad(ArmCpu* cpu) {
    const u32 w = cpu->R[15];
    cpu->R[15] = w & ((w & 1) ? 0xFFFFFFFEu : 0xFFFFFFFCu);
    cpu->nextFetchAddress = cpu->R[15];
    arm_detail::RestoreCpsrFromSpsr(*cpu);
}

template <int L, int U, int B, int S, int W> bool EmitBlock(JitEmitContext& c, u32 w) {
    const u32 rn = (w >> 16) & 15, list = w & 0xFFFF;
    const bool loadsPc = L && (list & 0x8000), listed = (list & (1u << rn)) != 0;
    if (L && list == 0) { // the ARM7 loads R15 alone
        EmitHandlerCall(c, w, true);
        return true;
    }
    if (loadsPc && (rn == 15 || (!S && W && listed))) { // the handler's writeback rules
        EmitHandlerCall(c, w, true);
        return true;
    }
    bool plain = loadsPc || (!S && list != 0 && rn != 15);
    if (plain && !loadsPc && listed && W) {
        // A listed base: the ARM9 stores the old base, the ARM7 the old one only as the lowest
        // listed register; loads write back by the processor's rule.
        plain = !L && (c.cpuIndex == ARMCPU_ARM9 || (list & ((1u << rn) - 1)) == 0);
    }
    if (!plain) {
        EmitHandlerCall(c, w, false);
        return true;
    }
    x86::Compiler& cc = c.cc;
    u32 count = 0;
    const u64 packed = Jit_PackRegisterList(list, U, count);
    const x86::Gp base = GuestValue(c, rn, "base");
    x86::Gp first = base;
    if (B) {
        first = jit_emit::NewU32(cc, "first");
        cc.lea(first, x86::ptr(base, U ? 4 : -4));
    }
    const JitBlockTransferHelper fn = JitBlockTransferHelperTable[(c.cpuIndex * 2 + (L ? 0 : 1)) * 2 + U];
    const u32 region = Jit_ClassifyAddress(c.cpuIndex, CompileTimeValue(c, rn), !L);
    const bool direct = DirectBlockServes(c, region);
    const u32 device = direct ? 0 : DeviceRegionOf(c, CompileTimeValue(c, rn));
    const Label slow = cc.newLabel(), done = cc.newLabel();
    x86::Gp cycles = jit_emit::NewU32(cc, "cycles");
    const FuncSignatureT<uint32_t, uint32_t, uint64_t, uint32_t> signature;
    if (direct || device) {
        if (direct)
            EmitDirectBlock(c, first, packed, count, U, !L, region == JIT_REGION_DTCM, slow, cycles);
        else
            EmitDeviceBlock(c, first, packed, count, U, !L, device, slow, cycles);
        ColdSlowCall(c, slow, done, cycles, reinterpret_cast<const void*>(fn), signature, first, imm(packed),
                     imm(count));
        cc.bind(done);
    } else {
        x86::Gp packedList = jit_emit::NewU64(cc, "list");
        cc.mov(packedList, packed);
        SlowCall(c, reinterpret_cast<const void*>(fn), signature, {first, packedList, imm(count)}, cycles);
    }
    // A return costs 4 where it moves up past its first word (pre-indexed or written back).
    const u32 own = loadsPc && !S && U && (B || W) ? 4 : L ? 2 : 1;
    Jit_EmitCombineCycles(c, (s32)own, cycles, (s32)count); // each word costs 1 or more
    if (W && !(S && listed)) { // an exception return keeps a listed base's loaded word
        if (U)
            cc.add(base, 4 * count);
        else
            cc.sub(base, 4 * count);
        cc.mov(jit_emit::Reg(c, rn), base);
    }
    if (!loadsPc) {
        jit_emit::FinishStraight(c, cycles);
        return true;
    }
    // R15 holds the word loaded for it.
    if (S) {
        InvokeNode* call;
        cc.invoke(&call, imm(reinterpret_cast<uintptr_t>(&JitHelper_ReturnFromLoad)),
                  FuncSignatureT<void, ArmCpu*>(CallConvId::kHost));
        call->setArg(0, c.cpu);
    } else {
        EmitLoadedPc(c);
    }
    if (!S || !W) EmitRunToReturnStop(c);
    jit_emit::FinishFlow(c, cycles);
    return true;
}
} // namespace

JitEmitter JitArm_BlockEmitter(ArmClassId id) {
    switch (id) {
#define VL_BLOCK_CASE(name, L, U, B, S, W)                                                                   \
    case ARMCLS_##name:                                                                                      \
        return &EmitBlock<L, U, B, S, W>;
        VL_ARM_BLOCK_CLASSES(VL_BLOCK_CASE)
#undef VL_BLOCK_CASE
    default:
        return nullptr;
    }
}
