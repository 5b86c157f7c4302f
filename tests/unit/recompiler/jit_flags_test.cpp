// The guest flags against the interpreter where the recompiler leaves a flag-setting
// instruction's flags out because later ones set them again unread, or holds them in a register
// for the instructions after it (conditions, branches, loops back into the block): each flag read or kept
// (V across a shift, C across a move, N and Z across a multiply) by the instructions that may
// read it (ADC and RRX, a conditional instruction or branch, MRS, MSR, SWI, a load through a
// helper, a mode switch), with every budget cut and entry into the block's middle; and the
// flags held across loads and stores (in each memory, through the generated code and the
// helpers) up to their readers.
#include <gtest/gtest.h>

#include "jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;

struct Code {
    const char* name;
    bool thumb;
    std::vector<u32> words;
};

const Code CODES[] = {
    // ADDS R0,R1; LSLS R2,#1; CMP R0,#5; MOVS R5,#0; LDR R7,[R6]; ADDS R0,R1: the first
    // ADDS's flags set again two later.
    {"set again later", true, {0x1840, 0x0052, 0x2805, 0x2500, 0x6837, 0x1840}},
    // ADDS; LSLS R2,#1; LDR: V kept across the shift up to the load's exit.
    {"V kept to a load", true, {0x1840, 0x0052, 0x6837, 0x1840}},
    // ADDS; LSLS R6,#0 (C kept); ADCS R0,R1; ADDS: C read after the move.
    {"C kept by LSL #0", true, {0x1840, 0x0036, 0x4148, 0x1840}},
    // SUBS R1,#1; LSLS R2,#1; BVS over one; ADDS R3,#1; MOVS R5,#0: V read by the branch.
    {"V read by a branch", true, {0x3901, 0x0052, 0xD600, 0x3301, 0x2500}},
    // ADDS; LSRS R0,R1 (by register: C kept when R1 is 0); ADCS; NEGS.
    {"C maybe kept by a register shift", true, {0x1840, 0x40C8, 0x4148, 0x4248}},
    // LSRS R0,R1 (by register, its two ways: R1 0 or not) first, its flags set again by the
    // ADDS after it, and a run of register shifts (LSLS R2,R3) too long for the rooms: the
    // budget test after the first leaves.
    {"a register shift before a budget cut",
     true,
     {0x40C8, 0x1840, 0x409A, 0x409A, 0x409A, 0x409A, 0x409A, 0x409A, 0x409A, 0x1840}},
    // ADDS; MULS R0,R1 (N and Z); ADCS; SBCS R1,R0: C and V kept across the multiply.
    {"C and V across a multiply", true, {0x1840, 0x4348, 0x4148, 0x4181}},
    // ADDS; LSLS; SWI 0: the exception entry keeps CPSR in the SPSR.
    {"before a SWI", true, {0x1840, 0x0052, 0xDF00, 0x1840}},
    // Ten flag-setting operations, longer than a straight run: ADDS and LSLS alternating,
    // V of each ADDS set again by the next one across the run's cut.
    {"across a run's cut",
     true,
     {0x1840, 0x0052, 0x1840, 0x0052, 0x1840, 0x0052, 0x1840, 0x0052, 0x1840, 0x0052, 0x1840, 0x0FE3}},
    // CMN R0,R1; loop: ADD R2,R1; BCS over one; ADDS R2,R2,R1; SUBS R4,#1; BNE loop; ADDS R0,R1;
    // MOVS R5,#0: the CMN's flags read by the BCS in a register, the loop's way back entering
    // where they are held (with the SUBS's carry).
    {"held flags across a loop back", true, {0x42C8, 0x440A, 0xD200, 0x1852, 0x3C01, 0xD1FA, 0x1840, 0x2500}},
    // CMP R0,R1; BGT over one; ADDS R3,#1; LSLS R2,#1; BGE over one (V not held by the shift);
    // CMP R0,#5; BHI over one; ADCS R0,R1; MOVS R5,#0: conditions of two and three flags.
    {"conditions of several held flags",
     true,
     {0x4288, 0xDC00, 0x3301, 0x0052, 0xDA00, 0x2805, 0xD800, 0x4148, 0x2500}},
    // CMP R0,R1; ADDGT R2,#1; MOVS R3,R3,LSL #1; ADDVS R4,#1 (V kept by the move); ADDCS R4,#2;
    // ADCS R5,#0; BHI over one; ADDS R0,R1; MOVS R5,#0.
    {"conditions and a carry after held flags",
     false,
     {0xE1500001, 0xC2822001, 0xE1B03083, 0x62844001, 0x22844002, 0xE2B55000, 0x8A000000, 0xE0900001,
      0xE3B05000}},
    // CMN R0,R1; loop: ADD R2,R2,R1; ADDCS R3,#1; SUBS R4,#1; BNE loop; ADDS R0,R1; MOVS R5,#0.
    {"held flags across a loop back",
     false,
     {0xE1700001, 0xE0822001, 0x22833001, 0xE2544001, 0x1AFFFFFB, 0xE0900001, 0xE3B05000}},
    // ADDS R0,R0,R1; MOVS R2,R2,LSL #1; CMP R0,#5; MOVS R5,#0; LDR R7,[R6]; ADDS.
    {"set again later", false, {0xE0900001, 0xE1B02082, 0xE3500005, 0xE3B05000, 0xE5967000, 0xE0900001}},
    // ADDS; MOVS LSL #1; MRS R3,CPSR: V read whole.
    {"V read by MRS", false, {0xE0900001, 0xE1B02082, 0xE10F3000, 0xE0900001}},
    // ADDS; MOVS LSL #1; ADDVS R4,#1 (conditional); MOVS R5,#0.
    {"V read by a condition", false, {0xE0900001, 0xE1B02082, 0x62844001, 0xE3B05000}},
    // ADDS; MOVS R2,R2 (C kept); ADC R3,R3,#0; TST R0,#1 (C kept); MOVS R5,R5,RRX.
    {"C read by ADC and RRX",
     false,
     {0xE0900001, 0xE1B02002, 0xE2A33000, 0xE3100001, 0xE1B05065, 0xE3B05000}},
    // ADDS; MOVS LSL #1; MSR CPSR_f,#0x50000000; ADCS.
    {"before MSR of the flags", false, {0xE0900001, 0xE1B02082, 0xE328F205, 0xE0B00001}},
    // ADDS; MOVS LSL #1; MSR CPSR_c,#0xD2 (IRQ mode); ADDS R13,R13,#0; MSR CPSR_c,#0xDF.
    {"across a mode switch", false, {0xE0900001, 0xE1B02082, 0xE321F0D2, 0xE29DD000, 0xE321F0DF, 0xE0900001}},
    // ADDS; MOVS LSL #1; SWI 0.
    {"before a SWI", false, {0xE0900001, 0xE1B02082, 0xEF000000, 0xE0900001}},
    // A division step: CMP R0,R1; SUBCS R0,R1; ORRCS R2,R3 for shifts 0 to 2; CMP R0,#0;
    // MOVSNE R3,R3,LSR #4; MOVNE R1,R1,LSR #4; ADDS: conditional members of straight runs, one
    // setting flags that the ADDS sets again.
    {"conditional operations in a run",
     false,
     {0xE1500001, 0x20400001, 0x21822003, 0xE15000A1, 0x204000A1, 0x218220A3, 0xE1500121, 0x20400121,
      0x21822123, 0xE3500000, 0x11B03223, 0x11A01221, 0xE0900001}},
    // ADDS; SUBSNE R2,#1; ADCS R3,#0; MOVCS R2,R2,LSL R4 (2 cycles where it runs, 1 where not);
    // ADDS: C read after a conditional flag setter, a conditional register shift.
    {"after a conditional flag setter", false, {0xE0900001, 0x12522001, 0xE2B33000, 0x21A02412, 0xE0900001}},
    // MOV R4,#1 nine times (a full run, then its end); ADDSNE R0,R1 outside the run, its flags
    // set again by CMP R2,#5; MOV R5,#0; ADDS: where the budget leaves after the ADDSNE and its
    // condition failed, the flags are the ones before it.
    {"a conditional flag setter after a run",
     false,
     {0xE3A04001, 0xE3A04001, 0xE3A04001, 0xE3A04001, 0xE3A04001, 0xE3A04001, 0xE3A04001, 0xE3A04001,
      0xE3A04001, 0x10900001, 0xE3520005, 0xE3A05000, 0xE0900001}},
};

