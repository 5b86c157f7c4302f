// The block's final layout: AsmJit encodes every jump to a label not yet bound in its long form
// (6 bytes for a conditional jump, 5 for a plain one), though most of them skip a few
// instructions. The code is laid out once in a scratch holder with every jump long; a jump
// whose target lies within a short displacement there gets the short form, which can only
// bring the others' targets nearer (no alignment pads the code). Should a short displacement
// still fail, the real layout reports it and the block is compiled again all long.
#include <vector>

#include "recompiler/emit_common.h"

using namespace asmjit;

namespace {

bool IsLabelJump(const BaseNode* n) {
    if (!n->isInst()) return false;
    const InstNode* in = n->as<InstNode>();
    const InstId id = in->id();
    return id >= x86::Inst::kIdJa && id <= x86::Inst::kIdJz && id != x86::Inst::kIdJecxz &&
           in->opCount() >= 1 && in->op(0).isLabel();
}

struct Jump {
    InstNode* node;
    Label at; // bound right before the jump
};

// Serializes the compiled nodes into a holder of its own, every label of cc's holder created
// there too; false when an encoding fails (a short displacement out of range). The section
// nodes name cc's holder's sections: they are left out (the block has only its text).
bool LayOut(x86::Compiler& cc, CodeHolder& scratch) {
    CodeHolder& code = *cc.code();
    scratch.init(code.environment());
    for (u32 k = 0; k < code.labelCount(); ++k) {
        LabelEntry* e;
        if (scratch.newLabelEntry(&e) != kErrorOk) return false;
    }
    std::vector<std::pair<BaseNode*, BaseNode*>> sections; // with the node before each
    for (BaseNode* n = cc.firstNode(); n != nullptr; n = n->next())
        if (n->isSection()) sections.push_back({n, n->prev()});
    for (const auto& [n, prev] : sections)
        cc.removeNode(n);
    x86::Assembler a(&scratch);
    const Error err = cc.serializeTo(&a);
    for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
        if (it->second != nullptr)
            cc.addAfter(it->first, it->second);
        else
            cc.addBefore(it->first, cc.firstNode());
    }
    return err == kErrorOk;
}

} // namespace

Error jit_emit::Serialize(x86::Compiler& cc, bool shortJumps) {
    std::vector<Jump> jumps;
    for (BaseNode* n = shortJumps ? cc.firstNode() : nullptr; n != nullptr; n = n->next()) {
        if (n->isAlign()) { // its padding could grow as the code before it shrinks
            jumps.clear();
            break;
        }
        if (!IsLabelJump(n)) continue;
        cc.setCursor(n->prev());
        const Label at = cc.newLabel();
        cc.bind(at);
        jumps.push_back({n->as<InstNode>(), at});
    }
    if (CodeHolder longForm; !jumps.empty() && LayOut(cc, longForm)) {
        for (const Jump& j : jumps) {
            const u32 target = j.node->op(0).id();
            if (!longForm.isLabelBound(target)) continue;
            const s64 distance = (s64)longForm.labelOffset(target) - (s64)(longForm.labelOffset(j.at) + 2);
            if (distance >= -128 && distance <= 127) j.node->addOptions(InstOptions::kShortForm);
        }
    }
    x86::Assembler a(cc.code());
    a.addEncodingOptions(cc.encodingOptions());
    a.addDiagnosticOptions(cc.diagnosticOptions());
    return cc.serializeTo(&a);
}
