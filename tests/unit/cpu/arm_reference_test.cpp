// ALU, shifter, flag, multiply and DSP results against values recorded from an ARMv5TE model
// (see gen_arm_reference.py). Both processors execute these classes identically.
#include "arm_test_util.h"

namespace {

// nzcv is a plain four-bit number that the test shifts into bits 31-28, while flagsOut is already
// in CPSR position: 6 going in means Z and C, which reads back as 0x60000000.
struct ReferenceCase {
    u32 instr, r0, r1, r2, r3, r5, nzcv, r0Out, r5Out, flagsOut;
    const char* text;
};
const ReferenceCase REFERENCE_CASES[] = {
#include "arm_reference_cases.inc"
};

class ArmReference : public ArmBothTest {};

TEST_P(ArmReference, MatchesReferenceModel) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    u32 failures = 0;
    for (const ReferenceCase& rc : REFERENCE_CASES) {
        c.R[0] = rc.r0;
        c.R[1] = rc.r1;
        c.R[2] = rc.r2;
        c.R[3] = rc.r3;
        c.R[5] = rc.r5;
        // CPSR is rewritten whole for each case, so a sticky Q flag from one row cannot leak into
        // the next.
        c.CPSR = (rc.nzcv << 28) | MODE_SYS;
        Exec(p, rc.instr);
        // The mask covers N, Z, C, V and Q (bits 31-27); the low byte check catches a changed
        // mode, T or interrupt mask bit.
        const bool ok = c.R[0] == rc.r0Out && c.R[5] == rc.r5Out && (c.CPSR & 0xF8000000) == rc.flagsOut &&
                        (c.CPSR & 0xFF) == MODE_SYS;
        // Failures past the twentieth are still counted, but not printed.
        if (!ok && ++failures <= 20)
            ADD_FAILURE() << rc.text << " r1=" << std::hex << rc.r1 << " r2=" << rc.r2 << " r3=" << rc.r3
                          << " nzcv=" << rc.nzcv << ": r0 " << c.R[0] << " (want " << rc.r0Out << "), r5 "
                          << c.R[5] << " (want " << rc.r5Out << "), flags " << (c.CPSR & 0xF8000000)
                          << " (want " << rc.flagsOut << ")";
    }
    EXPECT_EQ(failures, 0u);
}
INSTANTIATE_TEST_SUITE_P(Both, ArmReference, ::testing::Values(0, 1), ProcName);

} // namespace
