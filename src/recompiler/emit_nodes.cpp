// See emit_nodes.h.
#include "recompiler/emit_nodes.h"
#include "types.h"

using namespace asmjit;

Error jit_emit::NodeCompiler::_emit(InstId id, const Operand_& o0, const Operand_& o1, const Operand_& o2,
                                    const Operand_* opExt) {
    // Up to three operands: the general path for more, and for anything it records besides
    // the instruction (the reserved option stands for logging, validation or no code holder).
    if ((instOptions() | forcedInstOptions()) != InstOptions::kNone || inlineComment() != nullptr ||
        !extraReg().isNone() || !opExt[0].isNone() || !opExt[1].isNone() || !opExt[2].isNone())
        return x86::Compiler::_emit(id, o0, o1, o2, opExt);
    const u32 count = !o2.isNone() ? 3 : !o1.isNone() ? 2 : !o0.isNone() ? 1 : 0;
    constexpr u32 CAPACITY = InstNode::kBaseOpCapacity;
    void* memory = _codeZone.alloc(InstNode::nodeSizeOfOpCapacity(CAPACITY), alignof(InstNode));
    if (memory == nullptr) return x86::Compiler::_emit(id, o0, o1, o2, opExt);
    InstNode* node = new (memory) InstNode(this, id, InstOptions::kNone, count, CAPACITY);
    node->setOp(0, o0);
    node->setOp(1, o1);
    node->setOp(2, o2);
    node->resetOpRange(count, CAPACITY);
    addNode(node);
    return kErrorOk;
}
