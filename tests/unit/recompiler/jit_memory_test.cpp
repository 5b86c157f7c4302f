// The recompiler against the interpreter on Thumb loads, stores and block transfers, with their
// data in every memory the checker compares: main RAM and its mirrors, the data TCM and the main
// RAM under and beside it, the instruction TCM, shared and ARM7 work RAM, at 16 KB page edges and
// across the data TCM's edges. Every memory class starts a case; the words after it are more
// memory instructions, so timing state and cache lines carry from one access to the next.
#include <gtest/gtest.h>

#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;

constexpr u32 POINTERS[] = {0x02100000, 0x02103FF8, 0x02104000, 0x0210FFF8, 0x02500010, 0x12100020,
                            0x027BFFF8, 0x027C0000, 0x027C2000, 0x027C3FF8, 0x027C4008, 0x00001000,
                            0x03000100, 0x03003FF8, 0x03007FF8, 0x03808000, 0x0380FFF8, 0x02104008};

std::string Hex(u32 v) {
    char b[12];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
}

bool RegisterOffsetForm(u32 w) {
    return (w >> 12) == 5;
}

// Thumb memory slots: single transfers, PUSH, POP, LDMIA and STMIA.
bool MemorySlot(u32 slot) {
    return (slot >= 0x120 && slot < 0x280) || (slot >= 0x2D0 && slot < 0x2D8) ||
           (slot >= 0x2F0 && slot < 0x2F8) || (slot >= 0x300 && slot < 0x340);
}

u32 Pointer(std::mt19937& rng) {
    const u32 p = POINTERS[rng() % (sizeof POINTERS / sizeof POINTERS[0])];
    return p + (rng() % 4 ? (rng() % 16) * 4 : rng() % 4);
}
u32 SmallOffset(std::mt19937& rng) {
    return rng() % 8 ? rng() % 0x41 : 0xFFFFFFFC;
}

// A memory instruction without a register offset (two pointers would add up to IO or VRAM).
u32 FollowingWord(std::mt19937& rng) {
    for (;;) {
        const u32 slot = rng() % 1024;
        const u32 w = jit_check::ThumbWord(rng, slot);
        if (MemorySlot(slot) && !RegisterOffsetForm(w)) return w;
    }
}

Case MemoryCase(std::mt19937& rng, u32 first, int cpu, bool advanced, u32 blockSize) {
    Case c = jit_check::RandomCase(rng, first, true, cpu, advanced, blockSize, 1);
    for (u32 k = 1; k < 8; ++k)
        c.code.push_back(FollowingWord(rng));
    for (u32 r = 0; r < 8; ++r) {
        const u32 kind = rng() % 3;
        c.R[r] = kind == 0 ? Pointer(rng) : kind == 1 ? jit_check::BaseWord(rng) : SmallOffset(rng);
    }
    c.R[13] = Pointer(rng);
    if (RegisterOffsetForm(first)) {
        const u32 rb = (first >> 3) & 7, ro = (first >> 6) & 7;
        if (rb == ro)
            c.R[rb] = jit_check::BaseWord(rng);
        else
            c.R[ro] = SmallOffset(rng);
    }
    return c;
}

struct Variant {
    int cpu;
    bool advanced;
    u32 blockSize;
};
constexpr Variant VARIANTS[] = {{0, false, 12},  {1, false, 100}, {0, true, 12}, {1, true, 12},
                                {0, false, 100}, {1, false, 12},  {0, false, 1}, {1, true, 100}};

