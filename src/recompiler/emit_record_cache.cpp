// Words of the record in host registers: the emitters address the guest registers, CPSR and the
// pipeline fields as words of the processor's record, so a straight line that reads and writes
// the same register goes to memory every time. This pass, run over a block's nodes before
// register allocation, keeps the block's most used words in virtual registers instead: each is
// loaded at its first read and written back once before anything that may read the record
// (a helper or handler call, the block's return, a jump into code that expects the record
// current). A jump to the block's cold end keeps the words in registers on the straight way
// and writes them back on a stub of its own. Where code is joined, a word stays in its
// register where most ways into the join left it there (the others load it).
//
// Accesses the pass cannot follow (a byte of a register, an indexed access into the record,
// the record's address taken) write the words they touch back first; a block that passes the
// record's address around in other ways is left as it is.
#include <algorithm>
#include <asmjit/x86.h>
#include <vector>

#include "recompiler/emit_common.h"

using namespace asmjit;

namespace {

// The words of the record the pass follows: instruction, instructionAddress,
// nextFetchAddress, R0-R15, CPSR, SPSR.
constexpr s64 FIRST = offsetof(ArmCpu, instruction);
constexpr s64 END = offsetof(ArmCpu, SPSR) + 4;
constexpr u32 SLOTS = (u32)((END - FIRST) / 4);
// The timing state from the ARM9's record.
constexpr s64 TIMING_FROM = (s64)offsetof(ProcessorRecords, timing) - (s64)offsetof(ProcessorRecords, arm9);
constexpr s64 TIMING_TO = TIMING_FROM + (s64)sizeof(MemTimingState);
static_assert(SLOTS <= 32, "the slot sets are 32-bit masks");
static_assert(offsetof(ArmCpu, instructionAddress) == FIRST + 4 && offsetof(ArmCpu, R) == FIRST + 12 &&
                  offsetof(ArmCpu, CPSR) == FIRST + 76,
              "the words are contiguous");
// At most this many words are kept, so that the block's own variables keep host registers.
constexpr u32 MAX_KEPT = 4;
// A word is kept where it saves more than this (long chains through the record pay best).
constexpr s32 MIN_SCORE = 12;
// The words that may be kept: CPSR, whose flag writes otherwise chain through the store
// buffer. R0-R14 kept too measured slower (the emitters' one-instruction memory forms leave a
// register only copies to save); the pipeline fields and R15 are mostly stored as constants.
constexpr u32 KEPT_WORDS = 1u << 19;

struct State {
    u32 cached = 0, dirty = 0; // dirty is a subset of cached
};

// A way into a label not bound yet: the node its write-backs go before, and its state.
struct Way {
    BaseNode* at;
    State state;
};

struct LabelState {
    bool bound = false;
    std::vector<Way> ways; // seen before it is bound
    State state{};         // once bound
    void Reset() {
        bound = false;
        ways.clear();
        state = State{};
    }
};

bool IsCpu(const Operand_& op, const x86::Gp& cpu) {
    return op.isReg() && op.id() == cpu.id();
}

bool InRecord(u64 v) {
    const u64 a9 = reinterpret_cast<uintptr_t>(&arm9Cpu), a7 = reinterpret_cast<uintptr_t>(&arm7Cpu);
    return (v >= a9 && v < a9 + sizeof(ArmCpu)) || (v >= a7 && v < a7 + sizeof(ArmCpu));
}

bool BaseIsCpu(const x86::Mem& m, const x86::Gp& cpu) {
    return m.hasBaseReg() && !m.hasBaseLabel() && m.baseId() == cpu.id();
}

// The word an access names exactly, or -1.
int SlotOf(const x86::Mem& m, const x86::Gp& cpu) {
    if (!BaseIsCpu(m, cpu) || m.hasIndex() || m.size() != 4) return -1;
    const s64 d = m.offset();
    if (d < FIRST || d >= END || (d - FIRST) % 4 != 0) return -1;
    return (int)((d - FIRST) / 4);
}

// The words an access of the record that is not one word may touch.
u32 Overlapped(const x86::Mem& m, const x86::Gp& cpu) {
    if (!BaseIsCpu(m, cpu)) return 0;
    const s64 d = m.offset();
    // A table of the image reached from the record's register, or the record itself; the cache
    // tags of the timing state, which lies just before the ARM9's record, are neither.
    if (m.hasIndex())
        return d > -4096 && d < (s64)sizeof(ArmCpu) + 4096 && (d < TIMING_FROM || d >= TIMING_TO) ? ~0u : 0;
    const s64 size = m.size() == 0 ? 8 : m.size();
    const s64 from = d < FIRST ? FIRST : d, to = d + size > END ? END : d + size;
    if (from >= to) return 0;
    const u32 first = (u32)((from - FIRST) / 4), last = (u32)((to - 1 - FIRST) / 4);
    return (last >= 31 ? ~0u : (2u << last) - 1) & ~((1u << first) - 1);
}

bool IsBitTest(InstId id) {
    return id == x86::Inst::kIdBt || id == x86::Inst::kIdBts || id == x86::Inst::kIdBtr ||
           id == x86::Inst::kIdBtc;
}

int LabelOperand(const InstNode* in) {
    for (u32 k = 0; k < in->opCount(); ++k)
        if (in->op(k).isLabel()) return (int)k;
    return -1;
}

class RecordCache {
  public:
    RecordCache(x86::Compiler& cc, const x86::Gp& cpu, const Label& coldStart)
        : cc_(cc), cpu_(cpu), coldStart_(coldStart) {}

