// The ARM transfer emitters against the interpreter with their data in every memory region the
// checker compares: main RAM (and across a 16 KB page edge), the data TCM (main RAM for the ARM7),
// shared and ARM7 work RAM, aligned and not, timing on and off. Each case's first word is a
// transfer, mostly not the block's last, followed by random words that may be transfers too.
#include <gtest/gtest.h>

#include "cpu/arm_table.h"
#include "recompiler/arm_transfer.h"
#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;

constexpr u32 DATA[] = {jit_check::MAIN_DATA + 0x800,
                        jit_check::MAIN_DATA + 0x3FF0,
                        0x027C0100,
                        0x027C3FF0,
                        0x03000200,
                        0x03007FF0,
                        0x03800400,
                        0x0380FFF0};

// A transfer word of the slot: condition AL (now and then another), Rd mostly below R15 so the
// word does not end the block, a small register offset with a short shift.
u32 TransferWord(std::mt19937& rng, u32 slot) {
    u32 w = jit_check::ArmWord(rng, slot);
    if (rng() % 4) w = (w & 0x0FFFFFFF) | 0xE0000000;
    if (((w >> 12) & 15) == 15 && rng() % 4) w = (w & ~0xF000u) | ((rng() % 15) << 12);
    if (((w >> 26) & 3) == 1 && (w & (1u << 25))) w = (w & ~0xF80u) | ((rng() % 3) << 7);
    return w;
}

std::string Listing(const Case& c) {
    std::string s;
    char b[12];
    for (const u32* list : {c.code.data(), c.R})
        for (size_t k = 0; k < (list == c.R ? 16 : c.code.size()); ++k) {
            std::snprintf(b, sizeof b, " %X", list[k]);
            s += b;
        }
    return s;
}

TEST(JitTransfers, EveryTransferSlotMatchesTheInterpreterInEveryRegion) {
    JitArmEmitterTable emitters{};
    JitArm_RegisterTransfers(emitters);
    Checker checker;
    std::mt19937 rng(1616);
    int failures = 0, cases = 0;
    for (u32 slot = 0; slot < 4096; ++slot) {
        if (!emitters[slot]) continue;
        for (u32 k = 0; k < 2; ++k, ++cases) {
            const u32 first = TransferWord(rng, slot);
            Case c = jit_check::RandomCase(rng, first, false, (int)((slot + k) & 1), rng() % 3 == 0,
                                           k ? 12 : 100, 12);
            for (size_t n = 1; n < c.code.size(); n += 2)
                c.code[n] = TransferWord(rng, 0x400 + rng() % 0x600);
            for (u32& r : c.R)
                if (rng() % 2) r = DATA[rng() % (sizeof DATA / 4)] + rng() % 16;
            c.R[first & 15] = rng() % 2 ? rng() % 64 : (u32) - (s32)(rng() % 64);
            const std::string d = checker.Check(c);
            if (!d.empty() && ++failures <= 10)
                ADD_FAILURE() << "ARM" << (c.cpu ? 7 : 9) << " " << ArmOpcodeNameTable[slot] << " word "
                              << std::hex << first << std::dec << (c.advanced ? " advanced" : " basic")
                              << " size " << c.blockSize << ": " << d << " code" << Listing(c);
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(cases, 2500); // word, byte, halfword, signed, block, swap and doubleword slots
    EXPECT_GT(checker.cachedCases, (u32)cases / 2);
}
// Block transfers left to their handlers: an empty list (the ARM7 loads R15 alone and jumps, the
// ARM9 only moves the base), a listed base with writeback (the ARM7's store of a base not the
// lowest, any load); first in the block, and after an instruction that leaves its fields to the
// frame (the handler reads them).
TEST(JitTransfers, BlockTransfersLeftToTheirHandlersMatchTheInterpreter) {
    Checker checker;
    for (u32 word : {0xE8340000u, 0xE8B40000u, 0xE9140000u, 0xE9D40000u, 0x38340000u, 0xE8A40000u,
                     0xE8A40018u, 0xE8B40030u})
        for (int cpu = 0; cpu < 2; ++cpu)
            for (int variant = 0; variant < 4; ++variant) {
                Case c;
                c.cpu = cpu;
                c.advanced = variant & 1;
                c.code = {word, 0xE2811001, 0xE2822001};                    // then ADD R1, #1; ADD R2, #2
                if (variant & 2) c.code.insert(c.code.begin(), 0xE2833001); // ADD R3, #1 before
                c.R[4] = jit_check::MAIN_DATA + 0x100;
                EXPECT_EQ(checker.Check(c), "")
                    << std::hex << word << " ARM" << (cpu ? 7 : 9) << " variant " << variant;
            }
}
} // namespace
