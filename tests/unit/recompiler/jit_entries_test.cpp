// Entries into a compiled block's middle: where a budget cut or a branch leaves the flow inside
// a block, the block's own code runs from that instruction, with the interpreter's results.
#include <gtest/gtest.h>

#include "jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;

struct Code {
    const char* name;
    std::vector<u32> arm, thumb;
};

// Straight runs of flag-setting register operations (one budget test before each run), a
// conditional branch over two instructions and one back to the start (conditional ARM
// instructions), loads and stores between straight operations.
const Code CODES[] = {
    // MOVS LSL #1, SUBS, ADCS, MOVS LSL #2, CMP #, ANDS, ADDS #, ADCS, RSBS #0, MVNS, MOVS #0, ADCS
    {"runs",
     {0xE1B01081, 0xE0522001, 0xE0B00001, 0xE1B02102, 0xE3500005, 0xE0111002, 0xE2933001, 0xE0B33003,
      0xE2700000, 0xE1F01001, 0xE3B07000, 0xE0B22002},
     // LSL #1, SUB, ADC, LSL #2, CMP #, AND, ADD #, ADC, NEG, MVN, MOV #0, ADC
     {0x0049, 0x1A52, 0x4148, 0x0092, 0x2805, 0x4011, 0x1C5B, 0x415B, 0x4240, 0x43C9, 0x2700, 0x4152}},
    // SUBS #1, BEQ over two, ADD, ADDNE, CMP #0, BNE to the start, ADD, ADD
    {"conditions",
     {0xE2511001, 0x0A000001, 0xE2822001, 0x12833001, 0xE3510000, 0x1AFFFFF9, 0xE2844001, 0xE2855001},
     {0x3901, 0xD001, 0x3201, 0x3301, 0x2900, 0xD1F9, 0x3401, 0x3501}},
    // ADD, LDR, EOR, STR, ADD, LDR, SUBS, ADD
    {"memory",
     {0xE2811001, 0xE5962000, 0xE0222001, 0xE5862004, 0xE2833001, 0xE5963008, 0xE2577001, 0xE2844001},
     {0x3101, 0x6832, 0x404A, 0x6072, 0x3301, 0x68B3, 0x3F01, 0x3401}},
};

Case CaseOf(const Code& code, bool isThumb, int cpu, bool advanced) {
    Case c;
    c.cpu = cpu;
    c.thumb = isThumb;
    c.advanced = advanced;
    c.blockSize = 100;
    c.code = isThumb ? code.thumb : code.arm;
    c.cpsr |= isThumb ? (u32)CPSR_T : 0u;
    jit_check::SeedMixedRegisters(c);
    return c;
}

// Every instruction of a compiled block entered with rooms around the runners' minimum and
// above (the rest of a straight run fitting and not), both processors and timings, cold and
// warm caches, stepped on to the budget as the runners do: where a budget cut can leave the
// flow (after an instruction outside a straight run, the run's first) the block's entry runs
// its code, elsewhere a block is compiled from there.
TEST(JitEntries, EveryInstructionOfABlockEnteredMatchesTheInterpreter) {
    Checker checker;
    u32 enteredCases = 0, cases = 0;
    for (const Code& code : CODES)
        for (bool isThumb : {false, true})
            for (int cpu = 0; cpu < 2; ++cpu)
                for (bool advanced : {false, true})
                    for (u32 entry = 1; entry < code.arm.size(); ++entry)
                        for (u32 budget = JitMinBudget; budget <= 48; budget += 4) {
                            Case c = CaseOf(code, isThumb, cpu, advanced);
                            c.entry = entry;
                            c.budget = budget;
                            c.cacheSeed = budget % 8 == 0 ? 7 : 0;
                            ++cases;
                            bool entered = false;
                            EXPECT_EQ(checker.CheckEnteredInTheMiddle(c, entered), "")
                                << code.name << (isThumb ? " Thumb" : " ARM") << " ARM" << (cpu ? 7 : 9)
                                << (advanced ? " advanced" : " basic") << " entry " << entry << " budget "
                                << budget;
                            // The second instruction always follows the first's budget test.
                            if (entry == 1) {
                                EXPECT_TRUE(entered) << code.name << (isThumb ? " Thumb" : " ARM");
                            }
                            enteredCases += entered;
                        }
    // Most instructions of these blocks start a run or stand outside one.
    EXPECT_GT(enteredCases, cases / 2);
}

