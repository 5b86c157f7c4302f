// The interpreter step: condition test, dispatch, prefetch and fetch costs.
#include <string>

#include "cpu/arm_table.h"
#include "cpu_test_support.h"

namespace {

class StepTest : public CpuTest {
  protected:
    // Places one instruction at CODE_BASE and points processor p (0: ARM9) at it; returns it.
    ArmCpu& StartOne(int p, bool thumb, u32 code) {
        SetUp();
        if (thumb)
            PutThumb(CODE_BASE, {(u16)code});
        else
            PutArm(CODE_BASE, {code});
        p ? StartAt<ARMCPU_ARM7>(CODE_BASE | (thumb ? 1 : 0))
          : StartAt<ARMCPU_ARM9>(CODE_BASE | (thumb ? 1 : 0));
        return p ? arm7Cpu : arm9Cpu;
    }
};

TEST_F(StepTest, FailedConditionCostsOneCycleAndSkips) {
    PutArm(CODE_BASE, {0x03A00005, 0xE3A01007}); // MOVEQ R0, #5; MOV R1, #7
    StartAt<ARMCPU_ARM9>(CODE_BASE);
    arm9Cpu.CPSR &= ~(u32)CPSR_Z;
    EXPECT_EQ(Step<ARMCPU_ARM9>(), 1u);
    EXPECT_EQ(arm9Cpu.R[0], 0u);
    EXPECT_EQ(arm9Cpu.instructionAddress, CODE_BASE + 4);
    EXPECT_EQ(arm9Cpu.R[15], CODE_BASE + 12);
    Step<ARMCPU_ARM9>();
    EXPECT_EQ(arm9Cpu.R[1], 7u);
}

TEST_F(StepTest, ConditionFifteenRunsOnlyTheBranchRows) {
    // PLD is skipped; BLX immediate branches to Thumb at +8 + 4 + 2 (H bit).
    PutArm(CODE_BASE, {0xF5D0F000, 0xFB000001});
    StartAt<ARMCPU_ARM9>(CODE_BASE);
    EXPECT_EQ(Step<ARMCPU_ARM9>(), 1u);
    Step<ARMCPU_ARM9>();
    EXPECT_TRUE(arm9Cpu.CPSR & CPSR_T);
    EXPECT_EQ(arm9Cpu.instructionAddress, CODE_BASE + 4 + 8 + 4 + 2);
    EXPECT_EQ(arm9Cpu.R[14], CODE_BASE + 8);
}

// Thumb code that switches to ARM with BX and back with BX: each fetch uses the new state's width.
TEST_F(StepTest, StateSwitchesChangeTheFetchWidth) {
    PutThumb(CODE_BASE, {0x4778, 0x46C0});         // BX PC; (NOP)
    PutArm(CODE_BASE + 4, {0xE3A00042, 0xE28F1001, // MOV R0,#0x42; ADD R1, PC, #1
                           0xE12FFF11});           // BX R1 -> Thumb at +0x10
    PutThumb(CODE_BASE + 0x10, {0x2107});          // MOV R1, #7
    StartAt<ARMCPU_ARM7>(CODE_BASE | 1);
    Step<ARMCPU_ARM7>();
    EXPECT_FALSE(arm7Cpu.CPSR & CPSR_T);
    EXPECT_EQ(arm7Cpu.instruction, 0xE3A00042u);
    Step<ARMCPU_ARM7>();
    Step<ARMCPU_ARM7>();
    Step<ARMCPU_ARM7>();
    EXPECT_TRUE(arm7Cpu.CPSR & CPSR_T);
    EXPECT_EQ(arm7Cpu.instructionAddress, CODE_BASE + 0x10);
    EXPECT_EQ(arm7Cpu.instruction, 0x2107u);
    Step<ARMCPU_ARM7>();
    EXPECT_EQ(arm7Cpu.R[0], 0x42u);
    EXPECT_EQ(arm7Cpu.R[1], 7u);
}

TEST_F(StepTest, AdvancedTimingFetchCosts) {
    coreSettings.advancedTiming = true;
    MemTiming_Reset();
    // ARM9 running from the instruction TCM: 1 cycle per fetch, so the handler's count stands.
    WriteLE32(mmu.itcm, 0x100, 0xE3A00001);
    WriteLE32(mmu.itcm, 0x104, 0xE3A00002);
    StartAt<ARMCPU_ARM9>(0x100);
    EXPECT_EQ(Step<ARMCPU_ARM9>(), 1u);

    // A fetch from main memory that misses the instruction cache costs 52.
    PutArm(CODE_BASE + 0x800, {0xE3A00001});
    arm9Cpu.nextFetchAddress = CODE_BASE + 0x800;
    EXPECT_EQ(ArmCpu_Prefetch<ARMCPU_ARM9>(), 52u);
    coreSettings.advancedTiming = false;
}

TEST_F(StepTest, Arm9ThumbUpperHalfwordIsFree) {
    coreSettings.advancedTiming = true;
    MemTiming_Reset();
    // Thumb fetches from shared WRAM (not cached): the lower halfword pays the word, the upper
    // one came with it.
    StartAt<ARMCPU_ARM9>(0x03000000 | 1);
    EXPECT_EQ(ArmCpu_Prefetch<ARMCPU_ARM9>(), 0u); // +2, upper half of the word at +0
    EXPECT_EQ(ArmCpu_Prefetch<ARMCPU_ARM9>(), 2u); // +4, next word, sequential
    EXPECT_EQ(ArmCpu_Prefetch<ARMCPU_ARM9>(), 0u); // +6
    // After a branch to an upper halfword, that halfword pays the non-sequential word.
    arm9Cpu.nextFetchAddress = 0x03000102;
    EXPECT_EQ(ArmCpu_Prefetch<ARMCPU_ARM9>(), 8u);
    coreSettings.advancedTiming = false;
}

TEST_F(StepTest, CodeReadWatchStopsBeforeTheInstructionRuns) {
    PutThumb(CODE_BASE, {0x2001, 0x2102, 0x2203});
    StartAt<ARMCPU_ARM9>(CODE_BASE | 1);
    ReadWatchList.push_back(CODE_BASE + 4);
    Step<ARMCPU_ARM9>();
    EXPECT_EQ(executeEnabled.load(), 1);
    Step<ARMCPU_ARM9>(); // runs +2, then fetches +4
    EXPECT_EQ(executeEnabled.load(), 0);
    EXPECT_EQ(arm9Cpu.R[1], 2u);
    EXPECT_EQ(arm9Cpu.R[2], 0u);
    EXPECT_EQ(arm9Cpu.instructionAddress, CODE_BASE + 4);
    ReadWatchList.clear();
}

TEST_F(StepTest, RefetchReloadsTheCurrentInstruction) {
    PutThumb(CODE_BASE, {0x2001});
    PutArm(CODE_BASE + 0x10, {0xE3A00001});
    StartAt<ARMCPU_ARM9>(CODE_BASE | 1);
    StartAt<ARMCPU_ARM7>(CODE_BASE + 0x10);
    Poke16(CODE_BASE, 0x2005);
    Poke32(CODE_BASE + 0x10, 0xE3A00009);
    ArmCpu_RefetchBoth();
    EXPECT_EQ(arm9Cpu.instruction, 0x2005u);
    EXPECT_EQ(arm9Cpu.instructionAddress, CODE_BASE);
    EXPECT_EQ(arm9Cpu.nextFetchAddress, CODE_BASE + 2);
    EXPECT_EQ(arm7Cpu.instruction, 0xE3A00009u);
    EXPECT_EQ(arm7Cpu.R[15], CODE_BASE + 0x18);
}

// Block transfers look at the hooks and watch lists once per instruction: a watched word in the
// middle of the list still stops the run, and every word is still moved, in list order.
TEST_F(StepTest, BlockTransfersStopOnAWatchedWordAndMoveEveryWord) {
    struct Case {
        const char* name;
        bool thumb, store, sp; // sp: the base is SP, else R0
        u32 code;
        u32 base;    // R0 and SP
        u32 watched; // the second word moved
        u32 newBase; // R0 or SP after the transfer
    };
    const u32 B = DATA_BASE + 0x100;
    const Case cases[] = {
        {"LDMIA R0!, {R1-R3}", false, false, false, 0xE8B0000E, B, B + 4, B + 12},
        {"STMDB SP!, {R1-R3}", false, true, true, 0xE92D000E, B, B - 8, B - 12},
        {"POP {R1-R3}", true, false, true, 0xBC0E, B, B + 4, B + 12},
        {"PUSH {R1-R3}", true, true, true, 0xB40E, B, B - 8, B - 12},
        {"LDMIA R0!, {R1-R3} (Thumb)", true, false, false, 0xC80E, B, B + 4, B + 12},
        {"STMIA R0!, {R1-R3} (Thumb)", true, true, false, 0xC00E, B, B + 4, B + 12},
    };
    for (const Case& c : cases)
        for (int watch = 0; watch < 2; ++watch)
            for (int p = 0; p < 2; ++p) {
                SCOPED_TRACE(std::string(c.name) + (p ? " ARM7" : " ARM9") + (watch ? " watched" : ""));
                ArmCpu& cpu = StartOne(p, c.thumb, c.code);
                const u32 low = c.newBase < c.base ? c.newBase : c.base; // lowest word moved
                for (u32 k = 0; k < 3; ++k)
                    Poke32(low + 4 * k, 0x100 + k);
                cpu.R[0] = cpu.R[13] = c.base;
                for (u32 k = 1; k <= 3; ++k)
                    cpu.R[k] = c.store ? 0xA0 + k : 0;
                if (watch) (c.store ? WriteWatchList : ReadWatchList).push_back(c.watched);
                p ? Step<ARMCPU_ARM7>() : Step<ARMCPU_ARM9>();
                EXPECT_EQ(executeEnabled.load(), watch ? 0 : 1);
                for (u32 k = 0; k < 3; ++k) {
                    if (c.store)
                        EXPECT_EQ(Peek32(low + 4 * k), 0xA1 + k);
                    else
                        EXPECT_EQ(cpu.R[1 + k], 0x100 + k);
                }
                EXPECT_EQ(c.sp ? cpu.R[13] : cpu.R[0], c.newBase);
            }
    ReadWatchList.clear();
    WriteWatchList.clear();
}

// ARM9 block transfers in the data TCM and across either end of it: each word comes from or goes to
// the memory its own address names (TCM or main RAM), and the last data address is the last word
// moved; a block wholly in the TCM costs a cycle a word with advanced timing.
TEST_F(StepTest, Arm9BlockTransfersMoveEachWordInOrOutOfTheDataTcm) {
    struct Case {
        const char* name;
        bool store;
        u32 code;
        u32 base;  // R0
        u32 first; // lowest word moved (three words)
        u32 last;  // the last word moved
    };
    const u32 tcm = 0x027C0000, tcmEnd = tcm + 0x4000;
    const Case cases[] = {
        {"LDMIA R0!, {R1-R3} inside", false, 0xE8B0000E, tcm + 0x100, tcm + 0x100, tcm + 0x108},
        {"STMDB R0!, {R1-R3} inside", true, 0xE920000E, tcm + 0x10C, tcm + 0x100, tcm + 0x100},
        {"LDMIA R0!, {R1-R3} over the end", false, 0xE8B0000E, tcmEnd - 4, tcmEnd - 4, tcmEnd + 4},
        {"STMIA R0!, {R1-R3} over the end", true, 0xE8A0000E, tcmEnd - 8, tcmEnd - 8, tcmEnd + 0},
        {"LDMDB R0!, {R1-R3} over the start", false, 0xE930000E, tcm + 8, tcm - 4, tcm - 4},
        {"STMDB R0!, {R1-R3} over the start", true, 0xE920000E, tcm + 4, tcm - 8, tcm - 8},
    };
    for (const bool advanced : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (advanced ? ", advanced timing" : ""));
            ArmCpu& cpu = StartOne(0, false, c.code);
            coreSettings.advancedTiming = advanced;
            auto at = [&](u32 a) {
                return a >= tcm && a < tcmEnd ? mmu.dtcm + (a & 0x3FFC)
                                              : mmu.mainRam + (a & mmu.mainRamMask32);
            };
            for (u32 k = 0; k < 3; ++k) {
                WriteLE32(at(c.first + 4 * k), 0, 0x100 + k);
                // The other memory at the same offset, which the word must not touch.
                const u32 a = c.first + 4 * k;
                WriteLE32(a >= tcm && a < tcmEnd ? mmu.mainRam + (a & mmu.mainRamMask32)
                                                 : mmu.dtcm + (a & 0x3FFC),
                          0, 0x5A5A5A5A);
            }
            cpu.R[0] = c.base;
            for (u32 k = 1; k <= 3; ++k)
                cpu.R[k] = c.store ? 0xA0 + k : 0;
            const u32 cycles = ArmInterp_Execute<ARMCPU_ARM9>(c.code);
            for (u32 k = 0; k < 3; ++k) {
                const u32 a = c.first + 4 * k;
                if (c.store) {
                    EXPECT_EQ(ReadLE32(at(a), 0), 0xA1 + k) << std::hex << a;
                } else {
                    EXPECT_EQ(cpu.R[1 + k], 0x100 + k) << std::hex << a;
                }
                const u8* other =
                    a >= tcm && a < tcmEnd ? mmu.mainRam + (a & mmu.mainRamMask32) : mmu.dtcm + (a & 0x3FFC);
                EXPECT_EQ(ReadLE32(other, 0), 0x5A5A5A5Au) << std::hex << a;
            }
            EXPECT_EQ(memTiming.lastDataAddress9, c.last);
            if (advanced && c.first >= tcm && c.first + 8 < tcmEnd) {
                EXPECT_EQ(cycles, 3u);
            }
        }
    coreSettings.advancedTiming = true;
}