    // words: Chosen() of the block.
    void Run(u32 words) {
        FuncNode* func = nullptr;
        for (BaseNode* n = cc_.firstNode(); n != nullptr && func == nullptr; n = n->next())
            if (n->type() == NodeType::kFunc) func = n->as<FuncNode>();
        if (func == nullptr || !Choose(words)) return;
        labelsUsed_ = (u32)cc_.code()->labelCount();
        if (labels_.size() < labelsUsed_) labels_.resize(labelsUsed_);
        for (u32 i = 0; i < labelsUsed_; ++i)
            labels_[i].Reset();
        exitNode_ = func->exitNode();
        exitLabel_ = func->exitLabel();
        State cur;
        bool reachable = true;
        for (BaseNode* n = cc_.firstNode(); n != nullptr; n = n->next()) {
            switch (n->type()) {
            case NodeType::kFunc:
                cur = State{};
                reachable = true;
                break;
            case NodeType::kLabel: {
                LabelState& l = LabelAt(n->as<LabelNode>()->labelId());
                if (reachable) l.ways.push_back({n, cur});
                cur = Join(l.ways);
                l.ways.clear();
                l.state = cur;
                l.bound = true;
                reachable = true;
                break;
            }
            case NodeType::kInvoke:
                Flush(n, cur);
                cur = State{};
                break;
            case NodeType::kFuncRet:
                Flush(n, cur);
                reachable = false;
                break;
            case NodeType::kInst:
                Instruction(n->as<InstNode>(), cur, reachable);
                break;
            case NodeType::kJump: {
                // To any label of its table, each entered with the record current.
                Flush(n, cur);
                if (const JumpAnnotation* a = n->as<JumpNode>()->annotation())
                    for (u32 id : a->labelIds())
                        LabelAt(id).ways.push_back({n, State{}});
                reachable = false;
                break;
            }
            default:
                break;
            }
        }
        Coalesce();
    }

