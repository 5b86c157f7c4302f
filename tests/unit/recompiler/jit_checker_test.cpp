// The recompiler against the interpreter, class by class: every Thumb class (1024 slots) and
// every ARM class (4096 slots) starts a case, on both processors, with timing on and off and
// block sizes 1, 12 and 100 taken in turn. Fixed seed and bounded count; the fuzz target
// fuzz_jit drives the same comparison with random code for as long as it is given.
#include <gtest/gtest.h>

#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;
using jit_check::Words;

struct Variant {
    int cpu;
    bool advanced;
    u32 blockSize;
};
constexpr Variant VARIANTS[] = {{0, false, 12}, {1, false, 100}, {0, true, 1},
                                {1, true, 12},  {0, false, 100}, {1, false, 1}};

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
                ADD_FAILURE() << (thumb ? "Thumb" : "ARM") << " ARM" << (v.cpu ? 7 : 9) << " word "
                              << std::hex << first << " at " << c.codeAddress
                              << (v.advanced ? " advanced" : " basic") << std::dec << " size " << v.blockSize
                              << ": " << d << " code" << Words(c);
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

// The same cases with every block through AsmJit's register allocator, the way a block takes
// where the own assignment of host registers declines; without it nearly every block is
// assigned its registers without the allocator.
TEST(JitChecker, EveryClassMatchesTheInterpreterThroughEitherWayOfAssigningRegisters) {
    for (const bool allocator : {false, true}) {
        jitAllocatorOnly = allocator;
        const u64 compiled = jitBlocksCompiled, allocated = jitBlocksAllocated;
        CheckAllSlots(true, 1);
        CheckAllSlots(false, 1);
        jitAllocatorOnly = false;
        const u64 blocks = jitBlocksCompiled - compiled, byAllocator = jitBlocksAllocated - allocated;
        EXPECT_GT(blocks, 4000u);
        if (allocator)
            EXPECT_EQ(byAllocator, blocks);
        else
            EXPECT_LT(byAllocator, blocks / 100) << "of " << blocks;
    }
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

// PC-relative loads, whose address the compiled code fixes while compiling: words (aligned and
// rotated), bytes and halfwords before and after the instruction, Thumb's at both halfword
// positions, with the data cache cold and warm.
TEST(JitChecker, PcRelativeLoadsMatchTheInterpreter) {
    Checker checker;
    std::mt19937 rng(207);
    struct Form {
        std::vector<u32> code;
        bool thumb;
    };
    // clang-format off
    // The offsets reach back into the code itself, so that the words read are not zero.
    const Form forms[] = {
        {{0xE51F0008}, false}, {{0xE51F3007}, false}, {{0xE51F3005}, false}, {{0xE55F2006}, false},
        {{0xE15F40B6}, false}, {{0xE15F40F5}, false}, {{0xE1A02002, 0xE51F100C}, false},
        {{0x1C12, 0x4800}, true}, {{0x1C12, 0x1C12, 0x4800}, true},
        {{0x1C12, 0x1C12, 0x4800, 0x4900, 0x1C12}, true},
    };
    // clang-format on
    int failures = 0;
    for (const Form& f : forms)
        for (u32 k = 0; k < 12; ++k) {
            const Variant& v = VARIANTS[k % (sizeof VARIANTS / sizeof VARIANTS[0])];
            Case c = jit_check::RandomCase(rng, f.code[0], f.thumb, v.cpu, v.advanced, v.blockSize, 1);
            c.code = f.code;
            c.code.push_back(f.thumb ? 0x1C12 : 0xE1A02002);
            c.cacheSeed = (k & 2) ? 311 + k : 0;
            const std::string d = checker.Check(c);
            if (!d.empty() && ++failures <= 10)
                ADD_FAILURE() << (f.thumb ? "Thumb" : "ARM") << " ARM" << (v.cpu ? 7 : 9)
                              << (v.advanced ? " advanced" : " basic") << " size " << v.blockSize << ": " << d
                              << " code" << Words(c);
        }
    EXPECT_EQ(failures, 0);
}

// Software interrupts with and without the high-level services and with the vectors at either
// base, CP15 transfers (the WFI among them) and CLZ of the edge values, in both instruction sets
// where they exist.
TEST(JitChecker, ExceptionCoprocessorAndClzMatchTheInterpreter) {
    Checker checker;
    std::mt19937 rng(204);
    struct Form {
        u32 word;
        bool thumb;
    };
    static const Form forms[] = {
        {0xEF090000, false}, {0xEF0D0000, false}, {0xEF060000, false}, {0xEFFC0000, false},
        {0x1F000000, false}, {0xDF09, true},      {0xDF0D, true},      {0xDF06, true},
        {0xDFFC, true},      {0xEE110F10, false}, {0xEE190F11, false}, {0xEE160F10, false},
        {0xEE11FF10, false}, {0xEE101F30, false}, {0xEE070F90, false}, {0xEE091F11, false},
        {0xEE010F10, false}, {0xEE033F10, false}, {0xEE1E1F10, false}, {0xE16F1F12, false},
        {0xE16F2F13, false}, {0x016F0F1F, false},
    };
    constexpr u32 MOV_R2_R2 = 0xE1A02002, THUMB_MOV_R2_R2 = 0x1C12;
    int failures = 0;
    for (const Form& f : forms)
        for (u32 k = 0; k < 12; ++k) {
            const Variant& v = VARIANTS[k % (sizeof VARIANTS / sizeof VARIANTS[0])];
            Case c = jit_check::RandomCase(rng, f.word, f.thumb, v.cpu, v.advanced, v.blockSize, 1);
            if (k & 1) c.code.insert(c.code.begin(), f.thumb ? THUMB_MOV_R2_R2 : MOV_R2_R2);
            c.code.push_back(f.thumb ? THUMB_MOV_R2_R2 : MOV_R2_R2);
            c.hleBios = (k & 2) != 0;
            c.biosVectors = (k & 4) != 0;
            static const u32 clzValues[] = {0, 1, 0x80000000, 0xFFFFFFFF, 0x00010000};
            c.R[2] = c.R[3] = clzValues[k % 5];
            c.R[0] = 1000 + k;
            c.R[1] = 7;
            const std::string d = checker.Check(c);
            if (!d.empty() && ++failures <= 10)
                ADD_FAILURE() << "ARM" << (v.cpu ? 7 : 9) << (v.advanced ? " advanced" : " basic") << " size "
                              << v.blockSize << (c.hleBios ? " services" : "") << ": " << d << " code"
                              << Words(c);
        }
    EXPECT_EQ(failures, 0);
}

// Thumb forms whose edges random words rarely hit: shifts by every kind of amount, multipliers of
// each length (negative ones too), high registers with R15 on either side, branch-exchange to both
// instruction sets, the BL pair, taken and failed conditions, PC-relative addresses at both
// halfword positions.
TEST(JitChecker, ThumbEdgeFormsMatchTheInterpreter) {
    Checker checker;
    std::mt19937 rng(205);
    // clang-format off
    static const std::vector<u32> forms[] = {
        {0x4088}, {0x40C8}, {0x4108}, {0x41C8},          // LSL LSR ASR ROR R0, R1
        {0x4348}, {0x4340},                              // MUL R0, R1; MUL R0, R0
        {0x4478}, {0x44F7}, {0x4687}, {0x46F8}, {0x4578}, {0x45F7}, {0x4541}, // high ADD MOV CMP
        {0x4708}, {0x4778}, {0x4770}, {0x4788}, {0x47F0}, // BX R1, BX PC, BX LR, BLX R1, BLX LR
        {0xD003}, {0xD1FD}, {0xDA02}, {0xDDFE}, {0xDE01}, // B<cond>
        {0xE7FE}, {0xE003}, {0xE7FA},                    // B self, forward, short back
        {0xF000, 0xF802}, {0xF7FF, 0xFFFC}, {0xF000, 0xE802}, {0xF800}, {0xE803}, // BL pairs, halves
        {0xA001}, {0x1C00, 0xA102}, {0xA8FF}, {0xB07F}, {0xB0FF}, // ADD PC/SP relative, SP adjust
    };
    // clang-format on
    constexpr u32 MOV_R2_R2 = 0x1C12;
    static const u32 amounts[] = {0, 1, 31, 32, 33, 255, 256, 0xFFFFFF20};
    static const u32 multipliers[] = {0xFFFFFF01, 0xFFFF8000, 0xFF, 0x100, 0x80000000, 0x10000, 0};
    int failures = 0;
    for (const std::vector<u32>& f : forms)
        for (u32 k = 0; k < 12; ++k) {
            const Variant& v = VARIANTS[k % (sizeof VARIANTS / sizeof VARIANTS[0])];
            Case c = jit_check::RandomCase(rng, f[0], true, v.cpu, v.advanced, v.blockSize, 1);
            c.code = f;
            if (k & 1) c.code.insert(c.code.begin(), MOV_R2_R2);
            c.code.push_back(MOV_R2_R2);
            c.R[1] = (k & 1) ? amounts[k / 2] : multipliers[k / 2]; // even k: the ARM9 variants
            c.R[14] = jit_check::MAIN_CODE + 0x40 + (k & 3);
            const std::string d = checker.Check(c);
            if (!d.empty() && ++failures <= 10)
                ADD_FAILURE() << "Thumb ARM" << (v.cpu ? 7 : 9) << (v.advanced ? " advanced" : " basic")
                              << " size " << v.blockSize << ": " << d << " code" << Words(c);
        }
    EXPECT_EQ(failures, 0);
}

namespace {
// Straight data processing leaves the pipeline fields to the block's exits and to the
// instructions that read them (a store, an R15 operand): a budget that runs out after each
// instruction in turn leaves the record as the interpreter's step does.
TEST(JitChecker, BudgetExitsMidBlockMatchTheInterpreter) {
    Checker checker;
    // ADD, EOR LSL #, ADD LSL Rs, ADDNE, STR, SUBS, MOVEQ, ADD R10, PC, ADD
    const std::vector<u32> arm = {0xE2811001, 0xE0222183, 0xE0833514, 0x12811004, 0xE5861000,
                                  0xE2577001, 0x03A08005, 0xE28FA000, 0xE2899002, 0xE2899003};
    // ADD #, LSL #, EOR, SUB #, STR, MOV #, ADD, CMP #, ADD R0, PC
    const std::vector<u32> thumb = {0x3101, 0x009A, 0x404A, 0x3B01, 0x6031,
                                    0x2407, 0x1865, 0x2D09, 0xA001, 0x3101};
    for (bool isThumb : {false, true})
        for (int cpu = 0; cpu < 2; ++cpu)
            for (bool advanced : {false, true})
                for (u32 budget = 1; budget <= 14; ++budget)
                    for (u32 r7 : {1u, 2u}) {
                        Case c;
                        c.cpu = cpu;
                        c.thumb = isThumb;
                        c.advanced = advanced;
                        c.budget = budget;
                        c.code = isThumb ? thumb : arm;
                        if (isThumb) c.cpsr |= CPSR_T;
                        c.R[3] = 0x12345;
                        c.R[5] = 3;
                        c.R[6] = jit_check::MAIN_DATA + 0x40;
                        c.R[7] = r7;
                        EXPECT_EQ(checker.Check(c), "")
                            << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9)
                            << (advanced ? " advanced" : " basic") << " budget " << budget;
                    }
}

// Straight runs of flag-setting register operations, where a block tests the budget once
// before the run and leaves out flags the next instruction sets again: flags read by ADC and
// RRX, flags set only in part (C or V left live), every budget that ends inside a run, both
// timings with cold and warm caches, at block sizes that cut the run and that hold it.
TEST(JitChecker, StraightRunsWithFlagsSetAgainMatchTheInterpreter) {
    Checker checker;
    // MOVS LSL #1, SUBS, ADCS, MOVS LSL #2, CMP #, ANDS, ADDS #, ADCS, RSBS #0, MVNS, MOVS #0, ADCS,
    // ADCS RRX
    const std::vector<u32> arm = {0xE1B01081, 0xE0522001, 0xE0B00001, 0xE1B02102, 0xE3500005,
                                  0xE0111002, 0xE2933001, 0xE0B33003, 0xE2700000, 0xE1F01001,
                                  0xE3B07000, 0xE0B22002, 0xE0B11061};
    // LSL #1, SUB, ADC, LSL #2, CMP #, AND, ADD #, ADC, NEG, MVN, MOV #0, ADC, LSR Rs
    const std::vector<u32> thumb = {0x0049, 0x1A52, 0x4148, 0x0092, 0x2805, 0x4011, 0x1C5B,
                                    0x415B, 0x4240, 0x43C9, 0x2700, 0x4152, 0x40F1};
    for (bool isThumb : {false, true})
        for (int cpu = 0; cpu < 2; ++cpu)
            for (bool advanced : {false, true})
                for (u32 blockSize : {5u, 100u})
                    for (u32 budget = 1; budget <= 20; ++budget)
                        for (u32 flags : {0u, 0xF0000000u}) {
                            Case c;
                            c.cpu = cpu;
                            c.thumb = isThumb;
                            c.advanced = advanced;
                            c.blockSize = blockSize;
                            c.budget = budget;
                            c.cacheSeed = flags ? 7 : 0;
                            c.code = isThumb ? thumb : arm;
                            c.cpsr |= flags | (isThumb ? (u32)CPSR_T : 0u);
                            c.R[0] = 5;
                            c.R[1] = 0xC0000001;
                            c.R[2] = 0x7FFFFFFF;
                            c.R[3] = 0xFFFFFFFF;
                            c.R[7] = 0x12;
                            const std::string d = checker.Check(c);
                            // Stepped on past the run's test to budgets around the runners'
                            // minimum room: every step stops where the interpreter's would.
                            c.budget += JitMinBudget;
                            EXPECT_EQ(d + checker.CheckSteppedToBudget(c), "")
                                << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9)
                                << (advanced ? " advanced" : " basic") << " size " << blockSize << " budget "
                                << budget << " flags " << std::hex << flags;
                        }
}