// A block entered in its middle that stores into its own body, before the entry and after the
// store: the block is dropped with its entries and leaves after the store; its loop back to the
// entry (a branch into the dropped block's middle) runs the words now in memory.
TEST(JitEntries, AStoreIntoTheBodyOfABlockEnteredInItsMiddleDropsIt) {
    Checker checker;
    // ADD R1, ADD R2 (the entry), STR R0 -> [R6], ADD R3, SUBS R7, BNE to the entry, ADD R4
    const std::vector<u32> arm = {0xE2811001, 0xE2822001, 0xE5860000, 0xE2833001,
                                  0xE2577001, 0x1AFFFFFA, 0xE2844001};
    const std::vector<u32> thumb = {0x3101, 0x3201, 0x6030, 0x3301, 0x3F01, 0xD1FA, 0x3401};
    for (bool isThumb : {false, true})
        for (int cpu = 0; cpu < 2; ++cpu)
            for (bool advanced : {false, true})
                for (u32 patched : {0u, 3u, 4u}) {
                    Case c;
                    c.cpu = cpu;
                    c.thumb = isThumb;
                    c.advanced = advanced;
                    c.blockSize = 100;
                    c.code = isThumb ? thumb : arm;
                    c.cpsr |= isThumb ? (u32)CPSR_T : 0u;
                    c.entry = 1;
                    c.budget = 400;
                    const u32 size = isThumb ? 2 : 4;
                    c.R[6] = c.codeAddress + patched * size;
                    // The new word: ADD R5, #7 (Thumb: the halfword stored is the low one).
                    c.R[0] = isThumb ? 0x3507 : 0xE2855007;
                    c.R[7] = 3;
                    bool entered = false;
                    // Compiled by a dispatch that runs its first instruction only.
                    EXPECT_EQ(checker.CheckEnteredInTheMiddle(c, entered, 1), "")
                        << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9)
                        << (advanced ? " advanced" : " basic") << " patched " << patched;
                    EXPECT_TRUE(entered);
                }
}

// A case of code that links into another block (the target's case a copy with its own code and
// the default room).
Case LinkingCase(bool isThumb, int cpu, bool advanced, u32 budget) {
    Case c;
    c.cpu = cpu;
    c.thumb = isThumb;
    c.advanced = advanced;
    c.blockSize = 100;
    c.budget = budget;
    c.cpsr = MODE_SYS | (isThumb ? (u32)CPSR_T : 0u);
    return c;
}

// A block whose branch jumps into another block's middle links into that block's entry there:
// one dispatch runs both up to the branch to itself at the target's end (given the room), with
// every room from the runners' minimum on (the entry's straight run fitting in what the link
// leaves and not).
TEST(JitEntries, LinksIntoTheMiddleOfABlockMatchTheInterpreter) {
    Checker checker;
    constexpr u32 TARGET = jit_check::MAIN_CODE + 0x400;
    for (bool isThumb : {false, true})
        for (int cpu = 0; cpu < 2; ++cpu)
            for (bool advanced : {false, true})
                for (u32 budget = JitMinBudget; budget <= 90; budget += 2) {
                    const u32 size = isThumb ? 2 : 4;
                    Case c = LinkingCase(isThumb, cpu, advanced, budget), t = c;
                    t.budget = Case{}.budget; // the target compiled with room
                    // ADD R1, ADD R2, B to the target's third instruction
                    const u32 from = c.codeAddress + 2 * size, to = TARGET + 2 * size;
                    const s32 offset = (s32)(to - from - 2 * size) / 2;
                    c.code = isThumb ? std::vector<u32>{0x3101, 0x3201, 0xE000u | ((u32)offset & 0x7FF)}
                                     : std::vector<u32>{0xE2811001, 0xE2822001,
                                                        0xEA000000u | ((u32)(offset / 2) & 0xFFFFFF)};
                    // ADD R3, STR R3, then ADDS / EORS / ADDS R3 (a straight run), ADD R4, B to itself
                    t.codeAddress = TARGET;
                    t.code = isThumb
                                 ? std::vector<u32>{0x3301, 0x6033, 0x1C5B, 0x405B, 0x1C5B, 0x3401, 0xE7FE}
                                 : std::vector<u32>{0xE2833001, 0xE5863000, 0xE2933001, 0xE0333003,
                                                    0xE2933001, 0xE2844001, 0xEAFFFFFE};
                    c.R[6] = jit_check::MAIN_DATA + 0x40;
                    u32 end = 0;
                    EXPECT_EQ(checker.CheckLinkedTo(c, t, end), "")
                        << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9)
                        << (advanced ? " advanced" : " basic") << " budget " << budget;
                    if (budget >= 80) {
                        EXPECT_EQ(end, TARGET + 6 * size) << (isThumb ? "Thumb" : "ARM");
                    }
                }
}

