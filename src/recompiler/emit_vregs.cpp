// Virtual registers shared before register allocation. The emitters take a new virtual
// register for each temporary, so a block holds several for each guest instruction; the
// allocator's liveness and assignment work grows with their number times the block's length.
// A register whose uses all lie in one stretch of the node list that control enters only at its
// start (no jump from outside lands inside it) is dead outside that stretch; registers of one
// type whose stretches do not overlap become one, which the allocator sees live only where
// each of them was.
#include <algorithm>
#include <vector>

#include "recompiler/emit_common.h"

using namespace asmjit;

namespace {

constexpr u32 NONE = ~0u;

struct Stretch {
    u32 first = NONE, last = 0;
};

// An operand holding virtual ids: a register's own (BASE), a memory operand's base and index.
struct Holder {
    Operand_* op;
    u32 index; // into the virtual registers
    u8 part;
};
constexpr u8 REG = jit_emit::OPERAND_REG, BASE = jit_emit::OPERAND_BASE, INDEX = jit_emit::OPERAND_INDEX;

} // namespace

u32 jit_emit::ShareVirtualRegisters(x86::Compiler& cc) {
    const u32 count = (u32)cc.virtRegs().size();
    if (count < 2) return 0;
    std::vector<Stretch> uses(count);
    std::vector<u8> kept(count, 0); // the function's arguments keep their own
    struct LabelUse {
        u32 at = NONE, firstJump = NONE, lastJump = 0;
    };
    std::vector<LabelUse> labels(cc.code()->labelCount());
    std::vector<Holder> holders;
    const auto jumpTo = [&](u32 label, u32 at) {
        if (label >= labels.size()) return;
        labels[label].firstJump = std::min(labels[label].firstJump, at);
        labels[label].lastJump = std::max(labels[label].lastJump, at);
    };
    const auto use = [&](Operand_& op, u32 id, u8 part, u32 at) {
        const u32 i = Operand::virtIdToIndex(id);
        if (i >= count) return;
        Stretch& s = uses[i];
        s.first = std::min(s.first, at);
        s.last = at;
        holders.push_back({&op, i, part});
    };
    const auto operand = [&](Operand_& op, u32 at) {
        if (op.isReg()) {
            if (Operand::isVirtId(op.id())) use(op, op.id(), REG, at);
        } else if (op.isMem()) {
            const BaseMem& m = op.as<BaseMem>();
            if (m.hasBaseLabel()) jumpTo(m.baseId(), at);
            if (m.hasBaseReg() && Operand::isVirtId(m.baseId())) use(op, m.baseId(), BASE, at);
            if (m.hasIndexReg() && Operand::isVirtId(m.indexId())) use(op, m.indexId(), INDEX, at);
        } else if (op.isLabel()) {
            jumpTo(op.id(), at);
        }
    };
    bool functionSeen = false;
    u32 at = 0;
    for (BaseNode* n = cc.firstNode(); n != nullptr; n = n->next(), ++at) {
        if (n->isInst()) {
            InstNode* in = n->as<InstNode>();
            for (u32 k = 0; k < in->opCount(); ++k)
                operand(in->op(k), at);
            if (n->isInvoke()) {
                InvokeNode* call = n->as<InvokeNode>();
                for (u32 v = 0; v < Globals::kMaxValuePack; ++v)
                    operand(call->ret(v), at);
                for (u32 a = 0; a < call->argCount(); ++a)
                    for (u32 v = 0; v < Globals::kMaxValuePack; ++v)
                        operand(call->arg(a, v), at);
            } else if (n->type() == NodeType::kJump) {
                if (const JumpAnnotation* a = n->as<JumpNode>()->annotation())
                    for (u32 label : a->labelIds())
                        jumpTo(label, at);
            }
        } else if (n->isLabel()) {
            const u32 id = n->as<LabelNode>()->labelId();
            if (id < labels.size()) labels[id].at = at;
            if (n->isFunc()) {
                if (functionSeen) return 0; // one function a block
                functionSeen = true;
                FuncNode* func = n->as<FuncNode>();
                for (u32 a = 0; a < func->argCount(); ++a)
                    for (u32 v = 0; v < Globals::kMaxValuePack; ++v) {
                        const RegOnly& r = func->argPack(a)[v];
                        if (r.isReg() && Operand::isVirtId(r.id()) && Operand::virtIdToIndex(r.id()) < count)
                            kept[Operand::virtIdToIndex(r.id())] = 1;
                    }
            }
        }
    }
    // Labels in node order: a stretch is entered only at its start where every label bound
    // inside it is reached from inside it alone.
    std::vector<const LabelUse*> bound;
    for (const LabelUse& l : labels)
        if (l.at != NONE) bound.push_back(&l);
    std::sort(bound.begin(), bound.end(), [](const LabelUse* a, const LabelUse* b) { return a->at < b->at; });
    const auto enteredAtStartOnly = [&](const Stretch& s) {
        auto it = std::upper_bound(bound.begin(), bound.end(), s.first,
                                   [](u32 a, const LabelUse* l) { return a < l->at; });
        for (; it != bound.end() && (*it)->at <= s.last; ++it) {
            const LabelUse& l = **it;
            if (l.firstJump == NONE) continue; // bound, never jumped to
            if (l.firstJump < s.first || l.lastJump > s.last) return false;
        }
        return true;
    };
    // Stretches by start; each joins the register of its type whose last stretch ended before it.
    std::vector<u32> order;
    for (u32 i = 0; i < count; ++i) {
        const VirtReg* v = cc.virtRegs()[i];
        if (uses[i].first != NONE && !kept[i] && !v->isStack() && !v->isFixed() &&
            v->group() == RegGroup::kGp && enteredAtStartOnly(uses[i]))
            order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](u32 a, u32 b) { return uses[a].first < uses[b].first; });
    std::vector<u32> target(count);
    for (u32 i = 0; i < count; ++i)
        target[i] = i;
    struct Shared {
        u32 index, last;
        TypeId type;
    };
    std::vector<Shared> shared;
    u32 merged = 0;
    for (u32 i : order) {
        const TypeId type = cc.virtRegs()[i]->typeId();
        auto free = std::find_if(shared.begin(), shared.end(),
                                 [&](const Shared& s) { return s.type == type && s.last < uses[i].first; });
        if (free == shared.end()) {
            shared.push_back({i, uses[i].last, type});
            continue;
        }
        target[i] = free->index;
        free->last = uses[i].last;
        ++merged;
    }
    if (merged == 0) return 0;
    for (const Holder& h : holders) {
        if (target[h.index] == h.index) continue;
        jit_emit::SetOperandRegId(*h.op, h.part, Operand::indexToVirtId(target[h.index]));
    }
    return merged;
}