// Conditional branches inside a block: the way not taken goes on in the block, the taken one
// leaves for the block at its target or back to the block's own start. A counted loop with a
// branch forward over two instructions and one back to the start, every budget, both
// processors and timings, block sizes that end the block before and after the branches.
TEST(JitChecker, ConditionalBranchesInsideABlockMatchTheInterpreter) {
    Checker checker;
    // SUBS #1, BEQ over two, ADD, ADD, CMP #0, BNE to the start, ADD, ADD
    const std::vector<u32> arm = {0xE2511001, 0x0A000001, 0xE2822001, 0xE2833001,
                                  0xE3510000, 0x1AFFFFF9, 0xE2844001, 0xE2855001};
    const std::vector<u32> thumb = {0x3901, 0xD001, 0x3201, 0x3301, 0x2900, 0xD1F9, 0x3401, 0x3501};
    for (bool isThumb : {false, true})
        for (int cpu = 0; cpu < 2; ++cpu)
            for (bool advanced : {false, true})
                for (u32 blockSize : {4u, 100u})
                    for (u32 count : {1u, 3u})
                        for (u32 budget = 1; budget <= 40; budget += 3) {
                            Case c;
                            c.cpu = cpu;
                            c.thumb = isThumb;
                            c.advanced = advanced;
                            c.blockSize = blockSize;
                            c.budget = budget;
                            c.code = isThumb ? thumb : arm;
                            if (isThumb) c.cpsr |= CPSR_T;
                            c.R[1] = count;
                            const std::string d = checker.Check(c);
                            c.budget += JitMinBudget;
                            EXPECT_EQ(d + checker.CheckSteppedToBudget(c), "")
                                << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9)
                                << (advanced ? " advanced" : " basic") << " size " << blockSize << " count "
                                << count << " budget " << budget;
                        }
}

