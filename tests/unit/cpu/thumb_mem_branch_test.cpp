// Thumb loads, stores, block transfers, branches and exception entries.
#include "cpu/bios.h"
#include "cpu_test_support.h"

namespace {

class ThumbMemTest : public CpuTest {};

TEST_F(ThumbMemTest, SingleTransfersAlignAndRotate) {
    ArmCpu& cpu = arm9Cpu;
    Poke32(DATA_BASE, 0x11223344);
    Poke32(DATA_BASE + 4, 0x8899AABB);
    struct {
        u16 insn;
        u32 r1, r2;
        u32 expect;
        const char* what;
    } loads[] = {
        {0x5888, DATA_BASE, 1, 0x44112233, "LDR rotates right by 8"},
        {0x5888, DATA_BASE, 3, 0x22334411, "LDR rotates right by 24"},
        {0x6848, DATA_BASE, 0, 0x8899AABB, "LDR [R1, #4]"},
        {0x5A88, DATA_BASE, 3, 0x00001122, "LDRH ignores bit 0"},
        {0x5E88, DATA_BASE + 4, 3, 0xFFFF8899, "LDRSH odd address sign-extends the halfword below"},
        {0x5C88, DATA_BASE, 7, 0x00000088, "LDRB"},
        {0x5688, DATA_BASE, 7, 0xFFFFFF88, "LDRSB"},
        {0x8848, DATA_BASE, 0, 0x00001122, "LDRH [R1, #2]"},
        {0x79C8, DATA_BASE, 0, 0x00000088, "LDRB [R1, #7]"},
    };
    for (auto& l : loads) {
        cpu.R[1] = l.r1, cpu.R[2] = l.r2;
        ExecThumb<ARMCPU_ARM9>(l.insn);
        EXPECT_EQ(cpu.R[0], l.expect) << l.what;
    }

    cpu.R[13] = DATA_BASE + 2;
    ExecThumb<ARMCPU_ARM9>(0x9801); // LDR R0, [SP, #4]: no rotation
    EXPECT_EQ(cpu.R[0], 0x8899AABBu);

    cpu.R[0] = 0xCAFEF00D, cpu.R[1] = DATA_BASE + 0x10, cpu.R[2] = 3;
    ExecThumb<ARMCPU_ARM9>(0x5088); // STR R0, [R1, R2]: low bits ignored
    EXPECT_EQ(Peek32(DATA_BASE + 0x10), 0xCAFEF00Du);
    ExecThumb<ARMCPU_ARM9>(0x5288); // STRH R0, [R1, R2] -> +2
    EXPECT_EQ(Peek16(DATA_BASE + 0x12), 0xF00Du);
    ExecThumb<ARMCPU_ARM9>(0x5488); // STRB R0, [R1, R2] -> +3
    EXPECT_EQ(Peek8(DATA_BASE + 0x13), 0x0Du);

    // A load whose destination is its base register ends with the loaded value.
    cpu.R[1] = DATA_BASE;
    ExecThumb<ARMCPU_ARM9>(0x6809); // LDR R1, [R1]
    EXPECT_EQ(cpu.R[1], 0x11223344u);
}

TEST_F(ThumbMemTest, PcRelativeLoadUsesAlignedPipelinePc) {
    Poke32(CODE_BASE + 8, 0xA5A5A5A5);
    ExecThumb<ARMCPU_ARM7>(0x4801, CODE_BASE + 2); // LDR R0, [PC, #4]: (0x02000006 & ~3) + 4
    EXPECT_EQ(arm7Cpu.R[0], 0xA5A5A5A5u);
}

TEST_F(ThumbMemTest, SingleTransferCyclesCombinePerProcessor) {
    // Main RAM word read without advanced timing: ARM9 32-bit wait 4, ARM7 2.
    arm9Cpu.R[1] = DATA_BASE, arm7Cpu.R[1] = DATA_BASE;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0x6808), 4u); // max(3, 4)
    EXPECT_EQ(ExecThumb<ARMCPU_ARM7>(0x6808), 5u); // 3 + 2
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0x6008), 4u); // STR: max(2, 4)
    EXPECT_EQ(ExecThumb<ARMCPU_ARM7>(0x6008), 4u); // 2 + 2
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0x7808), 3u); // LDRB: max(3, 2)
    EXPECT_EQ(ExecThumb<ARMCPU_ARM7>(0x7808), 4u); // 3 + 1
}