// Flag setters and their readers with loads and stores between them, which leave the flags
// pending: read by a branch or a condition after the transfer, set again after it unread, read
// by a transfer itself (an offset by RRX), under conditional transfers (one through its handler),
// and at a loop's way back onto a load. Base R6, the stack R13.
const Code TRANSFER_CODES[] = {
    // ADDS R0,R1; STR R2,[R6]; BVS over one; ADDS R3,#1; MOVS R5,#0.
    {"V read by a branch after a store", true, {0x1840, 0x6032, 0xD600, 0x3301, 0x2500}},
    // ADDS R0,R1; LDR R7,[R6]; CMP R0,#5; BHI over one; ADDS R3,#1; MOVS R5,#0: the ADDS's flags
    // set again past the load.
    {"set again after a load", true, {0x1840, 0x6837, 0x2805, 0xD800, 0x3301, 0x2500}},
    // CMP R0,R1; PUSH {R2,R3}; POP {R4}; LDR R7,[R6,R4]; BGT over one; ADDS R3,#1; MOVS R5,#0.
    {"a condition of three flags after the stack",
     true,
     {0x4288, 0xB40C, 0xBC10, 0x5937, 0xDC00, 0x3301, 0x2500}},
    // SUBS R1,#1; STRH R2,[R6,#2]; LDRB R7,[R6,#1]; BCC over one; ADCS R0,R1; STMIA R6!,{R2,R3};
    // BMI over one; MOVS R5,#0: C read by the branch and the ADCS, N after a block store.
    {"C and N after halfword, byte and block transfers",
     true,
     {0x3901, 0x8072, 0x7877, 0xD300, 0x4148, 0xC60C, 0xD400, 0x2500}},
    // CMN R0,R1; loop: LDR R7,[R6]; BCS over one; ADDS R2,R2,R1; SUBS R4,#1; BNE loop; ADDS R0,R1;
    // MOVS R5,#0: the way back enters at the load with the SUBS's flags.
    {"held flags across a loop back onto a load",
     true,
     {0x42C8, 0x6837, 0xD200, 0x1852, 0x3C01, 0xD1FA, 0x1840, 0x2500}},
    // ADDS R0,R0,R1; STR R2,[R6]; CMP R0,#5; LDR R7,[R6],R4,RRX (the CMP's carry into R6);
    // ADDHI R3,R3,#2; MOVS R5,#0.
    {"C read by a load's RRX offset",
     false,
     {0xE0900001, 0xE5862000, 0xE3500005, 0xE6967064, 0x82833002, 0xE3B05000}},
    // CMP R0,R1; STRGT R2,[R6]; LDRLE R7,[R6,#4]; ADDVS R4,R4,#1; STRHCS R2,[R6,#2];
    // ADDCS R4,R4,#2; MOVS R5,#0.
    {"conditional transfers",
     false,
     {0xE1500001, 0xC5862000, 0xD5967004, 0x62844001, 0x21C620B2, 0x22844002, 0xE3B05000}},
    // CMP R0,R1; STMIANE R6!,{R2,R6} (the ARM7's through its handler); ADDGT R3,R3,#1;
    // LDMIACC R6!,{R2,R6} (the handler's); ADDVS R3,R3,#2; MOVS R5,#0.
    {"conditional block transfers through their handler",
     false,
     {0xE1500001, 0x18A60044, 0xC2833001, 0x38B60044, 0x62833002, 0xE3B05000}},
    // CMN R0,R1; loop: LDR R7,[R6]; ADDCS R3,R3,#1; STR R3,[R6,#4]; SUBS R4,R4,#1; BNE loop;
    // ADDS R0,R0,R1; MOVS R5,#0.
    {"held flags across a loop back onto a load",
     false,
     {0xE1700001, 0xE5967000, 0x22833001, 0xE5863004, 0xE2544001, 0x1AFFFFFA, 0xE0900001, 0xE3B05000}},
};

