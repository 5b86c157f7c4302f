// The block compiler and the miss path: a straight run of guest instructions from the
// processor's address becomes one host function returning the cycles it ran. Each instruction
// is its emitter's code or a call of the interpreter step helper; after each one the block
// leaves when the flow went elsewhere (a branch, an exception, a load into R15, a switch of
// instruction set) or when the runners must look at something (a halt, a stall, an interrupt
// request), so a block never runs an instruction the interpreter would not have run next.
// Here: the instruction loop, the driver of an attempt's phases and the miss path; the other
// phases live in their own files (block_compile.h lists them).
#include <array>
#include <asmjit/x86.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/corestate.h"
#include "core/settings.h"
#include "cpu/arm_table.h"
#include "cpu/step_inline.h"
#include "cpu/thumb.h"
#include "recompiler/block_compile.h"
#include "recompiler/block_entries.h"
#include "recompiler/block_exits.h"
#include "recompiler/block_plan.h"
#include "recompiler/dispatch.h"
#include "recompiler/emit_common.h"
#include "recompiler/emit_nodes.h"
#include "recompiler/jit.h"
#include "recompiler/runtime.h"

using namespace jit_compile;

namespace {
// A block exceeding this much code makes the miss path reset the recompiler first, which
// bounds the code of self-modifying programs.
constexpr size_t CODE_BUDGET = 64u * 1024 * 1024;
static_assert(offsetof(JitRunWindow, timeBase) == 8, "jit_emit::StoreTime reads it there");
} // namespace

JitRuntime& jit_compile::Runtime() {
    static JitRuntime rt;
    return rt;
}

jit_compile::CompileSpace& jit_compile::Space() {
    static CompileSpace space;
    return space;
}

FILE* jit_compile::PerfMap() {
    static FILE* map = getenv("VL_PERF_MAP")
                           ? fopen(("/tmp/perf-" + std::to_string(getpid()) + ".map").c_str(), "w")
                           : nullptr;
    return map;
}

FILE* jit_compile::CodeLog() {
    static FILE* log = getenv("VL_JIT_LOG") ? fopen(getenv("VL_JIT_LOG"), "w") : nullptr;
    return log;
}

namespace {
// What the code between first (exclusive) and last (inclusive) adds to the cycles when that is
// one add of a constant and nothing else writes them or jumps to the exit; else NOT_CONSTANT.
u32 ConstantCost(BaseNode* first, BaseNode* last, const x86::Gp& cycles, const Label& exit) {
    u32 cost = NOT_CONSTANT;
    for (BaseNode* n = first ? first->next() : nullptr; n != nullptr; n = n->next()) {
        if (n->isInst()) {
            const InstNode* in = n->as<InstNode>();
            for (u32 k = 0; k < in->opCount(); ++k)
                if (in->op(k).isLabel() && in->op(k).id() == exit.id()) return NOT_CONSTANT;
            if (in->opCount() > 0 && in->op(0).isReg() && in->op(0).id() == cycles.id()) {
                if (cost != NOT_CONSTANT || in->id() != x86::Inst::kIdAdd || in->opCount() != 2 ||
                    !in->op(1).isImm())
                    return NOT_CONSTANT;
                cost = in->op(1).as<Imm>().valueAs<u32>();
            }
        } else if (n->type() == NodeType::kInvoke || n->type() == NodeType::kFuncRet) {
            return NOT_CONSTANT;
        }
        if (n == last) break;
    }
    return cost;
}

// The nodes of each instruction's straight code (from the block's top, each starting at its
// label) as the compile log counts them.
std::vector<u32> NodesByInstruction(x86::Compiler& cc, const Label& top, const std::vector<Label>& startOf,
                                    u32 count) {
    std::vector<u32> nodes(count, 0);
    u32 owner = ~0u;
    for (BaseNode* n = cc.firstNode(); n != nullptr; n = n->next()) {
        if (n->type() == NodeType::kLabel) {
            const u32 id = n->as<LabelNode>()->labelId();
            if (id == top.id()) owner = 0;
            for (u32 k = 1; k < count; ++k)
                if (id == startOf[k].id()) owner = k;
        }
        if (owner != ~0u) ++nodes[owner];
    }
    return nodes;
}

// Removes the add of a constant to cycles between first (exclusive) and last (inclusive), the one
// ConstantCost found there.
void RemoveConstantAdd(x86::Compiler& cc, BaseNode* first, BaseNode* last, const x86::Gp& cycles) {
    for (BaseNode* n = first ? first->next() : nullptr; n != nullptr; n = n->next()) {
        if (n->isInst()) {
            const InstNode* in = n->as<InstNode>();
            if (in->id() == x86::Inst::kIdAdd && in->opCount() == 2 && in->op(0).isReg() &&
                in->op(0).id() == cycles.id()) {
                BaseNode* prev = n->prev();
                const bool atCursor = cc.cursor() == n;
                cc.removeNode(n);
                if (atCursor) cc.setCursor(prev);
                return;
            }
        }
        if (n == last) return;
    }
}

// The block of tag compiled at addr in a table entry's list (head: the entry), or null. An
// entry serves every address that mirrors its memory, and a block holds the addresses it was
// compiled at (R15, return addresses), so each address has its own.
JitBlock* BlockAt(void* head, u32 tag, u32 addr) {
    for (JitBlock* b = static_cast<JitBlock*>(head); b != nullptr; b = b->other)
        if (b->tag == tag && b->address == addr) return b;
    return nullptr;
}

// Whether the table entry at addr holds a block of tag compiled there.
template <int P> bool CompiledAt(u32 addr, u32 tag) {
    void** slot = Jit_SlotOf<P>(addr);
    return slot != nullptr && BlockAt(*slot, tag, addr) != nullptr;
}

} // namespace

