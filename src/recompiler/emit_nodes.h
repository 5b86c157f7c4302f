#pragma once
// The compiler a block is built with: AsmJit's compiler, but a plain instruction (no options,
// no extra register, no comment, no logging or validation) becomes its node without the
// builder's general path, which made building a block's nodes cost about 200 host instructions
// each. The node is the one that path would make, field for field.
#include <asmjit/x86.h>

namespace jit_emit {

class NodeCompiler : public asmjit::x86::Compiler {
  public:
    using asmjit::x86::Compiler::Compiler;
    asmjit::Error _emit(asmjit::InstId id, const asmjit::Operand_& o0, const asmjit::Operand_& o1,
                        const asmjit::Operand_& o2, const asmjit::Operand_* opExt) override;
};

} // namespace jit_emit