  private:
    // Whether a word that may be kept is used often enough, by a bound of Choose's score taken
    // in one light walk: most blocks keep none, and the pass then costs their compile little.
    bool MayPay() const {
        static_assert((KEPT_WORDS & (KEPT_WORDS - 1)) == 0, "the bound follows one word");
        constexpr s64 KEPT_OFFSET = FIRST + 4 * __builtin_ctz(KEPT_WORDS);
        const u32 base = cpu_.id();
        s32 bound = -2;
        for (BaseNode* n = cc_.firstNode(); n != nullptr; n = n->next()) {
            if (n->type() != NodeType::kInst) continue;
            const InstNode* in = n->as<InstNode>();
            const u32 ops = in->opCount();
            for (u32 k = 0; k < ops; ++k) {
                const Operand_& op = in->op(k);
                if (!op.isMem()) continue;
                const x86::Mem& m = op.as<x86::Mem>();
                if (m.offset() != KEPT_OFFSET || m.baseId() != base || !m.hasBaseReg() || m.hasBaseLabel() ||
                    m.hasIndex() || m.size() != 4 || in->id() == x86::Inst::kIdLea)
                    continue;
                const bool move = in->id() == x86::Inst::kIdMov && ops == 2;
                bound += !move ? 1 : in->op(1 - k).isReg() ? 2 : 0;
            }
            if (bound > MIN_SCORE) return true;
        }
        return false;
    }

  public:
    // The words to keep (0: none, the block is left alone). The code after coldFrom (a node)
    // runs rarely, from the label rareFrom on almost never: their uses count half and not at
    // all, since keeping a word for them saves little and costs every compile the pass's nodes.
    u32 Chosen(const BaseNode* coldFrom, const Label& rareFrom) const {
        if (!MayPay()) return 0;
        // In halves: a use on the straight line counts 2, on the cold ways 1, on the rare 0.
        s32 loads[SLOTS] = {}, stores[SLOTS] = {}, others[SLOTS] = {}, constants[SLOTS] = {};
        s32 weight = 2;
        bool seenInit = false;
        for (BaseNode* n = cc_.firstNode(); n != nullptr; n = n->next()) {
            const NodeType t = n->type();
            if (n == coldFrom) weight = 1;
            if (t == NodeType::kLabel && n->as<LabelNode>()->labelId() == rareFrom.id()) weight = 0;
            if (t == NodeType::kEmbedLabel || t == NodeType::kEmbedLabelDelta || t == NodeType::kEmbedData ||
                t == NodeType::kConstPool)
                return 0;
            if (t == NodeType::kInvoke) continue; // its arguments may name the record: a call writes back
            if (t != NodeType::kInst && t != NodeType::kJump) continue;
            const InstNode* in = n->as<InstNode>();
            // The record's address set (at the start and at each entry into the block's middle).
            const bool init = in->id() == x86::Inst::kIdMov && in->opCount() == 2 && IsCpu(in->op(0), cpu_) &&
                              in->op(1).isImm() && InRecord(in->op(1).as<Imm>().valueAs<u64>());
            if (init) {
                seenInit = true;
                continue;
            }
            // The jump through a table of labels to the entries into the block's middle, and the
            // test in front of it that never holds, name the record's register.
            if (t == NodeType::kJump ||
                (in->id() == x86::Inst::kIdTest && IsCpu(in->op(0), cpu_) && IsCpu(in->op(1), cpu_)))
                continue;
            for (u32 k = 0; k < in->opCount(); ++k) {
                const Operand_& op = in->op(k);
                if (IsCpu(op, cpu_)) return 0; // the record's address copied or compared
                if (op.isImm() && InRecord(op.as<Imm>().valueAs<u64>())) return 0;
                if (!op.isMem()) continue;
                const x86::Mem& m = op.as<x86::Mem>();
                if (in->id() == x86::Inst::kIdLea) {
                    if (BaseIsCpu(m, cpu_) && Overlapped(m, cpu_) != 0) return 0;
                    continue;
                }
                const int s = SlotOf(m, cpu_);
                if (s < 0) continue;
                const bool move = in->id() == x86::Inst::kIdMov && in->opCount() == 2;
                if (move && k == 1 && in->op(0).isReg())
                    loads[s] += weight;
                else if (move && k == 0 && in->op(1).isReg())
                    stores[s] += weight;
                else if (move && k == 0)
                    constants[s] += weight;
                else
                    others[s] += weight;
            }
        }
        if (!seenInit) return 0;
        // What keeping a word saves: its plain loads and stores (a copy of the register then),
        // a little for the operations on it in memory (shorter chains through the store
        // buffer), less the load at its first use and the write-back at the block's end.
        s32 score[SLOTS];
        for (u32 s = 0; s < SLOTS; ++s) {
            const bool written = stores[s] + constants[s] + others[s] > 0;
            score[s] = (2 * loads[s] + 2 * stores[s] + others[s]) / 2 - (written ? 2 : 0) - 2;
        }
        u32 chosen = 0;
        for (u32 kept = 0; kept < MAX_KEPT; ++kept) {
            u32 best = SLOTS;
            for (u32 s = 0; s < SLOTS; ++s)
                if (!(chosen & (1u << s)) && (KEPT_WORDS & (1u << s)) && score[s] > MIN_SCORE &&
                    (best == SLOTS || score[s] > score[best]))
                    best = s;
            if (best == SLOTS) break;
            chosen |= 1u << best;
        }
        return chosen;
    }