// A block whose last branch goes back to its start runs again inside its own code while the
// runners would enter it next: counted loops that end, endless ones that run into the budget
// (every budget around the runners' minimum room), short ARM9 loops whose note asks for a
// runner check, a conditional branch to itself, with the branch back inside the block or ending
// it by the block's size, in the memories whose entries the block tests and in one it does not.
TEST(JitChecker, LoopsBackMatchTheInterpreter) {
    Checker checker;
    // ADD, EOR LSL #, STR, SUBS, B<cond> back, ADD after it
    const std::vector<u32> arm = {0xE2811001, 0xE0222181, 0xE5861000, 0xE2577001, 0x1AFFFFFA, 0xE2833001};
    const std::vector<u32> thumb = {0x3101, 0x008A, 0x6031, 0x3F01, 0xD1FA, 0x3301};
    const std::vector<u32> armShort = {0xE2577001, 0x1AFFFFFD, 0xE2833001};
    const std::vector<u32> thumbShort = {0x3F01, 0xD1FD, 0x3301};
    // BNE to itself: a block of one instruction, the flags keep it looping
    const std::vector<u32> armSelf = {0x1AFFFFFE}, thumbSelf = {0xD1FE};
    std::vector<u32> budgets;
    for (u32 b = 1; b <= 40; ++b)
        budgets.push_back(b);
    budgets.push_back(100000);
    for (bool isThumb : {false, true})
        for (int shape = 0; shape < 4; ++shape)
            for (int cpu = 0; cpu < 2; ++cpu)
                for (u32 place : {jit_check::MAIN_CODE, cpu == 0 ? 0x00004000u : 0x03804000u})
                    for (bool advanced : {false, true})
                        for (u32 budget : budgets)
                            for (u32 size : {12u, 5u}) {
                                // size 5: the branch back ends the block by its size
                                if (size == 5 && budget % 7 != 1 && budget != 100000) continue;
                                Case c;
                                c.cpu = cpu;
                                c.thumb = isThumb;
                                c.advanced = advanced;
                                c.budget = budget;
                                c.blockSize = size;
                                c.codeAddress = place;
                                c.code = shape == 3   ? (isThumb ? thumbSelf : armSelf)
                                         : shape == 2 ? (isThumb ? thumbShort : armShort)
                                                      : (isThumb ? thumb : arm);
                                // shape 1: the branch back taken always
                                if (shape == 1) c.code[4] = isThumb ? 0xE7FA : 0xEAFFFFFA;
                                if (isThumb) c.cpsr |= CPSR_T;
                                c.R[6] = jit_check::MAIN_DATA + 0x40;
                                c.R[7] = shape == 2 ? 40 : 3;
                                EXPECT_EQ(checker.Check(c), "")
                                    << (isThumb ? "Thumb" : "ARM") << " shape " << shape << " ARM"
                                    << (cpu ? 7 : 9) << " at " << std::hex << place << std::dec
                                    << (advanced ? " advanced" : " basic") << " budget " << budget << " size "
                                    << size;
                            }
}

