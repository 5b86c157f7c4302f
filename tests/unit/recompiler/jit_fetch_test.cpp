// The recompiler's inline prefetch against the interpreter's: straight runs that cross cache
// lines and end in a branch, from main RAM and the instruction TCM, with the caches empty or warm
// (hits by the last set, by a tag, fills of each way), compared with the whole timing state.
#include <gtest/gtest.h>

#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;

// Data processing on R0-R7 with any of three conditions: nothing that reads the fields.
u32 ArmAlu(std::mt19937& rng) {
    static const u32 conds[] = {0xE, 0x0, 0x1};
    const u32 op = rng() % 16;
    const u32 s = op >= 8 && op <= 11 ? 1 : rng() % 2;
    return conds[rng() % 3] << 28 | op << 21 | s << 20 | (rng() % 8) << 16 | (rng() % 8) << 12 | (rng() % 8);
}
// Shifts, add/subtract, immediates and the ALU forms on low registers.
u32 ThumbAlu(std::mt19937& rng) {
    return rng() % 0x4400;
}

struct Ending {
    bool thumb;
    s32 offset;        // of the branch target from the branch, in bytes
    u32 cond;          // 14: always
    bool link = false; // ARM: BL
};

// A branch at address to address + offset as each set encodes it.
u32 Branch(const Ending& e) {
    if (!e.thumb)
        return e.cond << 28 | (e.link ? 0x0B000000 : 0x0A000000) | (((u32)(e.offset - 8) >> 2) & 0xFFFFFF);
    const u32 off = (u32)(e.offset - 4) >> 1;
    return e.cond == 14 ? 0xE000 | (off & 0x7FF) : 0xD000 | e.cond << 8 | (off & 0xFF);
}

// Forward into the same or the next line, back to the run's start, into an odd halfword
// (Thumb), to the upper halfword right after the branch, and into another line of the same set;
// ARM calls (the link from the branch's own fields, which may not be stored yet).
const Ending endings[] = {{false, 8, 14},        {false, 40, 14},       {false, -44, 0}, {false, 0x800, 14},
                          {false, 40, 14, true}, {false, -44, 0, true}, {true, 4, 14},   {true, 2, 14},
                          {true, 34, 1},         {true, -40, 14},       {true, 6, 0},    {true, 0x7FE, 14}};

// A straight run of 6-19 instructions from start ending in e's branch.
Case StraightRun(const Ending& e, u32 start, u32 blockSize, std::mt19937& rng) {
    Case c;
    c.thumb = e.thumb;
    c.blockSize = blockSize;
    c.codeAddress = start & (e.thumb ? ~1u : ~3u);
    if (e.thumb) c.cpsr |= CPSR_T;
    const u32 length = 6 + rng() % 14;
    for (u32 k = 0; k < length; ++k)
        c.code.push_back(e.thumb ? ThumbAlu(rng) : ArmAlu(rng));
    c.code.push_back(Branch(e));
    for (u32 r = 0; r < 8; ++r)
        c.R[r] = jit_check::EdgeValue(rng);
    c.cpsr |= rng() & 0xF0000000;
    return c;
}

TEST(JitFetch, LineCrossingsAndBranchTargetsKeepTheCacheState) {
    Checker checker;
    std::mt19937 rng(1717);
    static const u32 starts[] = {jit_check::MAIN_CODE, jit_check::MAIN_CODE + 0x14,
                                 jit_check::MAIN_CODE + 0x1E, 0x00004018};
    int failures = 0;
    for (const Ending& e : endings)
        for (u32 start : starts)
            for (u32 blockSize : {1u, 3u, 12u, 100u})
                for (u32 seed : {0u, 1u, 2u, 3u}) {
                    Case c = StraightRun(e, start, blockSize, rng);
                    c.advanced = seed != 3;
                    c.cacheSeed = seed ? seed * 977 + start : 0;
                    const std::string d = checker.Check(c);
                    if (!d.empty() && ++failures <= 10)
                        ADD_FAILURE() << (e.thumb ? "Thumb" : "ARM") << " offset " << e.offset << " start "
                                      << std::hex << c.codeAddress << std::dec << " size " << blockSize
                                      << " seed " << seed << ": " << d;
                }
    EXPECT_EQ(failures, 0);
}

// Flows to a register's target (BX, BLX, MOV PC) fetch at run time from the record: into either
// instruction set, the same or another line, the upper halfword right after the branch, and
// outside main RAM. BX and BLX leave their own fields to that fetch, which stores what its ways
// that keep or read them need (the halfword right after: no fetch; outside main RAM: the
// run-time prefetch).
struct Flow {
    bool thumb;
    u32 word; // takes its target from R7
};
const Flow flows[] = {{false, 0xE12FFF17}, {false, 0xE12FFF37}, {false, 0xE1A0F007},
                      {true, 0x4738},      {true, 0x47B8},      {true, 0x46BF}};