  private:
    bool Choose(u32 words) {
        chosen_ = words;
        if (chosen_ == 0) return false;
        for (BaseNode* n = cc_.firstNode(); n != nullptr; n = n->next())
            if (n->type() == NodeType::kLabel) {
                const u32 id = n->as<LabelNode>()->labelId();
                if (id == coldStart_.id()) cold_ = true;
                if (cold_) {
                    if (cold_ && id >= coldLabels_.size()) coldLabels_.resize(id + 1, false);
                    coldLabels_[id] = true;
                }
            }
        for (u32 s = 0; s < SLOTS; ++s)
            if (chosen_ & (1u << s)) regs_[s] = jit_emit::NewU32(cc_, "kept");
        return true;
    }

    x86::Mem Word(u32 s) const { return x86::dword_ptr(cpu_, (s32)(FIRST + 4 * s)); }

    bool IsCold(u32 id) const { return id < coldLabels_.size() && coldLabels_[id]; }
    LabelState& LabelAt(u32 id) {
        if (id >= labelsUsed_) {
            if (id >= labels_.size()) labels_.resize(std::max<size_t>(id + 1, 2 * labels_.size()));
            for (u32 i = labelsUsed_; i <= id; ++i)
                labels_[i].Reset();
            labelsUsed_ = id + 1;
        }
        return labels_[id];
    }

    // Emits code before node n (returns the cursor as it was).
    template <class F> void Before(BaseNode* n, F&& emit) {
        BaseNode* saved = cc_.cursor();
        cc_.setCursor(n->prev());
        emit();
        cc_.setCursor(saved);
    }

    void Store(BaseNode* n, u32 mask) {
        if (mask == 0) return;

        Before(n, [&] {
            for (u32 s = 0; s < SLOTS; ++s)
                if (mask & (1u << s)) cc_.mov(Word(s), regs_[s]);
        });
    }
    void Load(BaseNode* n, u32 mask) {
        if (mask == 0) return;
        Before(n, [&] {
            for (u32 s = 0; s < SLOTS; ++s)
                if (mask & (1u << s)) cc_.mov(regs_[s], Word(s));
        });
    }
    void Flush(BaseNode* n, State& cur) {
        Store(n, cur.dirty);
        cur.dirty = 0;
    }

    // The state where ways meet: a word stays in its register where at least half the ways
    // left it there (the others load it before they leave, their record being current), and
    // counts as written where any way had not written it back; a way whose register holds a
    // word the join drops writes it back before it leaves.
    State Join(const std::vector<Way>& ways) {
        if (ways.empty()) return State{};
        State j{0, 0};
        for (u32 m = chosen_; m != 0; m &= m - 1) { // only the kept words are ever cached
            const u32 s = (u32)__builtin_ctz(m);
            u32 in = 0;
            for (const Way& w : ways)
                in += (w.state.cached >> s) & 1;
            if (in != 0 && 2 * in >= ways.size()) j.cached |= 1u << s;
        }
        for (const Way& w : ways)
            j.dirty |= w.state.dirty;
        j.dirty &= j.cached;
        for (const Way& w : ways) {
            Store(w.at, w.state.dirty & ~j.cached);
            Load(w.at, j.cached & ~w.state.cached);
        }
        return j;
    }