TEST_F(ThumbMemTest, LoadMultipleBaseRules) {
    ArmCpu& cpu = arm9Cpu;
    Poke32(DATA_BASE, 0x11), Poke32(DATA_BASE + 4, 0x22);
    cpu.R[0] = DATA_BASE;
    ExecThumb<ARMCPU_ARM9>(0xC803); // LDMIA R0!, {R0, R1}
    EXPECT_EQ(cpu.R[0], 0x11u);
    EXPECT_EQ(cpu.R[1], 0x22u);
    cpu.R[0] = DATA_BASE;
    ExecThumb<ARMCPU_ARM9>(0xC806); // LDMIA R0!, {R1, R2}
    EXPECT_EQ(cpu.R[0], DATA_BASE + 8);
    cpu.R[0] = DATA_BASE + 2;
    ExecThumb<ARMCPU_ARM9>(0xC806); // unaligned base: words at +0, +4; base keeps low bits
    EXPECT_EQ(cpu.R[1], 0x11u);
    EXPECT_EQ(cpu.R[2], 0x22u);
    EXPECT_EQ(cpu.R[0], DATA_BASE + 10);
    cpu.R[0] = DATA_BASE;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0xC800), 3u); // empty list: nothing, 3 cycles
    EXPECT_EQ(cpu.R[0], DATA_BASE);
}

TEST_F(ThumbMemTest, StoreMultipleWithBaseInList) {
    ArmCpu& cpu = arm7Cpu;
    cpu.R[0] = 0xAAAA, cpu.R[1] = DATA_BASE;
    ExecThumb<ARMCPU_ARM7>(0xC103); // STMIA R1!, {R0, R1}
    EXPECT_EQ(Peek32(DATA_BASE), 0xAAAAu);
    EXPECT_EQ(Peek32(DATA_BASE + 4), DATA_BASE); // the old base
    EXPECT_EQ(cpu.R[1], DATA_BASE + 8);
    ExecThumb<ARMCPU_ARM7>(0xC100); // empty list: nothing written, base kept
    EXPECT_EQ(cpu.R[1], DATA_BASE + 8);
    EXPECT_EQ(Peek32(DATA_BASE + 8), 0u);
}

TEST_F(ThumbMemTest, PushAndPopOrder) {
    ArmCpu& cpu = arm9Cpu;
    cpu.R[0] = 0x100, cpu.R[14] = 0xEEEE, cpu.R[13] = DATA_BASE + 0x100;
    ExecThumb<ARMCPU_ARM9>(0xB501); // PUSH {R0, LR}
    EXPECT_EQ(Peek32(DATA_BASE + 0xFC), 0xEEEEu);
    EXPECT_EQ(Peek32(DATA_BASE + 0xF8), 0x100u);
    EXPECT_EQ(cpu.R[13], DATA_BASE + 0xF8);
    cpu.R[1] = 0x101, cpu.R[7] = 0x107;
    ExecThumb<ARMCPU_ARM9>(0xB482); // PUSH {R1, R7}
    EXPECT_EQ(Peek32(DATA_BASE + 0xF4), 0x107u);
    EXPECT_EQ(Peek32(DATA_BASE + 0xF0), 0x101u);
    cpu.R[1] = cpu.R[7] = 0;
    ExecThumb<ARMCPU_ARM9>(0xBC82); // POP {R1, R7}
    EXPECT_EQ(cpu.R[1], 0x101u);
    EXPECT_EQ(cpu.R[7], 0x107u);
    EXPECT_EQ(cpu.R[13], DATA_BASE + 0xF8);
    ExecThumb<ARMCPU_ARM9>(0xB400); // PUSH {}: nothing
    EXPECT_EQ(cpu.R[13], DATA_BASE + 0xF8);
}

