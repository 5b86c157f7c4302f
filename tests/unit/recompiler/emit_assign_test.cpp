// Host registers assigned without AsmJit's allocator: a function with a loop, helper calls with
// values live across them and arguments that trade registers, a shift by a register, a zeroing
// xor, a high-byte flag read and two returns computes what the allocator's code computes; a link
// (a call whose result is returned) becomes a jump into its target; values across a call beyond
// the callee-saved registers are pushed around it, and a function this pass cannot take is left
// unchanged for the allocator; a move between two registers given one host register goes unless
// the upper half it clears is read.
#include <gtest/gtest.h>

#include "recompiler/emit_common.h"

namespace {
using namespace asmjit;

using Fn = u32 (*)(u32);
using EnterFn = u32 (*)(u32, Fn);

// Blocks keep no callee-saved register of their own and run with the stack aligned for a call
// (the way into compiled code saves them and aligns it): the tests call through the same kind of
// entry; asBlock false: the stack as a function of the host's convention expects it.
EnterFn Enter(JitRuntime& rt, bool asBlock = true) {
    CodeHolder code;
    code.init(rt.environment());
    x86::Assembler a(&code);
    const x86::Gp saved[] = {x86::rbx, x86::rbp, x86::r12, x86::r13, x86::r14, x86::r15};
    for (const x86::Gp& r : saved)
        a.push(r);
    if (!asBlock) a.sub(x86::rsp, 8);
    a.call(x86::rsi);
    if (!asBlock) a.add(x86::rsp, 8);
    for (int i = 5; i >= 0; --i)
        a.pop(saved[i]);
    a.ret();
    EnterFn fn = nullptr;
    return rt.add(&fn, &code) == kErrorOk ? fn : nullptr;
}

constexpr u32 INPUTS[] = {0, 1, 7, 31, 0x80000001u, 0xFFFFFFFFu};

// Calls the helpers found with the stack not aligned as the host's convention wants it.
u32 misaligned = 0;

__attribute__((noinline)) u32 Mix(u32 a, u32 b) {
    misaligned += reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) % 16 != 0;
    return a * 3 + (b ^ 0x1234);
}
u32 Tail(u32 x) {
    return x * 5 + 2;
}

// A function u32 f(u32 x) being built, and its code once made (either way).
struct Function {
    JitRuntime rt;
    CodeHolder code;
    x86::Compiler cc{Ready(code, rt)};
    FuncNode* func = cc.addFunc(FuncSignatureT<u32, u32>());
    x86::Gp x = cc.newUInt32("x");

    Function() { func->setArg(0, x); }
    static CodeHolder* Ready(CodeHolder& code, JitRuntime& rt) {
        code.init(rt.environment());
        return &code;
    }
    size_t Nodes() const {
        size_t count = 0;
        for (BaseNode* n = cc.firstNode(); n != nullptr; n = n->next())
            ++count;
        return count;
    }
    // The code, its registers assigned already (assigned) or by the allocator; null on an error.
    Fn Make(bool assigned) {
        Fn fn = nullptr;
        if ((assigned ? jit_emit::Serialize(cc, true) : cc.finalize()) != kErrorOk ||
            rt.add(&fn, &code) != kErrorOk)
            return nullptr;
        return fn;
    }
};

u32 Expected(u32 x) {
    u32 r = 0, n = 3, keep = x + 9;
    do {
        const u32 s = x << (n & 31);
        r += Mix(s, n) + keep; // arguments in each other's order below too
        r ^= Mix(n, s);
    } while (--n != 0);
    r += (x >> (x & 7)) + (x == 7 ? 1 : 0);
    r += x == 0 ? 0x40 : 0; // Z from a high-byte read of the flags
    if ((x & 1) != 0) return r ^ 0x55;
    return r;
}

struct Built {
    bool assigned = false, made = false;
    u32 results[sizeof INPUTS / sizeof INPUTS[0]] = {};
};