Case CaseOf(const Code& code, int cpu, bool advanced, u32 blockSize, u32 variant) {
    Case c;
    c.cpu = cpu;
    c.thumb = code.thumb;
    c.advanced = advanced;
    c.blockSize = blockSize;
    c.code = code.words;
    // Flags set and clear at the start; sums that carry, overflow, come out zero or negative.
    static const u32 R0[] = {0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 5, 1, 0x80000000, 3, 0x80000001};
    static const u32 R1[] = {1, 1, 0x80000000, 0, 1, 0x20, 0x100, 0xFF};
    c.cpsr = MODE_SYS | (code.thumb ? (u32)CPSR_T : 0u) | (variant & 1 ? 0xF0000000u : 0u);
    c.R[0] = R0[variant % 8];
    c.R[1] = R1[variant % 8];
    c.R[2] = variant & 2 ? 0x80000000u : 0x40000001u;
    c.R[3] = 0xFFFFFFFF;
    c.R[4] = 0x10;
    c.R[5] = variant & 1;
    c.R[6] = jit_check::MAIN_DATA + 0x40;
    c.R[13] = 0x02100800;
    return c;
}

std::string Name(const Code& code, int cpu, bool advanced, u32 blockSize, u32 variant, u32 budget) {
    return std::string(code.thumb ? "Thumb " : "ARM ") + code.name + " ARM" + (cpu ? "7" : "9") +
           (advanced ? " advanced" : " basic") + " size " + std::to_string(blockSize) + " values " +
           std::to_string(variant) + " budget " + std::to_string(budget);
}