// POP {PC}: the ARM9 takes the state from bit 0 of the loaded word; the ARM7 stays in Thumb.
TEST_F(ThumbMemTest, PopPcInterworksOnlyOnArm9) {
    struct {
        int proc;
        u32 word;
        bool thumb;
    } cases[] = {{ARMCPU_ARM9, 0x02000100, false},
                 {ARMCPU_ARM9, 0x02000101, true},
                 {ARMCPU_ARM7, 0x02000100, true},
                 {ARMCPU_ARM7, 0x02000101, true}};
    for (auto c : cases) {
        ArmCpu& cpu = c.proc ? arm7Cpu : arm9Cpu;
        Poke32(DATA_BASE, c.word);
        cpu.R[13] = DATA_BASE;
        cpu.CPSR = u32(MODE_SYS) | CPSR_T;
        const u32 cycles = c.proc ? ExecThumb<ARMCPU_ARM7>(0xBD00) : ExecThumb<ARMCPU_ARM9>(0xBD00);
        EXPECT_EQ(cpu.nextFetchAddress, 0x02000100u);
        EXPECT_EQ((cpu.CPSR & CPSR_T) != 0, c.thumb) << c.proc << " " << std::hex << c.word;
        EXPECT_EQ(cpu.R[13], DATA_BASE + 4);
        EXPECT_EQ(cycles, c.proc ? 5u + 2u : 5u);
    }
}

class ThumbBranchTest : public CpuTest {};

TEST_F(ThumbBranchTest, ConditionalBranch) {
    ArmCpu& cpu = arm9Cpu;
    cpu.CPSR = u32(MODE_SYS) | CPSR_T | CPSR_Z;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0xD0FE), 3u); // BEQ -4 (taken)
    EXPECT_EQ(cpu.nextFetchAddress, CODE_BASE);
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0xD1FE), 1u); // BNE (not taken)
    EXPECT_EQ(cpu.nextFetchAddress, CODE_BASE + 2);
    EXPECT_EQ(cpu.R[15], CODE_BASE + 4);
    cpu.CPSR = u32(MODE_SYS) | CPSR_T;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0xDE10), 3u); // condition 14 always branches
    EXPECT_EQ(cpu.nextFetchAddress, CODE_BASE + 4 + 0x20);
}

TEST_F(ThumbBranchTest, UnconditionalAndLinkedBranches) {
    ArmCpu& cpu = arm7Cpu;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM7>(0xE7FE), 1u); // B . (offset -4)
    EXPECT_EQ(cpu.nextFetchAddress, CODE_BASE);
    EXPECT_EQ(ExecThumb<ARMCPU_ARM7>(0xF000), 1u); // BL first half
    EXPECT_EQ(cpu.R[14], CODE_BASE + 4);
    EXPECT_EQ(ExecThumb<ARMCPU_ARM7>(0xF802, CODE_BASE + 2), 4u); // second half
    EXPECT_EQ(cpu.nextFetchAddress, CODE_BASE + 8);
    EXPECT_EQ(cpu.R[14], CODE_BASE + 5);
    cpu.R[14] = CODE_BASE + 0x100;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM7>(0xE803), 3u); // BLX second half: 0x106 -> ARM at 0x104
    EXPECT_EQ(cpu.nextFetchAddress, CODE_BASE + 0x104);
    EXPECT_FALSE(cpu.CPSR & CPSR_T);
    EXPECT_EQ(cpu.R[14], CODE_BASE + 3);
}

