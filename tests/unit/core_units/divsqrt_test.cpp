/*
 * Drives the divider and the square root unit through their registers in mmu.arm9Io. Operands go
 * in first, then a control write starts the calculation and marks the unit busy. The result
 * arrives through a scheduler event once currentTime reaches the ready time, or at once through
 * Div_Finish.
 */
#include "core/divsqrt.h"
#include "core/io_registers.h"
#include "units_fixture.h"

namespace {
class DivSqrtTest : public UnitsTest {
  protected:
    static void SetOperands(u64 numer, u64 denom) {
        WriteLE64(mmu.arm9Io, REG_DIV_NUMER, numer);
        WriteLE64(mmu.arm9Io, REG_DIV_DENOM, denom);
    }
    static u64 Result() { return ReadLE64(mmu.arm9Io, REG_DIV_RESULT); }
    static u64 Remainder() { return ReadLE64(mmu.arm9Io, REG_DIVREM_RESULT); }
};

TEST_F(DivSqrtTest, DivisionCases) {
    struct Case {
        u16 mode;
        u64 numer, denom, quot, rem;
        bool divByZero;
    };
    // Division by zero gives the numerator as remainder and a quotient of 1 with the opposite
    // sign; in mode 0 its upper word is inverted, hence 0xFFFFFFFF00000001 for -5. The flag looks
    // at all 64 denominator bits, so 5 / 0x100000000 in mode 1 divides by zero without setting it.
    const Case cases[] = {
        {0, 7, (u64)-2, (u64)-3, 1, false},
        {0, (u64)-7, 2, (u64)-3, (u64)-1, false},
        {0, 5, 0, 0x00000000FFFFFFFFull, 5, true},
        {0, (u64)-5, 0, 0xFFFFFFFF00000001ull, (u64)-5, true},
        {1, 5, 0x0000000100000000ull, (u64)-1, 5, false}, // 32-bit denominator is 0
        {0, 0x80000000ull, 0xFFFFFFFFull, 0x0000000080000000ull, 0, false},
        {2, 0x8000000000000000ull, (u64)-1, 0x8000000000000000ull, 0, false},
        {1, 0x0000001000000001ull, 0x10, 0x0000000100000000ull, 1, false},
        {3, (u64)-100, 7, (u64)-14, (u64)-2, false},
    };
    for (const Case& c : cases) {
        SetOperands(c.numer, c.denom);
        Div_WriteControl16(c.mode);
        Div_Finish();
        EXPECT_EQ(Result(), c.quot) << std::hex << c.numer << " / " << c.denom << " mode " << c.mode;
        EXPECT_EQ(Remainder(), c.rem) << std::hex << c.numer << " % " << c.denom << " mode " << c.mode;
        EXPECT_EQ((divSqrt.divCnt.read() >> 14) & 1, c.divByZero ? 1 : 0) << c.numer << " mode " << c.mode;
    }
}

TEST_F(DivSqrtTest, ResultsArriveWhenTheUnitIsReady) {
    struct Case {
        u16 mode;
        u64 cycles;
    };
    for (const Case& c : {Case{0, 36}, Case{1, 68}, Case{2, 68}, Case{3, 68}}) {
        // Setup runs again so that time and events of the mode before do not carry over.
        SetUp();
        RunUntil(500);
        SetOperands(7, (u64)-2);
        // A stale value, so that the 0 read below must come from the control write.
        WriteLE64(mmu.arm9Io, REG_DIV_RESULT, 0xAAAA);
        Div_WriteControl16(c.mode);
        EXPECT_EQ(Result(), 0u) << "results read 0 while busy";
        EXPECT_EQ(divSqrt.divCnt.read(), 0x8000 | c.mode);
        EXPECT_EQ(scheduler.NextEventTime(), 500 + c.cycles);
        // One cycle early, at 535 for mode 0, the unit must still be busy.
        currentTime = 500 + c.cycles - 1;
        scheduler.ExecuteDueEvents();
        EXPECT_EQ(divSqrt.divCnt.busy, 1) << "mode " << c.mode;
        currentTime = 500 + c.cycles;
        scheduler.ExecuteDueEvents();
        EXPECT_EQ(divSqrt.divCnt.busy, 0) << "mode " << c.mode;
        EXPECT_EQ((s64)Result(), -3) << "mode " << c.mode;
    }
}

TEST_F(DivSqrtTest, SquareRootCasesAndTiming) {
    struct Case {
        u16 mode;
        u64 param;
        u32 root;
    };
    // Mode 0 takes the low 32 bits only, so all ones give 0xFFFF. The last row catches rounding:
    // as a double, 2^62 - 1 becomes 2^62 and its root comes out one too high.
    const Case cases[] = {
        {1, ~0ull, 0xFFFFFFFF},
        {0, ~0ull, 0xFFFF},
        {1, 0, 0},
        {0, 15, 3},
        {0, 16, 4},
        {1, 1ull << 62, 1u << 31},
        {1, (1ull << 62) - 1, (1u << 31) - 1},
    };
    for (const Case& c : cases) {
        // Time goes back to 100 for every case, and both modes take 26 cycles.
        currentTime = 100;
        WriteLE64(mmu.arm9Io, REG_SQRT_PARAM, c.param);
        Sqrt_WriteControl16(c.mode);
        EXPECT_EQ(ReadLE32(mmu.arm9Io, REG_SQRT_RESULT), 0u);
        EXPECT_EQ(divSqrt.sqrtCnt.read(), 0x8000 | c.mode);
        currentTime = 125;
        scheduler.ExecuteDueEvents();
        EXPECT_EQ(divSqrt.sqrtCnt.busy, 1);
        currentTime = 126;
        scheduler.ExecuteDueEvents();
        EXPECT_EQ(divSqrt.sqrtCnt.busy, 0);
        EXPECT_EQ(ReadLE32(mmu.arm9Io, REG_SQRT_RESULT), c.root) << std::hex << c.param << " mode " << c.mode;
    }
}
} // namespace
