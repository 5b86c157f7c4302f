// The shared cycle pieces, compiled alone into small host functions: the multiply count
// against the interpreter's multiply handlers, and the merge of memory and own cycles on
// each processor.
#include <gtest/gtest.h>

#include <functional>

#include "cpu/arm_table.h"
#include "recompiler/emit_cycles.h"

namespace {
using namespace asmjit;

using Fn = u32 (*)(u32);

// A host function u32(u32 x) whose body body() emits, x and the result in 32-bit variables.
class Compiled {
  public:
    Compiled(int cpu, const std::function<x86::Gp(JitEmitContext&, x86::Gp&)>& body) {
        code.init(rt.environment());
        x86::Compiler cc(&code);
        FuncNode* func = cc.addFunc(FuncSignatureT<u32, u32>());
        JitEmitContext c{cc, cc.newUIntPtr("cpu"), cc.newUInt32("cycles")};
        c.cpuIndex = cpu;
        x86::Gp x = cc.newUInt32("x");
        func->setArg(0, x);
        cc.mov(c.cpu, 0);
        const x86::Gp r = body(c, x);
        cc.ret(r);
        cc.endFunc();
        cc.finalize();
        rt.add(&fn, &code);
    }
    u32 operator()(u32 x) const { return fn(x); }

  private:
    JitRuntime rt;
    CodeHolder code;
    Fn fn = nullptr;
};

constexpr u32 MULTIPLIERS[] = {0,          1,          0xFF,       0x100,      0xFFFF,     0x10000,
                               0xFFFF00,   0xFFFFFF,   0x1000000,  0x7FFFFFFF, 0x80000000, 0xFEFFFFFF,
                               0xFF000000, 0xFFFEFFFF, 0xFFFF0000, 0xFFFFFEFF, 0xFFFFFF00, 0xFFFFFFFF};

TEST(JitEmitCycles, MultiplyCountIsTheInterpreters) {
    // MUL, MLA, UMULL, UMLAL, SMULL, SMLAL (condition AL, Rm = R0, Rs = R1, results in R2/R3).
    struct Kind {
        u32 word;
        bool isSigned;
        u32 base;
    };
    const Kind kinds[] = {{0xE0020190, true, 1},  {0xE0223190, true, 2}, {0xE0832190, false, 2},
                          {0xE0A32190, false, 3}, {0xE0C32190, true, 2}, {0xE0E32190, true, 3}};
    for (const Kind& k : kinds) {
        Compiled f(0, [&](JitEmitContext& c, x86::Gp& x) {
            return Jit_EmitMultiplyCycles(c, x, k.isSigned, k.base);
        });
        for (int p = 0; p < 2; ++p)
            for (u32 rs : MULTIPLIERS) {
                ArmCpu& cpu = p == 0 ? arm9Cpu : arm7Cpu;
                cpu.R[0] = 0x12345678;
                cpu.R[1] = rs;
                const u32 want = ArmHandlerTable[p][ArmInstructionIndex(k.word)](k.word);
                EXPECT_EQ(f(rs), want) << std::hex << k.word << " Rs " << rs << " ARM" << (p ? 7 : 9);
            }
    }
}

TEST(JitEmitCycles, MemoryAndOwnCyclesMergePerProcessor) {
    struct Merge {
        int cpu;
        s32 alu, knownMinimum;
        u32 memory, want;
    };
    const Merge cases[] = {
        {0, 4, 0, 3, 4},    {0, 4, 0, 6, 6}, {1, 4, 0, 3, 7}, // swap
        {0, 2, 1, 1, 2},    {0, 2, 1, 5, 5},                  // load of one register
        {1, 2, 16, 16, 18},                                   // the ARM7 adds whatever the bound
        {0, 2, 2, 9, 9},                                      // bound reached: the memory count stands
    };
    for (const Merge& m : cases) {
        Compiled f(m.cpu, [&](JitEmitContext& c, x86::Gp& x) {
            Jit_EmitCombineCycles(c, m.alu, x, m.knownMinimum);
            return x;
        });
        EXPECT_EQ(f(m.memory), m.want)
            << "ARM" << (m.cpu ? 7 : 9) << " alu " << m.alu << " memory " << m.memory;
    }
}
} // namespace