// own: the registers assigned without the allocator (allocator: where it declines).
Built Build(bool own) {
    Function function;
    x86::Compiler& cc = function.cc;
    const x86::Gp& x = function.x;
    x86::Gp r = cc.newUInt32("r"), n = cc.newUInt32("n"), keep = cc.newUInt32("keep");
    cc.xor_(r, r);
    cc.mov(n, 3);
    cc.lea(keep, x86::ptr(x, 9));
    const Label loop = cc.newLabel();
    cc.bind(loop);
    x86::Gp s = cc.newUInt32("s"), count = cc.newUInt32("count");
    cc.mov(s, x);
    cc.mov(count, n);
    cc.shl(s, count.r8());
    for (int order = 0; order < 2; ++order) {
        InvokeNode* call;
        cc.invoke(&call, imm(reinterpret_cast<uintptr_t>(&Mix)),
                  FuncSignatureT<u32, u32, u32>(CallConvId::kHost));
        call->setArg(0, order == 0 ? s : n);
        call->setArg(1, order == 0 ? n : s);
        x86::Gp m = cc.newUInt32("m");
        call->setRet(0, m);
        if (order == 0) {
            cc.add(r, m);
            cc.add(r, keep);
        } else {
            cc.xor_(r, m);
        }
    }
    cc.dec(n);
    cc.jnz(loop);
    x86::Gp t = cc.newUInt32("t"), c = cc.newUInt32("c"), e = cc.newUInt32("e");
    cc.mov(t, x);
    cc.mov(c, x);
    cc.and_(c, 7);
    cc.shr(t, c.r8());
    cc.add(r, t);
    cc.xor_(e, e);
    cc.cmp(x, 7);
    cc.sete(e.r8());
    cc.add(r, e);
    x86::Gp f = cc.newUInt32("f");
    cc.test(x, x);
    cc.mov(f, 0);
    cc.lahf(f.r8Hi());
    cc.movzx(f, f.r8Hi());
    cc.and_(f, 0x40);
    cc.add(r, f);
    const Label even = cc.newLabel();
    cc.test(x, 1);
    cc.jz(even);
    x86::Gp odd = cc.newUInt32("odd");
    cc.mov(odd, r);
    cc.xor_(odd, 0x55);
    cc.ret(odd);
    cc.bind(even);
    cc.ret(r);
    cc.endFunc();
    Built built;
    built.assigned = own && jit_emit::AssignRegisters(cc, function.func, {});
    const Fn fn = function.Make(built.assigned);
    const EnterFn enter = Enter(function.rt, built.assigned);
    built.made = fn != nullptr && enter != nullptr;
    if (!built.made) return built;
    for (size_t k = 0; k < sizeof INPUTS / sizeof INPUTS[0]; ++k)
        built.results[k] = enter(INPUTS[k], fn);
    return built;
}

TEST(JitAssignedRegisters, CodeComputesWhatTheAllocatorsDoes) {
    misaligned = 0;
    const Built own = Build(true), allocated = Build(false);
    EXPECT_EQ(misaligned, 0u);
    ASSERT_TRUE(own.assigned);
    ASSERT_TRUE(own.made);
    ASSERT_TRUE(allocated.made);
    for (size_t k = 0; k < sizeof INPUTS / sizeof INPUTS[0]; ++k) {
        EXPECT_EQ(own.results[k], Expected(INPUTS[k])) << INPUTS[k];
        EXPECT_EQ(allocated.results[k], Expected(INPUTS[k])) << INPUTS[k];
    }
}

TEST(JitAssignedRegisters, ALinkBecomesAJumpIntoItsTarget) {
    Function f;
    x86::Compiler& cc = f.cc;
    x86::Gp fn = cc.newUIntPtr("fn"), total = cc.newUInt32("total");
    cc.add(f.x, 4);
    cc.mov(fn, imm(reinterpret_cast<uintptr_t>(&Tail)));
    InvokeNode* link;
    cc.invoke(&link, fn, FuncSignatureT<u32, u32>(CallConvId::kHost));
    link->setArg(0, f.x);
    link->setRet(0, total);
    cc.ret(total);
    cc.endFunc();
    ASSERT_TRUE(jit_emit::AssignRegisters(cc, f.func, {link}));
    u32 calls = 0, jumps = 0;
    for (BaseNode* n = cc.firstNode(); n != nullptr; n = n->next())
        if (n->isInst()) {
            calls += n->as<InstNode>()->id() == x86::Inst::kIdCall;
            jumps += n->as<InstNode>()->id() == x86::Inst::kIdJmp;
        }
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(jumps, 1u);
    const Fn code = f.Make(true);
    const EnterFn enter = Enter(f.rt);
    ASSERT_NE(code, nullptr);
    ASSERT_NE(enter, nullptr);
    for (u32 v : INPUTS)
        EXPECT_EQ(enter(v, code), Tail(v + 4)) << v;
}