// Single loads and stores take a call-free path only while no hook or watch of their direction is
// set: a watched address still stops the run, in main RAM and in the data TCM.
TEST_F(StepTest, SingleTransfersStopOnAWatchedAddressAndMoveTheData) {
    struct Case {
        const char* name;
        bool thumb, store;
        u32 code;
        u32 width; // bytes moved from or to R1, at R0 + 4
    };
    const Case cases[] = {
        {"LDR R1, [R0, #4]", false, false, 0xE5901004, 4},
        {"STR R1, [R0, #4]", false, true, 0xE5801004, 4},
        {"LDRB R1, [R0, #4]", false, false, 0xE5D01004, 1},
        {"STRH R1, [R0, #4]", false, true, 0xE1C010B4, 2},
        {"LDRSH R1, [R0, #4]", false, false, 0xE1D010F4, 2},
        {"LDR R1, [R0, #4] (Thumb)", true, false, 0x6841, 4},
        {"STRB R1, [R0, #4] (Thumb)", true, true, 0x7101, 1},
        {"LDRH R1, [R0, #4] (Thumb)", true, false, 0x8881, 2},
    };
    const u32 dtcm = 0x027C0000;
    for (const Case& c : cases)
        for (u32 base : {DATA_BASE, dtcm})
            for (int watch = 0; watch < 2; ++watch)
                for (int p = 0; p < 2; ++p) {
                    if (p && base == dtcm) continue;
                    SCOPED_TRACE(std::string(c.name) + (p ? " ARM7" : " ARM9") +
                                 (base == dtcm ? " TCM" : "") + (watch ? " watched" : ""));
                    ArmCpu& cpu = StartOne(p, c.thumb, c.code);
                    const u32 a = base + 4;
                    u8* mem = base == dtcm ? mmu.dtcm + 4 : mmu.mainRam + (a & mmu.mainRamMask32);
                    WriteLE32(mem, 0, 0x8765C3A1);
                    cpu.R[0] = base;
                    cpu.R[1] = c.store ? 0x13579BDF : 0;
                    if (watch) (c.store ? WriteWatchList : ReadWatchList).push_back(a);
                    p ? Step<ARMCPU_ARM7>() : Step<ARMCPU_ARM9>();
                    EXPECT_EQ(executeEnabled.load(), watch ? 0 : 1);
                    const u32 mask = c.width == 4 ? 0xFFFFFFFF : (1u << (8 * c.width)) - 1;
                    if (c.store) {
                        EXPECT_EQ(ReadLE32(mem, 0), (0x8765C3A1 & ~mask) | (0x13579BDF & mask));
                    } else {
                        const u32 v = 0x8765C3A1 & mask;
                        EXPECT_EQ(cpu.R[1], c.code == 0xE1D010F4 ? (u32)(s32)(s16)v : v);
                    }
                }
    ReadWatchList.clear();
    WriteWatchList.clear();
}

