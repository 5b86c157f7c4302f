// Compiled blocks longer than the block size: from the default size up a block holds at least
// JIT_UNIT_MIN instructions, and what the runners see of it (budget cuts, runner checks, stores
// into its body, entries into its middle) is what the interpreter's steps give.
#include <gtest/gtest.h>

#include "core/irq.h"
#include "iomap/iomap.h"
#include "recompiler/jit.h"
#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;

constexpr u32 ARM_ADD = 0xE2811001, THUMB_ADD = 0x3101; // ADD R1, #1

Case Base(bool thumb, int cpu, bool advanced, u32 blockSize) {
    Case c;
    c.cpu = cpu;
    c.thumb = thumb;
    c.advanced = advanced;
    c.blockSize = blockSize;
    c.cpsr = MODE_SYS | (thumb ? (u32)CPSR_T : 0u);
    return c;
}

// Three copies of a straight run, a conditional branch over two instructions with a loop back to
// the copy's start, and loads and stores: 36 instructions, all inside one block from size 12 on.
std::vector<u32> Mixed(bool thumb) {
    // MOVS LSL #1, SUBS, ADCS, ANDS, ADDS #; SUBS #1, BEQ over two, ADD, ADDNE, CMP #0, BNE to the
    // SUBS; ADD, LDR, EOR, STR, ADD, LDR, SUBS, ADD
    const std::vector<u32> arm = {0xE1B01081, 0xE0522001, 0xE0B00001, 0xE0111002, 0xE2933001, 0xE2511001,
                                  0x0A000001, 0xE2822001, 0x12833001, 0xE3510000, 0x1AFFFFF9, 0xE2811001,
                                  0xE5962000, 0xE0222001, 0xE5862004, 0xE2833001, 0xE5963008, 0xE2577001};
    const std::vector<u32> thm = {0x0049, 0x1A52, 0x4148, 0x4011, 0x1C5B, 0x3901, 0xD001, 0x3201, 0x3301,
                                  0x2900, 0xD1F9, 0x3101, 0x6832, 0x404A, 0x6072, 0x3301, 0x68B3, 0x3F01};
    std::vector<u32> code;
    for (int k = 0; k < 2; ++k)
        code.insert(code.end(), (thumb ? thm : arm).begin(), (thumb ? thm : arm).end());
    return code;
}

Case MixedCase(bool thumb, int cpu, bool advanced) {
    Case c = Base(thumb, cpu, advanced, 12);
    c.code = Mixed(thumb);
    jit_check::SeedMixedRegisters(c);
    return c;
}

std::string Name(bool thumb, int cpu, bool advanced) {
    return std::string(thumb ? "Thumb" : "ARM") + " ARM" + (cpu ? "7" : "9") +
           (advanced ? " advanced" : " basic");
}
} // namespace

// Below the default a block holds the block size's instructions; from it up at least the unit's,
// at most the setting's (60 plain instructions, a block compiled at the last one first).
TEST(JitUnits, ABlockHoldsTheSizeBelowTheDefaultAndAtLeastTheUnitFromIt) {
    struct Size {
        u32 setting, length;
    };
    constexpr Size SIZES[] = {{1, 1},
                              {5, 5},
                              {11, 11},
                              {12, JIT_UNIT_MIN},
                              {24, JIT_UNIT_MIN},
                              {JIT_UNIT_MIN + 5, JIT_UNIT_MIN + 5},
                              {100, 59}};
    Checker checker;
    for (const Size& s : SIZES)
        for (bool thumb : {false, true})
            for (int cpu = 0; cpu < 2; ++cpu) {
                Case c = Base(thumb, cpu, cpu == 1, s.setting);
                c.code.assign(60, thumb ? THUMB_ADD : ARM_ADD);
                u32 length = 0;
                EXPECT_EQ(checker.CheckEnteredLater(c, 59, length), "") << Name(thumb, cpu, cpu == 1);
                EXPECT_EQ(length, s.length) << "size " << s.setting << " " << Name(thumb, cpu, cpu == 1);
            }
}