// Eight values across a call, more than the callee keeps: the call pushes the rest around it.
// The same with an alignment in the code (which this pass does not take) is left to the
// allocator, nothing changed.
TEST(JitAssignedRegisters, ValuesAcrossACallArePushedOrLeftToTheAllocator) {
    for (const bool aligned : {false, true}) {
        Function f;
        x86::Compiler& cc = f.cc;
        std::vector<x86::Gp> held;
        for (u32 k = 0; k < 8; ++k) {
            held.push_back(cc.newUInt32("held"));
            cc.lea(held.back(), x86::ptr(f.x, (s32)k));
        }
        if (aligned) cc.align(AlignMode::kCode, 16);
        InvokeNode* call;
        cc.invoke(&call, imm(reinterpret_cast<uintptr_t>(&Tail)),
                  FuncSignatureT<u32, u32>(CallConvId::kHost));
        call->setArg(0, f.x);
        x86::Gp r = cc.newUInt32("r");
        call->setRet(0, r);
        for (const x86::Gp& h : held)
            cc.add(r, h);
        cc.ret(r);
        cc.endFunc();
        const BaseNode* last = cc.lastNode();
        const size_t nodes = f.Nodes();
        const bool assigned = jit_emit::AssignRegisters(cc, f.func, {});
        EXPECT_EQ(assigned, !aligned);
        if (!assigned) {
            EXPECT_EQ(f.Nodes(), nodes);
            EXPECT_EQ(cc.lastNode(), last);
        }
        const Fn code = f.Make(assigned);
        const EnterFn enter = Enter(f.rt, assigned);
        ASSERT_NE(code, nullptr);
        ASSERT_NE(enter, nullptr);
        for (u32 in : INPUTS)
            EXPECT_EQ(enter(in, code), Tail(in) + 8 * in + 28) << in << (aligned ? " aligned" : "");
    }
}

// A 32-bit move from a register whose value ends there into one that starts there: both get one
// host register and the move goes, where nothing reads the destination's upper half (a value
// of 64 bits truncated by the move and read whole after it keeps it).
TEST(JitAssignedRegisters, AMoveWithinOneHostRegisterGoesWhereItsUpperHalfIsNotRead) {
    for (const bool wideRead : {false, true}) {
        Function f;
        x86::Compiler& cc = f.cc;
        x86::Gp from = cc.newUInt64("from"), to = cc.newUInt32("to"), r = cc.newUInt64("r");
        cc.mov(from, imm(0xABCD000000000000ull));
        cc.or_(from, f.x.r64());
        cc.mov(to, from.r32());
        if (wideRead) {
            cc.mov(r, to.r64()); // the upper half the move cleared
            cc.shr(r, 32);
            cc.add(r, to.r64());
        } else {
            cc.mov(r.r32(), to);
            cc.add(r.r32(), 3);
        }
        cc.ret(r.r32());
        cc.endFunc();
        ASSERT_TRUE(jit_emit::AssignRegisters(cc, f.func, {}));
        u32 sameMoves = 0;
        for (BaseNode* n = cc.firstNode(); n != nullptr; n = n->next())
            if (n->isInst() && n->as<InstNode>()->id() == x86::Inst::kIdMov &&
                n->as<InstNode>()->opCount() == 2) {
                const InstNode* in = n->as<InstNode>();
                sameMoves += in->op(0).isReg() && in->op(1).isReg() && in->op(0).id() == in->op(1).id();
            }
        EXPECT_EQ(sameMoves, wideRead ? 1u : 0u);
        const Fn code = f.Make(true);
        const EnterFn enter = Enter(f.rt);
        ASSERT_NE(code, nullptr);
        ASSERT_NE(enter, nullptr);
        for (u32 in : INPUTS)
            EXPECT_EQ(enter(in, code), wideRead ? in : in + 3) << in << (wideRead ? " read whole" : "");
    }
}

} // namespace