// A branch out of a block leaves its target's pipeline fields to the block there (a block's
// first instruction finds them pending; an entry into a block's middle is linked through code
// that stores them): the target's instruction that reads R15 there, and every way that does not
// go on into the target (a budget cut, a target not compiled), give the interpreter's results.
// The branch ends the block always taken or taken by its condition, or is taken inside it.
TEST(JitEntries, BranchesLeaveTheirTargetsFieldsToTheTargetsBlock) {
    Checker checker;
    constexpr u32 TARGET = jit_check::MAIN_CODE + 0x80;
    struct Shape {
        const char* name;
        bool taken;  // CMP R0, R0 then BEQ, else an ADD then B
        bool inside; // two ADDs after the branch
    };
    constexpr Shape SHAPES[] = {
        {"B last", false, false}, {"BEQ last", true, false}, {"BEQ inside", true, true}};
    for (const Shape& shape : SHAPES)
        for (bool isThumb : {false, true})
            for (int cpu = 0; cpu < 2; ++cpu)
                for (bool advanced : {false, true})
                    for (u32 landing : {0u, 2u}) // the target's start, its third instruction
                        for (u32 budget : {JitMinBudget + 1, 100000}) {
                            const u32 size = isThumb ? 2 : 4;
                            Case c = LinkingCase(isThumb, cpu, advanced, budget), t = c;
                            t.budget = Case{}.budget; // the target compiled with room
                            const u32 from = c.codeAddress + size;
                            const s32 offset = (s32)(TARGET - from - 2 * size) / (s32)size;
                            const u32 branch = isThumb ? (shape.taken ? 0xD000u | ((u32)offset & 0xFF)
                                                                      : 0xE000u | ((u32)offset & 0x7FF))
                                                       : (shape.taken ? 0x0A000000u : 0xEA000000u) |
                                                             ((u32)offset & 0xFFFFFF);
                            // CMP R0, R0 or ADD R3; the branch; ADD R3, ADD R3
                            c.code = {isThumb ? (shape.taken ? 0x4280u : 0x3301u)
                                              : (shape.taken ? 0xE1500000u : 0xE2833001u),
                                      branch};
                            if (shape.inside) c.code.insert(c.code.end(), 2, isThumb ? 0x3301u : 0xE2833001u);
                            // ADD R2, ADD R2, then at the landing MOV R0, PC, ADD R2, B to itself
                            t.codeAddress = TARGET - landing * size;
                            t.code = isThumb ? std::vector<u32>{0x3201, 0x3201, 0x4678, 0x3201, 0xE7FE}
                                             : std::vector<u32>{0xE2822001, 0xE2822001, 0xE1A0000F,
                                                                0xE2822001, 0xEAFFFFFE};
                            if (landing == 0) t.code.erase(t.code.begin(), t.code.begin() + 2);
                            const std::string what =
                                std::string(shape.name) + (isThumb ? " Thumb" : " ARM") + " ARM" +
                                (cpu ? "7" : "9") + (advanced ? " advanced" : " basic") + " landing " +
                                std::to_string(landing) + " budget " + std::to_string(budget);
                            u32 end = 0;
                            EXPECT_EQ(checker.CheckLinkedTo(c, t, end), "") << what;
                            if (budget == 100000) {
                                EXPECT_EQ(end, TARGET + 2 * size) << what;
                            }
                            // The target not compiled: the block leaves after the branch.
                            Case alone = c;
                            alone.code.resize((TARGET - c.codeAddress) / size,
                                              isThumb ? 0x46C0u : 0xE1A00000u);
                            alone.code.insert(alone.code.end(), t.code.begin() + landing, t.code.end());
                            EXPECT_EQ(checker.Check(alone), "") << what << " alone";
                        }
}
} // namespace