// A code's blocks on both processors, in both timings, at each block size, for start values
// that set and clear each flag, whole and cut by the budget at each instruction; its data at base.
void CheckEveryForm(Checker& checker, const Code& code, u32 base, int& failures) {
    for (int cpu = 0; cpu < 2; ++cpu)
        for (bool advanced : {false, true})
            for (u32 blockSize : {3u, 12u, 100u})
                for (u32 variant = 0; variant < 8; ++variant)
                    for (u32 budget : {(u32)JitMinBudget, (u32)JitMinBudget + 4, 100000u}) {
                        Case c = CaseOf(code, cpu, advanced, blockSize, variant);
                        c.R[6] = base;
                        c.budget = budget;
                        const std::string d = checker.Check(c);
                        if (!d.empty() && ++failures <= 10)
                            ADD_FAILURE() << Name(code, cpu, advanced, blockSize, variant, budget) << " base "
                                          << std::hex << base << std::dec << ": " << d;
                    }
}

TEST(JitFlags, FlagsLeftOutWhereSetAgainMatchTheInterpreter) {
    Checker checker;
    int failures = 0;
    for (const Code& code : CODES)
        CheckEveryForm(checker, code, jit_check::MAIN_DATA + 0x40, failures);
    EXPECT_EQ(failures, 0);
}

// Those with transfers between the flags' setter and reader, their data in main RAM (the
// generated code's access, its helper out of line), at IME (the helper's, a store there may ask
// for the runners: the block then leaves after it), in shared and in the ARM7's work RAM.
TEST(JitFlags, FlagsPendingAcrossLoadsAndStoresMatchTheInterpreter) {
    Checker checker;
    int failures = 0;
    for (const Code& code : TRANSFER_CODES)
        for (u32 base : {jit_check::MAIN_DATA + 0x40, 0x04000208u, 0x03000100u, 0x03808100u})
            CheckEveryForm(checker, code, base, failures);
    EXPECT_EQ(failures, 0);
}