// Target offsets from the code's start, with the Thumb bit for BX; 1000: the branch's own
// address + 2 in Thumb state; 2000: the instruction TCM.
const u32 targets[] = {0, 1, 0x21, 0x40, 0x802, 0x803, 1000, 2000};

// A straight run of 2-11 instructions from start ending in f to target.
Case FlowRun(const Flow& f, u32 target, u32 start, std::mt19937& rng) {
    Case c;
    c.thumb = f.thumb;
    c.codeAddress = start;
    if (f.thumb) c.cpsr |= CPSR_T;
    const u32 length = 2 + rng() % 10;
    for (u32 k = 0; k < length; ++k)
        c.code.push_back(f.thumb ? ThumbAlu(rng) : ArmAlu(rng));
    c.code.push_back(f.word);
    const u32 branch = c.codeAddress + length * (f.thumb ? 2 : 4);
    for (u32 r = 0; r < 7; ++r)
        c.R[r] = jit_check::EdgeValue(rng);
    c.R[7] = target == 1000 ? branch + 3 : target == 2000 ? 0x00004001 : c.codeAddress + target;
    return c;
}

TEST(JitFetch, RegisterTargetsKeepTheCacheState) {
    Checker checker;
    std::mt19937 rng(1718);
    int failures = 0;
    // From main RAM, and from the instruction TCM and the BIOS, where every flow's target takes
    // the run-time prefetch (which costs the halfword right after a Thumb flow nothing).
    static const u32 starts[] = {jit_check::MAIN_CODE, jit_check::MAIN_CODE + 0x1C, 0x00004018, 0xFFFF0018};
    for (const Flow& f : flows)
        for (u32 target : targets)
            for (u32 start : starts)
                for (u32 seed : {0u, 1u, 2u, 3u}) {
                    Case c = FlowRun(f, target, start, rng);
                    c.advanced = seed != 3;
                    c.cacheSeed = seed ? seed * 131 + target : 0;
                    const std::string d = checker.Check(c);
                    if (!d.empty() && ++failures <= 10)
                        ADD_FAILURE() << std::hex << "flow " << f.word << " at " << c.codeAddress << " to "
                                      << c.R[7] << " seed " << seed << ": " << d;
                }
    // From main RAM's last word to the word after it in shared WRAM: a fetch that follows the
    // last one.
    for (const Flow& f : flows)
        for (bool advanced : {false, true}) {
            Case c = FlowRun(f, 0, jit_check::MAIN_CODE, rng);
            c.codeAddress = 0x03000000 - (u32)c.code.size() * (f.thumb ? 2 : 4) - (f.thumb ? 2 : 0);
            c.R[7] = 0x03000000;
            c.advanced = advanced;
            const std::string d = checker.Check(c);
            if (!d.empty() && ++failures <= 10)
                ADD_FAILURE() << std::hex << "flow " << f.word << " at " << c.codeAddress << ": " << d;
        }
    EXPECT_EQ(failures, 0);
}

// A conditional flow to a register's target as a line's last word is emitted twice (its passing
// way first shares the failing way's cache look-up, then has its own): what the first try put
// out of line goes with it, so the block compiles, and both ways give the interpreter's results.
TEST(JitFetch, ConditionalFlowsAtALinesEndCompileAndMatchTheInterpreter) {
    Checker checker;
    std::mt19937 rng(2718);
    int failures = 0;
    for (const Flow& f : flows) {
        if (f.thumb) continue;
        for (u32 cond : {0x0u, 0x1u}) // EQ, NE: the flags below pass one and fail the other
            for (u32 at : {0x1Cu, 0x18u}) {
                Case c;
                c.advanced = true;
                c.codeAddress = jit_check::MAIN_CODE + 0x20;
                for (u32 k = 0; k < at / 4; ++k)
                    c.code.push_back(0xE2811001); // ADD R1, R1, #1
                c.code.push_back((f.word & 0x0FFFFFFF) | cond << 28);
                c.code.push_back(0xE2822001); // ADD R2, R2, #2
                c.R[7] = c.codeAddress + 0x40;
                c.cpsr |= CPSR_Z;
                for (u32 seed : {0u, 5u}) {
                    c.cacheSeed = seed;
                    const std::string d = checker.Check(c);
                    if (!d.empty() && ++failures <= 10)
                        ADD_FAILURE() << std::hex << "flow " << c.code[at / 4] << " at +" << at << ": " << d;
                }
                EXPECT_TRUE(checker.CompiledAfter(c, 0, 100000))
                    << std::hex << "flow " << c.code[at / 4] << " at +" << at << " left to the interpreter";
            }
    }
    EXPECT_EQ(failures, 0);
}

