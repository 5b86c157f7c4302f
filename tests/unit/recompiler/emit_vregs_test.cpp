// Virtual registers shared before allocation: temporaries whose uses lie in stretches that do
// not overlap and that control enters only at their start become one; a stretch a jump from
// outside lands in, the function's arguments and registers of another type keep their own; the
// code computes the same either way.
#include <gtest/gtest.h>

#include "recompiler/emit_common.h"

namespace {
using namespace asmjit;

using Fn = u32 (*)(u32);

struct Built {
    u32 merged = 0;
    Error error = kErrorOk;
    u32 results[4] = {};
};

constexpr u32 INPUTS[4] = {0, 1, 7, 0x80000001u};

// u32 f(u32 x) of four stretches a, b (a loop of three rounds, its label before b's first use),
// c and d of one temporary each, and e, whose stretch holds a label jumped to from after it;
// share: the registers shared before allocation.
Built Build(bool share) {
    JitRuntime rt;
    CodeHolder code;
    code.init(rt.environment());
    x86::Compiler cc(&code);
    FuncNode* func = cc.addFunc(FuncSignatureT<u32, u32>());
    x86::Gp x = cc.newUInt32("x"), r = cc.newUInt32("r"), n = cc.newUInt32("n");
    func->setArg(0, x);
    cc.mov(r, 0);
    x86::Gp a = cc.newUInt32("a");
    cc.lea(a, x86::ptr(x, 1));
    cc.add(r, a);
    const Label loop = cc.newLabel();
    cc.mov(n, 3);
    cc.bind(loop);
    x86::Gp b = cc.newUInt32("b");
    cc.mov(b, x);
    cc.shl(b, 2);
    cc.add(r, b);
    cc.dec(n);
    cc.jnz(loop);
    x86::Gp c = cc.newUInt32("c");
    cc.mov(c, x);
    cc.xor_(c, 0x5A5A);
    cc.add(r, c);
    x86::Gp q = cc.newUInt64("q"); // another type: its own
    cc.mov(q, x.r64());
    cc.add(r, q.r32());
    // e's stretch holds again, entered from its end once (n counts it).
    x86::Gp e = cc.newUInt32("e");
    const Label again = cc.newLabel(), done = cc.newLabel();
    cc.mov(e, 100);
    cc.bind(again);
    cc.add(r, e);
    cc.add(e, 1);
    cc.test(n, n);
    cc.jnz(done);
    cc.mov(n, 1);
    cc.jmp(again);
    cc.bind(done);
    x86::Gp d = cc.newUInt32("d");
    cc.mov(d, x);
    cc.imul(d, d, 3);
    cc.add(r, d);
    cc.ret(r);
    cc.endFunc();
    Built built;
    if (share) built.merged = jit_emit::ShareVirtualRegisters(cc);
    built.error = cc.finalize();
    Fn fn = nullptr;
    if (built.error == kErrorOk) built.error = rt.add(&fn, &code);
    if (built.error != kErrorOk) return built;
    for (int k = 0; k < 4; ++k)
        built.results[k] = fn(INPUTS[k]);
    return built;
}

u32 Expected(u32 x) {
    return (x + 1) + 3 * (x << 2) + (x ^ 0x5A5A) + x + 100 + 101 + x * 3;
}

TEST(JitSharedRegisters, TemporariesOfStretchesApartBecomeOne) {
    const Built plain = Build(false), shared = Build(true);
    ASSERT_EQ(plain.error, kErrorOk);
    ASSERT_EQ(shared.error, kErrorOk);
    // b into a, c into a, d into a (e, x, r, n and the 64-bit q keep theirs).
    EXPECT_EQ(shared.merged, 3u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(plain.results[k], Expected(INPUTS[k])) << INPUTS[k];
        EXPECT_EQ(shared.results[k], Expected(INPUTS[k])) << INPUTS[k];
    }
}

} // namespace