// A write hook over the data window that logs each processor's CPSR at its first calls, in main
// RAM (which the checker compares): the helper of a store must see the pending flags. (A read
// hook keeps the runners off compiled code.)
constexpr u32 HOOK_LOG = jit_check::MAIN_DATA + 0x800; // CPSR of the ARM9 and the ARM7 by call
u32 hookCalls = 0;

void SetWriteHook() {
    const MemHookIsland window{jit_check::MAIN_DATA, jit_check::MAIN_DATA + 0x100};
    scriptHookRegions[MEMHOOK_WRITE] = {{window}, {window}, {window}};
    MemHook_Publish(MEMHOOK_WRITE);
    hookCalls = 0;
}

void LogCpsr(u32, u32, int) {
    u8* log = mmu.mainRam + (HOOK_LOG & jit_check::MAIN_MASK);
    if (hookCalls < 16) {
        WriteLE32(log, 8 * hookCalls, arm9Cpu.CPSR);
        WriteLE32(log, 8 * hookCalls + 4, arm7Cpu.CPSR);
    }
    ++hookCalls;
}

// Those blocks with the hook on their data: each store goes through its helper, whose hook reads
// CPSR while the flags before it are pending.
TEST(JitFlags, HooksOfStoresBetweenASetterAndItsReaderSeeTheFlags) {
    Checker checker;
    checker.beforeRun = SetWriteHook;
    MemHook_SetRunner(LogCpsr);
    int failures = 0;
    for (const Code& code : TRANSFER_CODES)
        for (int cpu = 0; cpu < 2; ++cpu)
            for (bool advanced : {false, true})
                for (u32 blockSize : {3u, 100u})
                    for (u32 variant = 0; variant < 8; ++variant) {
                        const Case c = CaseOf(code, cpu, advanced, blockSize, variant);
                        const std::string d = checker.Check(c);
                        if (!d.empty() && ++failures <= 10)
                            ADD_FAILURE()
                                << Name(code, cpu, advanced, blockSize, variant, c.budget) << ": " << d;
                    }
    EXPECT_EQ(failures, 0);
    MemHook_SetRunner(nullptr);
    scriptHookRegions[MEMHOOK_WRITE] = {};
    MemHook_Publish(MEMHOOK_WRITE);
}

// Every instruction of those blocks entered as a budget cut leaves the flow there, with the
// rooms around the runners' minimum.
TEST(JitFlags, BlocksEnteredInTheMiddleKeepTheFlags) {
    Checker checker;
    int failures = 0;
    std::vector<Code> codes(std::begin(CODES), std::end(CODES));
    codes.insert(codes.end(), std::begin(TRANSFER_CODES), std::end(TRANSFER_CODES));
    for (const Code& code : codes)
        for (int cpu = 0; cpu < 2; ++cpu)
            for (bool advanced : {false, true})
                for (u32 variant : {1u, 2u})
                    for (u32 entry = 1; entry < code.words.size(); ++entry)
                        for (u32 budget = JitMinBudget; budget <= 40; budget += 8) {
                            Case c = CaseOf(code, cpu, advanced, 100, variant);
                            c.entry = entry;
                            c.budget = budget;
                            bool entered = false;
                            const std::string d = checker.CheckEnteredInTheMiddle(c, entered);
                            if (!d.empty() && ++failures <= 10)
                                ADD_FAILURE() << Name(code, cpu, advanced, 100, variant, budget) << " entry "
                                              << entry << ": " << d;
                        }
    EXPECT_EQ(failures, 0);
}