namespace {
// Whether conditions 8-13 hold, by the whole byte of CPSR with the flags (no mask to apply).
constexpr std::array<std::array<u8, 256>, 6> CONDITION_ROWS = [] {
    std::array<std::array<u8, 256>, 6> rows{};
    for (u32 cond = 8; cond < 14; ++cond)
        for (u32 b = 0; b < 256; ++b)
            rows[cond - 8][b] = ConditionTable[(b & 0xF0) | cond] != 0;
    return rows;
}();
} // namespace

void EmitConditionTest(JitEmitContext& c, u32 cond, const Label& fail) {
    x86::Compiler& cc = c.cc;
    const x86::Mem flags = x86::byte_ptr(c.cpu, (s32)offsetof(ArmCpu, CPSR) + 3);
    static constexpr u8 FLAG_OF[4] = {4, 2, 8, 1}; // Z C N V
    const u32 pending = jit_emit::HeldFlagBits(c.pendingFlags);
    if (cond < 8 && (pending & FLAG_OF[cond >> 1])) {
        jit_emit::TestHeldFlag(c, c.pendingFlags, FLAG_OF[cond >> 1], (cond & 1) != 0, fail);
        return;
    }
    if (cond >= 8 && c.pendingFlags.held) {
        if (jit_emit::TestHeldCondition(c, c.pendingFlags, cond, fail)) return;
        jit_emit::FlushPendingFlags(c);
    }
    if (cond < 8) {
        static constexpr u8 MASKS[4] = {0x40, 0x20, 0x80, 0x10}; // Z C N V
        cc.test(flags, MASKS[cond >> 1]);
        if (cond & 1)
            cc.jnz(fail);
        else
            cc.jz(fail);
        return;
    }
    x86::Gp row = jit_emit::NewPtr(cc, "row");
    cc.movzx(row.r32(), flags);
    cc.cmp(jit_emit::At(jit_emit::NearGlobal(c, CONDITION_ROWS[cond - 8].data(), 256), row, 0, 0, 1), 0);
    cc.je(fail);
}

