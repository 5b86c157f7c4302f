// The block's compiler makes each instruction's node as AsmJit's builder would: the same node
// list, field for field, for plain instructions of none to three operands and for those the
// builder's own path takes (an option, a comment, four operands), and the same code once
// assembled.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "recompiler/emit_nodes.h"
#include "types.h"

namespace {
using namespace asmjit;

// What a node holds past its links, its comment by its text (each builder keeps its own copy).
std::vector<u8> Contents(const BaseNode* n) {
    BaseNode* copy = reinterpret_cast<BaseNode*>(new u8[sizeof(InstNode)]);
    std::memcpy(static_cast<void*>(copy), n, n->isInst() ? sizeof(InstNode) : sizeof(BaseNode));
    copy->_inlineComment = nullptr;
    const u8* p = reinterpret_cast<const u8*>(copy);
    std::vector<u8> out(p + offsetof(BaseNode, _any),
                        p + (n->isInst() ? sizeof(InstNode) : sizeof(BaseNode)));
    delete[] reinterpret_cast<u8*>(copy);
    if (n->hasInlineComment())
        out.insert(out.end(), n->inlineComment(), n->inlineComment() + strlen(n->inlineComment()));
    return out;
}

struct Built {
    std::vector<std::vector<u8>> nodes;
    std::vector<u8> code;
};

// Every form the emitters use, through cc (the builder's or the block's compiler).
Built Build(x86::Compiler& cc, CodeHolder& code) {
    FuncNode* func = cc.addFunc(FuncSignatureT<u32, u32>());
    x86::Gp x = cc.newUInt32("x"), a = cc.newUInt32("a"), b = cc.newUInt64("b");
    func->setArg(0, x);
    const Label skip = cc.newLabel(), back = cc.newLabel();
    cc.bind(back);
    cc.cdq(x86::edx, x86::eax);   // implicit operands
    cc.mov(a, x);                 // register, register
    cc.mov(a, 0x12345678);        // register, immediate
    cc.mov(b, 0x123456789ABCull); // a wide immediate
    cc.lea(b, x86::ptr(b, a, 2, 8));
    cc.add(a, x86::dword_ptr(b, 4)); // memory source
    cc.mov(x86::dword_ptr(b, -8), a);
    cc.mov(x86::byte_ptr(b), 1);
    cc.shl(a, 3);
    cc.imul(a, x, 5); // three operands
    cc.neg(a);        // one
    cc.nop();         // none
    cc.movzx(a, a.r8());
    cc.setc(a.r8());
    cc.cmovz(a, x);
    cc.comment("a comment");         // a node of its own
    cc.setInlineComment("its line"); // the builder's path
    cc.add(a, 1);
    cc.short_().jz(skip); // an option: the builder's path
    cc.lock().add(x86::dword_ptr(b), a);
    cc.test(a, a);
    cc.jnz(back);
    cc.jmp(skip);
    cc.bind(skip);
    cc.ret(a);
    cc.endFunc();
    Built out;
    for (const BaseNode* n = cc.firstNode(); n != nullptr; n = n->next())
        out.nodes.push_back(Contents(n));
    EXPECT_EQ(cc.finalize(), kErrorOk);
    const CodeBuffer& text = code.textSection()->buffer();
    out.code.assign(text.data(), text.data() + text.size());
    return out;
}

TEST(NodeCompilerTest, NodesAndCodeAsTheBuildersOwn) {
    JitRuntime rt;
    CodeHolder general, own;
    general.init(rt.environment());
    own.init(rt.environment());
    x86::Compiler builder(&general);
    jit_emit::NodeCompiler block(&own);
    const Built expected = Build(builder, general), built = Build(block, own);
    ASSERT_EQ(built.nodes.size(), expected.nodes.size());
    for (size_t k = 0; k < expected.nodes.size(); ++k)
        EXPECT_EQ(built.nodes[k], expected.nodes[k]) << "node " << k;
    EXPECT_FALSE(expected.code.empty());
    EXPECT_EQ(built.code, expected.code);
}

} // namespace
