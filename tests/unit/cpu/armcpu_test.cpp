// Processor record: mode banking, exception entries, reset and the debugger interface.
#include "cpu/arm_table.h"
#include "cpu_test_support.h"

namespace {

class ArmCpuTest : public CpuTest {};

// Fills every register and bank with a value that names it, so a wrong exchange shows.
void FillDistinct(ArmCpu& c) {
    for (u32 i = 0; i < 16; i++)
        c.R[i] = 0x100 + i;
    c.R13_usr = 0x1D0, c.R14_usr = 0x1E0;
    c.R13_svc = 0x2D0, c.R14_svc = 0x2E0, c.SPSR_svc = 0x2F0;
    c.R13_abt = 0x3D0, c.R14_abt = 0x3E0, c.SPSR_abt = 0x3F0;
    c.R13_und = 0x4D0, c.R14_und = 0x4E0, c.SPSR_und = 0x4F0;
    c.R13_irq = 0x5D0, c.R14_irq = 0x5E0, c.SPSR_irq = 0x5F0;
    c.R8_fiq = 0x680, c.R9_fiq = 0x690, c.R10_fiq = 0x6A0, c.R11_fiq = 0x6B0, c.R12_fiq = 0x6C0;
    c.R13_fiq = 0x6D0, c.R14_fiq = 0x6E0, c.SPSR_fiq = 0x6F0;
    c.SPSR = 0xABC;
}

struct BankCase {
    u8 from, to;
    u32 r13, r14, spsr; // after the switch
    u32 r8, r12;
};

TEST_F(ArmCpuTest, SwitchModeExchangesTheBanks) {
    const BankCase cases[] = {
        // User <-> System share the usr bank and keep SPSR.
        {MODE_USR, MODE_SYS, 0x10D, 0x10E, 0xABC, 0x108, 0x10C},
        {MODE_SYS, MODE_USR, 0x10D, 0x10E, 0xABC, 0x108, 0x10C},
        {MODE_SYS, MODE_SVC, 0x2D0, 0x2E0, 0x2F0, 0x108, 0x10C},
        {MODE_SYS, MODE_FIQ, 0x6D0, 0x6E0, 0x6F0, 0x680, 0x6C0},
        {MODE_SYS, MODE_UND, 0x4D0, 0x4E0, 0x4F0, 0x108, 0x10C},
        {MODE_SYS, MODE_ABT, 0x3D0, 0x3E0, 0x3F0, 0x108, 0x10C},
        // Same mode: saved and reloaded unchanged.
        {MODE_IRQ, MODE_IRQ, 0x10D, 0x10E, 0xABC, 0x108, 0x10C},
    };
    for (const BankCase& c : cases) {
        ArmCpu& cpu = arm9Cpu;
        FillDistinct(cpu);
        cpu.CPSR = 0xF0000000 | c.from;
        rescheduleRequested.store(0);
        EXPECT_EQ(switchMode(&cpu, c.to), c.from);
        EXPECT_EQ(cpu.CPSR, 0xF0000000u | c.to);
        EXPECT_EQ(cpu.R[13], c.r13) << std::hex << int(c.from) << "->" << int(c.to);
        EXPECT_EQ(cpu.R[14], c.r14);
        EXPECT_EQ(cpu.SPSR, c.spsr);
        EXPECT_EQ(cpu.R[8], c.r8);
        EXPECT_EQ(cpu.R[12], c.r12);
        EXPECT_EQ(rescheduleRequested.load(), 1);
    }
}

TEST_F(ArmCpuTest, FiqToIrqRestoresUserHighRegisters) {
    ArmCpu& cpu = arm7Cpu;
    FillDistinct(cpu);
    cpu.CPSR = MODE_SYS;
    switchMode(&cpu, MODE_FIQ);
    cpu.R[8] = 0x777; // written while in FIQ mode
    cpu.SPSR = 0x1234;
    switchMode(&cpu, MODE_IRQ);
    EXPECT_EQ(cpu.R[8], 0x108u);
    EXPECT_EQ(cpu.R[12], 0x10Cu);
    EXPECT_EQ(cpu.R8_fiq, 0x777u);
    EXPECT_EQ(cpu.R12_fiq, 0x6C0u);
    EXPECT_EQ(cpu.SPSR_fiq, 0x1234u);
    EXPECT_EQ(cpu.R[13], 0x5D0u);
    EXPECT_EQ(cpu.SPSR, 0x5F0u);
}

// A mode field the processor does not define owns no bank: entering it loads nothing, leaving
// it saves nothing, and the banks of the real modes come through intact.
TEST_F(ArmCpuTest, UndefinedModesOwnNoBank) {
    for (u8 bad : {u8(0x00), u8(0x05), u8(0x14), u8(0x1E), u8(0x1A)}) {
        ArmCpu& cpu = arm9Cpu;
        FillDistinct(cpu);
        cpu.CPSR = MODE_SVC;
        switchMode(&cpu, bad);
        EXPECT_EQ(cpu.CPSR & CPSR_MODE_MASK, bad & 0x1Fu);
        EXPECT_EQ(cpu.R13_svc, 0x10Du); // SVC bank saved on the way out
        EXPECT_EQ(cpu.R[13], 0x10Du);   // nothing loaded
        cpu.R[13] = 0xDEAD;
        switchMode(&cpu, MODE_IRQ);
        EXPECT_EQ(cpu.R[13], 0x5D0u);
        EXPECT_EQ(cpu.R13_svc, 0x10Du);
        switchMode(&cpu, MODE_SVC);
        EXPECT_EQ(cpu.R[13], 0x10Du);
    }
}

TEST_F(ArmCpuTest, ResetStartsInSystemModeAndThumbByAddressBit) {
    PutThumb(CODE_BASE, {0x2001});
    ArmCpu_Reset(&arm9Cpu, CODE_BASE | 1);
    EXPECT_EQ(arm9Cpu.CPSR, 0x3Fu);
    EXPECT_EQ(arm9Cpu.instructionAddress, CODE_BASE);
    EXPECT_EQ(arm9Cpu.R[15], CODE_BASE + 4);
    EXPECT_EQ(arm9Cpu.nextFetchAddress, CODE_BASE + 2);
    EXPECT_EQ(arm9Cpu.instruction, 0x2001u);
    EXPECT_EQ(arm9Cpu.vectorBase, 0xFFFF0000u);
    EXPECT_EQ(arm9Cpu.ldtBit, 1);
    EXPECT_EQ(arm9Cpu.SPSR, 0x1Fu);

    PutArm(CODE_BASE + 0x100, {0xE3A00001});
    ArmCpu_Reset(&arm7Cpu, CODE_BASE + 0x100);
    EXPECT_EQ(arm7Cpu.CPSR, 0x1Fu);
    EXPECT_EQ(arm7Cpu.R[15], CODE_BASE + 0x108);
    EXPECT_EQ(arm7Cpu.instruction, 0xE3A00001u);
    EXPECT_EQ(arm7Cpu.vectorBase, 0u);
    EXPECT_EQ(arm7Cpu.ldtBit, 0);

    arm7Cpu.conditionTableCopy.fill(0x5A);
    ArmCpu_Reset(&arm7Cpu, CODE_BASE + 0x100);
    EXPECT_EQ(arm7Cpu.conditionTableCopy, ConditionTable) << "reset refills the condition table copy";
}

// An interrupt taken in Thumb state while halted, handled by an ARM handler that returns with
// SUBS PC, R14, #4: execution resumes at the interrupted instruction, in Thumb state, unhalted.
TEST_F(ArmCpuTest, IrqEntryAndReturn) {
    ArmCpu& cpu = arm7Cpu;
    PutThumb(CODE_BASE, {0x2001, 0x2102});   // MOV R0,#1; MOV R1,#2
    PutArm(CODE_BASE + 0x400, {0xE25EF004}); // SUBS PC, R14, #4
    StartAt<ARMCPU_ARM7>(CODE_BASE | 1);
    Step<ARMCPU_ARM7>(); // MOV R0, #1; now about to run the instruction at +2
    cpu.haltFlags = 3;
    cpu.vectorBase = CODE_BASE + 0x400 - 0x18; // point the IRQ vector at the handler
    const u32 cpsrBefore = cpu.CPSR;
    EXPECT_TRUE(ArmCpu_EnterIrq(&cpu));
    EXPECT_EQ(cpu.haltFlags, 0u);
    EXPECT_EQ(cpu.CPSR & 0x3F, u32(MODE_IRQ));
    EXPECT_TRUE(cpu.CPSR & CPSR_I);
    EXPECT_EQ(cpu.SPSR, cpsrBefore);
    EXPECT_EQ(cpu.R[14], CODE_BASE + 2 + 4);
    EXPECT_EQ(cpu.instructionAddress, CODE_BASE + 0x400);
    EXPECT_EQ(cpu.instruction, 0xE25EF004u);
    Step<ARMCPU_ARM7>(); // SUBS PC, R14, #4
    EXPECT_EQ(cpu.CPSR, cpsrBefore);
    EXPECT_EQ(cpu.instructionAddress, CODE_BASE + 2);
    Step<ARMCPU_ARM7>();
    EXPECT_EQ(cpu.R[1], 2u);
}

TEST_F(ArmCpuTest, UndefinedInstructionEntersLowVectorsOrStops) {
    // ARM9 with vectors at 0: the guest's handler runs.
    arm9Cpu.vectorBase = 0;
    arm9Cpu.CPSR = u32(MODE_SYS) | CPSR_T;
    arm9Cpu.nextFetchAddress = CODE_BASE + 2;
    EXPECT_EQ(ArmCpu_UndefinedInstruction(&arm9Cpu), 4u);
    EXPECT_EQ(arm9Cpu.CPSR & 0xFF, u32(MODE_UND) | CPSR_I);
    EXPECT_EQ(arm9Cpu.R[14], CODE_BASE + 2);
    EXPECT_EQ(arm9Cpu.SPSR, u32(MODE_SYS) | CPSR_T);
    EXPECT_EQ(arm9Cpu.nextFetchAddress, 4u);
    EXPECT_EQ(executeEnabled.load(), 1);

    // ARM7: always stops, whatever the vectors.
    arm7Cpu.vectorBase = 0;
    const u32 cpsr7 = arm7Cpu.CPSR;
    EXPECT_EQ(ArmCpu_UndefinedInstruction(&arm7Cpu), 4u);
    EXPECT_EQ(executeEnabled.load(), 0);
    EXPECT_EQ(arm7Cpu.CPSR, cpsr7);
}

TEST_F(ArmCpuTest, ControlInterfaceReadsAndWritesRegisters) {
    ArmCpu& cpu = arm9Cpu;
    GdbCpuInterface* ci = ArmCpu_GetControlInterface(&cpu);
    EXPECT_EQ(ci->data, &cpu);
    cpu.R[3] = 33;
    cpu.instructionAddress = 0x02000040;
    cpu.R[15] = 0x02000048;
    cpu.CPSR = 0x6000001F;
    EXPECT_EQ(ci->readRegister(ci->data, 3), 33u);
    EXPECT_EQ(ci->readRegister(ci->data, 15), 0x02000040u);
    EXPECT_EQ(ci->readRegister(ci->data, 16), 0x6000001Fu);
    EXPECT_EQ(ci->readRegister(ci->data, 17), 0u);
    // Between instructions: the instruction at the new R15 is the next to run.
    ci->setRegister(ci->data, 15, 0x02000100);
    EXPECT_EQ(ci->readRegister(ci->data, 15), 0x02000100u);
    EXPECT_EQ(cpu.R[15], 0x02000108u);
    EXPECT_EQ(cpu.nextFetchAddress, 0x02000104u);
    // A new CPSR banks its mode in and fetches the next instruction again in its set.
    PutThumb(0x02000100, {0x2001});
    cpu.CPSR = MODE_SYS;
    cpu.R[13] = 0x13;
    cpu.R13_svc = 0x5C;
    ci->setRegister(ci->data, 16, 0x60000020u | MODE_SVC);
    EXPECT_EQ(cpu.CPSR, 0x60000033u);
    EXPECT_EQ(cpu.R[13], 0x5Cu);
    EXPECT_EQ(cpu.R13_usr, 0x13u);
    EXPECT_EQ(cpu.instruction, 0x2001u);
    EXPECT_EQ(cpu.instructionAddress, 0x02000100u);
    EXPECT_EQ(cpu.R[15], 0x02000104u);
    EXPECT_EQ(cpu.nextFetchAddress, 0x02000102u);
    ci->setRegister(ci->data, 99, 1);
    ci->stall(ci->data);
    EXPECT_EQ(cpu.stalled, 1u);
    ci->unstall(ci->data);
    EXPECT_EQ(cpu.stalled, 0u);
}

TEST_F(ArmCpuTest, StateFieldsCoverTheSavedRecord) {
    ArmCpuStateField f[ARMCPU_STATE_FIELD_COUNT];
    ArmCpu_GetStateFields(&arm7Cpu, f);
    EXPECT_STREQ(f[0].tag, "7INS");
    EXPECT_STREQ(f[3].tag, "7REG");
    EXPECT_EQ(f[3].count, 16u);
    EXPECT_EQ(f[3].data, arm7Cpu.R);
    EXPECT_STREQ(f[16].tag, "78FI");
    EXPECT_STREQ(f[31].tag, "7iws");
    EXPECT_EQ(f[31].size, 1u);
    ArmCpu_GetStateFields(&arm9Cpu, f);
    EXPECT_STREQ(f[28].tag, "9int");
    EXPECT_EQ(f[28].data, &arm9Cpu.vectorBase);
}

} // namespace