namespace {
// Whether the prefetch after the ARM instruction at c.address is more than a constant add: the
// ARM9's cache lookup of a new line or its TCM test.
bool FetchIsLookup(const JitEmitContext& c) {
    const u32 next = c.address + 4;
    if (!c.advanced || c.cpuIndex != ARMCPU_ARM9) return false;
    if ((next & 0x0F000000) == 0x02000000) return (next & ~31u) != (c.address & ~31u);
    return next < 0x02000000;
}

// Whether nodes a and b both add the same constant to cycles.
bool SameCycleAdd(const BaseNode* a, const BaseNode* b, const x86::Gp& cycles) {
    const auto add = [&](const BaseNode* n) -> const InstNode* {
        if (!n->isInst() || n->type() != NodeType::kInst) return nullptr;
        const InstNode* in = n->as<InstNode>();
        return in->id() == x86::Inst::kIdAdd && in->opCount() == 2 && in->op(0).isReg() &&
                       in->op(0).id() == cycles.id() && in->op(1).isImm()
                   ? in
                   : nullptr;
    };
    const InstNode *x = add(a), *y = add(b);
    return x && y && x->op(1).as<Imm>().value() == y->op(1).as<Imm>().value();
}

// An ARM instruction through its emitter behind the condition test; false (nothing emitted)
// when the class has no emitter or the emitter declines.
bool EmitArm(JitEmitContext& c, u32 word) {
    x86::Compiler& cc = c.cc;
    const u32 cond = word >> 28;
    if (cond == 15 && ((word >> 25) & 7) != 5) { // never runs: the step's failed condition
        jit_emit::ArmAdvance(c, 1);
        return true;
    }
    const JitEmitter e = JitArmEmitters()[ArmInstructionIndex(word)];
    if (e == nullptr) return false;
    if (cond >= 14) return e(c, word);
    BaseNode* before = cc.cursor();
    const jit_emit::HeldFlags flagsBefore = c.pendingFlags;
    if (c.takenExit.isValid()) { // B<cond> inside the block: the frame stored no fields before it
        const Label fail = cc.newLabel();
        const jit_emit::PendingFields pending = jit_emit::SavePending(c);
        EmitConditionTest(c, cond, fail);
        // The taken way leaves or goes back: pending flags stored there, still pending where not.
        const jit_emit::HeldFlags flags = c.pendingFlags;
        jit_emit::FlushPendingFlags(c);
        if (!e(c, word)) {
            cc.removeNodes(before->next(), cc.cursor());
            cc.setCursor(before);
            jit_emit::RestorePending(c, pending);
            c.pendingFlags = flagsBefore;
            return false;
        }
        jit_emit::TakeExit(c);
        cc.bind(fail);
        jit_emit::RestorePending(c, pending);
        c.pendingFlags = flags;
        jit_emit::ArmAdvance(c, 1);
        return true;
    }
    const size_t coldBefore = c.cold.size(), rareBefore = c.rare.size();
    const jit_emit::PendingFields pending = jit_emit::SavePending(c);
    // A passing path that goes straight on shares the prefetch with the failing one, emitted
    // once; one that changes the flow is emitted again with its own.
    for (bool defer = FetchIsLookup(c);; defer = false) {
        const Label fail = cc.newLabel();
        EmitConditionTest(c, cond, fail);
        c.deferFetch = defer;
        c.straightFinishes = c.otherFinishes = 0;
        if (defer) c.deferredExec = jit_emit::NewU32(cc, "exec");
        const bool emitted = e(c, word);
        c.deferFetch = false;
        if (emitted && defer && (c.otherFinishes != 0 || c.straightFinishes == 0)) {
            cc.removeNodes(before->next(), cc.cursor());
            cc.setCursor(before);
            c.cold.resize(coldBefore);
            c.rare.resize(rareBefore);
            jit_emit::RestorePending(c, pending);
            c.pendingFlags = flagsBefore;
            c.exitTests = false;
            continue;
        }
        if (!emitted) {
            cc.removeNodes(before->next(), cc.cursor());
            cc.setCursor(before);
            c.pendingFlags = flagsBefore;
            return false;
        }
        BaseNode* passEnd = cc.cursor();
        const Label done = cc.newLabel();
        cc.jmp(done);
        BaseNode* jump = cc.cursor();
        cc.bind(fail);
        if (defer) {
            cc.mov(c.deferredExec, 1);
            cc.bind(done);
            jit_emit::FinishStraight(c, c.deferredExec);
            return true;
        }
        // Both paths meet with the same fields in the record: where the passing path stored its
        // own (a flow, a call), the failing one stores its next instruction's too.
        const bool passPending = c.fieldsPending;
        BaseNode* failStart = cc.cursor();
        jit_emit::ArmAdvance(c, 1);
        if (!passPending) jit_emit::FlushFields(c);
        if (passPending && failStart->next() == cc.cursor() && SameCycleAdd(passEnd, cc.cursor(), c.cycles)) {
            // Both ways end the same (the straight prefetch's add): the passing one runs on into it.
            cc.removeNode(passEnd);
            cc.removeNode(jump);
        }
        cc.bind(done);
        return true;
    }
}

} // namespace

