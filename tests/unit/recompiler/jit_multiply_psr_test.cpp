// The multiply and status-register emitters against the interpreter, with the values their
// code branches on or counts from: multipliers at every byte-size edge (both signs), factors
// and accumulators at the carry and overflow edges, every field mask of MSR in every mode,
// sources that switch mode or instruction set; runs of twelve such instructions, mostly
// unconditional, on both processors, both timings and several block sizes.
#include <gtest/gtest.h>

#include <initializer_list>

#include "cpu/arm_classes.h"
#include "cpu/arm_table.h"
#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;

// Rs values at the edges of the cycle count, signed and unsigned.
constexpr u32 MULTIPLIERS[] = {0,          1,          0xFF,       0x100,      0xFFFF,     0x10000,
                               0xFFFF00,   0xFFFFFF,   0x1000000,  0x7FFFFFFF, 0x80000000, 0xFEFFFFFF,
                               0xFF000000, 0xFFFEFFFF, 0xFFFF0000, 0xFFFFFEFF, 0xFFFFFF00, 0xFFFFFFFF};
constexpr u32 FACTORS[] = {0,          1,          2,          0x8000,     0x7FFF,     0xFFFF8000, 0x00010000,
                           0x40000000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF0000, 0x0000FFFF};

struct Family {
    const char* name;
    std::vector<u32> slots; // every table index of the family's classes
};

Family FamilyOf(const char* name, std::initializer_list<ArmClassId> classes) {
    Family f{name, {}};
    for (u32 index = 0; index < 4096; ++index)
        for (ArmClassId id : classes)
            if (ArmDecodeClass(index) == id) f.slots.push_back(index);
    return f;
}

const Family& Multiplies() {
    static const Family f = FamilyOf(
        "multiply", {ARMCLS_OP_MUL,       ARMCLS_OP_MUL_S,     ARMCLS_OP_MLA,       ARMCLS_OP_MLA_S,
                     ARMCLS_OP_UMULL,     ARMCLS_OP_UMULL_S,   ARMCLS_OP_UMLAL,     ARMCLS_OP_UMLAL_S,
                     ARMCLS_OP_SMULL,     ARMCLS_OP_SMULL_S,   ARMCLS_OP_SMLAL,     ARMCLS_OP_SMLAL_S,
                     ARMCLS_OP_SMLA_B_B,  ARMCLS_OP_SMLA_T_B,  ARMCLS_OP_SMLA_B_T,  ARMCLS_OP_SMLA_T_T,
                     ARMCLS_OP_SMUL_B_B,  ARMCLS_OP_SMUL_T_B,  ARMCLS_OP_SMUL_B_T,  ARMCLS_OP_SMUL_T_T,
                     ARMCLS_OP_SMLAL_B_B, ARMCLS_OP_SMLAL_T_B, ARMCLS_OP_SMLAL_B_T, ARMCLS_OP_SMLAL_T_T,
                     ARMCLS_OP_SMLAW_B,   ARMCLS_OP_SMLAW_T,   ARMCLS_OP_SMULW_B,   ARMCLS_OP_SMULW_T,
                     ARMCLS_OP_QADD,      ARMCLS_OP_QSUB,      ARMCLS_OP_QDADD,     ARMCLS_OP_QDSUB});
    return f;
}
const Family& StatusMoves() {
    static const Family f =
        FamilyOf("status", {ARMCLS_OP_MRS_CPSR, ARMCLS_OP_MRS_SPSR, ARMCLS_OP_MSR_CPSR, ARMCLS_OP_MSR_SPSR,
                            ARMCLS_OP_MSR_CPSR_IMM_VAL, ARMCLS_OP_MSR_SPSR_IMM_VAL});
    return f;
}

u32 Pick(std::mt19937& rng, const u32* values, size_t n) {
    return values[rng() % n];
}

// A word of slot with random registers, the condition mostly AL.
u32 WordOf(std::mt19937& rng, u32 slot) {
    u32 w = jit_check::ArmWord(rng, slot);
    if (rng() % 4) w = (w & 0x0FFFFFFF) | 0xE0000000;
    if (rng() % 6 == 0) w = (w & ~0xF000u) | ((w >> 4) & 0xF000); // RdHi = RdLo, Rd = Rn
    return w;
}

// A status word MSR might write: a real mode mostly, now and then T, rarely a mode that is none.
u32 StatusSource(std::mt19937& rng) {
    static const u8 modes[] = {MODE_USR, MODE_SYS, MODE_FIQ, MODE_IRQ, MODE_SVC, 0x17, 0x1B};
    u32 v = (rng() & 0xFFFFFF00) | modes[rng() % 7] | (rng() & 0xC0);
    if (rng() % 8 == 0) v |= CPSR_T;
    if (rng() % 40 == 0) v &= ~0x1Fu;
    return v;
}

int RunFamily(const Family& f, u32 casesPerSlot, u32 seed) {
    Checker checker;
    std::mt19937 rng(seed);
    int failures = 0;
    const bool status = &f == &StatusMoves();
    u32 k = 0;
    for (u32 slot : f.slots)
        for (u32 n = 0; n < casesPerSlot; ++n, ++k) {
            const int cpu = k & 1;
            const bool advanced = (k % 5) == 4;
            const u32 sizes[] = {12, 100, 2, 1};
            Case c =
                jit_check::RandomCase(rng, WordOf(rng, slot), false, cpu, advanced, sizes[(k >> 1) % 4], 1);
            for (u32 m = 1; m < 12; ++m)
                c.code.push_back(WordOf(rng, rng() % 3 ? slot : f.slots[rng() % f.slots.size()]));
            for (u32& r : c.R)
                r = status ? StatusSource(rng) : Pick(rng, FACTORS, std::size(FACTORS));
            // The multiplier of every instruction, at an edge of the count.
            for (u32 w : c.code)
                if (((w >> 8) & 15) != 15 && rng() % 4)
                    c.R[(w >> 8) & 15] = Pick(rng, MULTIPLIERS, std::size(MULTIPLIERS));
            const std::string d = checker.Check(c);
            if (!d.empty() && ++failures <= 10) {
                std::string words;
                char b[12];
                for (u32 w : c.code) {
                    std::snprintf(b, sizeof b, " %08X", w);
                    words += b;
                }
                for (u32 r : c.R) {
                    std::snprintf(b, sizeof b, " r%X", r);
                    words += b;
                }
                ADD_FAILURE() << f.name << " " << ArmOpcodeNameTable[slot] << " ARM" << (cpu ? 7 : 9)
                              << (advanced ? " advanced" : " basic") << " size " << c.blockSize << " cpsr "
                              << std::hex << c.cpsr << ": " << d << " code" << words;
            }
        }
    return failures;
}

TEST(JitMultiplyPsr, MultipliesMatchTheInterpreterAtEveryCountEdge) {
    EXPECT_EQ(RunFamily(Multiplies(), 40, 22103), 0);
}

TEST(JitMultiplyPsr, StatusMovesMatchTheInterpreterInEveryMode) {
    EXPECT_EQ(RunFamily(StatusMoves(), 30, 22101), 0);
}
} // namespace
