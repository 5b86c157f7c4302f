// The block's final layout: AsmJit encodes every jump to a label not yet bound in its long form
// (6 bytes for a conditional jump, 5 for a plain one), though most of them skip a few
// instructions. Before the one serialisation, each node gets an upper bound of its encoded size
// from its operands; a forward jump whose target lies within a short displacement by the sum of
// the bounds in between gets the short form, which can only bring the others' targets nearer
// (no alignment pads the code). Jumps back to a bound label take their short form by
// themselves. Should a short displacement still fail, the layout reports it and the block is
// compiled again all long. The nodes placed apart (PlaceApart) have offsets of their own: a jump
// into them keeps its long form. The attempt's layout retry (block_compile.h) drives it.
#include <functional>
#include <vector>

#include "recompiler/block_compile.h"

#include "recompiler/emit_common.h"

using namespace asmjit;

namespace {

constexpr u32 UNBOUND = ~0u;

bool IsLabelJump(const InstNode* in) {
    const InstId id = in->id();
    return id >= x86::Inst::kIdJa && id <= x86::Inst::kIdJz && id != x86::Inst::kIdJecxz &&
           in->opCount() >= 1 && in->op(0).isLabel();
}

// The first of the labels bound right before n (n itself where none is): they name the code
// after them.
BaseNode* FirstOfLabels(BaseNode* n) {
    while (n->prev() != nullptr && n->prev()->isLabel())
        n = n->prev();
    return n;
}

// Whether the code never runs on from n into the node after it.
bool EndsFlow(const BaseNode* n) {
    if (n == nullptr || !n->isInst()) return false;
    const InstId id = n->as<InstNode>()->id();
    return id == x86::Inst::kIdJmp || id == x86::Inst::kIdRet;
}

struct Jump {
    InstNode* node;
    u32 end; // the bound of its long form's end
};
constexpr u32 APART = 0x80000000u;

// The bounds of the labels and the forward jumps in the list from n on, counted from at; false
// where it holds padding or data (nothing is shortened then).
bool BoundJumps(BaseNode* n, u32 at, std::vector<u32>& labelAt, std::vector<Jump>& jumps) {
    for (; n != nullptr; n = n->next()) {
        if (n->isInst()) {
            InstNode* in = n->as<InstNode>();
            at += jit_emit::EncodedSizeBound(*in);
            if (IsLabelJump(in)) {
                const u32 target = in->op(0).id();
                if (target < labelAt.size() && labelAt[target] == UNBOUND) jumps.push_back({in, at});
            }
        } else if (n->isLabel()) {
            const u32 id = n->as<LabelNode>()->labelId();
            if (id < labelAt.size()) labelAt[id] = at;
        } else if (n->isAlign() || n->isData() || n->isConstPool()) {
            return false;
        }
    }
    return true;
}

} // namespace

u32 jit_emit::EncodedSizeBound(const InstNode& in) {
    if (in.opCount() == 0) return 4; // prefixes and a two-byte opcode at most
    // Prefixes (lock, operand size, REX), a three-byte opcode and the ModRM byte; a memory
    // operand adds a SIB byte and a 32-bit displacement, an immediate at most 4 bytes (a 64-bit
    // one only in a move to a register, which has no ModRM, SIB or displacement).
    u32 bound = 7;
    for (u32 k = 0; k < in.opCount(); ++k) {
        if (in.op(k).isMem()) bound += 5;
        if (in.op(k).isImm()) bound += 4;
    }
    return bound < 15 ? bound : 15;
}

jit_emit::ApartNodes jit_emit::PlaceApart(x86::Compiler& cc, const Label& from, const Label& to) {
    LabelNode *first = nullptr, *last = nullptr;
    if (cc.labelNodeOf(&first, from) != kErrorOk || first == nullptr || !first->isActive()) return {};
    if (to.isValid() && cc.labelNodeOf(&last, to) != kErrorOk) return {};
    if (last != nullptr && !last->isActive()) last = nullptr; // not bound: to the end
    BaseNode* begin = FirstOfLabels(first);
    BaseNode* end = last != nullptr ? FirstOfLabels(last) : nullptr;
    BaseNode* final = end != nullptr ? end->prev() : cc.lastNode();
    // The code before them and their own last code never run on into the node after.
    if (begin->prev() == nullptr || !EndsFlow(begin->prev()) || (end != nullptr && !EndsFlow(final)))
        return {};
    // Only instructions and labels (and what emits nothing), which the layout assembles itself.
    bool code = false;
    for (BaseNode* n = begin; n != end; n = n->next()) {
        const NodeType type = n->type();
        if (type != NodeType::kInst && type != NodeType::kJump && type != NodeType::kLabel &&
            type != NodeType::kComment && type != NodeType::kSentinel)
            return {};
        code |= n->isInst();
    }
    return code ? ApartNodes{begin, final} : ApartNodes{};
}