namespace jit_compile {
// The words the block holds (up to where EndsHere says), and the plan of its straight runs
// and flags. The words are read once here; the loop reads them again only as the next word.
template <int P, int KIND, bool THUMB> void BlockCompile<P, KIND, THUMB>::ReadWords() {
    limit = Jit_UnitLimit();
    size = Jit_BlockSize();
    exact = size < 12;
    // Up to the branch that closes the loop the block starts, every instruction is the block's.
    loopEnd = THUMB ? LoopEndOf<P, true>(start) : LoopEndOf<P, false>(start);
    inside = Jit_InsideBlock(Jit_SlotOf<P>(start), tag);
    for (u32 i = 0, w = Fetch<P, THUMB>(start);; ++i) {
        const u32 a = start + i * SIZE;
        const bool bySize = LastBySize(i, a);
        const u32 nextWord = bySize ? 0 : Fetch<P, THUMB>(a + SIZE);
        words.push_back(w);
        if (EndsHere(i, a, w, nextWord, bySize)) break;
        w = nextWord;
    }
    plan = PlanRuns<P, THUMB, KIND == STEP_FAST_ADVANCED>(words, start);
    if (CodeLog()) c.deferredNodes = &deferredNodes;
}

// Whether the instruction i (at a) is the last the block may hold: at the unit's limit or a
// 16 KiB page's end, past the block size where the interpreter has not run the next one
// often, or (from the default block size up) within it where the interpreter has never run
// the next one: code that may never run costs its compile (a way a conditional branch has
// not taken, a path after a call that has not returned yet).
template <int P, int KIND, bool THUMB> bool BlockCompile<P, KIND, THUMB>::LastBySize(u32 i, u32 a) const {
    if (i < loopEnd) return false;
    return i + 1 >= limit || ((a ^ (a + SIZE)) & ~0x3FFFu) != 0 ||
           (i + 1 >= size ? !Jit_HasRun(a + SIZE) : !exact && !Jit_HasEverRun(a + SIZE));
}

// Whether the instruction i at a (its word, the next word) is the block's last. A branch to
// itself runs alone, so the runners' spin skipping sees its own cost. A block also ends where
// one of its processor and state is compiled already: blocks start wherever the budget cut
// the one before, and compiling the same code again from each such start costs far more than
// one more dispatch. A block of one instruction goes on with a copy of that block's code
// (through: its owner), to where a block other than that one is compiled: ending there (a
// function's first instruction, a loop's pieces compiled from their ends) it would cost an
// exit and an entry each time round for one instruction. A block that starts inside another
// block's bytes (where a pass ended within that block's straight run, which has no entry
// there) makes no copy: it runs only from such pass starts, and the copy would compile the
// rest of that block again for them.
template <int P, int KIND, bool THUMB>
bool BlockCompile<P, KIND, THUMB>::EndsHere(u32 i, u32 a, u32 w, u32 nextWord, bool bySize) {
    if (i < loopEnd) return false;
    if (bySize || EndsBlock(THUMB, w) || nextWord == (THUMB ? THUMB_B_SELF : ARM_B_SELF)) return true;
    void** slot = Jit_SlotOf<P>(a + SIZE);
    const JitBlock* there = slot != nullptr ? BlockAt(*slot, tag, a + SIZE) : nullptr;
    if (there == nullptr) return false;
    const JitBlock* owner = there->owner != nullptr ? there->owner : there;
    if (i == 0 && !inside) {
        through = owner;
        return false;
    }
    return owner != through;
}

// The instruction loop: each instruction's code in order, from the fields and flags the one
// before left pending. count ends as the instructions emitted, which must be words.size().
template <int P, int KIND, bool THUMB> void BlockCompile<P, KIND, THUMB>::EmitInstructions() {
    word = words[0];
    count = 0;
    // The first instruction's fields are in the record where the runners enter the block, not
    // where a branch outside jumps into it (its way out leaves them to this block): pending,
    // stored where the code reads them or leaves, as after a straight instruction.
    c.fieldsPending = true;
    c.pendingAddress = start;
    c.pendingWord = words[0];
    c.pendingReread = false;
    c.pendingFetchKept = true;
    for (u32 i = 0;; ++i)
        if (!EmitInstruction(i)) break;
    if (CodeLog()) mainNodes = NodesByInstruction(cc, top, startOf, count);
}

// One instruction: its pending fields and flags settled, its code (the emitter's, else a call
// of the interpreter's handler), its exit and, outside a straight run, the test after it.
// Returns false after the block's last. A straight run's member adds no cycles of its own: its
// cost goes into the add in front of the run (planKept turns false where it cannot).
template <int P, int KIND, bool THUMB> bool BlockCompile<P, KIND, THUMB>::EmitInstruction(u32 i) {
    const u32 a = start + i * SIZE;
    const u32 next = a + SIZE;
    const bool bySize = LastBySize(i, a);
    const u32 nextWord = bySize ? 0 : Fetch<P, THUMB>(next);
    const bool last = EndsHere(i, a, word, nextWord, bySize);
    const bool inRun = i < words.size() && plan.inRun[i];
    c.flagsDead = i < words.size() && plan.flagsDead[i];
    c.flagsAtExit = i < words.size() && plan.flagsAtExit[i];
    c.heldFlags = {};
    c.index = i;
    c.address = a;
    c.nextWord = nextWord;
    c.last = last;
    c.exitTests = false;
    c.coldCycles = false;
    c.exit = exit;
    // A conditional branch: its taken way leaves through takenExit (the block's last one too:
    // each way then links without testing where the flow went).
    const u32 fixedTarget = FixedBranchTarget(THUMB, word, a);
    const bool conditional = THUMB ? (word & 0xF000) == 0xD000 : (word & 0x0F000000) == 0x0A000000;
    const bool takenForm = fixedTarget != 1 && conditional && (word >> (THUMB ? 8 : 28) & 15) < 14;
    c.takenExit = takenForm ? cc.newLabel() : Label();
    c.takenUsed = false;
    const bool alwaysBranch =
        fixedTarget != 1 &&
        (THUMB ? (word & 0xF800) == 0xE000 : (word >> 28) == 14 && (word & 0x0E000000) == 0x0A000000);
    c.deferBranchFields = takenForm || (last && alwaysBranch);
    c.deferStraightFields = last && fixedTarget == 1 && !EndsBlock(THUMB, word);
    startOf.push_back(cc.newLabel());
    memberCost.push_back(0);
    pendingAt.push_back(jit_emit::SavePending(c));
    // Flags an instruction before left pending go on into this one where its code reads
    // none of them from CPSR (dropped where it sets them all again); else they are stored
    // before its start, where the ways into the block's middle enter with them in CPSR.
    const bool planned = i < words.size();
    if (c.pendingFlags.held) {
        const u32 bits = jit_emit::HeldFlagBits(c.pendingFlags);
        const u8 reads = planned ? plan.flagReads[i] : NO_PENDING;
        const bool sets = planned && plan.flagSetsMaybe[i] != 0;
        if (last || reads == NO_PENDING || (reads & bits) != 0 ||
            (sets && (plan.flagSetsAlways[i] & bits) != bits) ||
            (plan.transfer[i] && !c.pendingFlags.acrossTransfers))
            jit_emit::FlushPendingFlags(c);
        else if (sets)
            c.pendingFlags = {};
    }
    if (c.pendingFlags.held && planned && plan.transfer[i] && !c.pendingFlags.anyRegister) {
        // Their index lives on across the transfer's helper call, where only callee-saved
        // registers hold values: a copy out of LAHF's four registers.
        const x86::Gp index = jit_emit::NewU32(cc, "flagIndex");
        cc.mov(index, c.pendingFlags.index);
        c.pendingFlags.index = index;
        c.pendingFlags.anyRegister = true;
    }
    flagsAt.push_back(c.pendingFlags);
    c.flagsPend = planned && !last ? plan.pendFlags[i] : 0;
    c.helperReadsFlags = planned && plan.transfer[i] == 2;
    if (i > 0) cc.bind(startOf.back());
    BaseNode* before = cc.cursor();
    // The last instruction's prefetch stores the next one's fields: where it is inline and
    // the instruction reads none, its own pending fields are dead (but for the last fetch
    // address they hold where the next is an upper halfword, whose fetch stores none).
    const bool upperNext = THUMB && P == ARMCPU_ARM9 && KIND == STEP_FAST_ADVANCED && (next & 2);
    const bool dead = last && LeavesFieldsAlone(THUMB, word) && jit_emit::FetchReadsInline(c, next);
    const bool fieldsDie = dead && !upperNext;
    // A flow to a register target leaves its own pending fields to the prefetch of the target.
    const bool flowTakes =
        FlowTakesFields(THUMB, word) && c.fieldsPending && c.pendingAddress == a && !c.pendingReread;
    if (dead && upperNext && !c.pendingReread)
        jit_emit::StorePendingFetchOnly(c);
    else if (!flowTakes && ((last && !fieldsDie) || (!LeavesFieldsAlone(THUMB, word) && !takenForm)))
        jit_emit::FlushFields(c);
    bool emitted;
    if constexpr (THUMB) {
        const JitEmitter e = JitThumbEmitters()[ThumbSlot(word)];
        emitted = e && e(c, word);
    } else {
        emitted = EmitArm(c, word);
    }
    c.deferBranchFields = false;
    lastDeferred = last && alwaysBranch && emitted && c.fieldsPending && c.pendingReread;
    straightDeferred = c.deferStraightFields && emitted && !c.exitTests && c.fieldsPending && c.pendingReread;
    c.deferStraightFields = false;
    if ((!emitted || c.exitTests) && !lastDeferred) {
        if (c.fieldsPending && !WritesNoMemory(THUMB, word)) {
            jit_emit::StoreFieldsRead(c, c.pendingAddress);
            c.fieldsPending = false;
        }
        jit_emit::FlushFields(c);
    }
    if (!emitted || c.exitTests) jit_emit::FlushPendingFlags(c); // the handler or the exit tests read them
    if (!emitted) {
        jit_emit::StoreTime(c);
        const u64 handler = THUMB ? reinterpret_cast<u64>(ThumbHandlerTable[P][ThumbSlot(word)])
                                  : reinterpret_cast<u64>(ArmHandlerTable[P][ArmInstructionIndex(word)]);
        InvokeNode* call;
        cc.invoke(&call, imm(reinterpret_cast<uintptr_t>(&JitHelper_Step<P, KIND, THUMB>)),
                  FuncSignatureT<uint32_t, uint64_t, uint32_t>(CallConvId::kHost));
        call->setArg(0, imm(handler));
        call->setArg(1, imm(word));
        x86::Gp r = jit_emit::NewU32(cc, "c");
        call->setRet(0, r);
        cc.add(c.cycles, r);
    }
    if (inRun) {
        // No exit of its own: the run's test before it takes its cycles in.
        const u32 cost = c.coldCycles ? NOT_CONSTANT : ConstantCost(before, cc.cursor(), c.cycles, exit);
        if (!emitted || c.exitTests || cost == NOT_CONSTANT || runCheck == nullptr || last) {
            planKept = false;
        } else {
            runCycles += cost;
            memberCost.back() = cost;
            runCheck->setOp(1, imm(runBase + runCycles));
            if (runLea != nullptr) runLea->setOp(1, x86::ptr(c.cycles, (s32)runCycles));
            if (runFail < runFails.size()) runFails[runFail].cycles = runCycles;
            // Nothing inside the run reads the cycles: its members' adds are the one in front
            // (a branch into its middle adds those of the members from there on).
            RemoveConstantAdd(cc, before, cc.cursor(), c.cycles);
        }
        exitOf.push_back(exit);
    } else if (const u32 cost =
                   c.coldCycles ? NOT_CONSTANT : ConstantCost(before, cc.cursor(), c.cycles, exit);
               cost != NOT_CONSTANT) {
        beginExits.push_back({cc.newLabel(), cost});
        exitOf.push_back(beginExits.back().label);
    } else {
        BaseNode* after = cc.cursor();
        cc.setCursor(before);
        cc.mov(begin, c.cycles);
        if (after != before) cc.setCursor(after);
        exitOf.push_back(exit);
    }
    const Label leave = exitOf.back();
    lastStraight = emitted && !c.exitTests;
    if (c.takenUsed) takens.push_back({c.takenExit, leave, fixedTarget, c.takenFields});
    lastTaken = last && c.takenUsed;
    c.takenExit = Label();
    ++count;
    if (c.heldFlags.held && (last || inRun)) { // not planned: stored here
        jit_emit::StoreHeldFlags(c, c.heldFlags);
        c.heldFlags = {};
    }
    if (last) return false;
    if (inRun) {
        previousWord = word;
        word = nextWord;
        return true;
    }
    EmitBudgetTest(i, a, nextWord, emitted, leave, before);
    previousWord = word;
    word = nextWord;
    return true;
}

// The test after an instruction outside a straight run: the budget (with the cycles of the run
// after it, where one follows) and, after code that may change the flow, where the flow went.
// Each way out stores what the step would have: pending fields, held flags, a run's cycles.
template <int P, int KIND, bool THUMB>
void BlockCompile<P, KIND, THUMB>::EmitBudgetTest(u32 i, u32 a, u32 nextWord, bool emitted,
                                                  const Label& leave, BaseNode* before) {
    const u32 next = a + SIZE;
    // The test for this instruction and the run after it: leaves here when any of theirs
    // would leave (the runners step them then).
    const bool runNext = i + 1 < words.size() && plan.inRun[i + 1];
    const bool flowTests = !emitted || c.exitTests;
    runFail = ~size_t(0);
    if (runNext) {
        runCycles = runBase = 0;
        runLea = nullptr;
    }
    if (runNext && flowTests) {
        x86::Gp t = jit_emit::NewU32(cc, "run");
        cc.lea(t, x86::ptr(c.cycles, 0));
        runLea = cc.cursor()->as<InstNode>();
        cc.cmp(t, jit_emit::At(c.window, offsetof(JitRunWindow, budget), 4));
    } else if (runNext) {
        BaseNode* last = cc.cursor();
        const bool merges = last != before && last->isInst() && last->type() == NodeType::kInst &&
                            last->as<InstNode>()->id() == x86::Inst::kIdAdd &&
                            last->as<InstNode>()->opCount() == 2 && last->as<InstNode>()->op(0).isReg() &&
                            last->as<InstNode>()->op(0).id() == c.cycles.id() &&
                            last->as<InstNode>()->op(1).isImm();
        if (merges) {
            runCheck = last->as<InstNode>();
            runBase = runCheck->op(1).as<Imm>().valueAs<u32>();
        } else {
            cc.add(c.cycles, 0);
            runCheck = cc.cursor()->as<InstNode>();
        }
        cc.cmp(c.cycles, jit_emit::At(c.window, offsetof(JitRunWindow, budget), 4));
    } else {
        cc.cmp(c.cycles, jit_emit::At(c.window, offsetof(JitRunWindow, budget), 4));
    }
    Label away = leave;
    if (c.fieldsPending) {
        // The exit leaves the record as the step would: the fields stored on its own path.
        away = cc.newLabel();
        stubs.push_back({away, c.pendingAddress, c.pendingWord, leave,
                         c.pendingReread || !WritesNoMemory(THUMB, word),
                         leave.id() == exit.id() ? NOT_CONSTANT : beginExits.back().cost});
    }
    if (c.heldFlags.held) { // and the flags the instruction held
        flagExits.push_back({cc.newLabel(), c.heldFlags, away});
        away = flagExits.back().label;
    }
    if (c.pendingFlags.held) { // and the pending ones, stored before those
        flagExits.push_back({cc.newLabel(), c.pendingFlags, away});
        away = flagExits.back().label;
    }
    if (runNext && !flowTests) { // the run's cycles taken back off first
        runFail = runFails.size();
        runFails.push_back({cc.newLabel(), away, 0});
        away = runFails.back().label;
    }
    cc.jae(away);
    if (flowTests) {
        // Straight emitted code neither changes the flow nor asks for the runners. A
        // conditional branch back to the start, where taken, may run the block again.
        const u32 target = FixedBranchTarget(THUMB, word, a);
        const bool loops = target == start;
        const Label away = loops || target != 1 ? cc.newLabel() : leave;
        if (loops)
            loopBacks.push_back({away, leave});
        else if (target != 1)
            links.push_back({away, leave, target}); // taken: the flow is at the target
        cc.cmp(jit_emit::Field(c, offsetof(ArmCpu, instructionAddress)), next);
        cc.jne(away);
        cc.cmp(jit_emit::At(check, 0, 1), 0);
        cc.jne(leave);
        cc.test(jit_emit::Cpsr(c), CPSR_T);
        if (THUMB)
            cc.jz(leave);
        else
            cc.jnz(leave);
        if (runNext) {
            cc.add(c.cycles, 0);
            runCheck = cc.cursor()->as<InstNode>();
        }
    }
    if (i < loopEnd && EndsBlock(THUMB, word) && FixedBranchTarget(THUMB, word, a) != next) {
        // Past a branch of the loop that always goes elsewhere only the block's own branches
        // reach the next instruction: its fields are pending there, as such a way leaves them.
        c.fieldsPending = true;
        c.pendingAddress = next;
        c.pendingWord = nextWord;
        c.pendingReread = c.pendingFetchKept = false;
    }
}

// An attempt's phases in order.
template <int P, int KIND, bool THUMB>
JitBlockFn BlockCompile<P, KIND, THUMB>::Run(std::vector<MidEntry>& entries) {
    Prologue();
    ReadWords();
    EmitInstructions();
    EmitEnd();
    EmitOutOfLine();
    EmitStubs();
    if (!Layout()) return nullptr;
    return Publish(entries);
}

} // namespace jit_compile

