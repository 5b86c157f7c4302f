// The block compiler and the miss path: a straight run of guest instructions from the
// processor's address becomes one host function returning the cycles it ran. Each instruction
// is its emitter's code or a call of the interpreter step helper; after each one the block
// leaves when the flow went elsewhere (a branch, an exception, a load into R15, a switch of
// instruction set) or when the runners must look at something (a halt, a stall, an interrupt
// request), so a block never runs an instruction the interpreter would not have run next.
#include <array>
#include <asmjit/x86.h>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "cpu/arm_table.h"
#include "core/corestate.h"
#include "core/settings.h"
#include "cpu/step_inline.h"
#include "cpu/thumb.h"
#include "recompiler/block_entries.h"
#include "recompiler/dispatch.h"
#include "recompiler/emit_common.h"
#include "recompiler/jit.h"
#include "recompiler/runtime.h"

using namespace asmjit;
using step_detail::STEP_FAST_ADVANCED;
using step_detail::STEP_FAST_BASIC;

namespace {
// A block exceeding this much code makes the miss path reset the recompiler first, which
// bounds the code of self-modifying programs.
constexpr size_t CODE_BUDGET = 64u * 1024 * 1024;
constexpr u32 ARM_B_SELF = 0xEAFFFFFE;
constexpr u32 THUMB_B_SELF = 0xE7FE;
static_assert(offsetof(JitRunWindow, timeBase) == 8, "jit_emit::StoreTime reads it there");

JitRuntime& Runtime() {
    static JitRuntime rt;
    return rt;
}

class ReportingErrorHandler : public ErrorHandler {
  public:
    Error error = kErrorOk;
    void handleError(Error err, const char*, BaseEmitter*) override {
        if (error == kErrorOk) error = err;
    }
};

// Flow the straight line cannot follow past: the block ends after such an instruction. This
// only shortens blocks; the run-time exit test is what keeps them exact. A conditional branch
// with a fixed target does not end it: where it is not taken the block goes on, where it is the
// exit test after it leaves.
bool EndsBlock(bool thumb, u32 w) {
    if (thumb) {
        if ((w & 0xF000) == 0xD000) return ((w >> 8) & 15) >= 14;          // SWI, UND; B<cond> goes on
        if ((w & 0xF800) == 0xE000) return true;                           // B
        if ((w & 0xF800) == 0xF800 || (w & 0xF800) == 0xE800) return true; // BL, BLX second half
        if ((w & 0xFF00) == 0x4700 || (w & 0xFF00) == 0xBD00 || (w & 0xFF00) == 0xBE00) return true;
        if ((w & 0xFC00) == 0x4400 && (((w >> 4) & 8) | (w & 7)) == 15 && (w & 0x0300) != 0x0100) return true;
        return false;
    }
    const u32 cls = (w >> 25) & 7;
    if (cls == 5) return (w >> 28) >= 14;                  // B, BL, BLX; conditional ones go on
    if ((w & 0x0F000000) == 0x0F000000) return true;       // SWI
    if ((w & 0x0FFFFFD0) == 0x012FFF10) return true;       // BX, BLX
    if (cls == 4) return (w & (1u << 20)) && (w & 0x8000); // LDM with R15
    if (cls == 6 || cls == 7) return true;                 // coprocessor, undefined
    return ((w >> 12) & 15) == 15;                         // any write of R15
}

// Instructions whose emitted code reads none of the pipeline fields and calls nothing: data
// processing and the Thumb ALU forms that name no R15. The fields a straight instruction
// before them left pending stay so across them. The single and block transfers that name no
// R15 (Thumb: all but POP {PC}) too: their emitters store the pending fields on the paths that
// call a helper or a handler. So do the branches to a fixed target in the instruction set
// (FinishBranch) and the first half of a Thumb BL.
bool LeavesFieldsAlone(bool thumb, u32 w) {
    if (thumb) // low registers only, PC-relative loads, PUSH, POP without PC, LDMIA, STMIA
        return w < 0x4400 || (w >= 0x4800 && w < 0xA000) || (w & 0xFE00) == 0xB400 ||
               (w & 0xFF00) == 0xBC00 || (w & 0xF000) == 0xC000 ||
               ((w & 0xF000) == 0xD000 && ((w >> 8) & 15) < 14) || (w & 0xF800) == 0xE000 ||
               (w & 0xF800) == 0xF000;
    if ((w >> 28) == 15) return false;
    if ((w & 0x0E000000) == 0x0A000000) return true; // B, BL
    if ((w & 0x0E000000) == 0x08000000)              // LDM, STM without the user bank
        return !(w & (1u << 22)) && ((w >> 16) & 15) != 15 && !(w & 0x8000);
    if ((w & 0x0C000000) == 0x04000000) // LDR, STR, LDRB, STRB
        return ((w >> 12) & 15) != 15 && ((w >> 16) & 15) != 15 && (!(w & (1u << 25)) || (w & 15) != 15) &&
               (w & 0x02000010) != 0x02000010;
    if ((w & 0x0E000090) == 0x00000090 && (w & 0x60) != 0 &&
        !((w & 0x40) && !(w & (1u << 20)))) // LDRH, STRH, LDRSB, LDRSH
        return ((w >> 12) & 15) != 15 && ((w >> 16) & 15) != 15 && ((w & (1u << 22)) || (w & 15) != 15);
    if ((w & 0x0C000000) != 0) return false;
    const bool imm = (w & (1u << 25)) != 0;
    if (!imm && (w & 0x90) == 0x90) return false;                       // multiply, swap, halfword
    if ((w & 0x01900000) == 0x01000000) return false;                   // MRS, MSR, BX, CLZ, saturating
    if (((w >> 12) & 15) == 15 || ((w >> 16) & 15) == 15) return false; // Rd, Rn
    if (imm) return true;
    if ((w & 15) == 15) return false;            // Rm
    return !(w & 0x10) || ((w >> 8) & 15) != 15; // Rs
}

// Flow to an address only known at run time within the instruction set or out of it: BX, a
// load or a write of R15 (not an exception entry).
bool ReturnsOrJumps(bool thumb, u32 w) {
    if (thumb)
        return (w & 0xFF00) == 0x4700 || (w & 0xFF00) == 0xBD00 ||
               ((w & 0xFC00) == 0x4400 && (w & 0x0300) != 0x0100) || (w & 0xF800) == 0xF800;
    const u32 cls = (w >> 25) & 7;
    if ((w >> 28) == 15 || (w & 0x0F000000) == 0x0F000000 || cls == 5 || cls == 6 || cls == 7) return false;
    return true;
}

// Data processing and branches to a fixed target, which write no memory (a stub after them may
// keep the compiled word).
bool WritesNoMemory(bool thumb, u32 w) {
    if (thumb) return w < 0x4800 || ((w & 0xF000) == 0xD000 && ((w >> 8) & 15) < 14);
    if ((w & 0x0F000000) == 0x0A000000 && (w >> 28) != 15) return true; // B
    if ((w >> 28) == 15 || (w & 0x0C000000) != 0) return false;
    return (w & (1u << 25)) || (w & 0x90) != 0x90;
}

// The target of a branch whose target is fixed by its word and which keeps the instruction set
// (ARM B and BL, Thumb B and B<cond>), or 1 (no such target).
u32 FixedBranchTarget(bool thumb, u32 w, u32 a) {
    if (thumb) {
        if ((w & 0xF000) == 0xD000 && ((w >> 8) & 15) < 14) return a + 4 + (u32)((s32)(s8)(w & 0xFF) * 2);
        if ((w & 0xF800) == 0xE000) return a + 4 + (u32)(((s32)(w << 21)) >> 20);
        return 1;
    }
    if (((w >> 25) & 7) != 5 || (w >> 28) == 15) return 1;
    return a + 8 + (u32)(((s32)(w << 8)) >> 6);
}

// The table entry the runners would look the block at start up in, as a constant, and the test
// that the memory is still mapped there; null where the mapping depends on more (shared WRAM,
// the ARM7's WRAM).
template <int P> void** FixedSlotOf(u32 start) {
    if ((start & 0x0F000000) == 0x02000000) return Jit_SlotOf<P>(start);
    if (P == ARMCPU_ARM9 && start < 0x02000000) return Jit_SlotOf<P>(start);
    return nullptr;
}

// With VL_PERF_MAP set, each compiled block is listed in /tmp/perf-PID.map, where perf finds
// the names of generated code.
FILE* PerfMap() {
    static FILE* map = getenv("VL_PERF_MAP")
                           ? fopen(("/tmp/perf-" + std::to_string(getpid()) + ".map").c_str(), "w")
                           : nullptr;
    return map;
}

// With VL_JIT_LOG set to a file name, the host code of each compiled block is written there
// with its bytes, for measuring what a block's instructions cost in code size.
FILE* CodeLog() {
    static FILE* log = getenv("VL_JIT_LOG") ? fopen(getenv("VL_JIT_LOG"), "w") : nullptr;
    return log;
}
constexpr u32 NOT_CONSTANT = ~0u;

// Guest instructions a block may hold.
u32 BlockLimit() {
    return coreSettings.jitBlockSize < 1     ? 1
           : coreSettings.jitBlockSize > 100 ? 100
                                             : coreSettings.jitBlockSize;
}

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

template <int P, bool THUMB> u32 Fetch(u32 a) {
    return THUMB ? step_detail::FetchRead<P, 2>(a) : step_detail::FetchRead<P, 4>(a);
}

// What a register-only instruction does with the flags (N 8, Z 4, C 2, V 1): those it always
// sets, those it may set, those it reads. pure: it reads and writes registers and flags only,
// costs a fixed count of cycles (exec) and leaves the fields and the flow alone, so that its
// emitted code has no exit and one constant add of cycles.
struct FlagUse {
    bool pure = false;
    u8 setsAlways = 0, setsMaybe = 0, reads = 15;
    u32 exec = 1;
};
constexpr u8 NZ = 12, NZC = 14, NZCV = 15;

FlagUse ThumbFlagUse(u32 w) {
    FlagUse f;
    if (w >= 0x4400 || (w & 0xFFC0) == 0x4340) return f; // MUL: its cycles depend on the value
    f.pure = true;
    f.reads = 0;
    if (w < 0x1800) { // shifts by an immediate; LSL #0 keeps C
        f.setsAlways = (w & 0xF800) == 0 && ((w >> 6) & 31) == 0 ? NZ : NZC;
        f.setsMaybe = NZC;
    } else if (w < 0x2000 || w >= 0x2800) {
        f.setsAlways = f.setsMaybe = w < 0x4000 ? NZCV : 0;
    } else {
        f.setsAlways = f.setsMaybe = NZ; // MOV #imm
    }
    if (w >= 0x4000) { // register operations
        switch ((w >> 6) & 15) {
        case 0x2:
        case 0x3:
        case 0x4:
        case 0x7: // shifts by a register: 0 keeps C
            f.setsAlways = NZ;
            f.setsMaybe = NZC;
            f.exec = 2;
            break;
        case 0x5:
        case 0x6: // ADC, SBC
            f.setsAlways = f.setsMaybe = NZCV;
            f.reads = 2;
            break;
        case 0x9:
        case 0xA:
        case 0xB:
            f.setsAlways = f.setsMaybe = NZCV;
            break;
        default:
            f.setsAlways = f.setsMaybe = NZ;
        }
    }
    return f;
}

FlagUse ArmFlagUse(u32 w) {
    FlagUse f;
    if ((w >> 28) != 14 || (w & 0x0C000000) != 0) return f; // conditional, or no data processing
    const bool imm = (w & (1u << 25)) != 0, byRegister = !imm && (w & 0x10);
    if (!imm && (w & 0x90) == 0x90) return f;                       // multiply, swap, halfword
    if ((w & 0x01900000) == 0x01000000) return f;                   // MRS, MSR, BX, CLZ, saturating
    if (((w >> 12) & 15) == 15 || ((w >> 16) & 15) == 15) return f; // Rd, Rn
    if (!imm && ((w & 15) == 15 || (byRegister && ((w >> 8) & 15) == 15))) return f;
    f.pure = true;
    f.exec = byRegister ? 2 : 1;
    const u32 op = (w >> 21) & 15;
    const bool rrx = !imm && !byRegister && ((w >> 5) & 3) == 3 && ((w >> 7) & 31) == 0;
    f.reads = (op == 5 || op == 6 || op == 7 || rrx) ? 2 : 0;
    if (w & (1u << 20)) {
        const bool logical = op <= 1 || op == 8 || op == 9 || op >= 12;
        f.setsAlways = logical ? NZ : NZCV;
        f.setsMaybe = logical ? NZC : NZCV;
    }
    return f;
}

// Whether the inline prefetch of the instruction after the one at a (not its block's last)
// adds a constant (as EmitFetchAt emits it): no cache lookup, no call.
template <int P, bool THUMB, bool ADVANCED> bool ConstantFetch(u32 a) {
    if (!ADVANCED) return true;
    if (P == ARMCPU_ARM7) return true;
    const u32 next = a + (THUMB ? 2 : 4);
    if (THUMB && (next & 2)) return true; // the upper halfword of the word fetched before
    const u32 wa = next & ~3u;
    if ((wa & 0x0F000000) != 0x02000000) return false;
    return (wa & ~31u) == (a & ~31u);
}

// The plan of a block's straight runs: a run of pure instructions with constant costs has no
// budget test of its own; the test after the instruction before it takes their cycles in, so
// that it leaves there whenever one of theirs would have left (the runners step those
// instructions then). Within a run, flags that the next instruction sets again unread are not
// stored.
struct RunPlan {
    std::vector<u8> inRun, flagsDead;
};
constexpr u32 MAX_RUN = 8;

template <int P, bool THUMB, bool ADVANCED> RunPlan PlanRuns(const std::vector<u32>& words, u32 start) {
    constexpr u32 SIZE = THUMB ? 2 : 4;
    const u32 n = (u32)words.size();
    RunPlan plan{std::vector<u8>(n, 0), std::vector<u8>(n, 0)};
    std::vector<FlagUse> use(n);
    for (u32 i = 0; i < n; ++i)
        use[i] = THUMB ? ThumbFlagUse(words[i]) : ArmFlagUse(words[i]);
    u32 length = 0;
    // The first instruction always runs; the last keeps its own exit.
    for (u32 i = 1; i + 1 < n; ++i) {
        const bool member =
            use[i].pure && ConstantFetch<P, THUMB, ADVANCED>(start + i * SIZE) && length < MAX_RUN;
        length = member ? length + 1 : 0;
        plan.inRun[i] = member;
    }
    for (u32 i = 1; i + 1 < n; ++i) {
        const FlagUse& next = use[i + 1];
        plan.flagsDead[i] = plan.inRun[i] && use[i].setsMaybe != 0 && next.pure &&
                            (use[i].setsMaybe & ~next.setsAlways) == 0 && next.reads == 0;
    }
    return plan;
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
    if (cond < 8) {
        static constexpr u8 MASKS[4] = {0x40, 0x20, 0x80, 0x10}; // Z C N V
        cc.test(flags, MASKS[cond >> 1]);
        if (cond & 1)
            cc.jnz(fail);
        else
            cc.jz(fail);
        return;
    }
    x86::Gp row = cc.newUIntPtr("row");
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
    if (c.takenExit.isValid()) { // B<cond> inside the block: the frame stored no fields before it
        const Label fail = cc.newLabel();
        const jit_emit::PendingFields pending = jit_emit::SavePending(c);
        EmitConditionTest(c, cond, fail);
        if (!e(c, word)) {
            cc.removeNodes(before->next(), cc.cursor());
            cc.setCursor(before);
            jit_emit::RestorePending(c, pending);
            return false;
        }
        jit_emit::TakeExit(c);
        cc.bind(fail);
        jit_emit::RestorePending(c, pending);
        jit_emit::ArmAdvance(c, 1);
        return true;
    }
    const size_t coldBefore = c.cold.size();
    const bool pending = c.fieldsPending;
    const u32 pendingAddress = c.pendingAddress, pendingWord = c.pendingWord;
    // A passing path that goes straight on shares the prefetch with the failing one, emitted
    // once; one that changes the flow is emitted again with its own.
    for (bool defer = FetchIsLookup(c);; defer = false) {
        const Label fail = cc.newLabel();
        EmitConditionTest(c, cond, fail);
        c.deferFetch = defer;
        c.straightFinishes = c.otherFinishes = 0;
        if (defer) c.deferredExec = cc.newUInt32("exec");
        const bool emitted = e(c, word);
        c.deferFetch = false;
        if (emitted && defer && (c.otherFinishes != 0 || c.straightFinishes == 0)) {
            cc.removeNodes(before->next(), cc.cursor());
            cc.setCursor(before);
            c.cold.resize(coldBefore);
            c.fieldsPending = pending;
            c.pendingAddress = pendingAddress;
            c.pendingWord = pendingWord;
            c.exitTests = false;
            continue;
        }
        if (!emitted) {
            cc.removeNodes(before->next(), cc.cursor());
            cc.setCursor(before);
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

// What every way into a compiled block other than the runners' own tests first: the check byte
// clear and the cycles below budget, the test between a block's own instructions. Where the
// runners would step the interpreter (room under their minimum) the block gives the same
// results, and jumping on costs less than going back to them.
void EmitEntryTest(JitEmitContext& c, const jit_emit::Near& check, const Label& fail) {
    x86::Compiler& cc = c.cc;
    cc.cmp(jit_emit::At(check, 0, 1), 0);
    cc.jne(fail);
    cc.cmp(c.cycles, jit_emit::At(c.window, offsetof(JitRunWindow, budget), 4));
    cc.jae(fail);
}

// For a block at the fixed address mapped (main RAM or the instruction TCM): the memory still
// mapped where the block was compiled from. Main RAM's size never changes while blocks exist
// (Jit_NotePassStart), so only the TCM's limit is tested.
void EmitMappingTest(JitEmitContext& c, u32 mapped, const Label& fail) {
    if ((mapped & 0x0F000000) == 0x02000000) return;
    x86::Compiler& cc = c.cc;
    x86::Gp m = cc.newUIntPtr("mmu");
    cc.mov(m, imm(reinterpret_cast<uintptr_t>(&mmu)));
    cc.cmp(x86::dword_ptr(m, offsetof(MmuState, itcmReadLimit)), mapped);
    cc.jbe(fail);
}

// currentTime as the runners set it before an instruction cycles into the block: the time base
// and those cycles (the ARM7's count twice).
template <int P> void EmitEntryTime(JitEmitContext& c, const x86::Gp& cycles) {
    x86::Compiler& cc = c.cc;
    x86::Gp t = cc.newUInt64("t");
    cc.mov(t.r32(), cycles);
    if (P == ARMCPU_ARM7) cc.add(t, t);
    cc.add(t, jit_emit::At(c.window, offsetof(JitRunWindow, timeBase), 8));
    cc.mov(jit_emit::At(c.now, 0, 8), t);
}

// The jump to a linked block's code fn with the cycles so far, whose total this block returns:
// emitted as a call, which MakeTailJumps turns into this block's epilogue and a jump (calls).
void EmitLinkCall(JitEmitContext& c, std::vector<InvokeNode*>& calls, const x86::Gp& fn) {
    x86::Compiler& cc = c.cc;
    x86::Gp total = cc.newUInt32("total");
    InvokeNode* link;
    cc.invoke(&link, fn, FuncSignatureT<uint32_t, uint32_t>(CallConvId::kHost));
    link->setArg(0, c.cycles);
    link->setRet(0, total);
    cc.ret(total);
    calls.push_back(link);
}

// After register allocation: each link's call, whose total the block returns as it stands,
// becomes the block's epilogue and a jump to the callee, which then returns to this block's
// caller. Chains of linked blocks run without growing the host stack or returning through each
// other. False when a call is not followed by the return (nothing changed then for it).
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

// A block whose last instruction branches back to its start runs again inside its own code when
// the runners would enter it next with the same state: the flow reached its start, the check
// byte is clear, the cycles are below budget and its table entry still holds it.
// taken: the flow is known to have gone back (an unconditional branch, or the taken way of a
// conditional one), so the address needs no test.
// A branch into the block's own body (target, whose code starts at into) goes there the same way,
// where its entry would run the code: while the block holds its own entry it holds that one,
// and an entry inside a straight run tests that the rest of the run fits (runRest, its cycles;
// runBefore: those of the run's members before it, which the run's one add at its end holds).
template <int P>
void EmitLoopBack(JitEmitContext& c, const jit_emit::Near& check, u32 start, const JitBlock* self,
                  const Label& top, const Label& exit, bool taken, u32 target = 0, u32 runRest = 0,
                  u32 runBefore = 0) {
    x86::Compiler& cc = c.cc;
    if (FixedSlotOf<P>(start) == nullptr) return;
    if (target == 0) target = start;
    if (!taken) {
        cc.cmp(jit_emit::Field(c, offsetof(ArmCpu, instructionAddress)), target);
        cc.jne(exit);
    }
    EmitEntryTest(c, check, exit);
    if (runRest != 0) {
        x86::Gp t = cc.newUInt32("run");
        cc.lea(t, x86::ptr(c.cycles, (s32)runRest));
        cc.cmp(t, jit_emit::At(c.window, offsetof(JitRunWindow, budget), 4));
        cc.jae(exit);
    }
    EmitMappingTest(c, start, exit);
    // The runners find the block in its entry until a write drops it.
    cc.cmp(jit_emit::At(jit_emit::NearGlobal(c, &self->dropped, 1), 0, 1), 0);
    cc.jne(exit);
    if (runBefore != 0) cc.sub(c.cycles, runBefore); // the run adds its cycles at its end
    cc.jmp(top);
}

// An exit to target, a fixed address: when the flow went there and the block of this tag
// compiled there may go on (as for the loop back), that block is entered straight from here
// with the cycles so far, through a link cell that holds it while it is compiled, and returns
// to this block's caller; else (and for the code of a branch to itself, which runs alone) fail.
// target 0: the flow's address and instruction set at run time (a return, a load into R15),
// whose entry in main RAM is looked up here as the runners would: its first block is entered
// when it is a compiled one of that tag (its linkTag) and address.
// flowKnown: the flow is known to be at target in this instruction set.
template <int P>
void EmitLink(JitEmitContext& c, const jit_emit::Near& check, std::vector<InvokeNode*>& calls, u32 target,
              u32 tag, const Label& fail, bool flowKnown = false) {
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
        x86::Gp a = cc.newUInt32("a"), r = cc.newUIntPtr("r"), s = cc.newUIntPtr("s"), k = cc.newUInt32("k");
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
    x86::Gp fn = cc.newUIntPtr("fn");
    cc.mov(fn, jit_emit::At(jit_emit::NearGlobal(c, cell, sizeof *cell), 0, 8));
    cc.test(fn, fn);
    cc.jz(fail);
    EmitLinkCall(c, calls, fn);
}

// An entry into a block's middle: the instruction it starts at and its code's offset from the
// block's.
struct MidEntry {
    u32 index, offset;
};

// shortJumps: near jumps in their short form (a block whose short layout fails is compiled again
// without). entries: the block's entries past its first instruction.
template <int P, int KIND, bool THUMB>
JitBlockFn Compile(u32 start, u32& count, const JitBlock* self, std::vector<MidEntry>& entries,
                   bool shortJumps = true) {
    JitRuntime& rt = Runtime();
    CodeHolder code;
    code.init(rt.environment());
    ReportingErrorHandler eh;
    code.setErrorHandler(&eh);
    FileLogger logger(CodeLog());
    if (CodeLog()) {
        fprintf(CodeLog(), "=== block %08X %c%d\n", start, THUMB ? 'T' : 'A', P);
        logger.addFlags(FormatFlags::kMachineCode);
        code.setLogger(&logger);
    }
    x86::Compiler cc(&code);
#ifndef NDEBUG
    cc.addDiagnosticOptions(DiagnosticOptions::kValidateIntermediate);
#endif
    FuncNode* func = cc.addFunc(FuncSignatureT<uint32_t, uint32_t>());
    // Nothing to save: jitEnter keeps the callee-saved registers for the whole chain of blocks.
    func->frame()._preservedRegs[RegGroup::kGp] &= Support::bitMask(x86::Gp::kIdSp);
    JitEmitContext c{cc, cc.newUIntPtr("cpu"), cc.newUInt32("cycles")};
    std::vector<InvokeNode*> linkCalls;
    func->setArg(0, c.cycles);
    c.blockStart = start;
    const u32 tag = Jit_Tag<P>(THUMB ? (u32)CPSR_T : 0u, KIND == STEP_FAST_ADVANCED);
    c.cpuIndex = P;
    c.thumb = THUMB;
    c.advanced = KIND == STEP_FAST_ADVANCED;
    c.advanceHelper = reinterpret_cast<u64>(&JitHelper_Advance<P, KIND>);
    c.codeWordHelper = reinterpret_cast<u64>(&JitHelper_CodeWord<P, THUMB>);
    cc.mov(c.cpu, imm(reinterpret_cast<uintptr_t>(&CpuOf<P>())));
    const Label exit = cc.newLabel();
    // The runners' globals reached from the record's register, as the others the code reads.
    c.window = jit_emit::NearGlobal(c, &jitWindow, sizeof jitWindow);
    c.now = jit_emit::NearGlobal(c, &currentTime, sizeof currentTime);
    c.check = jit_emit::NearGlobal(c, &runnerCheckRequested, sizeof runnerCheckRequested);
    const jit_emit::Near& check = c.check;
    // currentTime at the exit is the start of the instruction the block leaves after, as the
    // runners would have set it (the first's too: a link or a loop back entering the block
    // leaves it to the block). begin holds those cycles on the way to exit; each instruction's
    // exits go through exitOf[i], which sets it.
    x86::Gp begin = cc.newUInt32("begin");
    const Label top = cc.newLabel();
    cc.bind(top);

    struct PendingExit {
        Label label;
        u32 address, word;
        Label target;
        bool reread; // after an instruction that may write memory: the word read at run time
    };
    std::vector<PendingExit> stubs;
    // An instruction whose only change of the cycles is one constant add leaves begin to its
    // exits (cycles minus that constant); any other sets it before its code.
    struct BeginExit {
        Label label;
        u32 cost;
    };
    std::vector<BeginExit> beginExits;
    std::vector<Label> exitOf;
    struct LoopBackExit {
        Label label, leave;
    };
    std::vector<LoopBackExit> loopBacks;
    struct LinkExit {
        Label label, leave;
        u32 target;
    };
    std::vector<LinkExit> links, takens;
    // Where each instruction's code starts, and the constant cost of each run member (for the
    // entries into the block's middle).
    std::vector<Label> startOf;
    std::vector<u32> memberCost;
    constexpr u32 SIZE = THUMB ? 2 : 4;
    const u32 limit = BlockLimit();
    // Whether the instruction at a (its word, the next word) is the block's last. A branch to
    // itself runs alone, so the runners' spin skipping sees its own cost. A block also ends where
    // one of its processor and state is compiled already: blocks start wherever the budget cut
    // the one before, and compiling the same code again from each such start costs far more than
    // one more dispatch.
    auto endsHere = [&](u32 a, u32 w, u32 nextWord, bool lastBySize) {
        return lastBySize || EndsBlock(THUMB, w) || nextWord == (THUMB ? THUMB_B_SELF : ARM_B_SELF) ||
               CompiledAt<P>(a + SIZE, tag);
    };
    std::vector<u32> words;
    for (u32 i = 0, w = Fetch<P, THUMB>(start);; ++i) {
        const u32 a = start + i * SIZE;
        const bool lastBySize = i + 1 >= limit || ((a ^ (a + SIZE)) & ~0x3FFFu) != 0;
        const u32 nextWord = lastBySize ? 0 : Fetch<P, THUMB>(a + SIZE);
        words.push_back(w);
        if (endsHere(a, w, nextWord, lastBySize)) break;
        w = nextWord;
    }
    const RunPlan plan = PlanRuns<P, THUMB, KIND == STEP_FAST_ADVANCED>(words, start);
    InstNode* runCheck = nullptr; // the budget test the current run's cycles go into
    u32 runCycles = 0;
    bool planKept = true;
    u32 word = words[0], previousWord = 0;
    bool lastStraight = false; // the last instruction's emitted code goes straight on
    bool lastTaken = false;    // the last is a conditional branch whose taken way is in takens
    count = 0;
    for (u32 i = 0;; ++i) {
        const u32 a = start + i * SIZE;
        const u32 next = a + SIZE;
        const bool lastBySize = i + 1 >= limit || ((a ^ next) & ~0x3FFFu) != 0;
        const u32 nextWord = lastBySize ? 0 : Fetch<P, THUMB>(next);
        const bool last = endsHere(a, word, nextWord, lastBySize);
        const bool inRun = i < words.size() && plan.inRun[i];
        c.flagsDead = i < words.size() && plan.flagsDead[i];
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
        startOf.push_back(cc.newLabel());
        memberCost.push_back(0);
        if (i > 0) cc.bind(startOf.back());
        BaseNode* before = cc.cursor();
        // The last instruction's prefetch stores the next one's fields: where it is inline and
        // the instruction reads none, its own pending fields are dead (an upper halfword's
        // fetch stores no last fetch address, which they hold).
        const bool fieldsDie = last && LeavesFieldsAlone(THUMB, word) && (next & 0x0F000000) == 0x02000000 &&
                               !(THUMB && P == ARMCPU_ARM9 && KIND == STEP_FAST_ADVANCED && (next & 2));
        if ((last && !fieldsDie) || (!LeavesFieldsAlone(THUMB, word) && !takenForm)) jit_emit::FlushFields(c);
        bool emitted;
        if constexpr (THUMB) {
            const JitEmitter e = JitThumbEmitters()[word >> 6];
            emitted = e && e(c, word);
        } else {
            emitted = EmitArm(c, word);
        }
        if (!emitted || c.exitTests) {
            if (c.fieldsPending && !WritesNoMemory(THUMB, word)) {
                jit_emit::StoreFieldsRead(c, c.pendingAddress);
                c.fieldsPending = false;
            }
            jit_emit::FlushFields(c);
        }
        if (!emitted) {
            jit_emit::StoreTime(c);
            const u64 handler = THUMB ? reinterpret_cast<u64>(ThumbHandlerTable[P][word >> 6])
                                      : reinterpret_cast<u64>(ArmHandlerTable[P][ArmInstructionIndex(word)]);
            InvokeNode* call;
            cc.invoke(&call, imm(reinterpret_cast<uintptr_t>(&JitHelper_Step<P, KIND, THUMB>)),
                      FuncSignatureT<uint32_t, uint64_t, uint32_t>(CallConvId::kHost));
            call->setArg(0, imm(handler));
            call->setArg(1, imm(word));
            x86::Gp r = cc.newUInt32("c");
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
                runCheck->setOp(1, x86::ptr(c.cycles, (s32)runCycles));
                // Nothing inside the run reads the cycles: its members' adds become one at its end
                // (a branch into its middle takes the cycles of the members before out first).
                RemoveConstantAdd(cc, before, cc.cursor(), c.cycles);
                if (i + 1 >= words.size() || !plan.inRun[i + 1]) cc.add(c.cycles, runCycles);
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
        if (c.takenUsed) takens.push_back({c.takenExit, leave, fixedTarget});
        lastTaken = last && c.takenUsed;
        c.takenExit = Label();
        ++count;
        if (last) break;
        if (inRun) {
            previousWord = word;
            word = nextWord;
            continue;
        }
        if (i + 1 < words.size() && plan.inRun[i + 1]) {
            // The test for this instruction and the run after it: leaves here when any of theirs
            // would leave (the runners step them then).
            x86::Gp t = cc.newUInt32("run");
            cc.lea(t, x86::ptr(c.cycles, 0));
            runCheck = cc.cursor()->as<InstNode>();
            runCycles = 0;
            cc.cmp(t, jit_emit::At(c.window, offsetof(JitRunWindow, budget), 4));
        } else {
            cc.cmp(c.cycles, jit_emit::At(c.window, offsetof(JitRunWindow, budget), 4));
        }
        if (c.fieldsPending) {
            // The exit leaves the record as the step would: the fields stored on its own path.
            const Label stub = cc.newLabel();
            cc.jae(stub);
            stubs.push_back({stub, c.pendingAddress, c.pendingWord, leave, !WritesNoMemory(THUMB, word)});
        } else {
            cc.jae(leave);
        }
        if (!emitted || c.exitTests) {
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
        }
        previousWord = word;
        word = nextWord;
    }
    // The block's end: the loop back, else a link to the branch's target or, where the flow may
    // go straight on, to the instruction after the block.
    u32 lastTarget = FixedBranchTarget(THUMB, word, start + (count - 1) * SIZE);
    if (THUMB && count >= 2 && (word & 0xF800) == 0xF800 && (previousWord & 0xF800) == 0xF000) {
        // A BL pair within the block: its target is fixed.
        const u32 first = start + (count - 2) * SIZE;
        lastTarget = first + 4 + (u32)(((s32)(previousWord << 21)) >> 9) + ((word & 0x7FF) << 1);
    }
    if (lastTaken) lastTarget = 1; // its way there is among the taken ones
    // The instruction of a target inside the block's body (0: none) and the cycles of the rest of
    // the straight run it starts in, which its entry tests.
    const auto bodyIndex = [&](u32 target) -> u32 {
        return target > start && target < start + count * SIZE && (target - start) % SIZE == 0
                   ? (target - start) / SIZE
                   : 0;
    };
    const auto runRestOf = [&](u32 k) {
        u32 rest = 0;
        for (u32 j = k; j < count && plan.inRun[j]; ++j)
            rest += memberCost[j];
        return rest;
    };
    const auto runBeforeOf = [&](u32 k) {
        u32 before = 0;
        for (u32 j = k - 1; plan.inRun[k] && j >= 1 && plan.inRun[j]; --j)
            before += memberCost[j];
        return before;
    };
    const Label tryLinks = cc.newLabel();
    const bool always = THUMB ? (word & 0xF800) == 0xE000 : (word >> 28) == 14;
    if (lastTarget == start) {
        EmitLoopBack<P>(c, check, start, self, top, tryLinks, always);
    } else if (const u32 k = bodyIndex(lastTarget); k != 0) {
        EmitLoopBack<P>(c, check, start, self, startOf[k], tryLinks, false, lastTarget, runRestOf(k),
                        runBeforeOf(k));
    }
    cc.bind(tryLinks);
    if (lastTarget != 1 && lastTarget != start && bodyIndex(lastTarget) == 0) {
        const Label other = cc.newLabel();
        EmitLink<P>(c, check, linkCalls, lastTarget, tag, other);
        cc.bind(other);
    }
    if (!EndsBlock(THUMB, word)) {
        EmitLink<P>(c, check, linkCalls, start + count * SIZE, tag, exitOf.back(), lastStraight);
    } else if (lastTarget == 1 && ReturnsOrJumps(THUMB, word)) {
        EmitLink<P>(c, check, linkCalls, 0, tag, exitOf.back());
    }
    cc.jmp(exitOf.back());
    cc.bind(exit);
    EmitEntryTime<P>(c, begin);
    // The entries into the block's middle are reached through an indirect jump the register
    // allocator sees, behind a test that never holds (the record's address is not null).
    const Label dispatch = cc.newLabel();
    if (count > 1) {
        cc.test(c.cpu, c.cpu);
        cc.jz(dispatch);
    }
    cc.ret(c.cycles);
    for (const PendingExit& s : stubs) {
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
    for (const LoopBackExit& l : loopBacks) {
        cc.bind(l.label);
        EmitLoopBack<P>(c, check, start, self, top, l.leave, true);
        cc.jmp(l.leave);
    }
    for (const LinkExit& l : links) {
        cc.bind(l.label);
        if (const u32 k = bodyIndex(l.target); k != 0) {
            EmitLoopBack<P>(c, check, start, self, startOf[k], l.leave, false, l.target, runRestOf(k),
                            runBeforeOf(k));
            cc.jmp(l.leave);
        } else {
            EmitLink<P>(c, check, linkCalls, l.target, tag, l.leave);
        }
    }
    for (const LinkExit& l : takens) {
        cc.bind(l.label);
        if (l.target == start) {
            EmitLoopBack<P>(c, check, start, self, top, l.leave, true);
            cc.jmp(l.leave);
        } else if (const u32 k = bodyIndex(l.target); k != 0) {
            EmitLoopBack<P>(c, check, start, self, startOf[k], l.leave, true, l.target, runRestOf(k),
                            runBeforeOf(k));
            cc.jmp(l.leave);
        } else {
            EmitLink<P>(c, check, linkCalls, l.target, tag, l.leave, true);
        }
    }
    for (const BeginExit& e : beginExits) {
        cc.bind(e.label);
        cc.lea(begin, x86::ptr(c.cycles, -(s32)e.cost));
        cc.jmp(exit);
    }
    jit_emit::EmitCold(c);
    const MidEntryCode entryCode = EmitMidEntries(c, plan.inRun, startOf, memberCost, dispatch, check, count);
    cc.endFunc();
    if (!planKept || count != words.size()) {
        std::fprintf(stderr, "JIT error at %s%c-%08X: a straight run emitted an exit or a variable cost\n",
                     THUMB ? "THUMB" : "ARM", P == ARMCPU_ARM9 ? '9' : '7', start);
        return nullptr;
    }
    if (cc.runPasses() == kErrorOk && eh.error == kErrorOk) {
        const u64 stepOne = reinterpret_cast<u64>(&JitHelper_StepAt<P, KIND>);
        const char* fault = !MakeTailJumps(cc, func, linkCalls) ? "a link's call does not end its block"
                            : !AddEntryPrologs(cc, func, entryCode, stepOne) ? "an entry's prolog failed"
                                                                             : nullptr;
        if (fault) {
            std::fprintf(stderr, "JIT error at %s%c-%08X: %s\n", THUMB ? "THUMB" : "ARM",
                         P == ARMCPU_ARM9 ? '9' : '7', start, fault);
            return nullptr;
        }
    }
    if (eh.error == kErrorOk)
        if (const Error err = jit_emit::Serialize(cc, shortJumps); err != kErrorOk && eh.error == kErrorOk)
            eh.error = err;
    if (eh.error == kErrorInvalidDisplacement && shortJumps)
        return Compile<P, KIND, THUMB>(start, count, self, entries, false);
    JitBlockFn fn = nullptr;
    if (eh.error == kErrorOk) {
        const Error err = rt.add(&fn, &code);
        if (err != kErrorOk && eh.error == kErrorOk) eh.error = err;
    }
    if (eh.error != kErrorOk) {
        std::fprintf(stderr, "JIT error at %s%c-%08X: %s\n", THUMB ? "THUMB" : "ARM",
                     P == ARMCPU_ARM9 ? '9' : '7', start, DebugUtils::errorAsString(eh.error));
        return nullptr;
    }
    jitCodeBytes += code.codeSize();
    entries.clear();
    for (u32 k = 1; k < count; ++k)
        if (entryCode.labels[k].isValid())
            entries.push_back({k, (u32)code.labelOffsetFromBase(entryCode.labels[k])});
    if (FILE* log = CodeLog())
        fprintf(log, "=== size %zx at %p count %u\n", code.codeSize(), reinterpret_cast<void*>(fn), count),
            fflush(log);
    if (FILE* map = PerfMap())
        fprintf(map, "%lx %zx block_%08X_%c%d\n", (unsigned long)reinterpret_cast<uintptr_t>(fn),
                code.codeSize(), start, THUMB ? 'T' : 'A', P),
            fflush(map);
    return fn;
}

JitBlock Interpreting(u32 tag, JitBlockFn step) {
    JitBlock b;
    b.code = step;
    b.tag = tag;
    b.instructions = 1;
    return b;
}

// The interpreter's step in the signature of a block: stored past the compile limit and after
// a compile error; each address's record is a copy.
template <int P, int KIND> u32 InterpretOne(u32) {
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

namespace {
// Until the first compile only the interpreter's records (C++ functions) can be entered.
u32 CallDirect(JitBlockFn code) {
    return code(0);
}
} // namespace

JitEnterFn jitEnter = &CallDirect;

namespace {
// The way into compiled code from C++, made before the first compile: the host's callee-saved
// registers pushed, the stack aligned for the block's calls, the block called with no cycles
// spent. False (nothing is compiled then) where no code memory is left for it.
bool MakeEnter() {
    if (jitEnter != &CallDirect) return true;
    CodeHolder code;
    code.init(Runtime().environment());
    x86::Assembler a(&code);
    const x86::Gp saved[] = {x86::rbx, x86::rbp, x86::r12, x86::r13, x86::r14, x86::r15};
    for (const x86::Gp& r : saved)
        a.push(r);
    a.sub(x86::rsp, 8);
    a.mov(x86::rax, x86::rdi);
    a.xor_(x86::edi, x86::edi);
    a.call(x86::rax);
    a.add(x86::rsp, 8);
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
// The start of the loop that code at start runs in: the target of the first fixed branch back
// past start that a block from there would reach, the straight run from that target to start
// holding nothing that ends a block. 1 where there is none. Which address of a loop warms up
// first depends on where budget cuts fell; a block compiled from mid-loop ends at the branch
// back and the loop's own start, compiled after it, would end where that block starts: two
// blocks and two dispatches every time round instead of one block looping back.
template <int P, bool THUMB> u32 LoopStartOf(u32 start) {
    constexpr u32 SIZE = THUMB ? 2 : 4;
    const u32 limit = BlockLimit();
    for (u32 i = 0; i < limit; ++i) {
        const u32 a = start + i * SIZE;
        if (((a ^ start) & ~0x3FFFu) != 0) return 1;
        const u32 w = Fetch<P, THUMB>(a);
        const u32 t = FixedBranchTarget(THUMB, w, a);
        if (t != 1 && t < start) {
            if (((t ^ a) & ~0x3FFFu) != 0 || (a - t) / SIZE >= limit || Jit_SlotOf<P>(t) == nullptr) return 1;
            for (u32 b = t; b < start; b += SIZE) {
                const u32 bw = Fetch<P, THUMB>(b);
                if (EndsBlock(THUMB, bw) || bw == (THUMB ? THUMB_B_SELF : ARM_B_SELF)) return 1;
            }
            return t;
        }
        if (EndsBlock(THUMB, w)) return 1;
    }
    return 1;
}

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
