// The block's final layout: AsmJit encodes every jump to a label not yet bound in its long form
// (6 bytes for a conditional jump, 5 for a plain one), though most of them skip a few
// instructions. Before the one serialisation, each node gets an upper bound of its encoded size
// from its operands; a forward jump whose target lies within a short displacement by the sum of
// the bounds in between gets the short form, which can only bring the others' targets nearer
// (no alignment pads the code). Jumps back to a bound label take their short form by
// themselves. Should a short displacement still fail, the layout reports it and the block is
// compiled again all long.
#include <vector>

#include "recompiler/emit_common.h"

using namespace asmjit;

namespace {

constexpr u32 UNBOUND = ~0u;

bool IsLabelJump(const InstNode* in) {
    const InstId id = in->id();
    return id >= x86::Inst::kIdJa && id <= x86::Inst::kIdJz && id != x86::Inst::kIdJecxz &&
           in->opCount() >= 1 && in->op(0).isLabel();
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

Error jit_emit::Serialize(x86::Compiler& cc, bool shortJumps,
                          const std::function<void(x86::Assembler&)>& after) {
    if (shortJumps) {
        // The bound of each label's offset from the start and of each forward jump's; a jump
        // is within reach where the bounds of the nodes between its end and its target sum to
        // a short displacement.
        // The lists keep their memory from block to block (compiles run on one thread).
        static std::vector<u32> labelAt;
        labelAt.assign(cc.code()->labelCount(), UNBOUND);
        struct Jump {
            InstNode* node;
            u32 end; // the bound of its long form's end
        };
        static std::vector<Jump> jumps;
        jumps.clear();
        u32 at = 0;
        bool aligned = false;
        for (BaseNode* n = cc.firstNode(); n != nullptr; n = n->next()) {
            if (n->isInst()) {
                InstNode* in = n->as<InstNode>();
                at += EncodedSizeBound(*in);
                if (IsLabelJump(in)) {
                    const u32 target = in->op(0).id();
                    if (target < labelAt.size() && labelAt[target] == UNBOUND) jumps.push_back({in, at});
                }
            } else if (n->isLabel()) {
                const u32 id = n->as<LabelNode>()->labelId();
                if (id < labelAt.size()) labelAt[id] = at;
            } else if (n->isAlign() || n->isData() || n->isConstPool()) {
                aligned = true; // padding or data of their own: nothing is shortened
                break;
            }
        }
        if (aligned) jumps.clear();
        for (const Jump& j : jumps) {
            // Between the jump's end and its target only the nodes after it: their sizes, the
            // short form's displacement, are at most the sum of their bounds.
            const u32 target = labelAt[j.node->op(0).id()];
            if (target != UNBOUND && target - j.end <= 127) j.node->addOptions(InstOptions::kShortForm);
        }
    }
    x86::Assembler a(cc.code());
    a.addEncodingOptions(cc.encodingOptions());
    a.addDiagnosticOptions(cc.diagnosticOptions());
    Error err = kErrorOk;
    if (!SerializeCommon(cc, a, err)) err = cc.serializeTo(&a);
    if (err == kErrorOk && after) after(a);
    return err;
}