namespace {
// shortJumps: near jumps in their short form (a block whose short layout fails is compiled again
// without). entries: the block's entries past its first instruction.
template <int P, int KIND, bool THUMB>
JitBlockFn Compile(u32 start, u32& count, const JitBlock* self, std::vector<MidEntry>& entries,
                   bool shortJumps = true, bool allocator = jitAllocatorOnly) {
    for (;;) {
        BlockCompile<P, KIND, THUMB> b(start, count, self, shortJumps, allocator);
        const JitBlockFn fn = b.Run(entries);
        if (!b.retry) return fn;
        shortJumps = b.retryShortJumps;
        allocator = b.retryAllocator;
    }
}

JitBlock Interpreting(u32 tag, JitBlockFn step) {
    JitBlock b;
    b.code = step;
    b.tag = tag;
    b.instructions = 1;
    return b;
}

// The interpreter's step in the signature of a block: stored past the compile limit and after
// a compile error; each address's record is a copy. jitEnter calls it as it calls compiled
// code, from a stack aligned for a call (see MakeEnter): it aligns its own.
template <int P, int KIND> __attribute__((force_align_arg_pointer)) u32 InterpretOne(u32) {
    return step_detail::Step<P, KIND>();
}
template <int P, int KIND> JitBlock* InterpretBlock(bool thumb) {
    static JitBlock blocks[2] = {
        Interpreting(Jit_Tag<P>(0, KIND == STEP_FAST_ADVANCED), &InterpretOne<P, KIND>),
        Interpreting(Jit_Tag<P>(CPSR_T, KIND == STEP_FAST_ADVANCED), &InterpretOne<P, KIND>)};
    return &blocks[thumb ? 1 : 0];
}
} // namespace