TEST(JitMemory, EveryThumbMemoryClassMatchesTheInterpreterInEveryMemory) {
    Checker checker(true);
    std::mt19937 rng(1808);
    int failures = 0, cases = 0;
    for (u32 slot = 0; slot < 1024; ++slot) {
        if (!MemorySlot(slot)) continue;
        for (u32 k = 0; k < 4; ++k, ++cases) {
            const Variant& v = VARIANTS[cases % (sizeof VARIANTS / sizeof VARIANTS[0])];
            const u32 first = jit_check::ThumbWord(rng, slot);
            const Case c = MemoryCase(rng, first, v.cpu, v.advanced, v.blockSize);
            const std::string d = checker.Check(c);
            if (!d.empty() && ++failures <= 10) {
                std::string regs;
                for (u32 r : c.R)
                    regs += " " + Hex(r);
                std::string words;
                for (u32 w : c.code)
                    words += " " + Hex(w);
                ADD_FAILURE() << "ARM" << (v.cpu ? 7 : 9) << (v.advanced ? " advanced" : " basic") << " size "
                              << v.blockSize << " at " << Hex(c.codeAddress) << ": " << d << "\n code"
                              << words << "\n registers" << regs;
            }
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(checker.cachedCases, (u32)cases / 2);
    EXPECT_LT(checker.selfModifyingCases, (u32)cases / 10);
}

// Loads and stores whose base the block sets before them, so that the address the compiler saw
// (a stale base in the instruction TCM or shared work RAM) says nothing of the one they use: main
// RAM at its edges, through mirrors and with high bits set, unaligned, the data TCM at and beside
// its edges, the data TCM moved over main RAM, mirrored in a larger window or disabled, the
// block's own instructions, other memories; with a write watch on the target; both timings.
TEST(JitMemory, AccessesToAddressesUnknownWhileCompilingMatchTheInterpreter) {
    Checker checker(true);
    constexpr u32 TARGETS[] = {0x02100000, 0x02100001, 0x02100002, 0x02100003, 0x023FFFFC,
                               0x023FFFFF, 0x02500010, 0x02FFFFFE, 0x12100020, 0x22100004,
                               0x027BFFFC, 0x027C0000, 0x027C3FFC, 0x027C3FFF, 0x027C4000,
                               0x027C4002, 0x00000100, 0x03000100, 0x02000008, 0x02000000};
    struct Dtcm {
        const char* name;
        u32 region;
        bool off;
    };
    constexpr Dtcm DTCMS[] = {{"data TCM as set", 0, false},
                              {"data TCM over main RAM", 0x0210000A, false},
                              {"data TCM in a 32 KB window", 0x027C000C, false},
                              {"data TCM disabled", 0, true}};
    constexpr u32 STALE[] = {0x01000400, 0x03000200};
    int failures = 0, cases = 0;
    for (const jit_check::SingleAccessForm& f : jit_check::SINGLE_ACCESS_FORMS)
        for (u32 target : TARGETS)
            for (const Dtcm& t : DTCMS)
                for (int v = 0; v < (t.region == 0 && !t.off ? 6 : 2); ++v, ++cases) {
                    Case c;
                    c.cpu = v >= 4 ? 1 : 0;
                    c.thumb = f.thumb;
                    c.advanced = v & 1;
                    c.blockSize = cases % 3 ? 12 : 100;
                    c.dtcmRegion = t.region;
                    c.dtcmOff = t.off;
                    c.cpsr = MODE_SYS | (f.thumb ? (u32)CPSR_T : 0u);
                    // MOV R1, R2; the access; the access again (sequential, the same cache set); ADD R5, #1
                    c.code = f.thumb ? std::vector<u32>{0x1C11, f.word, f.word, 0x3501}
                                     : std::vector<u32>{0xE1A01002, f.word, f.word, 0xE2855001};
                    c.R[1] = STALE[cases % 2];
                    c.R[2] = target;
                    c.R[3] = 0x8091A2B3;
                    c.R[4] = 0;
                    if (f.store && (v & 2)) c.writeWatch = {target & ~3u};
                    const std::string d = checker.Check(c);
                    if (!d.empty() && ++failures <= 10)
                        ADD_FAILURE() << f.name << " ARM" << (c.cpu ? 7 : 9) << " at " << Hex(target) << ", "
                                      << t.name << (c.advanced ? " advanced" : " basic")
                                      << (c.writeWatch.empty() ? "" : " watched") << ": " << d;
                }
    EXPECT_EQ(failures, 0);
}

// Block transfers in the generated code at the ends of their memories: the data TCM's words
// mirrored in a 32 KB window and main RAM's at its 4 MB mirror, where the words wrap inside the
// transfer, and the last words before the ends, where they do not; a 4 KB window, which holds
// part of the data TCM, ending inside the transfer (its later words in main RAM); stores over
// main RAM whose lowest or only whose highest word's 256 bytes held compiled code (over the
// block's own instructions, run or still to run: the block then leaves and the new words run).
TEST(JitMemory, BlockTransfersAtTheEndsOfTheirMemoriesMatchTheInterpreter) {
    Checker checker;
    struct Transfer {
        const char* name;
        bool thumb;
        u32 word;
        u32 base;                // SP for PUSH and POP, else R0
        u32 codeOffset = 0x1000; // of the code from MAIN_CODE (0xE8-0x100: the stores reach it)
        u32 dtcmRegion = 0;
    };
    constexpr u32 WINDOW32 = 0x027C000C, WINDOW4 = 0x027C0006;
    const Transfer TRANSFERS[] = {
        {"PUSH {R4-R7} across a 4 KB window's end", true, 0xB4F0, 0x027C1008, 0x1000, WINDOW4},
        {"POP {R0-R3} across a 4 KB window's end", true, 0xBC0F, 0x027C0FF8, 0x1000, WINDOW4},
        {"LDMIA R0!,{R1-R4} inside a 4 KB window", true, 0xC81E, 0x027C0FF0, 0x1000, WINDOW4},
        {"PUSH {R0-R7,LR} across the data TCM's mirror", true, 0xB5FF, 0x027C4010, 0x1000, WINDOW32},
        {"POP {R0-R7} across the data TCM's mirror", true, 0xBCFF, 0x027C3FF0, 0x1000, WINDOW32},
        {"PUSH {R4-R7} down to the data TCM's first word", true, 0xB4F0, 0x027C0010},
        {"POP {R0-R3} up to the data TCM's last word", true, 0xBC0F, 0x027C3FF0},
        {"PUSH {R0-R7,LR} across main RAM's mirror", true, 0xB5FF, 0x02400010},
        {"STMIA R0!,{R1-R7} across main RAM's mirror", true, 0xC0FE, 0x023FFFF4},
        {"LDMIA R0!,{R1-R7} across main RAM's mirror", true, 0xC8FE, 0x027FFFF4},
        {"LDMIA R0!,{R1-R4} up to main RAM's last word", true, 0xC81E, 0x023FFFF0},
        {"STMDB R13!,{R0-R12,LR} across main RAM's mirror", false, 0xE92D5FFF, 0x02400020},
        {"LDMIA R0,{R1-R12} across main RAM's mirror", false, 0xE8901FFE, 0x023FFFE0},
        {"STMIA R0!,{R1-R4} up over the block's code", true, 0xC01E, jit_check::MAIN_CODE + 0xF8, 0x100},
        {"STMIA R0!,{R1-R4} up from the block's chunk", true, 0xC01E, jit_check::MAIN_CODE + 0xF8, 0},
        {"STMIA R0!,{R1-R4} over the instruction after next", true, 0xC01E, jit_check::MAIN_CODE + 0xF8,
         0xF2},
        {"STMIA R0,{R1-R4} over the block's end", false, 0xE880001E, jit_check::MAIN_CODE + 0xF8, 0xE8},
        {"STMIA R0,{R1-R4} up over the block's code", false, 0xE880001E, jit_check::MAIN_CODE + 0xF8, 0x100},
        {"STMDB R0,{R1-R4} down from the block's code", false, 0xE900001E, jit_check::MAIN_CODE + 0x108,
         0x100},
    };
    int failures = 0;
    u32 cases = 0, overCode = 0;
    for (const Transfer& t : TRANSFERS)
        for (int cpu = 0; cpu < 2; ++cpu)
            for (bool advanced : {false, true})
                for (u32 blockSize : {12u, 100u}) {
                    Case c;
                    c.cpu = cpu;
                    c.thumb = t.thumb;
                    c.advanced = advanced;
                    c.blockSize = blockSize;
                    c.codeAddress = jit_check::MAIN_CODE + t.codeOffset;
                    c.dtcmRegion = t.dtcmRegion;
                    c.cpsr = MODE_SYS | (t.thumb ? (u32)CPSR_T : 0u);
                    // MOV R5, #1; the transfer; ADD R5, #1; ADD R5, #2; B to itself (the block's end)
                    c.code = t.thumb
                                 ? std::vector<u32>{0x2501, t.word, 0x3501, 0x3502, 0xE7FE}
                                 : std::vector<u32>{0xE3A05001, t.word, 0xE2855001, 0xE2855002, 0xEAFFFFFE};
                    for (u32 r = 1; r < 15; ++r)
                        c.R[r] = 0x01010101u * r;
                    c.R[0] = c.R[13] = t.base;
                    ++cases;
                    overCode += t.codeOffset >= 0xE8 && t.codeOffset <= 0x100;
                    const std::string d = checker.Check(c);
                    if (!d.empty() && ++failures <= 10)
                        ADD_FAILURE()
                            << t.name << " ARM" << (cpu ? 7 : 9) << (advanced ? " advanced" : " basic")
                            << " size " << blockSize << ": " << d;
                }
    EXPECT_EQ(failures, 0);
    EXPECT_GE(checker.cachedCases, cases - overCode);
    EXPECT_EQ(checker.selfModifyingCases, overCode);
}

} // namespace

namespace {
// PC-relative loads whose literal lies in main RAM just below the data TCM, at its start (also
// misaligned) or inside it, with the data TCM as set, moved elsewhere or disabled, and the block
// compiled so run again with the data TCM moved (away from or over the literal the compiler saw
// in it or beside it): the generated code reads the fixed address as a constant and its helper
// takes it so.
TEST(JitMemory, PcRelativeLoadsBesideAndInTheDataTcmMatchTheInterpreter) {
    Checker checker(true);
    constexpr u32 PLACE = 0x027BFF80; // the code, 128 bytes below the data TCM as set
    struct Form {
        const char* name;
        bool thumb;
        u32 word; // the second instruction, after MOV R2, R2
    };
    constexpr Form FORMS[] = {
        {"LDR to main RAM", false, 0xE59F3070},      {"LDR to the data TCM", false, 0xE59F3074},
        {"LDR misaligned", false, 0xE59F3076},       {"LDR inside the data TCM", false, 0xE59F3174},
        {"LDRB to the data TCM", false, 0xE5DF3075}, {"LDRH to the data TCM", false, 0xE1DF37B6},
        {"LDRSH to main RAM", false, 0xE1DF36FE},    {"Thumb LDR to main RAM", true, 0x481E},
        {"Thumb LDR to the data TCM", true, 0x481F}, {"Thumb LDR inside the data TCM", true, 0x485F},
    };
    struct Dtcm {
        const char* name;
        u32 region;
        bool off;
    };
    constexpr Dtcm DTCMS[] = {{"data TCM as set", 0, false},
                              {"data TCM over other main RAM", 0x0210000A, false},
                              {"data TCM disabled", 0, true}};
    int failures = 0, n = 0;
    for (const Form& f : FORMS)
        for (const Dtcm& t : DTCMS)
            for (int cpu = 0; cpu < 2; ++cpu)
                for (bool advanced : {false, true})
                    for (bool move : {false, true}) {
                        if (cpu == 1 && (t.region != 0 || t.off || move)) continue;
                        Case c;
                        c.cpu = cpu;
                        c.thumb = f.thumb;
                        c.advanced = advanced;
                        c.blockSize = n++ % 2 ? 12 : 100;
                        c.dtcmRegion = t.region;
                        c.dtcmOff = t.off;
                        c.codeAddress = PLACE;
                        c.cpsr = MODE_SYS | (f.thumb ? (u32)CPSR_T : 0u);
                        // MOV R2, R2; the load; the load again; ADD R5, #1
                        c.code = f.thumb ? std::vector<u32>{0x1C12, f.word, f.word, 0x3501}
                                         : std::vector<u32>{0xE1A02002, f.word, f.word, 0xE2855001};
                        // Distinct words (run after the code as MOV R7, #k) where the literals lie in main
                        // RAM.
                        while (c.code.size() < 100)
                            c.code.push_back(f.thumb ? 0x2700 | (u32)(c.code.size() & 0xFF)
                                                     : 0xE3A07000 | (u32)(c.code.size() * 37 & 0xFFF));
                        std::string d;
                        if (!move) {
                            d = checker.Check(c);
                        } else {
                            Case moved = c;
                            moved.dtcmRegion = t.region == 0 && !t.off ? 0x0210000A : 0x027C000A;
                            moved.dtcmOff = false;
                            Jit_Reset(true, true);
                            d = checker.RunBoth(c, "compiled", moved, "run with the data TCM moved");
                            Jit_Reset(false, true);
                        }
                        if (!d.empty() && ++failures <= 10)
                            ADD_FAILURE() << f.name << " ARM" << (cpu ? 7 : 9) << ", " << t.name
                                          << (move ? " then moved" : "")
                                          << (advanced ? " advanced" : " basic") << ": " << d;
                    }
    EXPECT_EQ(failures, 0);
}
} // namespace