// Outside main RAM and the data TCM the accesses go to the bus: a store to IME and a load of it
// give back the written bit on both processors, with and without a watch on another address.
TEST_F(StepTest, SingleTransfersReachTheBusOutsideRam) {
    for (int thumb = 0; thumb < 2; ++thumb)
        for (int watch = 0; watch < 2; ++watch)
            for (int p = 0; p < 2; ++p) {
                SCOPED_TRACE(std::string(thumb ? "Thumb" : "ARM") + (p ? " ARM7" : " ARM9") +
                             (watch ? " watched" : ""));
                SetUp();
                if (thumb)
                    PutThumb(CODE_BASE, {0x6081, 0x6882}); // STR R1, [R0, #8]; LDR R2, [R0, #8]
                else
                    PutArm(CODE_BASE, {0xE5801008, 0xE5902008});
                p ? StartAt<ARMCPU_ARM7>(CODE_BASE | (u32)thumb)
                  : StartAt<ARMCPU_ARM9>(CODE_BASE | (u32)thumb);
                ArmCpu& cpu = p ? arm7Cpu : arm9Cpu;
                cpu.R[0] = 0x04000200;
                cpu.R[1] = 1;
                if (watch) {
                    ReadWatchList.push_back(DATA_BASE);
                    WriteWatchList.push_back(DATA_BASE);
                }
                for (int k = 0; k < 2; ++k)
                    p ? Step<ARMCPU_ARM7>() : Step<ARMCPU_ARM9>();
                EXPECT_EQ(cpu.R[2], 1u);
                EXPECT_EQ(executeEnabled.load(), 1);
                cpu.R[1] = 0;
                p ? StartAt<ARMCPU_ARM7>(CODE_BASE | (u32)thumb)
                  : StartAt<ARMCPU_ARM9>(CODE_BASE | (u32)thumb);
                for (int k = 0; k < 2; ++k)
                    p ? Step<ARMCPU_ARM7>() : Step<ARMCPU_ARM9>();
                EXPECT_EQ(cpu.R[2], 0u);
            }
    ReadWatchList.clear();
    WriteWatchList.clear();
}

} // namespace