// A block past the block size cut by the budget at every point of its body, and entered at each
// of its instructions past the twelfth (where the cut left the flow or a loop back goes), both
// processors, timings and instruction sets, cold and warm caches.
TEST(JitUnits, BudgetCutsAndEntriesPastTheBlockSizeMatchTheInterpreter) {
    Checker checker;
    int failures = 0;
    u32 entered = 0;
    for (bool thumb : {false, true})
        for (int cpu = 0; cpu < 2; ++cpu)
            for (bool advanced : {false, true}) {
                for (u32 budget = JitMinBudget; budget <= 160; budget += 3) {
                    Case c = MixedCase(thumb, cpu, advanced);
                    c.budget = budget;
                    c.cacheSeed = budget % 2 ? 5 : 0;
                    const std::string d = checker.CheckSteppedToBudget(c);
                    if (!d.empty() && ++failures <= 10)
                        ADD_FAILURE() << Name(thumb, cpu, advanced) << " budget " << budget << ": " << d;
                }
                for (u32 entry = 12; entry < 36; ++entry)
                    for (u32 budget : {(u32)JitMinBudget, 40u, 90u}) {
                        Case c = MixedCase(thumb, cpu, advanced);
                        c.entry = entry;
                        c.budget = budget;
                        bool in = false;
                        const std::string d = checker.CheckEnteredInTheMiddle(c, in);
                        entered += in;
                        if (!d.empty() && ++failures <= 10)
                            ADD_FAILURE() << Name(thumb, cpu, advanced) << " entry " << entry << " budget "
                                          << budget << ": " << d;
                    }
            }
    EXPECT_EQ(failures, 0);
    // Most of those instructions are entries of the block compiled at the start.
    EXPECT_GT(entered, 2u * 2 * 2 * 24 * 3 / 2);
}

// A store past the block size into the interrupt registers asks for the runners' check: the block
// leaves right after it, as the interpreter's run stops there (an interrupt pending, enabled and
// master-enabled after each store), for a single store and a block transfer's alike (their
// helpers spend the budget).
TEST(JitUnits, AnInterruptRequestedPastTheBlockSizeEndsTheBlockAfterItsStore) {
    Checker checker;
    IoMap_Install();
    static int irqCpu = 0;
    checker.beforeRun = [] {
        Irq_Reset();
        Irq_WriteIE(irqCpu, 1);
        SetIrqFlag(irqCpu, 0);
        irq.ime[irqCpu] = 1;
    };
    struct Register {
        const char* name;
        u32 address, value;
    };
    constexpr Register REGISTERS[] = {{"IME", 0x04000208, 1}, {"IE", 0x04000210, 3}, {"IF", 0x04000214, 2}};
    struct Store {
        const char* name;
        u32 thumb, arm;
    };
    constexpr Store STORES[] = {{"STR R0, [R6]", 0x6030, 0xE5860000},
                                {"STMIA R6(!), {R0}", 0xC601, 0xE8860001}};
    int failures = 0;
    for (const Register& r : REGISTERS)
        for (const Store& store : STORES)
            for (bool thumb : {false, true})
                for (int cpu = 0; cpu < 2; ++cpu)
                    for (bool advanced : {false, true})
                        for (u32 at : {13u, 25u}) {
                            irqCpu = cpu;
                            Case c = Base(thumb, cpu, advanced, 12);
                            c.code.assign(JIT_UNIT_MIN - 2, thumb ? THUMB_ADD : ARM_ADD);
                            c.code[at] = thumb ? store.thumb : store.arm;
                            c.R[0] = r.value;
                            c.R[6] = r.address;
                            const std::string d = checker.Check(c);
                            if (!d.empty() && ++failures <= 10)
                                ADD_FAILURE() << r.name << " " << store.name << " "
                                              << Name(thumb, cpu, advanced) << " at " << at << ": " << d;
                        }
    checker.beforeRun = nullptr;
    Irq_Reset();
    EXPECT_EQ(failures, 0);
}

// A store past the block size into the block's own body (an instruction already run, the next
// one, one further on): the block is dropped and leaves after the store; the next dispatch runs
// the new word.
TEST(JitUnits, AStoreIntoTheBodyPastTheBlockSizeRunsTheNewWord) {
    Checker checker;
    int failures = 0;
    for (bool thumb : {false, true})
        for (int cpu = 0; cpu < 2; ++cpu)
            for (bool advanced : {false, true})
                for (u32 patched : {3u, 21u, 30u}) {
                    Case c = Base(thumb, cpu, advanced, 12);
                    const u32 size = thumb ? 2 : 4;
                    c.code.assign(JIT_UNIT_MIN - 4, thumb ? THUMB_ADD : ARM_ADD);
                    c.code[20] = thumb ? 0x6030 : 0xE5860000; // STR R0, [R6]
                    c.R[0] = thumb ? 0x3507 : 0xE2855007;     // ADD R5, #7
                    c.R[6] = c.codeAddress + patched * size;
                    const std::string d = checker.Check(c);
                    if (!d.empty() && ++failures <= 10)
                        ADD_FAILURE() << Name(thumb, cpu, advanced) << " patched " << patched << ": " << d;
                }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(checker.selfModifyingCases, 0u);
}

