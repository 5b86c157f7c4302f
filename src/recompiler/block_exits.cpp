// The ways out of a block (loop backs, links, the exit), and an attempt's exits phase
// (block_compile.h).
#include "recompiler/block_exits.h"

#include "core/corestate.h"
#include "recompiler/block_compile.h"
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

namespace jit_compile {
// Exits, the straight line's end: the last instruction's loop back or link, the block's exit
// (currentTime set from begin) and its return. The entries' dispatch test stays until the
// assignment, which removes it.
template <int P, int KIND, bool THUMB> void BlockCompile<P, KIND, THUMB>::EmitEnd() {
    // The block's end: the loop back, else a link to the branch's target or, where the flow may
    // go straight on, to the instruction after the block.
    u32 lastTarget = FixedBranchTarget(THUMB, word, start + (count - 1) * SIZE);
    if (THUMB && count >= 2 && (word & 0xF800) == 0xF800 && (previousWord & 0xF800) == 0xF000) {
        // A BL pair within the block: its target is fixed.
        const u32 first = start + (count - 2) * SIZE;
        lastTarget = first + 4 + (u32)(((s32)(previousWord << 21)) >> 9) + ((word & 0x7FF) << 1);
    }
    if (lastTaken) lastTarget = 1; // its way there is among the taken ones
    const Label tryLinks = cc.newLabel();
    const bool always = THUMB ? (word & 0xF800) == 0xE000 : (word >> 28) == 14;
    // A branch whose target's fields are pending loops back to the start (whose fields are left
    // pending there too) and links without storing them; every other way stores them first.
    if (lastDeferred && lastTarget != start && BodyIndex(lastTarget) != 0) jit_emit::FlushFields(c);
    if (lastTarget == start) {
        EmitLoopBack<P>(c, check, start, self, top, tryLinks, always);
    } else if (const u32 k = BodyIndex(lastTarget); k != 0) {
        EmitLoopBack<P>(c, check, start, self, BodyLabel(k), tryLinks, false, lastTarget, RunRestOf(k));
    }
    cc.bind(tryLinks);
    if (lastTarget != 1 && lastTarget != start && BodyIndex(lastTarget) == 0) {
        const Label other = cc.newLabel();
        EmitLink<P>(c, check, linkCalls, lastTarget, tag, other, lastDeferred);
        cc.bind(other);
    }
    if (lastDeferred) jit_emit::FlushFields(c);
    if (straightDeferred) {
        const Label other = cc.newLabel();
        EmitLink<P>(c, check, linkCalls, start + count * SIZE, tag, other, true);
        cc.bind(other);
        jit_emit::FlushFields(c);
    } else if (!EndsBlock(THUMB, word)) {
        EmitLink<P>(c, check, linkCalls, start + count * SIZE, tag, exitOf.back(), lastStraight);
    } else if (lastTarget == 1 && ReturnsOrJumps(THUMB, word)) {
        EmitLink<P>(c, check, linkCalls, 0, tag, exitOf.back());
    }
    cc.jmp(exitOf.back());
    cc.bind(exit);
    exitStart = cc.cursor();
    EmitEntryTime<P>(c, begin);
    // The entries into the block's middle are reached through an indirect jump the register
    // allocator sees, behind a test that never holds (the record's address is not null); the
    // own assignment of registers needs no way there (the test is removed after it).
    dispatch = cc.newLabel();
    if (count > 1) {
        cc.test(c.cpu, c.cpu);
        dispatchTest = cc.cursor();
        cc.jz(dispatch);
    }
    cc.ret(c.cycles);
}

// Exits out of line: the ways out the loop collected, placed behind the straight line in the
// order the block takes them most (loop backs, links, taken ways, cold code, then rare ones).
template <int P, int KIND, bool THUMB> void BlockCompile<P, KIND, THUMB>::EmitOutOfLine() {
    // After the block's straight line the ways it takes often (loop backs, links, the code it
    // defers out of line), then those a budget cut or a helper call takes.
    for (const LoopBackExit& l : loopBacks) {
        cc.bind(l.label);
        EmitLoopBack<P>(c, check, start, self, top, l.leave, true);
        cc.jmp(l.leave);
    }
    for (const LinkExit& l : links) {
        cc.bind(l.label);
        if (const u32 k = BodyIndex(l.target); k != 0) {
            EmitLoopBack<P>(c, check, start, self, BodyLabel(k), l.leave, false, l.target, RunRestOf(k));
            cc.jmp(l.leave);
        } else {
            EmitLink<P>(c, check, linkCalls, l.target, tag, l.leave);
        }
    }
    // A taken way that left its target's fields pending stores them where it does not go on into
    // the target's block or its own start (whose fields are pending there too).
    const jit_emit::PendingFields after = jit_emit::SavePending(c);
    for (const LinkExit& l : takens) {
        cc.bind(l.label);
        const Label leave = StoreFieldsFirst(l.fields, l.leave);
        if (l.target == start) {
            EmitLoopBack<P>(c, check, start, self, top, leave, true);
            cc.jmp(leave);
        } else if (const u32 k = BodyIndex(l.target); k != 0) {
            // Where the straight line reaches the target with its fields pending too, they stay so
            // (its word there is the compiled one while the block is not dropped, which the way
            // tests; the straight line stores the last fetch address with them unless the way's
            // fetch did).
            const jit_emit::PendingFields& at = pendingAt[k];
            if (l.fields.pending && l.fields.address == l.target && at.pending && at.address == l.target &&
                !at.reread && (!at.fetchKept || l.fields.fetchKept)) {
                EmitLoopBack<P>(c, check, start, self, BodyLabel(k), leave, true, l.target, RunRestOf(k));
                cc.jmp(leave);
                continue;
            }
            jit_emit::RestorePending(c, l.fields);
            jit_emit::FlushFields(c);
            EmitLoopBack<P>(c, check, start, self, BodyLabel(k), l.leave, true, l.target, RunRestOf(k));
            cc.jmp(l.leave);
        } else {
            EmitLink<P>(c, check, linkCalls, l.target, tag, leave, true);
        }
    }
    for (const TargetFieldsExit& t : targetFieldsExits) {
        cc.bind(t.label);
        jit_emit::RestorePending(c, t.fields);
        jit_emit::FlushFields(c);
        cc.jmp(t.target);
    }
    jit_emit::RestorePending(c, after);
    coldFrom = cc.cursor();
    jit_emit::EmitCold(c);
    // The entries where flags are pending go through the code that loads their index.
    entryTargets = startOf;
    for (u32 k = 1; k < count; ++k)
        if (!(plan.inRun[k] && plan.inRun[k - 1])) entryTargets[k] = BodyLabel(k);
    for (u32 k = 0; k < loadFlagsOf.size(); ++k) {
        if (!loadFlagsOf[k].isValid()) continue;
        cc.bind(loadFlagsOf[k]);
        jit_emit::LoadHeldFlags(c, flagsAt[k]);
        cc.jmp(startOf[k]);
    }
    // From here to the entries the ways out of a budget cut and the code of Rare: placed apart,
    // behind all the code the block runs often (the entries too), so that the lines of that
    // code hold none of theirs.
    rareFrom = cc.newLabel();
    rareTo = cc.newLabel();
    cc.bind(rareFrom);
    for (const RunFail& f : runFails) {
        cc.bind(f.label);
        cc.sub(c.cycles, f.cycles);
        cc.jmp(f.target);
    }
    for (const FlagExit& f : flagExits) {
        cc.bind(f.label);
        jit_emit::StoreHeldFlagsInPlace(c, f.flags);
        cc.jmp(f.target);
    }
    jit_emit::EmitRare(c);
    entryCode = PlanMidEntries(cc, plan.inRun, memberCost, count);
}

// Exits that store the record's fields, and the entries: in line with the block's code, or
// (behind) assembled after it once the own assignment has named the registers.
template <int P, int KIND, bool THUMB> void BlockCompile<P, KIND, THUMB>::EmitStubs() {
    // Where the record's words stay in memory and the own assignment takes the block, the code
    // of its entries and of its budget exits that store constant fields is assembled behind its
    // own: the passes cost a compile most by the node. Until then the exits' labels stand where
    // code reads and writes what theirs does: at the exit, or at the first setting of begin on
    // the way there (the others' labels with it).
    const bool nearGlobals =
        check.base.id() == c.cpu.id() && c.window.base.id() == c.cpu.id() && c.now.base.id() == c.cpu.id();
    keptWords = jit_emit::RecordWordsToKeep(cc, c.cpu, coldFrom, rareFrom);
    behind = !allocator && nearGlobals && keptWords == 0;
    for (const PendingExit& s : stubs) {
        if (behind) {
            const BehindStub b{s.label, jit_emit::FieldStoresOf(c, s.address, s.word, s.reread, false),
                               s.cost};
            if (b.fields.count != 0) {
                behindStubs.push_back(b);
                continue;
            }
        }
        cc.bind(s.label);
        if (s.reread) {
            // A store into the block's own body drops it and leaves here: the next instruction
            // is the one now in memory, as the step's prefetch reads it.
            jit_emit::StoreFieldsRead(c, s.address);
        } else {
            jit_emit::StoreFieldsOf(c, s.address, s.word);
        }
        cc.jmp(s.target);
    }
    if (behind && !beginExits.empty()) {
        for (const BeginExit& e : beginExits)
            cc.bind(e.label);
        for (const BehindStub& b : behindStubs)
            if (b.cost != NOT_CONSTANT) cc.bind(b.label);
        cc.lea(begin, x86::ptr(c.cycles, -(s32)beginExits[0].cost)); // the first's code
        cc.jmp(exit);
    } else {
        for (const BeginExit& e : beginExits) {
            cc.bind(e.label);
            cc.lea(begin, x86::ptr(c.cycles, -(s32)e.cost));
            cc.jmp(exit);
        }
    }
    if (behind) {
        if (dispatchTest != nullptr) {
            cc.removeNode(dispatchTest->next());
            cc.removeNode(dispatchTest);
            dispatchTest = nullptr;
        }
        BaseNode* end = cc.cursor();
        cc.setCursor(exitStart);
        for (const BehindStub& b : behindStubs)
            if (b.cost == NOT_CONSTANT) cc.bind(b.label);
        // Read where they are live anyway, removed once assigned.
        cc.cmp(c.cycles, begin);
        cyclesUse = cc.cursor()->as<InstNode>();
        cc.setCursor(end);
    } else {
        cc.bind(rareTo);
        EmitMidEntries(c, entryCode, entryTargets, dispatch, check);
    }
    cc.endFunc();
}

#define VL_INSTANTIATE(P, KIND, THUMB)                                                                       \
    template void BlockCompile<P, KIND, THUMB>::EmitEnd();                                                   \
    template void BlockCompile<P, KIND, THUMB>::EmitOutOfLine();                                             \
    template void BlockCompile<P, KIND, THUMB>::EmitStubs();
VL_EACH_BLOCK_KIND(VL_INSTANTIATE)
#undef VL_INSTANTIATE
} // namespace jit_compile
