#include "recompiler/block_exits.h"

#include "core/corestate.h"
#include "recompiler/dispatch.h"
#include "recompiler/runtime.h"

using namespace asmjit;

namespace jit_block {
void EmitEntryTest(JitEmitContext& c, const jit_emit::Near& check, const Label& fail) {
    x86::Compiler& cc = c.cc;
    cc.cmp(jit_emit::At(check, 0, 1), 0);
    cc.jne(fail);
    cc.cmp(c.cycles, jit_emit::At(c.window, offsetof(JitRunWindow, budget), 4));
    cc.jae(fail);
}

void EmitMappingTest(JitEmitContext& c, u32 mapped, const Label& fail) {
    if ((mapped & 0x0F000000) == 0x02000000 || c.cpuIndex == ARMCPU_ARM7) return;
    x86::Compiler& cc = c.cc;
    x86::Gp m = jit_emit::NewPtr(cc, "mmu");
    cc.mov(m, imm(reinterpret_cast<uintptr_t>(&mmu)));
    cc.cmp(x86::dword_ptr(m, offsetof(MmuState, itcmReadLimit)), mapped);
    cc.jbe(fail);
}

template <int P> void EmitEntryTime(JitEmitContext& c, const x86::Gp& cycles) {
    x86::Compiler& cc = c.cc;
    x86::Gp t = jit_emit::NewU64(cc, "t");
    cc.mov(t.r32(), cycles);
    if (P == ARMCPU_ARM7) cc.add(t, t);
    cc.add(t, jit_emit::At(c.window, offsetof(JitRunWindow, timeBase), 8));
    cc.mov(jit_emit::At(c.now, 0, 8), t);
}

void EmitLinkCall(JitEmitContext& c, std::vector<InvokeNode*>& calls, const x86::Gp& fn) {
    x86::Compiler& cc = c.cc;
    x86::Gp total = jit_emit::NewU32(cc, "total");
    InvokeNode* link;
    cc.invoke(&link, fn, FuncSignatureT<uint32_t, uint32_t>(CallConvId::kHost));
    link->setArg(0, c.cycles);
    link->setRet(0, total);
    cc.ret(total);
    calls.push_back(link);
}

bool MakeTailJumps(x86::Compiler& cc, FuncNode* func, const std::vector<InvokeNode*>& calls) {
    for (InvokeNode* call : calls) {
        BaseNode* after = call->next();
        const bool jumpsOut =
            after != nullptr && after->isInst() && after->as<InstNode>()->id() == x86::Inst::kIdJmp &&
            after->as<InstNode>()->opCount() == 1 && after->as<InstNode>()->op(0).isLabel() &&
            after->as<InstNode>()->op(0).id() == func->exitLabel().id();
        if (!jumpsOut && after != func->exitNode()) return false;
        // The callee's address moves to RAX first where the epilogue would lose it (a register
        // it restores, a stack slot). RAX carries no argument.
        const Operand target = call->op(0);
        const bool kept = target.isReg() && target.as<x86::Gp>().isGpq() &&
                          !Support::bitTest(func->frame().savedRegs(RegGroup::kGp), target.id()) &&
                          target.id() != x86::Gp::kIdSp;
        cc.setCursor(call->prev());
        if (!kept) cc.emit(x86::Inst::kIdMov, x86::rax, target);
        if (cc.emitEpilog(func->frame()) != kErrorOk) return false;
        BaseNode* ret = cc.cursor();
        if (!ret->isInst() || ret->as<InstNode>()->id() != x86::Inst::kIdRet) return false;
        cc.removeNode(ret);
        cc.jmp(kept ? target.as<x86::Gp>() : x86::rax);
        cc.removeNode(call);
        if (jumpsOut) cc.removeNode(after);
    }
    return true;
}

bool AlignedEntryFrame(x86::Compiler& cc, FuncNode* func) {
    const FuncFrame& frame = func->frame();
    if (frame.hasDynamicAlignment() || frame.hasPreservedFP() || frame.savedRegs(RegGroup::kGp) != 0)
        return false;
    const u32 area = Support::alignUp(frame.callStackSize() + frame.localStackSize(), 16u);
    const auto adjusts = [](BaseNode* n) {
        if (!n->isInst()) return false;
        const InstNode* in = n->as<InstNode>();
        return (in->id() == x86::Inst::kIdSub || in->id() == x86::Inst::kIdAdd) && in->opCount() == 2 &&
               in->op(0).isReg() && in->op(0).as<x86::Gp>().isGpq() && in->op(0).id() == x86::Gp::kIdSp;
    };
    for (BaseNode* n = cc.firstNode(); n != nullptr; n = n->next())
        if (adjusts(n) && (!n->as<InstNode>()->op(1).isImm() ||
                           n->as<InstNode>()->op(1).as<Imm>().valueAs<u32>() != frame.stackAdjustment()))
            return false;
    for (BaseNode* n = cc.firstNode(); n != nullptr;) {
        BaseNode* next = n->next();
        if (adjusts(n)) {
            if (area == 0)
                cc.removeNode(n);
            else
                n->as<InstNode>()->setOp(1, imm(area));
        }
        n = next;
    }
    return true;
}

template <int P>
void EmitLoopBack(JitEmitContext& c, const jit_emit::Near& check, u32 start, const JitBlock* self,
                  const Label& top, const Label& exit, bool taken, u32 target, u32 runRest) {
    x86::Compiler& cc = c.cc;
    if (FixedSlotOf<P>(start) == nullptr) return;
    if (target == 0) target = start;
    if (!taken) {
        cc.cmp(jit_emit::Field(c, offsetof(ArmCpu, instructionAddress)), target);
        cc.jne(exit);
    }
    if (runRest != 0) {
        // The test that the rest of the run fits holds the entry's own budget test.
        cc.cmp(jit_emit::At(check, 0, 1), 0);
        cc.jne(exit);
        x86::Gp t = jit_emit::NewU32(cc, "run");
        cc.lea(t, x86::ptr(c.cycles, (s32)runRest));
        cc.cmp(t, jit_emit::At(c.window, offsetof(JitRunWindow, budget), 4));
        cc.jae(exit);
    } else {
        EmitEntryTest(c, check, exit);
    }
    EmitMappingTest(c, start, exit);
    // The runners find the block in its entry until a write drops it.
    cc.cmp(jit_emit::At(jit_emit::NearGlobal(c, &self->dropped, 1), 0, 1), 0);
    cc.jne(exit);
    if (runRest != 0) cc.add(c.cycles, runRest); // the run's cycles are added in front of it
    cc.jmp(top);
}

template <int P>
void EmitLink(JitEmitContext& c, const jit_emit::Near& check, std::vector<InvokeNode*>& calls, u32 target,
              u32 tag, const Label& fail, bool flowKnown) {
    x86::Compiler& cc = c.cc;
    void** slot = target == 0 ? nullptr : FixedSlotOf<P>(target);
    if ((target != 0 && slot == nullptr) || target == c.blockStart) {
        cc.jmp(fail);
        return;
    }
    if (target != 0 && !flowKnown) {
        cc.cmp(jit_emit::Field(c, offsetof(ArmCpu, instructionAddress)), target);
        cc.jne(fail);
        cc.test(jit_emit::Cpsr(c), CPSR_T);
        if (c.thumb)
            cc.jz(fail);
        else
            cc.jnz(fail);
    }
    EmitEntryTest(c, check, fail);
    if (target != 0) EmitMappingTest(c, target, fail);
    if (target == 0) {
        // The slot the first level gives the flow's address, as the runners read it.
        x86::Gp a = jit_emit::NewU32(cc, "a"), r = jit_emit::NewPtr(cc, "r"), s = jit_emit::NewPtr(cc, "s"),
                k = jit_emit::NewU32(cc, "k");
        cc.mov(a, jit_emit::Field(c, offsetof(ArmCpu, instructionAddress)));
        cc.mov(r.r32(), a);
        cc.shr(r.r32(), 14);
        cc.and_(r.r32(), 0x3FFF);
        const jit_emit::Near first =
            jit_emit::NearGlobal(c, jit_detail::firstLevel[P], sizeof jit_detail::firstLevel[P]);
        cc.mov(s, jit_emit::At(first, r, 3, 0, 8));
        cc.mov(r.r32(), a);
        cc.and_(r.r32(), (JIT_PAGE_SLOTS - 1) * 2); // the slot's offset over 8
        // The key of the state the flow left (a BX may have switched the instruction set).
        cc.mov(k, jit_emit::Cpsr(c));
        cc.shr(k, 5);
        cc.and_(k, 1);
        cc.or_(k, a);
        cc.cmp(x86::dword_ptr(s, r, 3, offsetof(JitSlot, key)), k);
        cc.jne(fail);
        cc.cmp(x86::dword_ptr(s, r, 3, offsetof(JitSlot, kind)), (tag & ~2u) | JIT_SLOT_LINK);
        cc.jne(fail);
        cc.mov(s, x86::qword_ptr(s, r, 3, offsetof(JitSlot, code)));
        EmitLinkCall(c, calls, s);
        return;
    }
    JitBlockFn* cell = Jit_NewLinkCell(slot, tag, target);
    x86::Gp fn = jit_emit::NewPtr(cc, "fn");
    cc.mov(fn, jit_emit::At(jit_emit::NearGlobal(c, cell, sizeof *cell), 0, 8));
    cc.test(fn, fn);
    cc.jz(fail);
    EmitLinkCall(c, calls, fn);
}

template void EmitEntryTime<ARMCPU_ARM9>(JitEmitContext&, const x86::Gp&);
template void EmitEntryTime<ARMCPU_ARM7>(JitEmitContext&, const x86::Gp&);
template void EmitLoopBack<ARMCPU_ARM9>(JitEmitContext&, const jit_emit::Near&, u32, const JitBlock*,
                                        const Label&, const Label&, bool, u32, u32);
template void EmitLoopBack<ARMCPU_ARM7>(JitEmitContext&, const jit_emit::Near&, u32, const JitBlock*,
                                        const Label&, const Label&, bool, u32, u32);
template void EmitLink<ARMCPU_ARM9>(JitEmitContext&, const jit_emit::Near&, std::vector<InvokeNode*>&, u32,
                                    u32, const Label&, bool);
template void EmitLink<ARMCPU_ARM7>(JitEmitContext&, const jit_emit::Near&, std::vector<InvokeNode*>&, u32,
                                    u32, const Label&, bool);
} // namespace jit_block
