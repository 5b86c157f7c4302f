// Host registers assigned to a block's virtual registers without AsmJit's register allocator,
// whose control flow graph, liveness and checked local assignment cost most of a compile. The
// emitters take a new virtual register for each temporary and keep few live at once, so one
// pass of liveness over the block's basic blocks gives each register its live segments, and
// registers are handed out by first live point, each to a host register free over all of its
// segments: first those a use demands (a shift's count, the flags' high byte), then those live
// across a helper call (callee-saved, else pushed around the call), then the rest. A 32-bit
// move between two registers that get the same host register is dropped where nothing reads the
// destination's upper half (which the move would clear). A block this pass cannot take (no
// register left, an operand form it does not know) is left untouched for the allocator.
//
// The block's frame is empty: the way into compiled code keeps the callee-saved registers for
// the whole chain of blocks and enters it with the stack aligned for a call, and nothing spills,
// so a block's entries, calls and links touch no stack (only a call that pushes values around
// it keeps the alignment).
#include <algorithm>
#include <array>
#include <vector>

#include "recompiler/emit_common.h"

using namespace asmjit;

// After a lambda's parameters: its calls inlined (the compiler kept some of the scan's as calls).
#define ALWAYS_INLINE __attribute__((always_inline))

namespace {

constexpr u32 NONE = ~0u;
constexpr u8 NO_REG = 0xFF;
constexpr u32 GP_COUNT = 16;

// Callee-saved registers of the host's calling convention: the only ones a value may hold
// across a helper call.
constexpr u32 CALLEE_SAVED =
    (1u << x86::Gp::kIdBx) | (1u << x86::Gp::kIdBp) | (1u << 12) | (1u << 13) | (1u << 14) | (1u << 15);
// By preference: the registers that need no REX prefix first, then the rest.
constexpr std::array<u8, 15> ORDER_FREE = {0, 1, 2, 6, 7, 8, 9, 10, 11, 3, 5, 13, 14, 15, 12};
// For a value live across a call; a base of r12 needs a SIB byte.
constexpr std::array<u8, 6> ORDER_SAVED = {3, 5, 13, 14, 15, 12};

constexpr u8 REG = jit_emit::OPERAND_REG, BASE = jit_emit::OPERAND_BASE, INDEX = jit_emit::OPERAND_INDEX;

// One operand holding a virtual register at one node.
struct Use {
    Operand_* op; // rewritten in place (null: a call's or the function's value, lowered later)
    u32 var;
    u32 node; // its node's index
    u8 part;
    bool read, write, kill;
};

enum class Kind : u8 { PLAIN, LABEL, JUMP, BRANCH, INDIRECT, RET, CALL, LINK };

// A node the lowering after the assignment changes: the function's entry, a call, a link, a
// return, or a 32-bit move between two registers that may get one host register.
struct Lowered {
    BaseNode* node;
    u32 at; // its index
    Kind kind;
    u32 var; // a move's destination
};

struct Block {
    u32 first, last;              // node indices
    u32 usesBegin, usesEnd;       // its nodes' uses
    u32 next = NONE;              // where it falls through
    u32 target = NONE;            // a jump's target label
    JumpNode* indirect = nullptr; // an indirect jump (its annotation's labels)
};

struct Var {
    u32 lo = NONE; // its first live point (four a node: reads, a call's clobbering, writes)
    u8 fixed = NO_REG;
    u8 hint = NO_REG;
    u8 phys = NO_REG;
    bool xmm = false, high8 = false, low8 = false;
    bool wide = false;   // read or written as 64 bits somewhere (an address, a call's argument)
    bool unread = false; // named where neither read nor written (so maybe never live)
};

// The reads and writes of the operands of the most common forms, as the instruction database
// gives them (asking it costs a compile several percent); false for any other form.
bool CommonForm(const InstNode& in, OpRWFlags& first, OpRWFlags& second) {
    using namespace x86;
    const u32 count = in.opCount();
    const InstId id = in.id();
    if (count == 1) {
        if (id != Inst::kIdInc && id != Inst::kIdDec && id != Inst::kIdNot && id != Inst::kIdNeg)
            return false;
        first = OpRWFlags::kRW;
        return true;
    }
    if (count != 2) return false;
    second = OpRWFlags::kRead;
    switch (id) {
    case Inst::kIdMov:
    case Inst::kIdMovzx:
    case Inst::kIdMovsx:
    case Inst::kIdMovsxd:
    case Inst::kIdLea:
        first = OpRWFlags::kWrite;
        return true;
    case Inst::kIdAdd:
    case Inst::kIdSub:
    case Inst::kIdAnd:
    case Inst::kIdOr:
    case Inst::kIdXor:
    case Inst::kIdAdc:
    case Inst::kIdSbb:
        first = OpRWFlags::kRW;
        return true;
    case Inst::kIdCmp:
    case Inst::kIdTest:
        first = OpRWFlags::kRead;
        return true;
    case Inst::kIdShl:
    case Inst::kIdShr:
    case Inst::kIdSar:
    case Inst::kIdRol:
    case Inst::kIdRor:
        first = OpRWFlags::kRW; // by a constant (a count in a register is CL: the database's)
        return in.op(1).isImm();
    default:
        return false;
    }
}

bool IsJump(InstId id) {
    return id >= x86::Inst::kIdJa && id <= x86::Inst::kIdJz && id != x86::Inst::kIdJecxz;
}

// Whether a bit of m in [lo, hi] is set (skip: bits left out, or null).
inline bool AnySet(const u64* m, const u64* skip, u32 lo, u32 hi) {
    if (lo > hi) return false;
    const u32 first = lo / 64, last = hi / 64;
    const u64 head = ~0ull << (lo % 64), tail = hi % 64 == 63 ? ~0ull : (1ull << (hi % 64 + 1)) - 1;
    if (first == last) return (m[first] & ~(skip ? skip[first] : 0) & head & tail) != 0;
    if (m[first] & ~(skip ? skip[first] : 0) & head) return true;
    for (u32 w = first + 1; w < last; ++w)
        if (m[w] & ~(skip ? skip[w] : 0)) return true;
    return (m[last] & ~(skip ? skip[last] : 0) & tail) != 0;
}

// Sets the bits of m in [lo, hi].
inline void SetRange(u64* m, u32 lo, u32 hi) {
    if (lo > hi) return;
    const u32 first = lo / 64, last = hi / 64;
    const u64 head = ~0ull << (lo % 64), tail = hi % 64 == 63 ? ~0ull : (1ull << (hi % 64 + 1)) - 1;
    if (first == last) {
        m[first] |= head & tail;
        return;
    }
    m[first] |= head;
    for (u32 w = first + 1; w < last; ++w)
        m[w] = ~0ull;
    m[last] |= tail;
}

struct Segment {
    u32 var, lo, hi;
};

// The live segments of the registers, in one walk from the last node back (E and L: room for
// a point a register and a bit a register). A register live both into a block and out of the
// one before it keeps one segment over both (the point between them, the fourth of a node, is
// in no call's or named register's, and in another segment only with the point before it), so
// at each block's end only the registers whose liveness changes there cost anything.
void LiveSegments(const Use* U, const Block* blocks, u32 blockCount, const u64* O, u32 words, u32* E, u64* L,
                  std::vector<Segment>& segments) {
    segments.clear();
    u32 nextFirst = 0; // the first node of the block after the one walked
    for (u32 b = blockCount; b-- > 0;) {
        const Block& bl = blocks[b];
        const u64* o = &O[(size_t)b * words];
        for (u32 w = 0; w < words; ++w) {
            for (u64 bits = L[w] & ~o[w]; bits; bits &= bits - 1) {
                const u32 v = w * 64 + (u32)__builtin_ctzll(bits);
                segments.push_back({v, 4 * nextFirst, E[v]});
            }
            for (u64 bits = o[w] & ~L[w]; bits; bits &= bits - 1)
                E[w * 64 + (u32)__builtin_ctzll(bits)] = 4 * bl.last + 2;
            L[w] = o[w];
        }
        // The block's uses from its last node back, a node's writes before its reads.
        const u32 first = bl.usesBegin;
        for (u32 end = bl.usesEnd; end > first;) {
            const u32 p = U[end - 1].node;
            u32 begin = end - 1;
            while (begin > first && U[begin - 1].node == p)
                --begin;
            for (u32 i = begin; i < end; ++i) {
                const Use u = U[i];
                if (!u.write) continue;
                u64& word = L[u.var / 64];
                const u64 bit = 1ull << (u.var % 64);
                if (!(word & bit)) E[u.var] = 4 * p + 2; // written, never read
                if (u.kill) {
                    segments.push_back({u.var, 4 * p + 2, E[u.var]});
                    word &= ~bit;
                } else {
                    word |= bit;
                }
            }
            for (u32 i = begin; i < end; ++i) {
                const Use u = U[i];
                u64& word = L[u.var / 64];
                const u64 bit = 1ull << (u.var % 64);
                if (!u.read || (word & bit)) continue;
                E[u.var] = 4 * p;
                word |= bit;
            }
            end = begin;
        }
        nextFirst = bl.first;
    }
    for (u32 w = 0; w < words; ++w)
        for (u64 bits = L[w]; bits; bits &= bits - 1) {
            const u32 v = w * 64 + (u32)__builtin_ctzll(bits);
            segments.push_back({v, 4 * nextFirst, E[v]});
        }
}

// The moves of a call's arguments into their registers, as if all at once (a register may be
// another's source and destination).
struct Move {
    u8 dst;
    u8 src; // NO_REG: the immediate
    Imm value;
    bool wide;
};

// The assignment as a pass over one block's node list, in phases: Scan (uses, basic blocks and
// the nodes lowered later), Liveness, Segments, Assign and Rewrite. One pass object serves every
// block: its lists keep their memory from block to block (compiles run on the emulation thread
// alone), each phase fills its own anew. Until Rewrite the node list is untouched, so a phase
// that fails leaves the block to the allocator.
class RegisterPass {
  public:
    bool Run(x86::Compiler& cc, FuncNode* func, const std::vector<InvokeNode*>& links);