Error jit_emit::Serialize(x86::Compiler& cc, bool shortJumps,
                          const std::function<void(x86::Assembler&)>& after, const ApartNodes& apart) {
    // The nodes placed apart are unlinked while the rest is serialized, then assembled behind it.
    BaseNode *before = nullptr, *next = nullptr;
    if (apart.first != nullptr) {
        before = apart.first->prev();
        next = apart.last->next();
        before->_next = next;
        if (next != nullptr)
            next->_prev = before;
        else
            cc._lastNode = before;
        apart.last->_next = nullptr;
    }
    if (shortJumps) {
        // The bound of each label's offset from the start and of each forward jump's; a jump
        // is within reach where the bounds of the nodes between its end and its target sum to
        // a short displacement. The nodes placed apart count from APART: a jump between them
        // and the rest is never within reach.
        // The lists keep their memory from block to block (compiles run on one thread).
        static std::vector<u32> labelAt;
        labelAt.assign(cc.code()->labelCount(), UNBOUND);
        static std::vector<Jump> jumps;
        jumps.clear();
        const bool aligned = !BoundJumps(cc.firstNode(), 0, labelAt, jumps) ||
                             (apart.first != nullptr && !BoundJumps(apart.first, APART, labelAt, jumps));
        if (!aligned) {
            for (const Jump& j : jumps) {
                // Between the jump's end and its target only the nodes after it: their sizes, the
                // short form's displacement, are at most the sum of their bounds.
                const u32 target = labelAt[j.node->op(0).id()];
                if (target != UNBOUND && target - j.end <= 127) j.node->addOptions(InstOptions::kShortForm);
            }
        }
    }
    x86::Assembler a(cc.code());
    a.addEncodingOptions(cc.encodingOptions());
    a.addDiagnosticOptions(cc.diagnosticOptions());
    Error err = kErrorOk;
    if (!SerializeCommon(cc, cc.firstNode(), a, err)) err = cc.serializeTo(&a);
    if (err == kErrorOk && after) after(a);
    if (apart.first != nullptr) {
        // By the block's encoder too, but where a logger or an option leaves them to the assembler.
        const bool own = err == kErrorOk && SerializeCommon(cc, apart.first, a, err);
        for (BaseNode* n = own ? nullptr : apart.first; n != nullptr && err == kErrorOk; n = n->next()) {
            if (n->isInst()) {
                const InstNode* in = n->as<InstNode>();
                err = a.emitInst(in->baseInst(), in->operands(), in->opCount());
            } else if (n->isLabel()) {
                err = a.bind(Label(n->as<LabelNode>()->labelId()));
            }
        }
        apart.last->_next = next;
        before->_next = apart.first;
        if (next != nullptr)
            next->_prev = apart.last;
        else
            cc._lastNode = apart.last;
    }
    return err;
}

