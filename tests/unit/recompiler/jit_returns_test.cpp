// The recompiler against the interpreter on returns: loads into R15 (LDR PC in every addressing
// form, unaligned), LDM with R15 in every addressing mode with and without writeback, LDM^ (the
// exception return that takes the CPSR from the SPSR) and POP {PC}, to ARM and Thumb addresses,
// in every mode, with their words in main RAM, the data TCM, the ARM7's work RAM and VRAM.
#include <gtest/gtest.h>

#include "core/io_registers.h"
#include "iomap/iomap.h"
#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;
using jit_check::Words;

struct Form {
    const char* name;
    bool thumb;
    u32 word; // base in R6, an offset of 4 in R1
};

// clang-format off
const Form FORMS[] = {
    {"LDR PC, [R6]", false, 0xE596F000},
    {"LDR PC, [R6, #4]!", false, 0xE5B6F004},
    {"LDR PC, [R6], #-4", false, 0xE416F004},
    {"LDR PC, [R6, R1]", false, 0xE796F001},
    {"LDR PC, [R6, #2] (rotated)", false, 0xE596F002},
    {"LDRNE PC, [R6]", false, 0x1596F000},
    {"LDMIA R6, {R0, PC}", false, 0xE8968001},
    {"LDMIA R6!, {R0-R3, PC}", false, 0xE8B6800F},
    {"LDMIB R6, {PC}", false, 0xE9968000},
    {"LDMIB R6!, {R2, PC}", false, 0xE9B68004},
    {"LDMDA R6!, {R1, PC}", false, 0xE8368002},
    {"LDMDB R6!, {R4, R5, PC}", false, 0xE9368030},
    {"LDMIA R6, {R6, PC}", false, 0xE8968040},
    {"LDMIA R6!, {R6, PC}", false, 0xE8B68040},
    {"LDMEQ R6!, {R0, PC}", false, 0x08B68001},
    {"LDMIA R6!, {R0, PC}^", false, 0xE8F68001},
    {"LDMIA R6, {R8-R9, PC}^", false, 0xE8D68300},
    {"LDMDB R6!, {R1, R2, PC}^", false, 0xE9768006},
    {"LDMIB R6!, {R6, PC}^", false, 0xE9F68040},
    {"LDMDA R6, {PC}^", false, 0xE8568000},
    {"POP {R0, PC}", true, 0xBD01},
    {"POP {PC}", true, 0xBD00},
};
// clang-format on

u32 dataBase = 0;
// The words around the base: returns to ARM (bit 0 clear, some with bit 1 set) and Thumb
// addresses in main RAM, where the code after them is zeros.
void WriteTargets() {
    for (s32 k = -16; k < 16; ++k) {
        const u32 target = jit_check::MAIN_CODE + 0x400 + (u32)(k + 16) * 0x10 + (u32)(k & 3);
        const u32 a = dataBase + (u32)(k * 4);
        if ((a >> 24) == 6)
            Mmu_Write32_Arm7(a, target);
        else if (a >= 0x027C0000 && a < 0x027C4000)
            WriteLE32(mmu.dtcm, a & 0x3FFF, target);
        else if ((a >> 24) == 3)
            WriteLE32(mmu.arm7Wram, a & 0xFFFF, target);
        else
            WriteLE32(mmu.mainRam, a & jit_check::MAIN_MASK, target);
    }
}

} // namespace

// Every form alone and after an ALU instruction, in every mode with an SPSR of ARM or Thumb
// state and another mode, both processors and timings, block sizes 1, 12 and 100.
TEST(JitReturns, LoadsOfR15MatchTheInterpreterInEveryModeAndState) {
    IoMap_Install();
    Mmu_Write8_Arm9(IoAddress(REG_VRAMCNT_C), 0x82); // ARM7 at 0x06000000
    Checker checker;
    checker.beforeRun = WriteTargets;
    static const u8 modes[] = {MODE_USR, MODE_SYS, MODE_FIQ, MODE_IRQ, MODE_SVC, MODE_ABT, MODE_UND};
    static const u32 spsrs[] = {MODE_SVC, (u32)MODE_USR | CPSR_T, MODE_IRQ | 0xF0000000u,
                                (u32)MODE_FIQ | CPSR_T};
    std::mt19937 rng(2752);
    int failures = 0;
    u32 n = 0;
    for (const Form& f : FORMS)
        for (int cpu = 0; cpu < 2; ++cpu)
            for (u8 mode : modes)
                for (bool advanced : {false, true})
                    for (bool alone : {true, false}) {
                        // main RAM, then the data TCM (ARM9) or work RAM (ARM7), then VRAM (ARM7)
                        static const u32 bases9[] = {jit_check::MAIN_DATA + 0x100, 0x027C0100};
                        static const u32 bases7[] = {jit_check::MAIN_DATA + 0x100, 0x03808100, 0x06000100};
                        dataBase = cpu == 0 ? bases9[n % 2] : bases7[n % 3];
                        Case c;
                        c.cpu = cpu;
                        c.thumb = f.thumb;
                        c.advanced = advanced;
                        static const u32 sizes[] = {1, 12, 100};
                        c.blockSize = sizes[n % 3];
                        c.code = {f.word};
                        if (!alone)
                            c.code.insert(c.code.begin(), f.thumb ? 0x3701 : 0xE2877001); // ADD R7, #1
                        c.cpsr = (rng() & 0xF0000000) | mode | (f.thumb ? (u32)CPSR_T : 0u);
                        c.spsr = spsrs[n % 4];
                        for (u32& r : c.R)
                            r = rng();
                        c.R[1] = 4;
                        c.R[6] = dataBase;
                        c.R[13] = dataBase; // POP
                        ++n;
                        const std::string d = checker.Check(c);
                        if (!d.empty() && ++failures <= 10)
                            ADD_FAILURE() << f.name << " ARM" << (cpu ? 7 : 9) << " mode " << std::hex
                                          << (u32)mode << " spsr " << c.spsr << " data " << dataBase
                                          << std::dec << (advanced ? " advanced" : " basic") << " size "
                                          << c.blockSize << ": " << d << " code" << Words(c);
                    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(checker.cachedCases, n / 2);
}