// Thumb ADD, CMP and MOV of high registers and the address forms (ADD Rd, PC/SP; ADD/SUB SP)
// among low-register operations: straight runs and pipeline fields left pending across them,
// cut by the budget everywhere and entered at each instruction; the forms naming R15 among them
// (MOV Rd, PC; ADD Rd, PC; CMP Rn, PC) read the instruction's own address.
TEST(JitUnits, ThumbHighRegisterAndAddressFormsMatchTheInterpreter) {
    // MOV IP, R3; ADDS R3, #1; ADD R4, IP; CMP R3, SL; MOV R8, R2; ADCS R0, R1; ADD R0, PC, #8;
    // MOV R9, R8; ADD R1, SP, #4; LSLS R2, #1; ADD SP, #8; CMP R2, R9; SUB SP, #8; MOV R3, PC;
    // ADD R2, PC; MOV R5, IP; CMP R1, PC; ADDS R6, R5, R1; MOV FP, R6; ADD R7, FP
    const std::vector<u32> code = {0x469C, 0x3301, 0x4464, 0x4553, 0x4690, 0x4148, 0xA002,
                                   0x46C1, 0xA901, 0x0052, 0xB002, 0x454A, 0xB082, 0x467B,
                                   0x447A, 0x4665, 0x4579, 0x1876, 0x46B3, 0x445F};
    Checker checker;
    int failures = 0;
    for (int cpu = 0; cpu < 2; ++cpu)
        for (bool advanced : {false, true}) {
            const auto make = [&] {
                Case c = Base(true, cpu, advanced, 12);
                c.code = code;
                c.R[1] = 0x7FFFFFFF;
                c.R[2] = 0x80000001;
                c.R[3] = 0xFFFFFFFF;
                c.R[10] = 0x80000000;
                c.R[13] = jit_check::MAIN_DATA + 0x100;
                return c;
            };
            const std::string whole = checker.Check(make());
            if (!whole.empty() && ++failures <= 10)
                ADD_FAILURE() << Name(true, cpu, advanced) << ": " << whole;
            for (u32 budget = JitMinBudget; budget <= 60; budget += 2) {
                Case c = make();
                c.budget = budget;
                c.cacheSeed = budget % 4 ? 0 : 9;
                const std::string d = checker.CheckSteppedToBudget(c);
                if (!d.empty() && ++failures <= 10)
                    ADD_FAILURE() << Name(true, cpu, advanced) << " budget " << budget << ": " << d;
            }
            for (u32 entry = 1; entry < code.size(); ++entry) {
                Case c = make();
                c.entry = entry;
                c.budget = 30;
                bool in = false;
                const std::string d = checker.CheckEnteredInTheMiddle(c, in);
                if (!d.empty() && ++failures <= 10)
                    ADD_FAILURE() << Name(true, cpu, advanced) << " entry " << entry << ": " << d;
            }
        }
    EXPECT_EQ(failures, 0);
}

// A loop whose rarely taken way lies before its usual one and ends in a branch ahead (back into
// the loop's tail, or out of the loop): one block holds the whole loop, whichever instruction
// was entered first, the ways taken inside it. Both ways run (one round in four takes the rare
// one), the loop cut by the budget; every dispatch gives the interpreter's results.
TEST(JitUnits, ALoopWithItsRareWayFirstIsOneBlock) {
    // ADD R1, #1; R1's low two bits tested (TST / LSLS); BNE to the usual way; rare: ADD R3, R1,
    // STR R3, [R6], B ahead; usual: R4 from R1 shifted; SUBS R7, #1; BNE back; ADD R5, #1.
    const std::vector<u32> arm = {0xE2811001, 0xE3110003, 0x1A000002, 0xE0833001, 0xE5863000,
                                  0xEA000000, 0xE0244101, 0xE2577001, 0x1AFFFFF6, 0xE2855001};
    const std::vector<u32> thm = {0x3101, 0x078A, 0xD102, 0x185B, 0x6033,
                                  0xE000, 0x008C, 0x3F01, 0xD1F6, 0x3501};
    struct Way {
        const char* name;
        u32 arm, thumb; // the rare way's branch ahead
    };
    constexpr Way WAYS[] = {{"back into the tail", 0xEA000000, 0xE000},
                            {"out of the loop", 0xEA000002, 0xE002}};
    Checker checker;
    int failures = 0;
    for (const Way& way : WAYS)
        for (bool thumb : {false, true})
            for (int cpu = 0; cpu < 2; ++cpu)
                for (u32 entry : {0u, 3u, 6u, 7u})
                    for (u32 budget : {(u32)JitMinBudget, 45u, 100000u}) {
                        Case c = Base(thumb, cpu, cpu == 0, 12);
                        c.code = thumb ? thm : arm;
                        c.code[5] = thumb ? way.thumb : way.arm;
                        c.entry = entry;
                        c.budget = budget;
                        c.R[6] = jit_check::MAIN_DATA + 0x40;
                        c.R[7] = 50;
                        u32 length = 0;
                        const std::string d = checker.CheckEnteredMidLoop(c, length);
                        const std::string what = std::string(way.name) + " " + Name(thumb, cpu, cpu == 0) +
                                                 " entry " + std::to_string(entry) + " budget " +
                                                 std::to_string(budget);
                        if (!d.empty() && ++failures <= 10) ADD_FAILURE() << what << ": " << d;
                        EXPECT_GE(length, 9u) << what;
                    }
    EXPECT_EQ(failures, 0);
}