void Jit_ReleaseCode(JitBlockFn code) {
    Runtime().release(code);
}

// An entry's fields as its instruction's prefetch leaves them (constants of the word the block
// was compiled from, which holds while the block is not dropped), then a jump to its code.
JitBlockFn Jit_MakeLinkEntry(const JitBlock* m) {
    CodeHolder code;
    code.init(Runtime().environment());
    x86::Assembler a(&code);
    a.addEncodingOptions(EncodingOptions::kOptimizeForSize); // the addresses' moves in 32 bits
    const bool thumb = (m->tag & 2) != 0;
    const u32 size = thumb ? 2 : 4, at = m->address;
    a.mov(x86::rax, imm(reinterpret_cast<uintptr_t>((m->tag & 1) ? &arm7Cpu : &arm9Cpu)));
    a.mov(x86::dword_ptr(x86::rax, offsetof(ArmCpu, instructionAddress)), at);
    a.mov(x86::dword_ptr(x86::rax, offsetof(ArmCpu, R) + 4 * 15), at + 2 * size);
    a.mov(x86::dword_ptr(x86::rax, offsetof(ArmCpu, nextFetchAddress)), at + size);
    a.mov(x86::dword_ptr(x86::rax, offsetof(ArmCpu, instruction)), m->word);
    a.mov(x86::rax, imm(reinterpret_cast<uintptr_t>(m->code)));
    a.jmp(x86::rax);
    JitBlockFn fn = nullptr;
    if (Runtime().add(&fn, &code) != kErrorOk) return nullptr;
    jitCodeBytes += code.codeSize();
    return fn;
}