namespace jit_compile {
namespace {
// The compile log's node counts: the block's, and each instruction's straight and deferred code
// (the rest is the block's frame: its exits, links and entries).
void LogNodes(FILE* log, x86::Compiler& cc, const std::vector<u32>& words, const std::vector<u32>& main,
              std::vector<u32> deferred, u32 count) {
    u32 total = 0, own = 0;
    for (BaseNode* n = cc.firstNode(); n != nullptr; n = n->next())
        ++total;
    deferred.resize(count, 0);
    for (u32 k = 0; k < count; ++k) {
        fprintf(log, "=== node %u %08X main %u deferred %u\n", k, words[k], main[k], deferred[k]);
        own += main[k] + deferred[k];
    }
    fprintf(log, "=== nodes %u frame %u count %u\n", total, total - own, count);
}
} // namespace

// The layout retry: the registers (the own assignment, else the allocator), the block's code
// serialised with short jumps where they reach. Returns false where this attempt gives up:
// retry then says how to compile again (long jumps, the allocator), else the block fails.
template <int P, int KIND, bool THUMB> bool BlockCompile<P, KIND, THUMB>::Layout() {
    if (!planKept || count != words.size()) {
        std::fprintf(stderr, "JIT error at %s%c-%08X: a straight run emitted an exit or a variable cost\n",
                     THUMB ? "THUMB" : "ARM", P == ARMCPU_ARM9 ? '9' : '7', start);
        return false;
    }
    jit_emit::KeepRecordInRegisters(cc, c.cpu, exit, keptWords);
    if (FILE* log = CodeLog()) LogNodes(log, cc, words, mainNodes, deferredNodes, count);
    assigned = !allocator && eh.error == kErrorOk && jit_emit::AssignRegisters(cc, func, linkCalls);
    // The allocator's frame and registers vary through the block: its entries and exits are its
    // own code.
    if (behind && !assigned && eh.error == kErrorOk) {
        Retry(shortJumps, true);
        return false;
    }
    std::function<void(x86::Assembler&)> assembleBehind;
    if (behind) {
        // The own assignment gives each virtual register one host register throughout.
        const u32 cpuReg = cpuSet->op(0).id(), cyclesReg = cyclesUse->op(0).id(),
                  beginReg = cyclesUse->op(1).id();
        cc.removeNode(cyclesUse);
        // A word read on the way out goes through a register none of the three holds.
        u32 wordReg = x86::Gp::kIdAx;
        while (wordReg == cpuReg || wordReg == cyclesReg || wordReg == beginReg)
            ++wordReg;
        const auto unbind = [&](const Label& l) {
            LabelNode* node = nullptr;
            if (cc.labelNodeOf(&node, l) == kErrorOk && node != nullptr) cc.removeNode(node);
        };
        for (const BehindStub& b : behindStubs)
            unbind(b.label);
        for (size_t k = 1; k < beginExits.size(); ++k)
            unbind(beginExits[k].label);
        assembleBehind = [&, cpuReg, cyclesReg, beginReg, wordReg](x86::Assembler& a) {
            AssembleMidEntries(a, entryCode, entryTargets, P, cpuReg, cyclesReg, stepOne);
            const auto setBegin = [&](u32 cost) {
                a.lea(x86::gpd(beginReg), x86::ptr(x86::gpd(cyclesReg), -(s32)cost));
            };
            for (const BehindStub& b : behindStubs) {
                const jit_emit::FieldStores& f = b.fields;
                a.bind(b.label);
                if (f.wordSize != 0)
                    a.emit(f.wordSize == 2 ? x86::Inst::kIdMovzx : x86::Inst::kIdMov, x86::gpd(wordReg),
                           x86::ptr(x86::gpq(cpuReg), f.wordAt, f.wordSize));
                for (u32 k = 0; k < f.count; ++k) {
                    const x86::Mem at = x86::dword_ptr(x86::gpq(cpuReg), f.stores[k].disp);
                    if (k == jit_emit::FieldStores::WORD && f.wordSize != 0)
                        a.mov(at, x86::gpd(wordReg));
                    else
                        a.mov(at, f.stores[k].value);
                }
                if (b.cost != NOT_CONSTANT) setBegin(b.cost);
                a.jmp(exit);
            }
            for (size_t k = 1; k < beginExits.size(); ++k) {
                a.bind(beginExits[k].label);
                setBegin(beginExits[k].cost);
                a.jmp(exit);
            }
        };
    }
    if (assigned) {
        if (dispatchTest != nullptr) {
            cc.removeNode(dispatchTest->next());
            cc.removeNode(dispatchTest);
        }
        if (!behind && !AddEntryPrologs(cc, func, entryCode, stepOne, false)) eh.error = kErrorInvalidState;
    } else {
        // The allocator's work grows with the virtual registers times the block's length; below
        // this many instructions sharing them costs more than it saves.
        constexpr u32 SHARE_REGISTERS_FROM = 24;
        if (count >= SHARE_REGISTERS_FROM) jit_emit::ShareVirtualRegisters(cc);
    }
    if (!assigned && cc.runPasses() == kErrorOk && eh.error == kErrorOk) {
        const char* fault = !MakeTailJumps(cc, func, linkCalls) ? "a link's call does not end its block"
                            : !AddEntryPrologs(cc, func, entryCode, stepOne, true)
                                ? "an entry's prolog failed"
                            : !AlignedEntryFrame(cc, func) ? "its frame needs more than a stack adjustment"
                                                           : nullptr;
        if (fault) {
            std::fprintf(stderr, "JIT error at %s%c-%08X: %s\n", THUMB ? "THUMB" : "ARM",
                         P == ARMCPU_ARM9 ? '9' : '7', start, fault);
            return false;
        }
    }
    if (eh.error == kErrorOk)
        if (const Error err = jit_emit::Serialize(cc, shortJumps, assembleBehind,
                                                  jit_emit::PlaceApart(cc, rareFrom, rareTo));
            err != kErrorOk && eh.error == kErrorOk)
            eh.error = err;
    if (eh.error == kErrorInvalidDisplacement && shortJumps) {
        Retry(false, allocator);
        return false;
    }
    // Code of the own assignment that the assembler refuses (an encoding it has not) goes through
    // the allocator.
    if (eh.error != kErrorOk && assigned) {
        Retry(shortJumps, true);
        return false;
    }
    return true;
}

#define VL_INSTANTIATE(P, KIND, THUMB) template bool BlockCompile<P, KIND, THUMB>::Layout();
VL_EACH_BLOCK_KIND(VL_INSTANTIATE)
#undef VL_INSTANTIATE
} // namespace jit_compile