// Code run by both processors keeps a block of each in its entry:
// after many turns both still run compiled code, with the interpreter's results.
TEST(JitChecker, CodeOfBothProcessorsKeepsABlockOfEach) {
    Checker checker;
    // ADD, EOR LSL #, STR, SUBS, ADD after it
    const std::vector<u32> arm = {0xE2811001, 0xE0222181, 0xE5861000, 0xE2577001, 0xE2833001};
    const std::vector<u32> thumb = {0x3101, 0x008A, 0x6031, 0x3F01, 0x3301};
    for (bool isThumb : {false, true})
        for (bool advanced : {false, true}) {
            Case c;
            c.thumb = isThumb;
            c.advanced = advanced;
            c.code = isThumb ? thumb : arm;
            if (isThumb) c.cpsr |= CPSR_T;
            c.R[6] = jit_check::MAIN_DATA + 0x40;
            c.R[7] = 3;
            u32 cached = 0;
            EXPECT_EQ(checker.CheckInTurn(c, 12, cached), "")
                << (isThumb ? "Thumb" : "ARM") << (advanced ? " advanced" : " basic");
            EXPECT_EQ(cached, 2u) << (isThumb ? "Thumb" : "ARM") << (advanced ? " advanced" : " basic");
        }
}

// Six straight instructions (ADD, EOR LSL #, STR, SUBS, ADD, ADD) on processor cpu.
Case StraightRun(bool isThumb, int cpu) {
    Case c;
    c.cpu = cpu;
    c.thumb = isThumb;
    c.code = isThumb
                 ? std::vector<u32>{0x3101, 0x008A, 0x6031, 0x3F01, 0x3301, 0x3302}
                 : std::vector<u32>{0xE2811001, 0xE0222181, 0xE5861000, 0xE2577001, 0xE2833001, 0xE2833002};
    if (isThumb) c.cpsr |= CPSR_T;
    c.R[6] = jit_check::MAIN_DATA + 0x40;
    c.R[7] = 3;
    return c;
}

