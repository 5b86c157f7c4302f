// The recompiler against the interpreter, class by class: every Thumb class (1024 slots) and
// every ARM class (4096 slots) starts a case, on both processors, with timing on and off and
// block sizes 1, 12 and 100 taken in turn. Fixed seed and bounded count; the fuzz target
// fuzz_jit drives the same comparison with random code for as long as it is given.
#include <gtest/gtest.h>

#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;

struct Variant {
    int cpu;
    bool advanced;
    u32 blockSize;
};
constexpr Variant VARIANTS[] = {{0, false, 12}, {1, false, 100}, {0, true, 1},
                                {1, true, 12},  {0, false, 100}, {1, false, 1}};

std::string Words(const Case& c) {
    std::string s;
    char b[12];
    for (u32 w : c.code) {
        std::snprintf(b, sizeof b, " %X", w);
        s += b;
    }
    s += " registers";
    for (u32 r : c.R) {
        std::snprintf(b, sizeof b, " %X", r);
        s += b;
    }
    return s;
}

void CheckAllSlots(bool thumb, u32 casesPerSlot) {
    Checker checker;
    std::mt19937 rng(thumb ? 1515 : 4096);
    const u32 slots = thumb ? 1024 : 4096;
    int failures = 0;
    for (u32 slot = 0; slot < slots; ++slot)
        for (u32 k = 0; k < casesPerSlot; ++k) {
            const Variant& v = VARIANTS[(slot * casesPerSlot + k) % (sizeof VARIANTS / sizeof VARIANTS[0])];
            const u32 first = thumb ? jit_check::ThumbWord(rng, slot) : jit_check::ArmWord(rng, slot);
            const Case c = jit_check::RandomCase(rng, first, thumb, v.cpu, v.advanced, v.blockSize, 12);
            const std::string d = checker.Check(c);
            if (!d.empty() && ++failures <= 10)
                ADD_FAILURE() << (thumb ? "Thumb" : "ARM") << " ARM" << (v.cpu ? 7 : 9) << " word " << std::hex << first
                              << " at " << c.codeAddress << (v.advanced ? " advanced" : " basic") << std::dec
                              << " size " << v.blockSize << ": " << d << " code" << Words(c);
        }
    EXPECT_EQ(failures, 0);
    // Most cases leave their block in the table (the rest overwrite their own first word).
    EXPECT_GT(checker.cachedCases, slots * casesPerSlot / 2);
    EXPECT_LT(checker.selfModifyingCases, slots * casesPerSlot / 10);
}

TEST(JitChecker, EveryThumbClassMatchesTheInterpreter) {
    CheckAllSlots(true, 3);
}

TEST(JitChecker, EveryArmClassMatchesTheInterpreter) {
    CheckAllSlots(false, 1);
}
} // namespace

// Branches of every ARM form, first in the block or after straight instructions, taken and not,
// with register targets of both instruction sets.
TEST(JitChecker, ArmBranchesMatchTheInterpreter) {
    Checker checker;
    std::mt19937 rng(203);
    static const u32 branches[] = {
        0xEA000003, 0xEAFFFFFE, 0xEAFFFFFB, 0xEB000010, 0xFA000002, 0xFB000002, 0xE12FFF10, 0xE12FFF1E,
        0xE12FFF1F, 0xE12FFF30, 0xE12FFF3E, 0x0A000001, 0x1B000004, 0xC12FFF11, 0x5AFFFFFD, 0xF12FFF10,
    };
    constexpr u32 MOV_R2_R2 = 0xE1A02002, ADDS_R3 = 0xE2933001;
    int failures = 0;
    for (u32 w : branches)
        for (u32 k = 0; k < 12; ++k) {
            const Variant& v = VARIANTS[k % (sizeof VARIANTS / sizeof VARIANTS[0])];
            Case c = jit_check::RandomCase(rng, w, false, v.cpu, v.advanced, v.blockSize, 1);
            if (k & 1) c.code.insert(c.code.begin(), {MOV_R2_R2, ADDS_R3, MOV_R2_R2});
            c.code.push_back(ADDS_R3);
            c.R[0] = c.R[14] = jit_check::MAIN_CODE + 0x40 + (k & 3);
            c.R[1] = jit_check::MAIN_CODE + 0x81 - (k & 1);
            const std::string d = checker.Check(c);
            if (!d.empty() && ++failures <= 10)
                ADD_FAILURE() << "ARM" << (v.cpu ? 7 : 9) << (v.advanced ? " advanced" : " basic") << " size "
                              << v.blockSize << ": " << d << " code" << Words(c);
        }
    EXPECT_EQ(failures, 0);
}