    // A jump at n (its label operand k) with the state cur on its way.
    void Jump(InstNode* n, int k, State& cur) {
        const u32 id = n->op((u32)k).id();
        LabelState& l = LabelAt(id);
        if (l.bound) { // back: the state the label's code expects
            Store(n, cur.dirty & ~l.state.dirty);
            cur.dirty &= l.state.dirty;
            Load(n, l.state.cached & ~cur.cached);
            cur.cached |= l.state.cached;
            return;
        }
        const bool conditional = n->id() != x86::Inst::kIdJmp;
        if (conditional && cur.dirty != 0 && IsCold(id)) {
            // The straight way keeps its registers; a stub on the way out writes them back.
            const Label stub = cc_.newLabel();
            BaseNode* saved = cc_.cursor();
            BaseNode* last = exitNode_->prev();
            cc_.setCursor(last);
            const bool fallsIn =
                !last->isFuncRet() && !(last->isInst() && last->as<InstNode>()->id() == x86::Inst::kIdJmp);
            if (fallsIn) cc_.jmp(exitLabel_);
            cc_.bind(stub);
            cc_.jmp(Label(id));
            cc_.setCursor(saved);
            LabelAt(stub.id()).ways.push_back({nullptr, cur});
            n->setOp((u32)k, stub);
            return;
        }
        if (IsCold(id)) Flush(n, cur);
        l.ways.push_back({n, cur});
    }

    // A read of one byte of a kept word, in the two forms the emitters use on CPSR and the
    // registers: a test whose only reader is the jump after it (ZF alone, the same for the whole
    // word and the byte; a test of the low byte stays one, of one higher bit becomes a bit test
    // and the jump one on CF, shorter than a test of a 32-bit mask), and a zero-extending load (of byte 3
    // where the next instruction sets the flags anew, a shift being needed). True where rewritten on the
    // register.
    bool ByteOfKept(InstNode* n, u32 k, const x86::Mem& m, const State& cur) {
        if (m.size() != 1 || m.hasIndex() || !BaseIsCpu(m, cpu_)) return false;
        const s64 d = m.offset() - FIRST;
        if (d < 0 || d >= 4 * (s64)SLOTS) return false;
        const u32 s = (u32)(d / 4), b = (u32)(d % 4);
        if (!(chosen_ & (1u << s)) || !(cur.cached & (1u << s)) || n->opCount() != 2) return false;
        BaseNode* next = n->next();
        const InstId nextId = next != nullptr && next->isInst() ? next->as<InstNode>()->id() : 0;
        if (n->id() == x86::Inst::kIdTest && k == 0 && n->op(1).isImm() &&
            (nextId == x86::Inst::kIdJz || nextId == x86::Inst::kIdJnz)) {
            const u32 mask = (u32)(n->op(1).as<Imm>().valueAs<u8>()) << (8 * b);
            n->setOp(0, regs_[s]);
            if (mask <= 0xFF) {
                n->setOp(0, regs_[s].r8()); // the low byte's test: an 8-bit immediate
                n->setOp(1, imm(mask));
            } else if ((mask & (mask - 1)) == 0) {
                n->setId(x86::Inst::kIdBt);
                n->setOp(1, imm(__builtin_ctz(mask)));
                // ZF set where the bit is clear: CF clear.
                next->as<InstNode>()->setId(nextId == x86::Inst::kIdJz ? x86::Inst::kIdJnc
                                                                       : x86::Inst::kIdJc);
            } else {
                n->setOp(1, imm(mask));
            }
            return true;
        }
        if (n->id() == x86::Inst::kIdMovzx && k == 1 && n->op(0).isReg() && n->op(0).as<x86::Reg>().isGpd()) {
            const x86::Gp dst = n->op(0).as<x86::Gp>();
            if (b == 0) {
                n->setOp(1, regs_[s].r8());
                return true;
            }
            if (b == 3 && (nextId == x86::Inst::kIdCmp || nextId == x86::Inst::kIdTest)) {
                n->setId(x86::Inst::kIdMov);
                n->setOp(1, regs_[s]);
                BaseNode* saved = cc_.cursor();
                cc_.setCursor(n);
                cc_.shr(dst, 24);
                cc_.setCursor(saved);
                return true;
            }
        }
        return false;
    }