// Blocks whose exits link straight into the next compiled block: a straight run of 180
// one-instruction blocks runs in one dispatch to its end (each link jumps in the caller's place,
// so chains are bounded by the budget alone) or, under a budget of 20 cycles, up to the budget
// (links enter the next block below the runners' minimum room); random code in blocks of 1-3
// instructions under budgets around that minimum; each run against the interpreter.
TEST(JitChecker, BlocksLinkedIntoTheNextMatchTheInterpreter) {
    Checker checker;
    for (bool isThumb : {false, true})
        for (int cpu = 0; cpu < 2; ++cpu)
            for (bool advanced : {false, true}) {
                Case c = StraightRun(isThumb, cpu);
                const std::vector<u32> run = c.code;
                for (int k = 0; k < 29; ++k)
                    c.code.insert(c.code.end(), run.begin(), run.end());
                c.advanced = advanced;
                c.blockSize = 1;
                u32 end = 0;
                EXPECT_EQ(checker.CheckLinked(c, end), "")
                    << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9);
                EXPECT_EQ(end, c.codeAddress + (u32)c.code.size() * (isThumb ? 2 : 4))
                    << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9);
                c.code.resize(4 * run.size());
                c.budget = 20;
                u32 cycles = 0;
                EXPECT_EQ(checker.CheckLinked(c, end, &cycles), "")
                    << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9) << " budget 20";
                EXPECT_GE(cycles, 20u) << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9);
            }
    std::mt19937 rng(2727);
    int failures = 0;
    for (u32 k = 0; k < 480; ++k) {
        const bool isThumb = k % 2;
        const Variant& v = VARIANTS[k % (sizeof VARIANTS / sizeof VARIANTS[0])];
        const u32 first =
            isThumb ? jit_check::ThumbWord(rng, rng() % 1024) : jit_check::ArmWord(rng, rng() % 4096);
        Case c = jit_check::RandomCase(rng, first, isThumb, v.cpu, v.advanced, 1 + k % 3, 12);
        static constexpr u32 BUDGETS[] = {100000, 40, 17, 16};
        c.budget = BUDGETS[(k / 6) % 4];
        u32 end = 0;
        const std::string d = checker.CheckLinked(c, end);
        if (!d.empty() && ++failures <= 10)
            ADD_FAILURE() << (isThumb ? "Thumb" : "ARM") << " ARM" << (v.cpu ? 7 : 9) << " size "
                          << c.blockSize << " budget " << c.budget << ": " << d << " code" << Words(c);
    }
    EXPECT_EQ(failures, 0);
}

// Code run at one address and then through a mirror of its memory (the next 4 MB, bit 28 set):
// the mirror's run has its own block, whose R15 reads and return addresses are the mirror's.
TEST(JitChecker, CodeRunThroughAMirrorOfItsMemoryHasItsOwnBlock) {
    Checker checker;
    for (bool isThumb : {false, true})
        for (u32 alias : {0x02400000u, 0x12000000u}) {
            Case c;
            c.thumb = isThumb;
            // R0 = R15, R1 = R15 + 4, then a call of the instruction after it (R14 set).
            c.code = isThumb ? std::vector<u32>{0x4678, 0xA100, 0xF000, 0xF800, 0x3001}
                             : std::vector<u32>{0xE1A0000F, 0xE28F1004, 0xEBFFFFFF, 0xE2800001};
            if (isThumb) c.cpsr |= CPSR_T;
            EXPECT_EQ(checker.CheckAtAlias(c, alias), "")
                << (isThumb ? "Thumb" : "ARM") << " at " << std::hex << alias;
        }
}

// Warm code entered with room for a few instructions only stays interpreted; entered with room
// for a run, it is compiled.
TEST(JitChecker, CodeEnteredWithLittleRoomWaitsToCompile) {
    Checker checker;
    EXPECT_FALSE(checker.CompiledAfter(StraightRun(false, 0), 4, 40));
    EXPECT_TRUE(checker.CompiledAfter(StraightRun(false, 0), 4, 100));
}