namespace {
// Until the first compile only the interpreter's records (C++ functions) can be entered.
u32 CallDirect(JitBlockFn code) {
    return code(0);
}
} // namespace

JitEnterFn jitEnter = &CallDirect;
bool jitAllocatorOnly = false;
u64 jitBlocksCompiled = 0, jitBlocksAllocated = 0;

namespace {
// The way into compiled code from C++, made before the first compile: the host's callee-saved
// registers pushed, the block called with no cycles spent. Compiled code is entered with the
// stack as aligned as at a call (the six pushes leave it so, and the call's return address
// makes it so at a block's start), which saves each block's adjustment for its own calls (see
// AlignedEntryFrame). False (nothing is compiled then) where no code memory is left for it.
bool MakeEnter() {
    if (jitEnter != &CallDirect) return true;
    CodeHolder code;
    code.init(Runtime().environment());
    x86::Assembler a(&code);
    const x86::Gp saved[] = {x86::rbx, x86::rbp, x86::r12, x86::r13, x86::r14, x86::r15};
    for (const x86::Gp& r : saved)
        a.push(r);
    a.mov(x86::rax, x86::rdi);
    a.xor_(x86::edi, x86::edi);
    a.call(x86::rax);
    for (int i = 5; i >= 0; --i)
        a.pop(saved[i]);
    a.ret();
    JitEnterFn fn = nullptr;
    if (Runtime().add(&fn, &code) != kErrorOk) return false;
    jitEnter = fn;
    return true;
}
} // namespace