    void Instruction(InstNode* n, State& cur, bool& reachable) {
        const InstId id = n->id();
        if (const int k = LabelOperand(n); k >= 0) {
            Jump(n, k, cur);
            if (id == x86::Inst::kIdJmp) reachable = false;
            return;
        }
        if (id == x86::Inst::kIdLea) return;
        InstRWInfo rw;
        bool haveRw = false, queried = false;
        for (u32 k = 0; k < n->opCount(); ++k) {
            if (!n->op(k).isMem()) continue;
            const x86::Mem m = n->op(k).as<x86::Mem>();
            if (!BaseIsCpu(m, cpu_)) continue;
            const int s = SlotOf(m, cpu_);
            // Neither a kept word nor one held in a register: nothing to do.
            if (!(s >= 0 && (chosen_ & (1u << s))) && (Overlapped(m, cpu_) & cur.cached) == 0) continue;
            if (!queried) {
                haveRw = InstAPI::queryRWInfo(Arch::kX64, n->baseInst(), n->operands(), n->opCount(), &rw) ==
                         kErrorOk;
                queried = true;
            }
            const bool reads = !haveRw || rw.operand(k).isRead();
            const bool writes = !haveRw || rw.operand(k).isWrite();
            if (s >= 0 && (chosen_ & (1u << s)) && haveRw &&
                !(IsBitTest(id) && n->opCount() > 1 && n->op(1).isReg())) {
                const u32 bit = 1u << s;
                n->setOp(k, regs_[s]);
                if (InstAPI::validate(Arch::kX64, n->baseInst(), n->operands(), n->opCount(),
                                      ValidationFlags::kEnableVirtRegs) == kErrorOk) {
                    if (reads && !(cur.cached & bit)) Load(n, bit);
                    if (reads) cur.cached |= bit;
                    if (writes) cur.cached |= bit, cur.dirty |= bit;
                    continue;
                }
                n->setOp(k, m);
            }
            if (ByteOfKept(n, k, m, cur)) continue;
            const u32 touched = Overlapped(m, cpu_) & cur.cached;
            Store(n, touched & cur.dirty);
            cur.dirty &= ~touched;
            if (writes) cur.cached &= ~touched;
        }
        if (id == x86::Inst::kIdJmp) { // to an address in a register
            Flush(n, cur);
            reachable = false;
        }
    }

    // Register references of each virtual register (operands and addresses); those that calls
    // or the function's arguments name are pinned (never renamed).
    void CountReferences() {
        refs_.assign(cc_.virtRegs().size(), 0);
        pinned_.assign(cc_.virtRegs().size(), false);
        intoKept_.assign(cc_.virtRegs().size(), false);
        const auto count = [&](const Operand_& op) {
            if (op.isReg() && Operand::isVirtId(op.id())) ++refs_[Operand::virtIdToIndex(op.id())];
            if (op.isMem()) {
                const x86::Mem& m = op.as<x86::Mem>();
                if (m.hasBaseReg() && Operand::isVirtId(m.baseId()))
                    ++refs_[Operand::virtIdToIndex(m.baseId())];
                if (m.hasIndex() && Operand::isVirtId(m.indexId()))
                    ++refs_[Operand::virtIdToIndex(m.indexId())];
            }
        };
        for (BaseNode* n = cc_.firstNode(); n != nullptr; n = n->next()) {
            if (n->type() == NodeType::kInvoke) {
                InvokeNode* in = n->as<InvokeNode>();
                for (u32 a = 0; a < in->argCount(); ++a)
                    for (u32 v = 0; v < Globals::kMaxValuePack; ++v)
                        if (in->arg(a, v).isReg()) Pin(in->arg(a, v).id());
                for (u32 v = 0; v < Globals::kMaxValuePack; ++v)
                    if (in->ret(v).isReg()) Pin(in->ret(v).id());
            }
            if (n->type() == NodeType::kFunc) {
                FuncNode* f = n->as<FuncNode>();
                for (u32 a = 0; a < f->argCount(); ++a)
                    for (u32 v = 0; v < Globals::kMaxValuePack; ++v)
                        if (f->argPack(a)[v].isReg()) Pin(f->argPack(a)[v].id());
            }
            if (n->isInst()) {
                const InstNode* in = n->as<InstNode>();
                for (u32 k = 0; k < in->opCount(); ++k)
                    count(in->op(k));
                if (in->id() == x86::Inst::kIdMov && in->opCount() == 2 && IsKept(in->op(0)) &&
                    in->op(1).isReg() && Operand::isVirtId(in->op(1).id()))
                    intoKept_[Operand::virtIdToIndex(in->op(1).id())] = true;
            }
        }
    }