// Main RAM's size set anew while blocks are compiled (a savestate's, set after the load's reset):
// the next pass starts with empty tables, as links into main RAM do not test the size; a pass
// under the same size keeps them.
TEST(JitChecker, AMainRamSizeSetAnewEmptiesTheTablesAtTheNextPass) {
    Checker checker;
    EXPECT_EQ(checker.KeptAtPassStarts(StraightRun(false, 0), CONSOLE_TYPE_DSI), std::make_pair(true, false));
}

// A block ending in a jump to an address known only at run time (BX, POP {PC}, MOV PC) calls
// the compiled block there, in the instruction set the jump chose: ARM into Thumb and back, and
// within each set.
TEST(JitChecker, JumpsLinkIntoTheCompiledBlockAtTheirTarget) {
    Checker checker;
    constexpr u32 TARGET = jit_check::MAIN_CODE + 0x100;
    struct Jump {
        const char* name;
        bool fromThumb, toThumb;
        std::vector<u32> code; // ends in the jump to R1
    };
    const Jump jumps[] = {
        {"ARM BX into Thumb", false, true, {0xE2822001, 0xE12FFF11}},
        {"Thumb BX into ARM", true, false, {0x3201, 0x4708}},
        {"ARM MOV PC", false, false, {0xE2822001, 0xE1A0F001}},
        {"Thumb POP PC", true, true, {0x3201, 0xB402, 0xBD00}}, // PUSH {R1}, POP {PC}
    };
    for (const Jump& j : jumps)
        for (int v = 0; v < 4; ++v) {
            Case c, t;
            c.cpu = t.cpu = v & 1;
            c.advanced = t.advanced = (v & 2) != 0;
            c.thumb = j.fromThumb;
            c.cpsr = MODE_SYS | (j.fromThumb ? (u32)CPSR_T : 0u);
            c.code = j.code;
            c.R[1] = TARGET + (j.toThumb ? 1 : 0);
            c.R[13] = jit_check::MAIN_DATA + 0x100;
            t.thumb = j.toThumb;
            t.cpsr = MODE_SYS | (j.toThumb ? (u32)CPSR_T : 0u);
            t.codeAddress = TARGET;
            t.code = j.toThumb ? std::vector<u32>{0x3202, 0x3202, 0x3202, 0xE7FE}
                               : std::vector<u32>{0xE2822002, 0xE2822002, 0xE2822002, 0xEAFFFFFE};
            u32 end = 0;
            EXPECT_EQ(checker.CheckLinkedTo(c, t, end), "") << j.name << " ARM" << (c.cpu ? 7 : 9);
            EXPECT_EQ(end, TARGET + 3 * (j.toThumb ? 2 : 4)) << j.name << " ARM" << (c.cpu ? 7 : 9);
        }
}

// A block of two instructions or more ends where a block of its processor and state is compiled
// already (one the budget cut started there); a block of one goes on through it with a copy of
// its code, past that block's own entries. Both with the interpreter's results.
TEST(JitChecker, BlocksEndWhereACompiledBlockStarts) {
    Checker checker;
    for (bool isThumb : {false, true})
        for (int cpu = 0; cpu < 2; ++cpu)
            for (u32 later : {1u, 2u, 3u}) {
                const Case c = StraightRun(isThumb, cpu);
                u32 length = 0;
                EXPECT_EQ(checker.CheckEnteredLater(c, later, length), "")
                    << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9) << " later " << later;
                if (later == 1) // through the whole block compiled there
                    EXPECT_GE(length, (u32)c.code.size())
                        << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9) << " later " << later;
                else
                    EXPECT_EQ(length, later)
                        << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9) << " later " << later;
            }
}

// A block started inside a compiled block's bytes where that one has no entry (a pass ended in
// its straight run) ends at that block's next entry instead of copying the rest of it, as the
// block of one instruction in front of a compiled block does; both with the interpreter's
// results.
TEST(JitChecker, BlocksStartedInsideABlockCopyNoneOfIt) {
    Checker checker;
    for (bool isThumb : {false, true})
        for (int cpu = 0; cpu < 2; ++cpu) {
            const Case c = StraightRun(isThumb, cpu);
            const auto at = [&](u32 k) {
                Case e = c;
                e.entry = k;
                return e;
            };
            const char* what = isThumb ? "Thumb" : "ARM";
            Jit_Reset(true, true);
            checker.LoadAndRun(c);
            const u32 whole = checker.BlockLength(c);
            ASSERT_GE(whole, (u32)c.code.size()) << what;
            // The last member of the run after the store: no entry, the next instruction's next.
            u32 last = 4;
            while (last + 1 < whole && !checker.MidEntry(at(last + 1)))
                ++last;
            ASSERT_LT(last + 1, whole) << what;
            ASSERT_FALSE(checker.MidEntry(at(last))) << what;
            EXPECT_EQ(checker.RunBoth(c, "whole", at(last), "inside"), "") << what << " ARM" << (cpu ? 7 : 9);
            EXPECT_EQ(checker.BlockLength(at(last)), 1u) << what << " ARM" << (cpu ? 7 : 9);
            Jit_Reset(false, true);
        }
}