  private:
    bool Scan();
    bool ScanNode(BaseNode* n);
    void CloseBlock(u32 last, u32 usesEnd, bool fallsThrough);
    Use* UseOf(Operand_* op, u32 id, u8 part, bool read, bool write, bool kills);
    void RegOperand(Operand_& op, bool read, bool write, u32 phys);
    void MemOperand(Operand_& op);
    bool ScanFunc(FuncNode* f);
    bool ScanCall(InvokeNode* call, Kind& kind);
    bool ScanReturn(InstNode* in);
    bool ScanInst(InstNode* in, u32 usesBegin, Kind& kind, u32& label);
    bool Liveness();
    void Segments();
    bool Assign();
    void Rewrite();
    void EmitMoves();

    x86::Compiler* compiler = nullptr;
    FuncNode* func = nullptr;
    const std::vector<InvokeNode*>* links = nullptr;
    u32 varCount = 0, words = 0, useCount = 0, labelCount = 0, nodeCount = 0, blockCount = 0;

    std::vector<Var> vars;
    // The uses go into a buffer kept large enough for any node's before each node: the scan
    // writes them through plain pointers (a vector's push_back reloads its ends at every use).
    std::vector<Use> useStore = std::vector<Use>(4096);
    static constexpr u32 NODE_USES = 64; // a node's uses at most (operands, a call's arguments)
    // The scan's state: where it writes, the node it is at, the basic block it is building (its
    // rows of gen and kill), the host registers the node names.
    Use* U = nullptr;
    Var* V = nullptr;
    u32 useCapacity = 0, rows = 0, scanned = 0, blockedHere = 0;
    u64 *genRow = nullptr, *killRow = nullptr;
    bool ok = true, open = false, hasCode = false;
    InstRWInfo rw;
    std::vector<Lowered> lowered;
    std::vector<u32> calls;                   // node indices
    std::vector<std::pair<u32, u32>> blocked; // node index, host registers it names
    std::vector<u32> labelBlock;
    // Basic blocks, built along the scan: a label starts one, a jump or a return ends one. Each
    // has the registers it reads before writing them (gen) and those it writes whole (kill).
    std::vector<Block> blocks;
    std::vector<u64> gen, kill;
    std::vector<u64> in, out; // live into and out of each block
    std::vector<u32> succ, succBegin;
    std::vector<u8> backTarget;
    std::vector<Segment> segments;
    std::vector<u32> liveEnd;
    std::vector<u64> live;
    // Each register's segments together (segBegin: where its own start in segs).
    std::vector<u32> segBegin;
    std::vector<std::pair<u32, u32>> segs;
    std::vector<u32> fill;
    std::vector<u64> taken; // general, then vector registers
    std::vector<u64> callPoints;
    std::vector<u32> order;
    std::vector<u8> saved;
    std::vector<u32> pushed;
    std::vector<Move> moves;
};

bool RegisterPass::Run(x86::Compiler& cc, FuncNode* f, const std::vector<InvokeNode*>& l) {
    compiler = &cc;
    func = f;
    links = &l;
    if (!Scan() || !Liveness()) return false;
    Segments();
    if (!Assign()) return false;
    Rewrite();
    return true;
}

// Scan: each node's uses (in node order, a node's together), the basic blocks with their gen
// and kill, the calls and named host registers, and the nodes Rewrite lowers. False on a node or
// operand form the pass does not know.
bool RegisterPass::Scan() {
    x86::Compiler& cc = *compiler;
    varCount = (u32)cc.virtRegs().size();
    vars.assign(varCount, Var{});
    for (u32 i = 0; i < varCount; ++i) {
        const VirtReg* v = cc.virtRegs()[i];
        if (v->isStack() || v->isFixed()) return false;
        if (v->group() == RegGroup::kVec)
            vars[i].xmm = true;
        else if (v->group() != RegGroup::kGp)
            return false;
    }
    V = vars.data();
    words = (varCount + 63) / 64;
    U = useStore.data();
    useCount = 0;
    useCapacity = (u32)useStore.size();
    lowered.clear();
    calls.clear();
    blocked.clear();
    labelCount = (u32)cc.code()->labelCount();
    labelBlock.assign(labelCount, NONE);
    blocks.clear();
    // A row of gen and kill a block, zeroed up to rows; more grow them.
    rows = labelCount + 16;
    gen.assign((size_t)rows * words, 0);
    kill.assign((size_t)rows * words, 0);
    genRow = killRow = nullptr;
    ok = true;
    open = hasCode = false;
    scanned = 0;
    for (BaseNode* n = cc.firstNode(); n != nullptr; n = n->next(), ++scanned)
        if (!ScanNode(n)) return false;
    nodeCount = scanned;
    if (open) CloseBlock(nodeCount - 1, useCount, false);
    blockCount = (u32)blocks.size();
    for (Block& b : blocks)
        if (b.next >= blockCount) b.next = NONE;
    return true;
}

// One node of the scan: the basic block it is in, its uses, and the block it ends.
bool RegisterPass::ScanNode(BaseNode* n) {
    if (useCount + NODE_USES > useCapacity) {
        useStore.resize(2 * useStore.size());
        U = useStore.data();
        useCapacity = (u32)useStore.size();
    }
    const u32 usesBegin = useCount;
    Kind kind = Kind::PLAIN;
    u32 label = NONE;
    blockedHere = 0;
    // The basic block the node is in, before its uses go into the block's gen and kill.
    if ((n->isFunc() || n->isLabel()) && open && hasCode) CloseBlock(scanned - 1, usesBegin, true);
    if (!open) {
        blocks.push_back({scanned, scanned, usesBegin, usesBegin});
        if (blocks.size() > rows) {
            rows *= 2;
            gen.resize((size_t)rows * words, 0);
            kill.resize((size_t)rows * words, 0);
        }
        genRow = &gen[(blocks.size() - 1) * words];
        killRow = &kill[(blocks.size() - 1) * words];
        open = true;
        hasCode = false;
    }
    if (n->isFunc()) {
        kind = Kind::LABEL;
        if (!ScanFunc(n->as<FuncNode>())) return false;
    } else if (n->isLabel()) {
        kind = Kind::LABEL;
    } else if (n->isInvoke()) {
        if (!ScanCall(n->as<InvokeNode>(), kind)) return false;
    } else if (n->isFuncRet()) {
        kind = Kind::RET;
        if (!ScanReturn(n->as<InstNode>())) return false;
    } else if (n->isInst()) {
        if (!ScanInst(n->as<InstNode>(), usesBegin, kind, label)) return false;
    } else if (n->type() != NodeType::kSentinel && n->type() != NodeType::kComment &&
               n->type() != NodeType::kSection) {
        return false; // alignment, data: not in a block's code
    }
    if (!ok) return false;
    if (blockedHere) blocked.push_back({scanned, blockedHere});
    for (u32 i = usesBegin; i < useCount; ++i)
        if (U[i].kill) killRow[U[i].var / 64] |= 1ull << (U[i].var % 64);
    if (kind == Kind::LABEL) {
        const u32 id = n->as<LabelNode>()->labelId();
        if (id < labelCount) labelBlock[id] = (u32)blocks.size() - 1;
        return true;
    }
    hasCode = true;
    switch (kind) {
    case Kind::JUMP:
    case Kind::BRANCH:
        blocks.back().target = label;
        CloseBlock(scanned, useCount, kind == Kind::BRANCH);
        break;
    case Kind::INDIRECT:
        blocks.back().indirect = n->as<JumpNode>();
        CloseBlock(scanned, useCount, false);
        break;
    case Kind::RET:
        CloseBlock(scanned, useCount, false);
        break;
    default:
        break;
    }
    return true;
}

void RegisterPass::CloseBlock(u32 last, u32 usesEnd, bool fallsThrough) {
    blocks.back().last = last;
    blocks.back().usesEnd = usesEnd;
    if (fallsThrough) blocks.back().next = (u32)blocks.size();
    open = false;
}

// A use of the virtual register id at the node being scanned, or null where it is none.
inline ALWAYS_INLINE Use* RegisterPass::UseOf(Operand_* op, u32 id, u8 part, bool read, bool write,
                                              bool kills) {
    const u32 var = Operand::virtIdToIndex(id);
    if (var >= varCount) return nullptr;
    if (!read && !write) V[var].unread = true;
    // Read before any write of the block (the node's own writes come after its reads).
    if (read && !(killRow[var / 64] >> (var % 64) & 1)) genRow[var / 64] |= 1ull << (var % 64);
    U[useCount] = {op, var, scanned, part, read, write, kills};
    return &U[useCount++];
}

// A register operand: virtual ones are uses, host ones block that register there. read and
// write as the instruction uses it (neither: only rewritten, as the second of a zeroing xor).
inline ALWAYS_INLINE void RegisterPass::RegOperand(Operand_& op, bool read, bool write, u32 phys) {
    const BaseReg& r = op.as<BaseReg>();
    if (!Operand::isVirtId(r.id())) {
        if (r.group() == RegGroup::kGp)
            blockedHere |= 1u << r.id();
        else
            ok = false;
        return;
    }
    // A write of 32 bits or more replaces the whole register; a narrower one keeps the rest.
    const bool kills = write && !read && (r.group() == RegGroup::kVec || r.size() >= 4);
    Use* u = UseOf(&op, r.id(), REG, read || (write && !kills), write, kills);
    if (u == nullptr) {
        ok = false;
        return;
    }
    Var& v = V[u->var];
    if (phys != NO_REG) {
        if (v.fixed != NO_REG && v.fixed != phys) ok = false;
        v.fixed = (u8)phys;
    }
    if (r.type() == RegType::kX86_GpbHi) v.high8 = true;
    if (r.group() == RegGroup::kGp && r.size() > 4) v.wide = true;
}

inline ALWAYS_INLINE void RegisterPass::MemOperand(Operand_& op) {
    const BaseMem& m = op.as<BaseMem>();
    if (m.hasBaseReg()) {
        if (Operand::isVirtId(m.baseId())) {
            if (Use* u = UseOf(&op, m.baseId(), BASE, true, false, false))
                V[u->var].wide = true;
            else
                ok = false;
        } else if (m.baseType() != RegType::kX86_Rip) {
            blockedHere |= 1u << m.baseId();
        }
    }
    if (m.hasIndexReg()) {
        if (Operand::isVirtId(m.indexId())) {
            if (Use* u = UseOf(&op, m.indexId(), INDEX, true, false, false))
                V[u->var].wide = true;
            else
                ok = false;
        } else {
            blockedHere |= 1u << m.indexId();
        }
    }
}

// The function's entry: its arguments written there.
bool RegisterPass::ScanFunc(FuncNode* f) {
    if (f != func) return false;
    for (u32 a = 0; a < f->argCount(); ++a) {
        const RegOnly& r = f->argPack(a)[0];
        if (!r.isReg() || !Operand::isVirtId(r.id()) || f->argPack(a)[1].isReg()) return false;
        if (Use* u = UseOf(nullptr, r.id(), REG, false, true, true)) {
            if (!vars[u->var].xmm) vars[u->var].hint = (u8)f->detail().arg(a).regId();
        } else {
            return false;
        }
    }
    lowered.push_back({f, scanned, Kind::LABEL, NONE});
    return true;
}

// A helper call or a link (kind says which): its target, arguments and value.
bool RegisterPass::ScanCall(InvokeNode* call, Kind& kind) {
    const std::vector<InvokeNode*>& links = *this->links;
    kind = std::find(links.begin(), links.end(), call) != links.end() ? Kind::LINK : Kind::CALL;
    Operand_& target = call->op(0);
    if (target.isReg()) {
        RegOperand(target, true, false, NO_REG);
    } else if (!target.isImm()) {
        return false;
    }
    if (call->argCount() + 2 > NODE_USES) return false;
    for (u32 a = 0; a < call->argCount(); ++a) {
        Operand_& arg = call->arg(a, 0);
        if (call->arg(a, 1).isReg() || !call->detail().arg(a).isReg()) return false;
        if (arg.isReg()) {
            if (!Operand::isVirtId(arg.id())) return false;
            if (Use* u = UseOf(nullptr, arg.id(), REG, true, false, false)) {
                vars[u->var].hint = (u8)call->detail().arg(a).regId();
                vars[u->var].wide = true; // moved in whole
            } else
                return false;
        } else if (!arg.isImm()) {
            return false;
        }
    }
    if (call->ret(1).isReg()) return false;
    if (call->ret(0).isReg()) {
        if (!Operand::isVirtId(call->ret(0).id())) return false;
        if (Use* u = UseOf(nullptr, call->ret(0).id(), REG, false, true, true))
            vars[u->var].hint = x86::Gp::kIdAx;
        else
            return false;
    }
    if (kind == Kind::LINK) {
        // Its total is the block's: the return that follows becomes the link's jump.
        BaseNode* after = call->next();
        if (after == nullptr || !after->isFuncRet() || after->as<InstNode>()->opCount() != 1 ||
            !after->as<InstNode>()->op(0).isReg() || !call->ret(0).isReg() ||
            after->as<InstNode>()->op(0).id() != call->ret(0).id() || call->argCount() != 1 ||
            !call->arg(0, 0).isReg())
            return false;
    }
    calls.push_back(scanned);
    lowered.push_back({call, scanned, kind, NONE});
    return true;
}

bool RegisterPass::ScanReturn(InstNode* in) {
    if (in->opCount() > 1) return false;
    if (in->opCount() == 1) {
        if (!in->op(0).isReg()) return false;
        RegOperand(in->op(0), true, false, NO_REG);
        if (Operand::isVirtId(in->op(0).id())) vars[Operand::virtIdToIndex(in->op(0).id())].hint = 0;
    }
    lowered.push_back({in, scanned, Kind::RET, NONE});
    return true;
}

// An instruction: a jump (kind and its label), else its operands as the instruction reads and
// writes them.
bool RegisterPass::ScanInst(InstNode* in, u32 usesBegin, Kind& kind, u32& label) {
    const InstId id = in->id();
    if (in->hasExtraReg()) return false;
    if (IsJump(id)) {
        if (in->opCount() != 1) return false;
        if (in->op(0).isLabel()) {
            kind = id == x86::Inst::kIdJmp ? Kind::JUMP : Kind::BRANCH;
            label = in->op(0).id();
        } else if (id == x86::Inst::kIdJmp && in->type() == NodeType::kJump &&
                   in->as<JumpNode>()->hasAnnotation() && in->op(0).isReg()) {
            kind = Kind::INDIRECT;
            RegOperand(in->op(0), true, false, NO_REG);
        } else {
            return false;
        }
        return true;
    }
    if (id == x86::Inst::kIdRet || id == x86::Inst::kIdCall) return false;
    OpRWFlags common[2] = {OpRWFlags::kNone, OpRWFlags::kNone};
    const bool known = CommonForm(*in, common[0], common[1]);
    if (!known &&
        InstAPI::queryRWInfo(Arch::kX64, in->baseInst(), in->operands(), in->opCount(), &rw) != kErrorOk)
        return false;
    // xor or sub of a register with itself reads nothing of it (as the allocator sees it).
    const bool zeroes = (id == x86::Inst::kIdXor || id == x86::Inst::kIdSub || id == x86::Inst::kIdPxor ||
                         id == x86::Inst::kIdXorps) &&
                        in->opCount() == 2 && in->op(0).isReg() && in->op(0) == in->op(1);
    bool high8 = false;
    for (u32 k = 0; k < in->opCount(); ++k) {
        Operand_& op = in->op(k);
        if (op.isReg()) {
            bool read, write;
            u32 phys = NO_REG;
            if (zeroes) {
                read = false;
                write = k == 0;
            } else if (known) {
                read = Support::test(common[k], OpRWFlags::kRead);
                write = Support::test(common[k], OpRWFlags::kWrite);
            } else {
                const OpRWInfo& info = rw.operand(k);
                read = info.isRead();
                write = info.isWrite();
                if (info.hasPhysId()) phys = info.physId();
            }
            RegOperand(op, read, write, phys);
            high8 |= op.as<BaseReg>().type() == RegType::kX86_GpbHi;
        } else if (op.isMem()) {
            MemOperand(op);
        }
    }
    if (high8) // no REX prefix in this instruction
        for (u32 i = usesBegin; i < useCount; ++i)
            V[U[i].var].low8 = true;
    if (id == x86::Inst::kIdMov && useCount - usesBegin == 2 && in->opCount() == 2 && in->op(0).isReg() &&
        in->op(1).isReg() && in->op(0).as<BaseReg>().type() == RegType::kX86_Gpd &&
        in->op(1).as<BaseReg>().type() == RegType::kX86_Gpd)
        lowered.push_back({in, scanned, Kind::PLAIN, U[usesBegin].var});
    return true;
}

// Liveness: the registers live into and out of each basic block, to a fixed point.
bool RegisterPass::Liveness() {
    // Liveness, a bit per virtual register in each block, by sweeps from the last block back.
    // A sweep reads a later block's live-in as this sweep left it and an earlier one's (an edge
    // back) as the sweep before left it, so another sweep is needed only where the live-in of a
    // block that an edge back leads to changed.
    in.assign((size_t)blockCount * words, 0);
    out.assign((size_t)blockCount * words, 0);
    succ.clear();
    succBegin.resize(blockCount + 1);
    backTarget.assign(blockCount, 0);
    for (u32 b = 0; b < blockCount; ++b) {
        const Block& bl = blocks[b];
        succBegin[b] = (u32)succ.size();
        if (bl.next != NONE) succ.push_back(bl.next);
        if (bl.target != NONE) {
            if (bl.target >= labelCount || labelBlock[bl.target] == NONE) return false;
            succ.push_back(labelBlock[bl.target]);
        }
        if (bl.indirect != nullptr) {
            for (u32 label : bl.indirect->annotation()->labelIds()) {
                if (label >= labelCount || labelBlock[label] == NONE) return false;
                succ.push_back(labelBlock[label]);
            }
        }
        for (u32 k = succBegin[b]; k < succ.size(); ++k)
            if (succ[k] <= b) backTarget[succ[k]] = 1;
    }
    succBegin[blockCount] = (u32)succ.size();
    u64* const I = in.data();
    u64* const O = out.data();
    const u64* const G = gen.data();
    const u64* const K = kill.data();
    const u32* const SU = succ.data();
    const u32* const SUB = succBegin.data();
    for (bool again = true; again;) {
        again = false;
        for (u32 b = blockCount; b-- > 0;) {
            u64* o = &O[(size_t)b * words];
            for (u32 k = SUB[b]; k < SUB[b + 1]; ++k) {
                const u64* si = &I[(size_t)SU[k] * words];
                for (u32 w = 0; w < words; ++w)
                    o[w] |= si[w];
            }
            u64* i = &I[(size_t)b * words];
            const u64* g = &G[(size_t)b * words];
            const u64* k = &K[(size_t)b * words];
            bool changed = false;
            for (u32 w = 0; w < words; ++w) {
                const u64 v = g[w] | (o[w] & ~k[w]);
                changed |= v != i[w];
                i[w] = v;
            }
            again |= changed && backTarget[b];
        }
    }
    return true;
}

// Segments: each register's live segments and first point (from the liveness at the blocks'
// ends, one walk back over the uses).
void RegisterPass::Segments() {
    const Use* const U = useStore.data();
    Var* const V = vars.data();
    const u64* const O = out.data();
    // Live segments, at four points a node: its reads (0), a call's clobbering (1), its writes
    // (2). A register live into the block's entry (read on some way before any write) holds
    // whatever the entry leaves in it, as it would under the allocator.
    liveEnd.resize(varCount);
    live.assign(words, 0);
    LiveSegments(U, blocks.data(), blockCount, O, words, liveEnd.data(), live.data(), segments);
    // Each register's segments together, and its first point.
    segBegin.assign(varCount + 1, 0);
    for (const Segment& s : segments)
        ++segBegin[s.var + 1];
    for (u32 i = 0; i < varCount; ++i)
        segBegin[i + 1] += segBegin[i];
    segs.assign(segments.size(), {});
    {
        fill.assign(segBegin.begin(), segBegin.end() - 1);
        for (const Segment& s : segments) {
            segs[fill[s.var]++] = {s.lo, s.hi};
            Var& v = V[s.var];
            v.lo = std::min(v.lo, s.lo);
        }
    }
}

// Assign: a host register for each register, free over all of its segments (the named and
// the demanded first, then those across calls, then the rest); the registers each call pushes.
// False where one is left without.
bool RegisterPass::Assign() {
    Var* const V = vars.data();
    // Which points each host register is taken at: calls take the caller-saved ones, a named
    // host register its own.
    const u32 points = 4 * nodeCount;
    const u32 span = (points + 63) / 64;
    taken.assign((size_t)2 * GP_COUNT * span, 0);
    u64* const T = taken.data();
    const auto map = [&](u32 r, bool xmm) { return &T[(size_t)((xmm ? GP_COUNT : 0) + r) * span]; };
    callPoints.assign(span, 0);
    u64* const C = callPoints.data();
    for (u32 p : calls)
        C[(4 * p + 1) / 64] |= 1ull << ((4 * p + 1) % 64);
    for (u32 p : calls) {
        for (u32 r = 0; r < GP_COUNT; ++r) {
            if (!(CALLEE_SAVED >> r & 1)) SetRange(map(r, false), 4 * p + 1, 4 * p + 1);
            SetRange(map(r, true), 4 * p + 1, 4 * p + 1);
        }
    }
    for (const auto& [p, regs] : blocked)
        for (u32 r = 0; r < GP_COUNT; ++r)
            if (regs >> r & 1) SetRange(map(r, false), 4 * p, 4 * p + 2);
    const u32* const SB = segBegin.data();
    const std::pair<u32, u32>* const S = segs.data();
    // skipCalls: the calls' own marks left out.
    const auto fitsOver = [&](u32 var, u32 r, const u64* skip) ALWAYS_INLINE {
        const u64* m = map(r, V[var].xmm);
        for (u32 k = SB[var]; k < SB[var + 1]; ++k)
            if (AnySet(m, skip, S[k].first, S[k].second)) return false;
        return true;
    };
    const auto fits = [&](u32 var, u32 r, bool skipCalls = false) ALWAYS_INLINE {
        return skipCalls ? fitsOver(var, r, C) : fitsOver(var, r, nullptr);
    };
    const auto take = [&](u32 var, u32 r) ALWAYS_INLINE {
        V[var].phys = (u8)r;
        u64* m = map(r, V[var].xmm);
        for (u32 k = SB[var]; k < SB[var + 1]; ++k)
            SetRange(m, S[k].first, S[k].second);
    };
    // Live across a call: a callee-saved register holds it, else one the call's code saves.
    const auto crossesCall = [&](u32 var) {
        for (u32 k = SB[var]; k < SB[var + 1]; ++k)
            if (AnySet(C, nullptr, S[k].first, S[k].second)) return true;
        return false;
    };

    // Registers a use demands first, then those live across calls, then the rest, each by its
    // first point.
    order.clear();
    order.reserve(varCount);
    for (u32 i = 0; i < varCount; ++i)
        if (SB[i + 1] > SB[i]) order.push_back(i);
    // The emitters take registers about in the order of their first use, so the list is nearly
    // sorted already: an insertion sort moves the few that are not (ties keep their order).
    for (size_t k = 1; k < order.size(); ++k) {
        const u32 x = order[k], lo = V[x].lo;
        size_t j = k;
        for (; j > 0 && V[order[j - 1]].lo > lo; --j)
            order[j] = order[j - 1];
        order[j] = x;
    }
    saved.assign(varCount, 0);
    for (u32 i : order) {
        Var& v = V[i];
        saved[i] = crossesCall(i);
        if (v.fixed == NO_REG) continue;
        if (v.xmm || v.fixed >= GP_COUNT || !fits(i, v.fixed)) return false;
        take(i, v.fixed);
    }
    for (int pass = 0; pass < 2; ++pass)
        for (u32 i : order) {
            Var& v = V[i];
            if (v.phys != NO_REG || saved[i] != (pass == 0)) continue;
            if (v.xmm) {
                if (saved[i]) return false; // every vector register is the callee's
                for (u32 r = 0; r < GP_COUNT && v.phys == NO_REG; ++r)
                    if (fits(i, r)) take(i, r);
                if (v.phys == NO_REG) return false;
                continue;
            }
            u32 allowed = 0xFFFFu & ~(1u << x86::Gp::kIdSp);
            if (saved[i]) allowed &= CALLEE_SAVED;
            if (v.low8) allowed &= 0xFFu;
            if (v.high8) allowed &= 0x0Fu;
            if (v.hint != NO_REG && (allowed >> v.hint & 1) && fits(i, v.hint)) take(i, v.hint);
            const auto pick = [&](const auto& list) {
                for (u8 r : list)
                    if (v.phys == NO_REG && (allowed >> r & 1) && fits(i, r)) take(i, r);
            };
            if (saved[i])
                pick(ORDER_SAVED);
            else
                pick(ORDER_FREE);
            if (v.phys == NO_REG && saved[i]) {
                // More values across calls than the callee keeps: one is pushed around each call.
                allowed = 0xFFFFu & ~CALLEE_SAVED & ~(1u << x86::Gp::kIdSp) & (v.low8 ? 0xFFu : 0xFFFFu) &
                          (v.high8 ? 0x0Fu : 0xFFFFu);
                for (u8 r : ORDER_FREE)
                    if (v.phys == NO_REG && (allowed >> r & 1) && fits(i, r, true)) take(i, r);
            }
            if (v.phys == NO_REG) return false;
        }
    // The caller-saved registers each call pushes.
    pushed.assign(calls.size(), 0);
    for (u32 i : order) {
        if (!saved[i] || vars[i].xmm || (CALLEE_SAVED >> vars[i].phys & 1)) continue;
        for (size_t k = 0; k < calls.size(); ++k) {
            const u32 q = 4 * calls[k] + 1;
            for (u32 j = segBegin[i]; j < segBegin[i + 1]; ++j)
                if (segs[j].first <= q && q <= segs[j].second) pushed[k] |= 1u << vars[i].phys;
        }
    }

    for (const Var& v : vars)
        if (v.unread && v.phys == NO_REG)
            return false; // named, never live (a use read or written
                          // makes it live somewhere)
    return true;
}

// Rewrite: host registers in place of the virtual ones, and the lowered nodes (the entry's
// argument, calls, links, returns, moves that became no-ops) in host code. Changes the node
// list: runs only once the assignment is complete.
void RegisterPass::Rewrite() {
    x86::Compiler& cc = *compiler;
    const Use* const U = useStore.data();
    const Var* const V = vars.data();
    // From here the node list changes: host registers in place of the virtual ones.
    for (u32 i = 0; i < useCount; ++i)
        if (U[i].op != nullptr) jit_emit::SetOperandRegId(*U[i].op, U[i].part, V[U[i].var].phys);
    const auto physOf = [&](const Operand_& op) { return vars[Operand::virtIdToIndex(op.id())].phys; };
    u32 callIndex = 0;
    BaseNode* gone = nullptr; // the return a link took
    for (const Lowered& l : lowered) {
        BaseNode* n = l.node;
        if (n == gone) continue;
        if (l.kind == Kind::LABEL) {
            cc.setCursor(n);
            for (u32 a = 0; a < func->argCount(); ++a) {
                const u8 phys = vars[Operand::virtIdToIndex(func->argPack(a)[0].id())].phys;
                const u8 from = (u8)func->detail().arg(a).regId();
                if (phys != NO_REG && phys != from) cc.mov(x86::gpq(phys), x86::gpq(from));
            }
        } else if (l.kind == Kind::CALL || l.kind == Kind::LINK) {
            InvokeNode* call = n->as<InvokeNode>();
            cc.setCursor(n->prev());
            Operand target = call->op(0); // its register assigned already
            if (target.isReg()) target = x86::gpq(target.id());
            if (l.kind == Kind::LINK) {
                const u8 cycles = physOf(call->arg(0, 0));
                const u8 into = (u8)call->detail().arg(0).regId();
                if (target.isReg() && target.id() == into && cycles != into) {
                    cc.mov(x86::rax, target.as<x86::Gp>());
                    target = x86::rax;
                }
                if (cycles != into) cc.mov(x86::gpd(into), x86::gpd(cycles));
                cc.emit(x86::Inst::kIdJmp, target);
                gone = n->next(); // the return of its total
                cc.removeNode(gone);
                cc.removeNode(n);
                ++callIndex;
                continue;
            }
            const u32 saves = pushed[callIndex++];
            for (u32 r = 0; r < GP_COUNT; ++r)
                if (saves >> r & 1) cc.push(x86::gpq(r));
            // Compiled code runs with the stack aligned for a call (see MakeEnter); so it stays.
            const u32 pad = __builtin_popcount(saves) % 2 == 0 ? 0 : 8;
            if (pad) cc.sub(x86::rsp, pad);
            for (u32 a = 0; a < call->argCount(); ++a) {
                const Operand_& arg = call->arg(a, 0);
                const u8 into = (u8)call->detail().arg(a).regId();
                const bool wide = TypeUtils::sizeOf(call->detail().arg(a).typeId()) > 4;
                if (arg.isReg())
                    moves.push_back({into, physOf(arg), Imm(), wide});
                else
                    moves.push_back({into, NO_REG, arg.as<Imm>(), wide});
            }
            if (target.isReg()) {
                // A target in an argument's register moves to one no argument takes.
                for (const Move& m : moves)
                    if (m.dst == target.id()) {
                        moves.push_back({(u8)x86::Gp::kIdAx, (u8)target.id(), Imm(), true});
                        target = x86::rax;
                        break;
                    }
            }
            EmitMoves();
            cc.emit(x86::Inst::kIdCall, target);
            if (pad) cc.add(x86::rsp, pad);
            if (call->ret(0).isReg()) {
                const u8 phys = physOf(call->ret(0));
                if (phys != NO_REG && phys != x86::Gp::kIdAx) {
                    if (TypeUtils::sizeOf(call->detail().ret(0).typeId()) > 4)
                        cc.mov(x86::gpq(phys), x86::rax);
                    else
                        cc.mov(x86::gpd(phys), x86::eax);
                }
            }
            for (u32 r = GP_COUNT; r-- > 0;)
                if (saves >> r & 1) cc.pop(x86::gpq(r));
            cc.removeNode(n);
        } else if (l.kind == Kind::RET) {
            InstNode* in = n->as<InstNode>();
            cc.setCursor(n->prev());
            if (in->opCount() == 1 && in->op(0).id() != x86::Gp::kIdAx)
                cc.mov(x86::eax, x86::gpd(in->op(0).id()));
            cc.emit(x86::Inst::kIdRet);
            cc.removeNode(n);
        } else {
            // A move between two registers given the same host register goes: nothing reads the
            // upper half that its 32-bit form clears.
            const InstNode* in = n->as<InstNode>();
            if (in->op(0).id() == in->op(1).id() && !vars[l.var].wide) cc.removeNode(n);
        }
    }
    cc.setCursor(func->exitNode());
    cc.emit(x86::Inst::kIdRet);
}

// The moves of one call's arguments, a cycle broken by exchanges; then the immediates.
void RegisterPass::EmitMoves() {
    x86::Compiler& cc = *compiler;
    while (true) {
        bool any = false, progress = false;
        for (Move& m : moves) {
            if (m.dst == NO_REG || m.src == NO_REG) continue;
            any = true;
            bool read = false;
            for (const Move& o : moves)
                read |= &o != &m && o.dst != NO_REG && o.src == m.dst;
            if (read) continue;
            if (m.dst != m.src) cc.mov(x86::gpq(m.dst), x86::gpq(m.src));
            m.dst = NO_REG;
            progress = true;
        }
        if (!any) break;
        if (progress) continue;
        // A cycle: one exchange puts one value in place.
        for (Move& m : moves) {
            if (m.dst == NO_REG || m.src == NO_REG) continue;
            cc.xchg(x86::gpq(m.dst), x86::gpq(m.src));
            const u8 d = m.dst, s = m.src;
            m.dst = NO_REG;
            for (Move& o : moves)
                if (o.dst != NO_REG && o.src != NO_REG) o.src = o.src == d ? s : o.src == s ? d : o.src;
            break;
        }
    }
    for (const Move& m : moves)
        if (m.src == NO_REG) {
            if (m.wide)
                cc.mov(x86::gpq(m.dst), m.value);
            else
                cc.mov(x86::gpd(m.dst), m.value);
        }
    moves.clear();
}

} // namespace

bool jit_emit::AssignRegisters(x86::Compiler& cc, FuncNode* func, const std::vector<InvokeNode*>& links) {
    static RegisterPass pass;
    return pass.Run(cc, func, links);
}