namespace {
// Compiles the block at addr into its entry slot, in front of the entry's blocks of other tags;
// false (nothing stored) when the span's compiles are spent or the compile failed.
template <int P, int KIND> JitBlock* CompileInto(void** slot, u32 addr, bool thumb, u32 tag) {
    if (!MakeEnter() || !Jit_CountCompile(addr)) return nullptr;
    u32 count = 0;
    // The record exists before its code: a block that loops back tests its entry against it.
    JitBlock* record = Jit_NewBlock();
    std::vector<MidEntry> entries;
    const JitBlockFn fn = thumb ? Compile<P, KIND, true>(addr, count, record, entries)
                                : Compile<P, KIND, false>(addr, count, record, entries);
    if (!fn) return nullptr;
    record->code = fn;
    record->tag = tag;
    record->address = addr;
    record->instructions = count;
    record->owned = true;
    record->other = static_cast<JitBlock*>(*slot);
    record->slot = slot;
    record->selfBranch =
        count == 1 && (thumb ? Fetch<P, true>(addr) == THUMB_B_SELF : Fetch<P, false>(addr) == ARM_B_SELF);
    record->linkTag = record->selfBranch ? 0 : tag;
    Jit_StoreEntry(slot, record);
    Jit_NoteCovered(record, thumb ? 2 : 4);
    Jit_FillLinks(record);
    // Its later instructions' entries, where a budget cut or a branch into it leaves the flow:
    // found there as a block of its own would be, they run its code (no block is compiled from
    // each such address).
    const u32 size = thumb ? 2 : 4;
    for (const MidEntry& e : entries) {
        const u32 a = addr + e.index * size;
        void** s = Jit_SlotOf<P>(a);
        if (s == nullptr || BlockAt(*s, tag, a) != nullptr) continue;
        JitBlock* m = Jit_NewBlock();
        m->code = reinterpret_cast<JitBlockFn>(reinterpret_cast<uintptr_t>(fn) + e.offset);
        m->word = thumb ? Fetch<P, true>(a) : Fetch<P, false>(a);
        m->tag = tag;
        m->address = a;
        m->instructions = count - e.index;
        m->owner = record;
        m->other = static_cast<JitBlock*>(*s);
        m->slot = s;
        m->linkTag = tag;
        Jit_StoreEntry(s, m);
        record->entries.push_back(m);
        Jit_FillLinks(m);
    }
    return record;
}
} // namespace

template <int P, int KIND> u32 Jit_Miss(void** slot) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 addr = cpu.instructionAddress;
    const bool thumb = (cpu.CPSR & CPSR_T) != 0;
    if (jitCodeBytes > CODE_BUDGET) {
        Jit_Reset(true, true);
        slot = Jit_SlotOf<P>(addr);
    }
    const u32 tag = Jit_Tag<P>(cpu.CPSR, KIND == STEP_FAST_ADVANCED);
    if (JitBlock* o = BlockAt(*slot, tag, addr)) return jitEnter(o->code);
    if (!Jit_Warm(addr, jitWarmUpVisits)) return step_detail::Step<P, KIND>();
    // A block compiled where the room is a few instructions' would run them and leave: the
    // compile waits for an entry with room for a run.
    if (jitWindow.budget < 64 && jitWarmUpVisits != 0) return step_detail::Step<P, KIND>();
    // Mid-loop: the loop's start is compiled first, so that its block runs the whole loop.
    // Its block keeps an entry here.
    if (const u32 loop = thumb ? LoopStartOf<P, true>(addr) : LoopStartOf<P, false>(addr);
        loop != 1 && !CompiledAt<P>(loop, tag)) {
        CompileInto<P, KIND>(Jit_SlotOf<P>(loop), loop, thumb, tag);
        if (JitBlock* o = BlockAt(*slot, tag, addr)) return jitEnter(o->code);
    }
    if (JitBlock* b = CompileInto<P, KIND>(slot, addr, thumb, tag)) return jitEnter(b->code);
    // The interpreter's record for this address in front of the entry's list, counted with the
    // code so that rewritten code cannot pile them up.
    JitBlock* b = Jit_NewBlock();
    *b = *InterpretBlock<P, KIND>(thumb);
    b->address = addr;
    b->other = static_cast<JitBlock*>(*slot);
    jitCodeBytes += sizeof(JitBlock);
    Jit_StoreEntry(slot, b);
    return jitEnter(b->code);
}

template u32 Jit_Miss<ARMCPU_ARM9, STEP_FAST_BASIC>(void**);
template u32 Jit_Miss<ARMCPU_ARM9, STEP_FAST_ADVANCED>(void**);
template u32 Jit_Miss<ARMCPU_ARM7, STEP_FAST_BASIC>(void**);
template u32 Jit_Miss<ARMCPU_ARM7, STEP_FAST_ADVANCED>(void**);