// A loop whose first compile starts mid-loop (its start warmed up later, or the budget cut the
// loop there first): the loop's start gets a block of the whole loop, which loops back, with the
// interpreter's results for the entry mid-loop and for the loop run from its start.
TEST(JitChecker, LoopEnteredMidLoopFirstGetsOneBlock) {
    Checker checker;
    // ADD, EOR LSL #, STR, SUBS, B<cond> back (or B back), ADD after it
    const std::vector<u32> arm = {0xE2811001, 0xE0222181, 0xE5861000, 0xE2577001, 0x1AFFFFFA, 0xE2833001};
    const std::vector<u32> thumb = {0x3101, 0x008A, 0x6031, 0x3F01, 0xD1FA, 0x3301};
    for (bool isThumb : {false, true})
        for (bool always : {false, true})
            for (int cpu = 0; cpu < 2; ++cpu)
                for (u32 place : {jit_check::MAIN_CODE, cpu == 0 ? 0x00004000u : 0x03804000u})
                    for (u32 entry : {1u, 3u, 4u})
                        for (u32 budget : {9u, 30u, 100000u}) {
                            Case c;
                            c.cpu = cpu;
                            c.thumb = isThumb;
                            c.codeAddress = place;
                            c.entry = entry;
                            c.budget = budget;
                            c.code = isThumb ? thumb : arm;
                            if (always) c.code[4] = isThumb ? 0xE7FA : 0xEAFFFFFA;
                            if (isThumb) c.cpsr |= CPSR_T;
                            c.R[6] = jit_check::MAIN_DATA + 0x40;
                            c.R[7] = 50;
                            u32 length = 0;
                            EXPECT_EQ(checker.CheckEnteredMidLoop(c, length), "")
                                << (isThumb ? "Thumb" : "ARM") << (always ? " B" : " B<cond>") << " ARM"
                                << (cpu ? 7 : 9) << " at " << std::hex << place << std::dec << " entry "
                                << entry << " budget " << budget;
                            EXPECT_GE(length, 5u)
                                << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9) << " at "
                                << std::hex << place << std::dec << " entry " << entry;
                        }
}

// Code is compiled once warm; an entry inside a compiled block (where budget cuts fall) runs
// the block's code from its first dispatch, no block compiled for it. Every dispatch,
// interpreted or compiled, gives the interpreter's results.
TEST(JitChecker, EntriesInsideABlockRunItsCodeAtOnce) {
    Checker checker;
    jitWarmUpVisits = 4;
    for (bool isThumb : {false, true})
        for (int cpu = 0; cpu < 2; ++cpu)
            for (bool startFirst : {false, true}) {
                const Case c = StraightRun(isThumb, cpu);
                Case inner = c;
                inner.entry = 2;
                Jit_Reset(true, true);
                std::string d;
                const char* what = isThumb ? "Thumb" : "ARM";
                if (startFirst) {
                    // Each later instruction run once first, as code run from its start has been:
                    // a block ends before an instruction never run.
                    for (u32 k = 1; k < c.code.size(); ++k) {
                        Case once = c;
                        once.entry = k;
                        checker.LoadAndRun(once);
                    }
                    EXPECT_EQ(checker.DispatchesUntilCompiled(c, 100, d), 5u) << what << " start " << d;
                    EXPECT_TRUE(checker.MidEntry(inner)) << what;
                    EXPECT_EQ(checker.DispatchesUntilCompiled(inner, 100, d), 1u) << what << " inside " << d;
                } else {
                    EXPECT_EQ(checker.DispatchesUntilCompiled(inner, 100, d), 5u) << what << " alone " << d;
                    EXPECT_FALSE(checker.MidEntry(inner)) << what;
                }
                Jit_Reset(false, true);
            }
    jitWarmUpVisits = 0;
}