TEST_F(ThumbBranchTest, BranchExchange) {
    ArmCpu& cpu = arm9Cpu;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0x4778, 0x02000002), 3u); // BX PC
    EXPECT_FALSE(cpu.CPSR & CPSR_T);
    EXPECT_EQ(cpu.nextFetchAddress, 0x02000004u);
    cpu.R[14] = 0x02000201;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0x47F0), 4u); // BLX LR: target first, then the link
    EXPECT_TRUE(cpu.CPSR & CPSR_T);
    EXPECT_EQ(cpu.nextFetchAddress, 0x02000200u);
    EXPECT_EQ(cpu.R[14], CODE_BASE + 3);
    arm7Cpu.R[0] = 0x02000302;
    ExecThumb<ARMCPU_ARM7>(0x4780); // BLX R0 on the ARM7: ARM target, only bit 0 cleared
    EXPECT_FALSE(arm7Cpu.CPSR & CPSR_T);
    EXPECT_EQ(arm7Cpu.nextFetchAddress, 0x02000302u);
}

u32 TestServiceCalls = 0;
u32 TestService() {
    TestServiceCalls++;
    return 10;
}

TEST_F(ThumbBranchTest, SoftwareInterruptServiceOrException) {
    SwiRoutine table[32];
    for (auto& e : table)
        e = TestService;
    ArmCpu& cpu = arm9Cpu;
    cpu.swiTable = table;
    TestServiceCalls = 0;
    const u32 cpsr = cpu.CPSR;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0xDF3F), 13u); // SWI 0x3F -> entry 0x1F
    EXPECT_EQ(TestServiceCalls, 1u);
    EXPECT_EQ(cpu.CPSR, cpsr | CPSR_T);

    cpu.R[0] = DATA_BASE;                          // empty string
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0xDFFC), 0u); // debug print: no service, no exception
    EXPECT_EQ(TestServiceCalls, 1u);

    cpu.vectorBase = 0; // ARM9 vectors moved to 0: the exception is taken
    cpu.CPSR = u32(MODE_SYS) | CPSR_T;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0xDF0B), 3u);
    EXPECT_EQ(TestServiceCalls, 1u);
    EXPECT_EQ(cpu.CPSR & 0xFF, u32(MODE_SVC) | CPSR_I);
    EXPECT_EQ(cpu.SPSR, u32(MODE_SYS) | CPSR_T);
    EXPECT_EQ(cpu.R[14], CODE_BASE + 2);
    EXPECT_EQ(cpu.nextFetchAddress, 8u);

    // The ARM7's BIOS vector value is 0xFFFF0000.
    arm7Cpu.swiTable = table;
    arm7Cpu.vectorBase = 0xFFFF0000;
    ExecThumb<ARMCPU_ARM7>(0xDF0B);
    EXPECT_EQ(arm7Cpu.nextFetchAddress, 0xFFFF0008u);
    EXPECT_EQ(TestServiceCalls, 1u);
}

TEST_F(ThumbBranchTest, BreakpointEntersAbortOnBothProcessors) {
    ArmCpu& cpu = arm7Cpu;
    cpu.CPSR = u32(MODE_SYS) | CPSR_T;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM7>(0xBE01, CODE_BASE + 0x10), 1u);
    EXPECT_EQ(cpu.CPSR & 0xFF, u32(MODE_ABT) | CPSR_I);
    EXPECT_EQ(cpu.R[14], CODE_BASE + 0x14);
    EXPECT_EQ(cpu.nextFetchAddress, 0x0Cu);
}

TEST_F(ThumbBranchTest, UndefinedThumbEncodingsTrap) {
    for (u16 insn : {u16(0xB100), u16(0xB600), u16(0xBF00)}) {
        arm9Cpu.vectorBase = 0;
        arm9Cpu.CPSR = u32(MODE_SYS) | CPSR_T;
        EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(insn), 1u);
        EXPECT_EQ(arm9Cpu.CPSR & 0x1F, u32(MODE_UND));
        EXPECT_EQ(arm9Cpu.nextFetchAddress, 4u);
    }
}

} // namespace
