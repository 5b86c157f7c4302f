// The block layout's short jumps: a conditional jump over a gap of host code takes the 2-byte
// form exactly where its target lies within reach in the all-long layout, the code runs the
// same either way, and a short form forced out of reach is reported (the block compiler then
// compiles the block again without short jumps).
#include <gtest/gtest.h>

#include "recompiler/emit_common.h"

namespace {
using namespace asmjit;

using Fn = u32 (*)(u32);

struct Built {
    Error error = kErrorOk;
    size_t size = 0;
    u32 zero = 0, other = 0; // the results for x == 0 and x == 5
};

// u32 f(u32 x): 1 when x is 0 (the jump over the gap taken), else 2; the gap is nops
// one-byte nops and the move of 2. align: an alignment before the gap.
Built Build(u32 nops, bool shortJumps, bool align = false, bool forceShort = false) {
    JitRuntime rt;
    CodeHolder code;
    code.init(rt.environment());
    x86::Compiler cc(&code);
    FuncNode* func = cc.addFunc(FuncSignatureT<u32, u32>());
    x86::Gp x = cc.newUInt32("x"), r = cc.newUInt32("r");
    func->setArg(0, x);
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

TEST(JitLayout, NearJumpsTakeTheShortFormWithinReachOfTheLongLayout) {
    // The gap is the nops and the 5-byte move; in the long layout the target then lies
    // gap + 4 bytes past a short jump's end, within reach up to 127.
    struct Case {
        u32 nops;
        bool shortens;
    };
    const Case cases[] = {{0, true}, {60, true}, {118, true}, {119, false}, {300, false}};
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

TEST(JitLayout, AlignedCodeKeepsItsLongJumps) {
    const Built longForm = Build(10, false, true), shortForm = Build(10, true, true);
    ASSERT_EQ(shortForm.error, kErrorOk);
    EXPECT_EQ(shortForm.size, longForm.size);
    EXPECT_EQ(shortForm.zero, 1u);
    EXPECT_EQ(shortForm.other, 2u);
}

TEST(JitLayout, AShortJumpOutOfReachIsReported) {
    EXPECT_EQ(Build(300, false, false, true).error, kErrorInvalidDisplacement);
    EXPECT_EQ(Build(300, true, false, true).error, kErrorInvalidDisplacement);
}

} // namespace
