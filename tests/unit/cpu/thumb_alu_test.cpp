// Thumb data processing: results and flags against a reference core, and the cycle and
// program-counter rules of this instruction group.
#include "cpu_test_support.h"

namespace {

// Runs single Thumb instructions through ExecThumb, which sets up the pipeline registers and calls
// the table handler directly, without a fetch. RunTable replays recorded cases on either
// processor, loading R0 to R2 and the flags and comparing all of them afterwards. The remaining
// tests check returned cycle counts, writes to the program counter and address arithmetic.
// Registers keep their values between calls within a test, so some expectations build on earlier
// instructions.
struct AluCase {
    const char* name;
    u16 insn;
    u32 r0, r1, r2, nzcv;
    u32 outR0, outR1, outR2, outNzcv;
};

// Measured on a reference ARMv5 core by gen_thumb_alu.py.
const AluCase ALU_CASES[] = {
#include "thumb_alu_expected.inc"
};

class ThumbAluTest : public CpuTest {
  protected:
    template <int P> void RunTable() {
        ArmCpu& cpu = CpuOf<P>();
        for (const AluCase& c : ALU_CASES) {
            cpu.R[0] = c.r0, cpu.R[1] = c.r1, cpu.R[2] = c.r2;
            // nzcv holds the four flags as a number from 0 to 15, N highest: 6 becomes Z and C in
            // bits 30 and 29.
            cpu.CPSR = (c.nzcv << 28) | u32(MODE_SYS) | CPSR_T;
            ExecThumb<P>(c.insn);
            const auto where = ::testing::Message()
                               << (P ? "ARM7 " : "ARM9 ") << c.name << std::hex << " insn 0x" << c.insn
                               << " in " << c.r0 << "," << c.r1 << "," << c.r2 << " flags " << c.nzcv;
            EXPECT_EQ(cpu.R[0], c.outR0) << where;
            EXPECT_EQ(cpu.R[1], c.outR1) << where;
            EXPECT_EQ(cpu.R[2], c.outR2) << where;
            EXPECT_EQ(cpu.CPSR >> 28, c.outNzcv) << where;
            // Only the top four bits may change; mode and Thumb state must survive.
            EXPECT_EQ(cpu.CPSR & 0x0FFFFFFF, u32(MODE_SYS) | CPSR_T) << where;
        }
    }
};

TEST_F(ThumbAluTest, MatchesReferenceCoreOnBothProcessors) {
    // Guards against a nearly empty table, which would let the loops pass without testing much.
    ASSERT_GT(std::size(ALU_CASES), 1000u);
    RunTable<ARMCPU_ARM9>();
    RunTable<ARMCPU_ARM7>();
}

TEST_F(ThumbAluTest, MultiplyCyclesByMultiplierSize) {
    struct {
        u32 rs, arm9;
    } cases[] = {{0, 2},          {0xFFFFFF80, 2}, {0x000000FF, 2}, {0x00000100, 3}, {0xFFFF8000, 3},
                 {0x00012345, 4}, {0xFF800000, 4}, {0x12345678, 5}, {0x80000000, 5}};
    // The ARM9 count grows with the significant bytes of R1, and leading ones count like leading
    // zeros: 0xFFFFFF80 takes 2 cycles, 0x00000100 takes 3.
    for (auto c : cases) {
        arm9Cpu.R[0] = 3, arm9Cpu.R[1] = c.rs;
        arm7Cpu.R[0] = 3, arm7Cpu.R[1] = c.rs;
        EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0x4348), c.arm9) << std::hex << c.rs; // MUL R0, R1
        EXPECT_EQ(ExecThumb<ARMCPU_ARM7>(0x4348), 4u);
        EXPECT_EQ(arm9Cpu.R[0], 3 * c.rs);
    }
}

TEST_F(ThumbAluTest, HiRegisterWritesToPcBranch) {
    ArmCpu& cpu = arm9Cpu;
    cpu.R[0] = 0x02000001;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0x4687), 3u); // MOV PC, R0
    // Bit 0 stays set in both registers, and the processor remains in Thumb state.
    EXPECT_EQ(cpu.R[15], 0x02000001u);
    EXPECT_EQ(cpu.nextFetchAddress, 0x02000001u);
    EXPECT_TRUE(cpu.CPSR & CPSR_T);

    // PC reads as the instruction address plus 4, so the move gives 0x02000014 and the add below
    // doubles that to 0x04000028.
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0x46FF, 0x02000010), 3u); // MOV PC, PC
    EXPECT_EQ(cpu.nextFetchAddress, 0x02000014u);
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0x44FF, 0x02000010), 3u); // ADD PC, PC
    EXPECT_EQ(cpu.nextFetchAddress, 0x04000028u);

    cpu.R[8] = 5;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0x4440), 1u); // ADD R0, R8
    EXPECT_EQ(cpu.R[0], 0x02000006u);
    // R0 is not the PC, so the next fetch stays where ExecThumb put it.
    EXPECT_EQ(cpu.nextFetchAddress, CODE_BASE + 2);
}

TEST_F(ThumbAluTest, AddressComputations) {
    ArmCpu& cpu = arm7Cpu;
    // PC reads as 0x02000006 and is rounded down to a word, 0x02000004, before 4 is added.
    ExecThumb<ARMCPU_ARM7>(0xA001, 0x02000002); // ADD R0, PC, #4
    EXPECT_EQ(cpu.R[0], 0x02000008u);
    cpu.R[13] = 0x03000000;
    ExecThumb<ARMCPU_ARM7>(0xA9FF); // ADD R1, SP, #1020
    EXPECT_EQ(cpu.R[1], 0x030003FCu);
    ExecThumb<ARMCPU_ARM7>(0xB07F); // ADD SP, #508
    EXPECT_EQ(cpu.R[13], 0x030001FCu);
    ExecThumb<ARMCPU_ARM7>(0xB0FF); // SUB SP, #508
    EXPECT_EQ(cpu.R[13], 0x03000000u);
}

TEST_F(ThumbAluTest, RegisterShiftsTakeTwoCycles) {
    // Only the low byte gives the shift amount, so 0x100 shifts by 0 yet still takes the second
    // cycle.
    arm9Cpu.R[1] = 0x100;
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0x4088), 2u); // LSL R0, R1 (by 0)
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0x41C8), 2u); // ROR R0, R1
    EXPECT_EQ(ExecThumb<ARMCPU_ARM9>(0x4148), 1u); // ADC
}

} // namespace