// The ARM7's branches and flows out of blocks in its own WRAM (past its end, where the WRAM
// repeats) and in main RAM: the target's word read where it lies in either memory, anywhere else
// (shared WRAM, the BIOS) at run time, with the fetch's wait and the test for a fetch following
// the last one in both timing modes.
TEST(JitFetch, Arm7BranchTargetsAndFlowsFetchFromWhereTheyLie) {
    Checker checker;
    std::mt19937 rng(1720);
    static const u32 starts[] = {0x03804000, 0x0380FFC0, jit_check::MAIN_CODE + 0x14};
    int failures = 0;
    const auto check = [&](Case& c, bool advanced, const char* what, s32 detail) {
        c.cpu = 1;
        c.advanced = advanced;
        const std::string d = checker.Check(c);
        if (!d.empty() && ++failures <= 10)
            ADD_FAILURE() << what << " " << std::hex << detail << " from " << c.codeAddress
                          << (advanced ? " advanced" : " basic") << ": " << d;
    };
    for (const Ending& e : endings)
        for (u32 start : starts)
            for (u32 blockSize : {1u, 12u})
                for (bool advanced : {false, true}) {
                    Case c = StraightRun(e, start, blockSize, rng);
                    check(c, advanced, e.thumb ? "Thumb branch" : "ARM branch", e.offset);
                }
    // Targets from the branch: itself, the next instruction (a fetch after the last), the other
    // instruction set, further on; and in the other memory, shared WRAM and the BIOS.
    for (const Flow& f : flows)
        for (u32 start : starts) {
            const u32 size = f.thumb ? 2 : 4;
            for (u32 target : {0u, 1u, 2u, 3u, 4u, 5u, 0x41u, 0x80u, 0x100u, 0x200u, 0x300u})
                for (bool advanced : {false, true}) {
                    Case c = FlowRun(f, 0, start, rng);
                    const u32 branch = c.codeAddress + (u32)(c.code.size() - 1) * size;
                    const u32 other = (start >> 24) == 2 ? 0x03808000u : jit_check::MAIN_CODE + 0x8000;
                    c.R[7] = target == 0x100   ? other + (f.thumb ? 1 : 0)
                             : target == 0x200 ? 0x03000040u
                             : target == 0x300 ? 0x00000020u
                                               : branch + target + (f.thumb ? 1 : 0);
                    check(c, advanced, "flow to", (s32)c.R[7]);
                }
        }
    EXPECT_EQ(failures, 0);
}

// Six cache states to run a block again under, one of them empty.
std::vector<u32> RewarmSeeds(std::mt19937& rng) {
    std::vector<u32> seeds;
    for (int k = 0; k < 6; ++k)
        seeds.push_back(k == 2 ? 0 : 1 + rng() % 1000);
    return seeds;
}

// A compiled block keeps where it found its lines: run again after they moved to other ways,
// were replaced, or came to share the last set, it still gives the interpreter's hits, fills,
// fill order and cycles, at fixed targets and at a register's.
TEST(JitFetch, BlocksRunAgainAfterTheirLinesMovedKeepTheCacheState) {
    Checker checker;
    std::mt19937 rng(1719);
    int failures = 0;
    // From the instruction TCM into main RAM too: the last set is then not the branch's own.
    std::vector<std::pair<Ending, u32>> runs;
    for (const Ending& e : endings)
        for (u32 start : {jit_check::MAIN_CODE, jit_check::MAIN_CODE + 0x14, jit_check::MAIN_CODE + 0x1E})
            runs.push_back({e, start});
    for (int k = 0; k < 4; ++k)
        runs.push_back({{false, 0x01FFC000, 14, k == 3}, 0x00004018});
    for (const auto& [e, start] : runs)
        for (u32 blockSize : {3u, 12u, 100u}) {
            Case c = StraightRun(e, start, blockSize, rng);
            c.advanced = true;
            c.cacheSeed = 1 + rng() % 1000;
            std::vector<u32> seeds;
            for (int k = 0; k < 6; ++k)
                seeds.push_back(k == 2 ? 0 : 1 + rng() % 1000); // 0: empty caches
            const std::string d = checker.CheckRewarmed(c, seeds);
            if (!d.empty() && ++failures <= 10)
                ADD_FAILURE() << (e.thumb ? "Thumb" : "ARM") << " offset " << e.offset << " start "
                              << std::hex << c.codeAddress << std::dec << " size " << blockSize << ": " << d;
        }
    for (const Flow& f : flows)
        for (u32 target : targets) {
            Case c = FlowRun(f, target, jit_check::MAIN_CODE + (target & 1) * 0x1C, rng);
            c.advanced = true;
            c.cacheSeed = 1 + rng() % 1000;
            const std::string d = checker.CheckRewarmed(c, RewarmSeeds(rng));
            if (!d.empty() && ++failures <= 10)
                ADD_FAILURE() << std::hex << "flow " << f.word << " to " << c.R[7] << ": " << d;
        }
    EXPECT_EQ(failures, 0);
}

} // namespace
