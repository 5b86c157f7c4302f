// Guest registers a block keeps in host registers against the interpreter, at each place where
// the kept values must be back in the processor's record: a store or load whose slow path reads
// a register just written, block transfers of kept registers, a mode switch that banks R13 and
// R14, MRS and MSR of kept flags, shifts by a register and multiplies (which read bytes and
// halves of their operands), an undefined instruction and a software interrupt after writes, the
// budget running out anywhere in the block. Both processors, both timings, block sizes 12 and 100,
// data in main RAM and in memories reached through the helpers.
#include <gtest/gtest.h>

#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;
using jit_check::Words;

struct Sequence {
    const char* name;
    bool thumb;
    std::vector<u32> code; // data base in R6 (Thumb: and SP), a shift count in R2
};

// clang-format off
const Sequence SEQUENCES[] = {
    // ADD R1, #4; ADD R1, R1; STR R1, [R6]; LDR R2, [R6]; ADD R2, R1; STR R2, [R6, #4]; ADD R1, R2
    {"store of a register just written", false,
     {0xE2811004, 0xE0811001, 0xE5861000, 0xE5962000, 0xE0822001, 0xE5862004, 0xE0811002}},
    // ADD R1, #1; ADD R2, R1, R1; STMIA R6, {R1, R2}; LDMIA R6, {R3, R4}; ADD R3, R1; ADD R4, R2;
    // STMIA R6!, {R3, R4}; ADD R6, #4; ADD R1, R3
    {"block transfers of kept registers", false,
     {0xE2811001, 0xE0812001, 0xE8860006, 0xE8960018, 0xE0833001, 0xE0844002, 0xE8A60018, 0xE2866004,
      0xE0811003}},
    // ADD R13, #4; ADD R14, R13, #1; MSR CPSR_c, #SVC; ADD R13, #8; MOV R0, R13; ADD R14, R0;
    // MSR CPSR_c, #SYS; ADD R0, R13; ADD R13, R14
    {"mode switch with banked registers", false,
     {0xE28DD004, 0xE28DE001, 0xE321F013, 0xE28DD008, 0xE1A0000D, 0xE08EE000, 0xE321F01F, 0xE080000D,
      0xE08DD00E}},
    // ADDS R0, R1; ADC R5, R5; MRS R2, CPSR; MSR CPSR_f, R3; ADDCS R4, #1; ADDS R0, R0; ADC R5, R0
    {"kept flags read and written as a word", false,
     {0xE0900001, 0xE0A55005, 0xE10F2000, 0xE128F003, 0x22844001, 0xE0900000, 0xE0A55000}},
    // ADD R2, #1; MOV R1, R1, LSL R2; ADD R2, R2; MUL R3, R1, R2; ADD R1, R3; ADD R2, R1
    {"shift by a register and multiply", false,
     {0xE2822001, 0xE1A01211, 0xE0822002, 0xE0030291, 0xE0811003, 0xE0822001}},
    // ADD R0, #1; ADD R14, R0, R0; ADD R13, R0; undefined
    {"undefined instruction after writes", false, {0xE2800001, 0xE080E000, 0xE08DD000, 0xE7F000F0}},
    // ADD R0, #1; ADD R1, R0, R0; ADD R0, R1; SWI 6 (division)
    {"software interrupt after writes", false, {0xE2800001, 0xE0801000, 0xE0800001, 0xEF060000}},
    // ADD R1, #1; LSL R2, R1, #2; STR R1, [R6]; LDR R3, [R6]; ADD R3, R1; STR R3, [R6, #4]; ADD R1, R3
    {"Thumb store of a register just written", true, {0x3101, 0x008A, 0x6031, 0x6833, 0x185B, 0x6073, 0x18C9}},
    // ADD R1, #1; ADD R2, R1, R1; STMIA R6!, {R1, R2}; SUB R6, #8; LDMIA R6!, {R3, R4}; ADD R3, R1;
    // PUSH {R0, R1, LR}; POP {R2, R3}; ADD R2, R3
    {"Thumb block transfers and the stack", true,
     {0x3101, 0x184A, 0xC606, 0x3E08, 0xCE18, 0x185B, 0xB503, 0xBC0C, 0x18D2}},
    // ADD R0, R0, R1; ADC R5, R5; LSL R1, R2; MUL R3, R1; ADD R0, R0, R3; SWI 6
    {"Thumb flags, shift by a register, multiply, SWI", true, {0x1840, 0x416D, 0x4091, 0x434B, 0x18C0, 0xDF06}},
    // MOV R8, R1; ADD R8, R0; MOV R2, R8; ADD SP, #8; ADD R3, SP, #4; STR R3, [SP]; LDR R4, [SP]; ADD R4, R2
    {"Thumb high registers and SP", true, {0x4688, 0x4480, 0x4642, 0xB002, 0xAB01, 0x9300, 0x9C00, 0x18A4}},
};
// clang-format on

} // namespace

TEST(JitKeptRegisters, WriteBacksBeforeWhatReadsTheRecordMatchTheInterpreter) {
    Checker checker;
    std::mt19937 rng(2827);
    // Main RAM (inline), the ARM9's data TCM, shared WRAM and the ARM7's WRAM (through helpers).
    static const u32 bases[] = {jit_check::MAIN_DATA + 0x40, 0x027C0040, 0x03000100, 0x03808000};
    static const u32 budgets[] = {1, 2, 3, 5, 8, 13, 100000};
    int failures = 0;
    u32 n = 0;
    for (const Sequence& s : SEQUENCES)
        for (int cpu = 0; cpu < 2; ++cpu)
            for (bool advanced : {false, true})
                for (u32 base : bases)
                    for (u32 budget : budgets) {
                        Case c;
                        c.cpu = cpu;
                        c.thumb = s.thumb;
                        c.advanced = advanced;
                        c.blockSize = n % 2 ? 100 : 12;
                        c.budget = budget;
                        c.hleBios = (n / 2) % 2 != 0;
                        ++n;
                        c.code = s.code;
                        c.cpsr = MODE_SYS | (s.thumb ? (u32)CPSR_T : 0u) | (rng() & 0xF0000000);
                        for (u32& r : c.R)
                            r = jit_check::EdgeValue(rng);
                        c.R[2] = rng() % 40;
                        c.R[3] = rng();
                        c.R[6] = base;
                        c.R[13] = jit_check::MAIN_DATA + 0x200;
                        const std::string d = checker.Check(c);
                        if (!d.empty() && ++failures <= 10)
                            ADD_FAILURE()
                                << s.name << " ARM" << (cpu ? 7 : 9) << (advanced ? " advanced" : " basic")
                                << " size " << c.blockSize << " budget " << budget << " base " << std::hex
                                << base << std::dec << ": " << d << " code" << Words(c);
                    }
    EXPECT_EQ(failures, 0);
}
