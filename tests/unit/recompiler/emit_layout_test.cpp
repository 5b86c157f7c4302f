// The block layout's short jumps: a conditional jump over a gap of host code takes the 2-byte
// form exactly where its target lies within reach by the size bounds of the gap's
// instructions, each bound holds the instruction's real size, the code runs the same either
// way, and a short form forced out of reach is reported (the block compiler then compiles the
// block again without short jumps); code placed apart lies behind the rest.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "recompiler/emit_common.h"

namespace {
using namespace asmjit;

using Fn = u32 (*)(u32);

// A function u32 f(u32 x) being built, x its argument and r a register for its result.
struct Func {
    JitRuntime rt;
    CodeHolder code;
    x86::Compiler cc{(code.init(rt.environment()), &code)};
    FuncNode* func = cc.addFunc(FuncSignatureT<u32, u32>());
    x86::Gp x = cc.newUInt32("x"), r = cc.newUInt32("r");
    Func() { func->setArg(0, x); }
};

struct Built {
    Error error = kErrorOk;
    size_t size = 0;
    u32 zero = 0, other = 0; // the results for x == 0 and x == 5
};

// u32 f(u32 x): 1 when x is 0 (the jump over the gap taken), else 2; the gap is nops
// one-byte nops and the move of 2. align: an alignment before the gap.
Built Build(u32 nops, bool shortJumps, bool align = false, bool forceShort = false) {
    Func f;
    auto& [rt, code, cc, func, x, r] = f;
    const Label over = cc.newLabel();
    cc.mov(r, 1);
    cc.test(x, x);
    if (forceShort) cc.short_();
    cc.jz(over);
    if (align) cc.align(AlignMode::kCode, 16);
    for (u32 k = 0; k < nops; ++k)
        cc.nop();
    cc.mov(r, 2);
    cc.bind(over);
    cc.ret(r);
    cc.endFunc();
    Built b;
    b.error = cc.runPasses();
    if (b.error == kErrorOk) b.error = jit_emit::Serialize(cc, shortJumps);
    if (b.error != kErrorOk) return b;
    b.size = code.codeSize();
    Fn fn = nullptr;
    if (rt.add(&fn, &code) != kErrorOk) return b;
    b.zero = fn(0);
    b.other = fn(5);
    return b;
}

TEST(JitLayout, NearJumpsTakeTheShortFormWithinReachOfTheirGapsBound) {
    // The gap is the nops (bound 4 bytes each) and the move of 2 (register and immediate:
    // bound 11), within reach up to 127.
    struct Case {
        u32 nops;
        bool shortens;
    };
    const Case cases[] = {{0, true}, {12, true}, {29, true}, {30, false}, {300, false}};
    for (const Case& k : cases) {
        const Built longForm = Build(k.nops, false), shortForm = Build(k.nops, true);
        ASSERT_EQ(longForm.error, kErrorOk);
        ASSERT_EQ(shortForm.error, kErrorOk);
        EXPECT_EQ(longForm.size - shortForm.size, k.shortens ? 4u : 0u) << k.nops << " nops";
        for (const Built& b : {longForm, shortForm}) {
            EXPECT_EQ(b.zero, 1u) << k.nops << " nops";
            EXPECT_EQ(b.other, 2u) << k.nops << " nops";
        }
    }
}

// Each form the emitters use, encoded alone, takes no more bytes than its bound: a bound below
// the real size could shorten a jump out of reach (the block would then be compiled twice).
TEST(JitLayout, EverySizeBoundHoldsTheEncodedSize) {
    using namespace x86;
    const Mem far = dword_ptr(r13, r12, 2, -0x12345678);
    const Mem abs = dword_ptr((u64)0x7766554433221100ull);
    const std::vector<std::function<void(Builder&)>> forms = {
        [](Builder& b) { b.lahf(); },
        [](Builder& b) { b.ret(); },
        [](Builder& b) { b.pause(); },
        [](Builder& b) { b.mov(r11, r15); },
        [](Builder& b) { b.mov(ax, r9w); },
        [](Builder& b) { b.mov(r10, (u64)0x1122334455667788ull); },
        [&](Builder& b) { b.mov(far, 0x7FFFFFFF); },
        [&](Builder& b) { b.mov(word_ptr(r13, r12, 1, 0x12345678), 0x7FFF); },
        [&](Builder& b) { b.mov(eax, abs); },
        [&](Builder& b) { b.mov(r8d, abs); },
        [&](Builder& b) { b.lock().cmpxchg(far, r14d); },
        [&](Builder& b) { b.movzx(r9d, byte_ptr(r13, r12, 0, -0x12345678)); },
        [&](Builder& b) { b.imul(r10d, far, 0x12345678); },
        [&](Builder& b) { b.add(qword_ptr(r13, r12, 3, 0x7FFFFFF0), 0x12345678); },
        [](Builder& b) { b.shl(r11d, cl); },
        [](Builder& b) { b.seto(r9b); },
        [](Builder& b) { b.rol(ax, 8); },
        [&](Builder& b) { b.crc32(r9, qword_ptr(r13, r12, 3, 0x7FFFFFF0)); },
        [&](Builder& b) { b.pcmpeqd(xmm12, ptr(r13, r12, 0, 0x7FFFFFF0)); },
        [&](Builder& b) { b.pshufd(xmm12, ptr(r13, r12, 0, 0x7FFFFFF0), 0x1B); },
        [&](Builder& b) { b.vpcmpeqd(ymm12, ymm13, ptr(r13, r12, 0, 0x7FFFFFF0)); },
        [](Builder& b) { b.call((u64)0x1122334455667788ull); },
        [](Builder& b) { b.jmp(r11); },
        [&](Builder& b) { b.jmp(qword_ptr(r13, r12, 3, 0x7FFFFFF0)); },
        [](Builder& b) {
            const Label l = b.newLabel();
            b.long_().jne(l);
            b.bind(l);
        },
    };
    for (size_t k = 0; k < forms.size(); ++k) {
        JitRuntime rt;
        CodeHolder code;
        code.init(rt.environment());
        Builder b(&code);
        forms[k](b);
        const InstNode* in = nullptr;
        for (BaseNode* n = b.firstNode(); n != nullptr && in == nullptr; n = n->next())
            if (n->isInst()) in = n->as<InstNode>();
        ASSERT_NE(in, nullptr) << "form " << k;
        const u32 bound = jit_emit::EncodedSizeBound(*in);
        ASSERT_EQ(b.finalize(), kErrorOk) << "form " << k;
        // The text's bytes (a call's address table, where the call needs one, follows them).
        EXPECT_GE(bound, code.textSection()->bufferSize()) << "form " << k;
        EXPECT_GT(code.textSection()->bufferSize(), 0u) << "form " << k;
        EXPECT_LE(bound, 15u) << "form " << k;
    }
}

TEST(JitLayout, AlignedCodeKeepsItsLongJumps) {
    const Built longForm = Build(10, false, true), shortForm = Build(10, true, true);
    ASSERT_EQ(shortForm.error, kErrorOk);
    EXPECT_EQ(shortForm.size, longForm.size);
    EXPECT_EQ(shortForm.zero, 1u);
    EXPECT_EQ(shortForm.other, 2u);
}

// Code assembled behind the block's, at a label the passes saw bound in the node list and whose
// node was taken out after them (the block's budget exits and entries): a jump to it runs the
// code behind, in either layout.
TEST(JitLayout, CodeAssembledBehindTakesTheJumpsToItsLabel) {
    for (const bool shortJumps : {false, true}) {
        Func f;
        auto& [rt, code, cc, func, x, r] = f;
        const Label behind = cc.newLabel();
        cc.mov(r, 2);
        cc.test(x, x);
        cc.jz(behind);
        cc.ret(r);
        cc.bind(behind);
        cc.ret(r);
        cc.endFunc();
        ASSERT_EQ(cc.runPasses(), kErrorOk);
        LabelNode* node = nullptr;
        ASSERT_EQ(cc.labelNodeOf(&node, behind), kErrorOk);
        cc.removeNode(node);
        ASSERT_EQ(jit_emit::Serialize(cc, shortJumps,
                                      [&](x86::Assembler& a) {
                                          a.bind(behind);
                                          a.mov(x86::eax, 7);
                                          a.ret();
                                      }),
                  kErrorOk);
        Fn fn = nullptr;
        ASSERT_EQ(rt.add(&fn, &code), kErrorOk);
        EXPECT_EQ(fn(0), 7u) << shortJumps;
        EXPECT_EQ(fn(5), 2u) << shortJumps;
    }
}

// Code placed apart: u32 f(u32 x) is 7 by way of code placed apart when x is 0, 9 by way of code
// assembled behind when x is 1, 3x + 2 by way of other code placed apart before that when x is
// 2, else 2. The code apart lies behind the code assembled behind, which is longer than a short
// jump reaches: a jump into it keeps its long form (by the bounds it is near). Where the code
// before the place runs on into it, nothing is placed apart.
TEST(JitLayout, CodePlacedApartLiesBehindTheCodeAssembledBehind) {
    for (const bool fallsInto : {false, true})
        for (const bool shortJumps : {false, true}) {
            Func f;
            auto& [rt, code, cc, func, x, r] = f;
            const Label apart = cc.newLabel(), other = cc.newLabel(), rare = cc.newLabel(),
                        behind = cc.newLabel();
            cc.mov(r, 2);
            cc.test(x, x);
            cc.jz(rare);
            cc.cmp(x, 1);
            cc.je(behind);
            cc.cmp(x, 2);
            cc.je(other);
            if (!fallsInto) cc.ret(r);
            cc.bind(apart);
            cc.bind(other);
            for (int k = 0; k < 3; ++k)
                cc.add(r, x);
            cc.ret(r);
            cc.bind(rare);
            cc.mov(r, 7);
            cc.ret(r);
            cc.bind(behind);
            cc.ret(r);
            cc.endFunc();
            ASSERT_EQ(cc.runPasses(), kErrorOk);
            LabelNode* node = nullptr;
            ASSERT_EQ(cc.labelNodeOf(&node, behind), kErrorOk);
            cc.removeNode(node);
            const jit_emit::ApartNodes placed = jit_emit::PlaceApart(cc, apart, Label());
            EXPECT_EQ(placed.first != nullptr, !fallsInto);
            ASSERT_EQ(jit_emit::Serialize(
                          cc, shortJumps,
                          [&](x86::Assembler& a) {
                              a.bind(behind);
                              for (int k = 0; k < 200; ++k)
                                  a.nop();
                              a.mov(x86::eax, 9);
                              a.ret();
                          },
                          placed),
                      kErrorOk);
            Fn fn = nullptr;
            ASSERT_EQ(rt.add(&fn, &code), kErrorOk) << fallsInto << shortJumps;
            EXPECT_EQ(fn(0), 7u) << fallsInto << shortJumps;
            EXPECT_EQ(fn(1), 9u) << fallsInto << shortJumps;
            EXPECT_EQ(fn(2), 8u) << fallsInto << shortJumps;
            EXPECT_EQ(fn(5), fallsInto ? 17u : 2u) << fallsInto << shortJumps;
            EXPECT_EQ(code.labelOffsetFromBase(rare) > code.labelOffsetFromBase(behind), !fallsInto)
                << fallsInto << shortJumps;
        }
}

// Labels bound together hold no code between them: nothing is placed apart, and the code after
// them stays where it runs.
TEST(JitLayout, NoCodeBetweenTheLabelsPlacesNothingApart) {
    Func f;
    auto& [rt, code, cc, func, x, r] = f;
    const Label from = cc.newLabel(), to = cc.newLabel(), after = cc.newLabel();
    cc.mov(r, 2);
    cc.test(x, x);
    cc.jz(after);
    cc.ret(r);
    cc.bind(from);
    cc.bind(to);
    cc.bind(after);
    cc.mov(r, 7);
    cc.ret(r);
    cc.endFunc();
    ASSERT_EQ(cc.runPasses(), kErrorOk);
    const jit_emit::ApartNodes placed = jit_emit::PlaceApart(cc, from, to);
    EXPECT_EQ(placed.first, nullptr);
    ASSERT_EQ(jit_emit::Serialize(cc, true, {}, placed), kErrorOk);
    Fn fn = nullptr;
    ASSERT_EQ(rt.add(&fn, &code), kErrorOk);
    EXPECT_EQ(fn(0), 7u);
    EXPECT_EQ(fn(5), 2u);
}

TEST(JitLayout, AShortJumpOutOfReachIsReported) {
    EXPECT_EQ(Build(300, false, false, true).error, kErrorInvalidDisplacement);
    EXPECT_EQ(Build(300, true, false, true).error, kErrorInvalidDisplacement);
}

} // namespace
