// The ARM data-processing emitters against the interpreter: every class in runs of data-processing
// words (so each one is compiled in the middle of a block, not only at its end), with shift
// counts at the carry edges, and the register-shift carry table and the exception return by
// explicit words.
#include <gtest/gtest.h>

#include "cpu/arm_classes.h"
#include "cpu/arm_table.h"
#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;

bool IsDataProcessing(u32 slot) {
    return ArmDecodeClass(slot) <= ARMCLS_OP_MVN_S_ROR_REG;
}

u32 DataProcessingWord(std::mt19937& rng) {
    for (;;) {
        const u32 slot = rng() % 4096;
        if (IsDataProcessing(slot)) return jit_check::ArmWord(rng, slot);
    }
}

// Register-shift counts where the carry-out changes its rule, and values whose ends differ.
constexpr u32 COUNTS[] = {0, 1, 31, 32, 33, 64, 255, 0x100, 0x120, 0xFFFFFF1F};
constexpr u32 VALUES[] = {0x80000001, 0x7FFFFFFE, 0xFFFFFFFF, 0, 1, 0x80000000};

std::string Describe(const Case& c) {
    char b[64];
    std::snprintf(b, sizeof b, "ARM%d %s size %u word %08X R", c.cpu ? 7 : 9,
                  c.advanced ? "advanced" : "basic", c.blockSize, c.code[0]);
    std::string s = b;
    for (u32 r : c.R) {
        std::snprintf(b, sizeof b, " %X", r);
        s += b;
    }
    std::snprintf(b, sizeof b, " CPSR %X SPSR %X", c.cpsr, c.spsr);
    return s + b;
}

TEST(JitDataProcessing, EveryClassInRunsMatchesTheInterpreter) {
    Checker checker;
    std::mt19937 rng(17);
    int failures = 0, cases = 0;
    for (u32 slot = 0; slot < 4096; ++slot) {
        if (!IsDataProcessing(slot)) continue;
        for (u32 k = 0; k < 2; ++k, ++cases) {
            Case c = jit_check::RandomCase(rng, jit_check::ArmWord(rng, slot), false, (slot + k) & 1,
                                           k == 1 && (slot & 2), (slot & 4) ? 100 : 12, 12);
            for (u32 n = 1; n < 8; ++n)
                c.code[n] = DataProcessingWord(rng);
            for (u32 r = 0; r < 15; ++r)
                if (rng() % 2)
                    c.R[r] =
                        (rng() % 2) ? COUNTS[rng() % std::size(COUNTS)] : VALUES[rng() % std::size(VALUES)];
            const std::string d = checker.Check(c);
            if (!d.empty() && ++failures <= 10) ADD_FAILURE() << Describe(c) << ": " << d;
        }
    }
    EXPECT_EQ(failures, 0) << "of " << cases;
}

// MOVS/ANDS/ORRS/EORS with each register-shift type by each edge count, C set and clear, and the
// flag edges of ADDS, SUBS, SBCS, RSCS and ADCS; then an exception return (MOVS/SUBS PC) to ARM
// and to Thumb code in another mode.
TEST(JitDataProcessing, CarryTableFlagEdgesAndExceptionReturn) {
    Checker checker;
    int failures = 0;
    auto run = [&](u32 word, u32 r1, u32 r2, u32 cpsr, u32 spsr, int cpu) {
        Case c;
        c.cpu = cpu;
        c.blockSize = 12;
        c.code = {word, 0xE1A00000, word, 0xE1A00000};
        for (u32 r = 0; r < 16; ++r)
            c.R[r] = 0x02100000 + 4 * r;
        c.R[1] = r1;
        c.R[2] = r2;
        c.cpsr = cpsr;
        c.spsr = spsr;
        const std::string d = checker.Check(c);
        if (!d.empty() && ++failures <= 10) ADD_FAILURE() << Describe(c) << ": " << d;
    };
    // MOVS/ANDS/EORS/ORRS/MVNS/BICS/TEQ R0, R1, <type> R2.
    const u32 logical[] = {0xE1B00211, 0xE0110211, 0xE0310211, 0xE1910211,
                           0xE1F00211, 0xE1D10211, 0xE1310211};
    for (u32 op : logical)
        for (u32 type = 0; type < 4; ++type)
            for (u32 count : COUNTS)
                for (u32 value : {0x80000001u, 0x40000002u})
                    for (u32 carry : {0u, (u32)CPSR_C})
                        run(op | (type << 5), value, count, MODE_SYS | carry, 0, (int)(count & 1));
    // ADDS/SUBS/SBCS/RSCS/ADCS/CMP/CMN R0, R1, R2 at the carry and overflow edges.
    const u32 arith[] = {0xE0910002, 0xE0510002, 0xE0D10002, 0xE0F10002, 0xE0B10002, 0xE1510002, 0xE1710002};
    const u32 edges[][2] = {
        {0xFFFFFFFF, 1},          {0x7FFFFFFF, 1},          {0x80000000, 1},          {0, 0}, {0, 1},
        {0x80000000, 0x80000000}, {0x7FFFFFFF, 0xFFFFFFFF}, {0xFFFFFFFF, 0xFFFFFFFF}, {5, 5}};
    for (u32 op : arith)
        for (const auto& e : edges)
            for (u32 carry : {0u, (u32)CPSR_C})
                run(op, e[0], e[1], MODE_USR | carry, 0, carry ? 1 : 0);
    // MOVS PC, R1 and SUBS PC, R1, #2 from IRQ mode to user ARM code and to system Thumb code.
    for (u32 word : {0xE1B0F001u, 0xE251F002u})
        for (u32 spsr : {0x60000010u, 0x0000003Fu, 0x800000D3u})
            for (int cpu : {0, 1})
                run(word, 0x02001237, 0, (u32)MODE_IRQ | (u32)CPSR_N, spsr, cpu);
    EXPECT_EQ(failures, 0);
}
} // namespace