    void Pin(u32 id) {
        if (Operand::isVirtId(id)) pinned_[Operand::virtIdToIndex(id)] = true;
    }
    bool IsKept(const Operand_& op) const {
        if (!op.isReg()) return false;
        for (u32 m = chosen_; m != 0; m &= m - 1)
            if (regs_[__builtin_ctz(m)].id() == op.id()) return true;
        return false;
    }
    // A plain instruction of a straight line (no jump, call, label).
    static bool Straight(const BaseNode* n) {
        return n != nullptr && n->type() == NodeType::kInst && LabelOperand(n->as<InstNode>()) < 0 &&
               n->as<InstNode>()->id() != x86::Inst::kIdJmp;
    }
    // References of register id among n's operands: as registers (regs) and in addresses (mems).
    static void Uses(const InstNode* n, u32 id, u32& regs, u32& mems) {
        regs = mems = 0;
        for (u32 k = 0; k < n->opCount(); ++k) {
            const Operand_& op = n->op(k);
            if (op.isReg() && op.id() == id) ++regs;
            if (op.isMem()) {
                const x86::Mem& m = op.as<x86::Mem>();
                if (m.hasBaseReg() && m.baseId() == id) ++mems;
                if (m.hasIndex() && m.indexId() == id) ++mems;
            }
        }
    }
    static bool Rename(InstNode* n, u32 from, const x86::Gp& to) {
        for (u32 k = 0; k < n->opCount(); ++k)
            if (n->op(k).isReg() && n->op(k).id() == from) n->op(k).as<BaseReg>().setId(to.id());
        return InstAPI::validate(Arch::kX64, n->baseInst(), n->operands(), n->opCount(),
                                 ValidationFlags::kEnableVirtRegs) == kErrorOk;
    }