// Random conditional ARM data processing, with and without S, by immediates, shifted registers
// and registers shifted by a register, under budgets that cut the straight runs anywhere.
TEST(JitFlags, RandomConditionalArmOperationsMatchTheInterpreter) {
    Checker checker;
    std::mt19937 rng(28);
    int failures = 0;
    constexpr u32 CASES = 1200;
    for (u32 k = 0; k < CASES; ++k) {
        Case c;
        c.cpu = k & 1;
        c.advanced = (k >> 1) & 1;
        c.blockSize = k % 3 == 0 ? 12 : 100;
        c.budget = k % 4 == 0 ? 100000 : JitMinBudget + rng() % 40;
        c.cpsr = (u32)MODE_SYS | (rng() & 0xF0000000);
        for (u32 n = 0; n < 16; ++n) {
            const u32 cond = rng() % 4 == 0 ? 14 : rng() % 14, op = rng() % 16, pick = rng() % 8;
            const u32 s = (op >= 8 && op <= 11) || rng() % 2 ? 1u : 0u;
            u32 operand;
            if (pick < 3)
                operand = 1u << 25 | (rng() % 16) << 8 | (rng() & 0xFF);
            else if (pick < 7)
                operand = (rng() % 32) << 7 | (rng() % 4) << 5 | (rng() % 8);
            else
                operand = (rng() % 8) << 8 | (rng() % 4) << 5 | 1u << 4 | (rng() % 8);
            c.code.push_back(cond << 28 | op << 21 | s << 20 | (rng() % 8) << 16 | (rng() % 8) << 12 |
                             operand);
        }
        for (u32 r = 0; r < 8; ++r)
            c.R[r] = jit_check::EdgeValue(rng);
        c.R[13] = 0x02100800;
        const std::string d = checker.Check(c);
        if (!d.empty() && ++failures <= 10) ADD_FAILURE() << "case " << k << jit_check::Words(c) << ": " << d;
    }
    EXPECT_EQ(failures, 0);
    // Every block compiled: a run whose members' costs were not constant would not be.
    EXPECT_EQ(checker.cachedCases, CASES);
}

// Random runs of Thumb flag-setting operations with the readers among them: shifts by
// immediates and registers, additions and subtractions, ADC and SBC, the logical operations,
// MUL, conditional branches over nothing, loads.
TEST(JitFlags, RandomThumbFlagRunsMatchTheInterpreter) {
    Checker checker;
    std::mt19937 rng(27);
    int failures = 0;
    for (u32 k = 0; k < 1500; ++k) {
        Case c;
        c.cpu = k & 1;
        c.thumb = true;
        c.advanced = (k >> 1) & 1;
        c.blockSize = k % 3 == 0 ? 12 : 100;
        c.budget = k % 5 == 0 ? JitMinBudget + rng() % 24 : 100000;
        c.cpsr = (u32)MODE_SYS | (u32)CPSR_T | (rng() & 0xF0000000);
        for (u32 n = 0; n < 14; ++n) {
            const u32 low = rng() & 0x3F, pick = rng() % 16;
            u32 w;
            if (pick < 5)
                w = (rng() % 0x60) << 6 | low; // shifts by an immediate
            else if (pick < 8)
                w = (0x60 + rng() % 0x20) << 6 | low; // ADD, SUB by register and #3
            else if (pick < 10)
                w = (0x80 + rng() % 0x80) << 6 | low; // MOV, CMP, ADD, SUB #8
            else if (pick < 14)
                w = (0x100 + rng() % 0x10) << 6 | low; // the register operations, MUL among them
            else if (pick < 15)
                w = 0xD000 | (rng() % 14) << 8; // B<cond> over nothing
            else
                w = 0x9800 | (rng() & 7) << 8 | (rng() & 0xFF); // LDR Rd,[SP,#]
            c.code.push_back(w);
        }
        for (u32 r = 0; r < 8; ++r)
            c.R[r] = jit_check::EdgeValue(rng);
        c.R[6] = jit_check::MAIN_DATA + 0x40;
        c.R[13] = 0x02100800;
        const std::string d = checker.Check(c);
        if (!d.empty() && ++failures <= 10) ADD_FAILURE() << "case " << k << jit_check::Words(c) << ": " << d;
    }
    EXPECT_EQ(failures, 0);
}
} // namespace