// From the default block size up a block ends before an instruction the interpreter has never
// run (the way round a branch always taken), a smaller block size is kept as it stands, and
// without a warm-up (nothing counted) the block goes on; each with the interpreter's results.
TEST(JitChecker, BlocksEndBeforeCodeNeverRun) {
    Checker checker;
    // ADD, CMP R1, R1 (Z set), BEQ over the next, ADD (never run), ADD, ADD
    const std::vector<u32> arm = {0xE2811001, 0xE1510001, 0x0A000000, 0xE2833001, 0xE2833002, 0xE2833004};
    const std::vector<u32> thumb = {0x3101, 0x4289, 0xD000, 0x3301, 0x3302, 0x3304};
    struct Row {
        u32 blockSize, warmUp, length; // 0: past the instruction never run
    };
    const Row rows[] = {{12, 4, 3}, {12, 0, 0}, {8, 4, 8}, {100, 4, 3}};
    for (const Row& row : rows)
        for (bool isThumb : {false, true})
            for (int cpu = 0; cpu < 2; ++cpu) {
                Case c;
                c.cpu = cpu;
                c.thumb = isThumb;
                c.code = isThumb ? thumb : arm;
                if (isThumb) c.cpsr |= CPSR_T;
                c.blockSize = row.blockSize;
                const auto at = [&](u32 k) {
                    Case e = c;
                    e.entry = k;
                    return e;
                };
                Jit_Reset(true, true);
                jitWarmUpVisits = row.warmUp;
                std::string d;
                for (u32 k : {1u, 2u, 4u, 5u}) // the way the interpreter runs, once each
                    if (row.warmUp != 0) checker.LoadAndRun(at(k));
                const u32 dispatches = checker.DispatchesUntilCompiled(c, 20, d);
                EXPECT_EQ(d, "") << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9);
                EXPECT_EQ(dispatches, row.warmUp + 1) << (isThumb ? "Thumb" : "ARM");
                const u32 length = checker.BlockLength(c);
                if (row.length != 0)
                    EXPECT_EQ(length, row.length) << (isThumb ? "Thumb" : "ARM") << " size " << row.blockSize;
                else
                    EXPECT_GT(length, 4u) << (isThumb ? "Thumb" : "ARM") << " size " << row.blockSize;
                Jit_Reset(false, true);
                jitWarmUpVisits = 0;
            }
}

// Code is compiled once its count reaches the warm-up's visits, the count halving for each
// span of cycles it has run: a burst of visits within a span compiles it, a steady rate of over
// half the visits a span compiles it after a few spans, and code run less often stays
// interpreted (with no span, the count alone decides). Each dispatch, interpreted or compiled,
// gives the interpreter's results.
TEST(JitChecker, CodeIsCompiledOnlyAfterItsVisitsComeOftenEnough) {
    Checker checker;
    const u64 span = jitWarmUpCycles;
    ASSERT_GT(span, 0u);
    struct Row {
        u64 span, gap;  // the setting, and the cycles between two dispatches
        u32 dispatches; // until the entry holds a compiled block; 0: not within 40
    };
    // Four visits: 2.86 a span settles above two, 1.67 a span below.
    const Row rows[] = {
        {span, 0, 5},        {span, span / 8, 5}, {span, span * 35 / 100, 7}, {span, span * 6 / 10, 0},
        {span, 2 * span, 0}, {0, 2 * span, 5}};
    for (const Row& row : rows)
        for (bool isThumb : {false, true})
            for (int cpu = 0; cpu < 2; ++cpu) {
                const Case c = StraightRun(isThumb, cpu);
                jitWarmUpCycles = row.span;
                jitWarmUpVisits = 4;
                Jit_Reset(true, true);
                u32 got = 0;
                std::string d;
                for (u32 n = 1; n <= 40 && got == 0 && d.empty(); ++n) {
                    checker.loadTime = 1000 + (n - 1) * row.gap;
                    if (checker.DispatchesUntilCompiled(c, 1, d) != 0) got = n;
                }
                EXPECT_EQ(d, "");
                EXPECT_EQ(got, row.dispatches) << (isThumb ? "Thumb" : "ARM") << " ARM" << (cpu ? 7 : 9)
                                               << " span " << row.span << " gap " << row.gap;
                Jit_Reset(false, true);
            }
    jitWarmUpCycles = span;
    jitWarmUpVisits = 0;
    checker.loadTime = 1000;
}

// A compiled block written over (its first instruction's write, as the memory writers report
// it) is dropped,
// and its address warms up again before new code there is compiled; a reset (as a savestate's
// load makes, whose time may lie before the counts began) starts every count again.
TEST(JitChecker, CodeWrittenOverOrResetWarmsUpAgain) {
    Checker checker;
    for (bool isThumb : {false, true})
        for (int cpu = 0; cpu < 2; ++cpu) {
            const Case c = StraightRun(isThumb, cpu);
            const char* what = isThumb ? "Thumb" : "ARM";
            jitWarmUpVisits = 4;
            Jit_Reset(true, true);
            std::string d;
            EXPECT_EQ(checker.DispatchesUntilCompiled(c, 40, d), 5u) << what << " first " << d;
            jitBlocks.codeWritten(JIT_CODE_MAIN_RAM, c.codeAddress & 0x3FFFFF, isThumb ? 2 : 4);
            // Dropped (it would run at the first dispatch); the drop counts as the new code's
            // first visit.
            EXPECT_EQ(checker.DispatchesUntilCompiled(c, 40, d), 4u) << what << " written over " << d;
            EXPECT_EQ(checker.DispatchesUntilCompiled(c, 40, d), 1u) << what << " compiled " << d;
            Jit_Reset(true, true);
            checker.loadTime = 2;
            EXPECT_EQ(checker.DispatchesUntilCompiled(c, 40, d), 5u) << what << " reset " << d;
            checker.loadTime = 1000;
            Jit_Reset(false, true);
        }
    jitWarmUpVisits = 0;
}
} // namespace