    // The emitters work on a temporary copy of a register (mov t, R; op t; mov R', t): where R'
    // is a kept register that the copy's straight line does not otherwise name, the line works
    // on R' itself (and where R is R', without the copies); a copy of a kept register read once
    // gives way to the register (mov t, R; op x, t).
    void Coalesce() {
        constexpr u32 REACH = 16;
        CountReferences();
        for (BaseNode* n = cc_.firstNode(); n != nullptr;) {
            BaseNode* following = n->next();
            InstNode* first = Straight(n) ? n->as<InstNode>() : nullptr;
            if (first == nullptr || first->id() != x86::Inst::kIdMov || first->opCount() != 2 ||
                !first->op(0).isReg() || !first->op(0).as<x86::Reg>().isGpd() ||
                !Operand::isVirtId(first->op(0).id()) || pinned_[Operand::virtIdToIndex(first->op(0).id())] ||
                IsKept(first->op(0))) {
                n = following;
                continue;
            }
            const u32 t = first->op(0).id();
            const u32 total = refs_[Operand::virtIdToIndex(t)];
            // Neither way applies to a copy no kept register takes or gives (most of them).
            if (!intoKept_[Operand::virtIdToIndex(t)] && !(total == 2 && IsKept(first->op(1)))) {
                n = following;
                continue;
            }
            // Into the kept register the line ends in.
            std::vector<InstNode*> line;
            u32 seen = 1;
            bool done = false;
            for (BaseNode* m = first->next(); m != nullptr && line.size() < REACH && Straight(m);
                 m = m->next()) {
                InstNode* in = m->as<InstNode>();
                u32 regs, mems;
                Uses(in, t, regs, mems);
                if (mems != 0) break;
                seen += regs;
                if (in->id() == x86::Inst::kIdMov && in->opCount() == 2 && IsKept(in->op(0)) &&
                    in->op(1).isReg() && in->op(1).id() == t && seen == total) {
                    const x86::Gp k = in->op(0).as<x86::Gp>();
                    bool clear = true;
                    for (InstNode* between : line) {
                        u32 kr, km;
                        Uses(between, k.id(), kr, km);
                        if (kr + km != 0) clear = false;
                    }
                    if (clear) {
                        bool valid = true;
                        for (InstNode* between : line)
                            valid = Rename(between, t, k) && valid;
                        if (valid) {
                            following = in->next();
                            cc_.removeNode(in);
                            if (first->op(1).isReg() && first->op(1).id() == k.id())
                                cc_.removeNode(first);
                            else
                                first->op(0).as<BaseReg>().setId(k.id());
                            done = true;
                        } else {
                            for (InstNode* between : line)
                                Rename(between, k.id(), first->op(0).as<x86::Gp>());
                        }
                    }
                    break;
                }
                if (seen >= total) break;
                line.push_back(in);
            }
            if (!done && total == 2 && IsKept(first->op(1))) {
                // Into the one instruction that reads the copy.
                const u32 k = first->op(1).id();
                for (BaseNode* m = first->next(); m != nullptr && Straight(m); m = m->next()) {
                    InstNode* in = m->as<InstNode>();
                    u32 regs, mems, kr, km;
                    Uses(in, t, regs, mems);
                    Uses(in, k, kr, km);
                    if (regs + mems == 0) {
                        if (kr + km != 0) break;
                        continue;
                    }
                    InstRWInfo rw;
                    if (mems != 0 || regs != 1 ||
                        InstAPI::queryRWInfo(Arch::kX64, in->baseInst(), in->operands(), in->opCount(),
                                             &rw) != kErrorOk)
                        break;
                    bool readOnly = true;
                    for (u32 j = 0; j < in->opCount(); ++j)
                        if (in->op(j).isReg() && in->op(j).id() == t && !rw.operand(j).isReadOnly())
                            readOnly = false;
                    if (!readOnly) break;
                    std::vector<Operand> saved(in->operands(), in->operands() + in->opCount());
                    if (Rename(in, t, first->op(1).as<x86::Gp>())) {
                        cc_.removeNode(first);
                    } else {
                        for (u32 j = 0; j < in->opCount(); ++j)
                            in->setOp(j, saved[j]);
                    }
                    break;
                }
            }
            n = following;
        }
    }

    x86::Compiler& cc_;
    x86::Gp cpu_;
    Label coldStart_;
    LabelNode* exitNode_ = nullptr;
    Label exitLabel_;
    u32 chosen_ = 0;
    x86::Gp regs_[SLOTS];
    bool cold_ = false;
    std::vector<bool> coldLabels_;
    // Kept from compile to compile with their lists of ways (compiles run on one thread); the
    // first labelsUsed_ are this block's.
    static inline std::vector<LabelState> labels_;
    u32 labelsUsed_ = 0;
    std::vector<u32> refs_;
    std::vector<bool> pinned_;
    std::vector<bool> intoKept_; // copied into a kept register somewhere (mov K, t)
};

} // namespace

u32 jit_emit::RecordWordsToKeep(x86::Compiler& cc, const x86::Gp& cpu, const BaseNode* coldFrom,
                                const Label& rareFrom) {
    return RecordCache(cc, cpu, Label()).Chosen(coldFrom, rareFrom);
}

void jit_emit::KeepRecordInRegisters(x86::Compiler& cc, const x86::Gp& cpu, const Label& coldStart,
                                     u32 words) {
    RecordCache(cc, cpu, coldStart).Run(words);
}
