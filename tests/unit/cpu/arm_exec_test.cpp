// Behaviour of the ARM-state handlers that a reference model cannot show: R15 rules, state and
// mode changes, transfer ordering and write-back, user-bank transfers, interworking by
// processor, debugger run-to-return and cycle counts (basic timing).
#include <algorithm>
#include <bit>
#include <cstdio>
#include "arm_test_util.h"
#include "cpu/cp15.h"

namespace {

constexpr u32 A = CODE_ADDR;
constexpr u32 RAM = 0x02000000;

class ArmBoth : public ArmBothTest {};
INSTANTIATE_TEST_SUITE_P(Both, ArmBoth, ::testing::Values(0, 1), ProcName);

// Puts processor p into mode with the given R13 while the other banks keep theirs.
void EnterMode(ArmCpu& c, u8 mode, u32 r13) {
    switchMode(&c, mode);
    c.R[13] = r13;
}

TEST_P(ArmBoth, ProgramCounterAsShiftedOperand) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    const struct {
        u32 instr, r1, r2, want;
    } cases[] = {
        {0xE1A0011F, 0, 0, A + 12},          // MOV R0, PC, LSL R1: the register-shift MOV sees PC + 4
        {0xE1A0011F, 1, 0, 2 * (A + 8) + 4}, // shift uses A + 8, 4 added afterwards
        {0xE1A0015F, 0, 0, A + 8},           // ASR form adds nothing
        {0xE08F0211, 0x10, 0, A + 8 + 0x10}, // ADD R0, PC, R1, LSL R2
    };
    for (const auto& t : cases) {
        c.R[1] = t.r1;
        c.R[2] = t.r2;
        EXPECT_EQ(Exec(p, t.instr), 2u);
        EXPECT_EQ(c.R[0], t.want) << std::hex << t.instr;
    }
}

TEST_P(ArmBoth, DataProcessingIntoR15) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    c.R[14] = 0x02000001;
    EXPECT_EQ(Exec(p, 0xE1A0F00E), 3u); // MOV PC, LR: unmasked, no interworking
    EXPECT_EQ(c.nextFetchAddress, 0x02000001u);
    EXPECT_EQ(c.CPSR & CPSR_T, 0u);

    // MOVS PC, LR from Supervisor to a Thumb User mode: bank, state and mask come from SPSR.
    c.R[13] = 0x1111; // System = User bank
    EnterMode(c, MODE_SVC, 0x2222);
    c.SPSR = 0x00000030;
    c.R[14] = 0x02000005;
    rescheduleRequested.store(0);
    EXPECT_EQ(Exec(p, 0xE1B0F00E), 3u);
    EXPECT_EQ(c.CPSR, 0x00000030u);
    EXPECT_EQ(c.R[13], 0x1111u);
    EXPECT_EQ(c.R[15], 0x02000004u);
    EXPECT_EQ(c.nextFetchAddress, 0x02000004u);
    EXPECT_EQ(rescheduleRequested.load(), 1);

    c.R[1] = 1;
    c.R[2] = 1;
    c.CPSR = MODE_SYS;
    EXPECT_EQ(Exec(p, 0xE111F002), 1u); // TST with Rd field 15 only sets flags
    EXPECT_EQ(c.nextFetchAddress, A + 4);
}

TEST_P(ArmBoth, UnalignedWordLoadRotates) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    Poke32(RAM + 0x200, 0x11223344);
    const u32 want[4] = {0x11223344, 0x44112233, 0x33441122, 0x22334411};
    for (u32 k = 0; k < 4; ++k) {
        c.R[1] = RAM + 0x200 + k;
        Exec(p, 0xE5910000); // LDR R0, [R1]
        EXPECT_EQ(c.R[0], want[k]) << k;
    }
    c.R[1] = RAM + 0x203;
    Exec(p, 0xE5D10000); // LDRB R0, [R1]
    EXPECT_EQ(c.R[0], 0x11u);
}

TEST_P(ArmBoth, WritebackOrderOfSingleTransfers) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    const u32 base = RAM + 0x200;
    Poke32(base, 0xA0A0A0A0);
    Poke32(base + 4, 0xB4B4B4B4);
    c.R[1] = base;
    Exec(p, 0xE5B11004); // LDR R1, [R1, #4]!: the loaded value wins
    EXPECT_EQ(c.R[1], 0xB4B4B4B4u);
    c.R[1] = base;
    Exec(p, 0xE4911004); // LDR R1, [R1], #4
    EXPECT_EQ(c.R[1], 0xA0A0A0A0u);
    c.R[1] = base;
    Exec(p, 0xE5A11004); // STR R1, [R1, #4]!: stores the updated base
    EXPECT_EQ(Peek32(base + 4), base + 4);
    EXPECT_EQ(c.R[1], base + 4);
    c.R[1] = base;
    Exec(p, 0xE4811004); // STR R1, [R1], #4: stores the old base
    EXPECT_EQ(Peek32(base), base);
    EXPECT_EQ(c.R[1], base + 4);
    c.R[1] = base;
    Exec(p, 0xE581F000); // STR PC, [R1]
    EXPECT_EQ(Peek32(base), A + 8);
}

TEST(ArmInterworking, LoadIntoR15ByProcessor) {
    const struct {
        int p;
        u32 value, pc;
        bool thumb;
    } cases[] = {
        {0, 0x02000003, 0x02000002, true},  {0, 0x02000006, 0x02000006, false},
        {0, 0x02000001, 0x02000000, true},  {1, 0x02000003, 0x02000000, false},
        {1, 0x02000006, 0x02000004, false}, {1, 0x02000001, 0x02000000, false},
    };
    for (const auto& t : cases) {
        for (const u32 instr : {0xE591F000u /* LDR PC, [R1] */, 0xE8BD8000u /* LDMIA SP!, {PC} */}) {
            ArmExecTest::Cpu(0) = ArmCpu{};
            ArmExecTest::Cpu(1) = ArmCpu{};
            ArmCpu& c = ArmExecTest::Cpu(t.p);
            c.procNum = t.p;
            c.CPSR = MODE_SYS;
            coreSettings.advancedTiming = false;
            WriteLE32(mmu.mainRam, 0x300, t.value);
            c.R[1] = c.R[13] = RAM + 0x300;
            const u32 cycles = ArmExecTest::Exec(t.p, instr);
            EXPECT_EQ(c.R[15], t.pc) << t.p << " " << std::hex << t.value << " " << instr;
            EXPECT_EQ(c.nextFetchAddress, t.pc);
            EXPECT_EQ((c.CPSR & CPSR_T) != 0, t.thumb);
            // LDR PC: internal 5; LDMIA_W with PC: base 4; main-RAM word: ARM9 4, ARM7 2.
            const u32 internal = instr == 0xE591F000u ? 5 : 4;
            EXPECT_EQ(cycles, t.p == 0 ? std::max(internal, 4u) : internal + 2);
        }
    }
}

TEST_P(ArmBoth, HalfwordAndSignedTransfers) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    Poke16(RAM + 0x200, 0x8001);
    c.R[1] = RAM + 0x201;
    Exec(p, 0xE1D100B0); // LDRH R0, [R1]: the halfword one byte lower, not rotated
    EXPECT_EQ(c.R[0], 0x00008001u);
    Exec(p, 0xE1D100F0); // LDRSH
    EXPECT_EQ(c.R[0], 0xFFFF8001u);
    Exec(p, 0xE1D100D0); // LDRSB: exactly the addressed byte
    EXPECT_EQ(c.R[0], 0xFFFFFF80u);

    c.R[1] = RAM + 0x300;
    Exec(p, 0xE1E110B2); // STRH R1, [R1, #2]!
    EXPECT_EQ(Peek16(RAM + 0x302), 0x0302u);
    EXPECT_EQ(c.R[1], RAM + 0x302);
    c.R[1] = RAM + 0x300;
    Exec(p, 0xE0C110B2); // STRH R1, [R1], #2
    EXPECT_EQ(Peek16(RAM + 0x300), 0x0300u);
    EXPECT_EQ(c.R[1], RAM + 0x302);
}

TEST_P(ArmBoth, DoublewordTransfers) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    Poke32(RAM + 0x04, 0x44444444);
    Poke32(RAM + 0x08, 0x88888888);
    c.R[1] = RAM + 0x06;
    Exec(p, 0xE1C120D0); // LDRD R2, [R1]: words at 4 and 8, unrotated
    EXPECT_EQ(c.R[2], 0x44444444u);
    EXPECT_EQ(c.R[3], 0x88888888u);

    // Odd Rd: nothing happens except the post-indexed write-back; 3 cycles.
    c.R[3] = c.R[4] = 0;
    c.R[1] = RAM;
    EXPECT_EQ(Exec(p, 0xE1C130D0), 3u);
    EXPECT_EQ(Exec(p, 0xE1E130D8), 3u); // pre-indexed with write-back
    EXPECT_EQ(c.R[1], RAM);
    EXPECT_EQ(Exec(p, 0xE0C130D8), 3u); // post-indexed
    EXPECT_EQ(c.R[1], RAM + 8);
    EXPECT_EQ(c.R[3], 0u);
    EXPECT_EQ(c.R[4], 0u);

    c.R[0] = RAM + 0x400;
    c.R[1] = 0x55;
    Exec(p, 0xE1E000F8); // STRD R0, [R0, #8]!: stores the old base
    EXPECT_EQ(Peek32(RAM + 0x408), RAM + 0x400);
    EXPECT_EQ(Peek32(RAM + 0x40C), 0x55u);
    EXPECT_EQ(c.R[0], RAM + 0x408);
    c.R[0] = RAM + 0x400;
    Exec(p, 0xE0C000F8); // STRD R0, [R0], #8: written back first, stores the new base
    EXPECT_EQ(Peek32(RAM + 0x400), RAM + 0x408);
    EXPECT_EQ(c.R[0], RAM + 0x408);
}

TEST_P(ArmBoth, SwapOrdering) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    Poke32(RAM + 0x500, 0xCAFE);
    c.R[0] = 0x1234;
    c.R[1] = RAM + 0x500;
    EXPECT_EQ(Exec(p, 0xE1010090), 8u); // SWP R0, R0, [R1]: ARM9 max(4, 4+4), ARM7 4+2+2
    EXPECT_EQ(c.R[0], 0xCAFEu);
    EXPECT_EQ(Peek32(RAM + 0x500), 0x1234u);

    Poke32(RAM + 0x500, 0x11223344);
    c.R[1] = RAM + 0x501;
    c.R[2] = 0x99;
    Exec(p, 0xE1010092); // SWP R0, R2, [R1]: aligned word, result rotated
    EXPECT_EQ(c.R[0], 0x44112233u);
    EXPECT_EQ(Peek32(RAM + 0x500), 0x99u);

    Poke32(RAM + 0x500, 0x11223344);
    c.R[1] = RAM + 0x502;
    c.R[2] = 0xABCD;
    EXPECT_EQ(Exec(p, 0xE1410092), p == 0 ? 4u : 6u); // SWPB
    EXPECT_EQ(c.R[0], 0x22u);
    EXPECT_EQ(Peek32(RAM + 0x500), 0x11CD3344u);
}

TEST_P(ArmBoth, SaturationIntoR15AndStickyQ) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    c.R[1] = 0x02000011;
    c.R[2] = 0x100;
    EXPECT_EQ(Exec(p, 0xE102F051), 3u); // QADD PC, R1, R2
    EXPECT_EQ(c.nextFetchAddress, 0x02000110u);
    EXPECT_EQ(c.CPSR & CPSR_Q, 0u);
    c.R[1] = 0x7FFFFFFF;
    c.R[2] = 1;
    EXPECT_EQ(Exec(p, 0xE102F051), 3u); // saturated: branches as well
    EXPECT_EQ(c.nextFetchAddress, 0x7FFFFFFCu);
    EXPECT_NE(c.CPSR & CPSR_Q, 0u);
    c.R[1] = 1;
    Exec(p, 0xE1020051); // QADD R0, R1, R2: no saturation, Q stays set
    EXPECT_EQ(c.R[0], 2u);
    EXPECT_NE(c.CPSR & CPSR_Q, 0u);
}

TEST_P(ArmBoth, StatusRegisterTransfers) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    c.CPSR = MODE_USR;
    c.R[0] = 0xF000001F;
    EXPECT_EQ(Exec(p, 0xE129F000), 1u); // MSR CPSR_fc, R0 in User mode: flags only
    EXPECT_EQ(c.CPSR, 0xF0000010u);
    EXPECT_EQ(rescheduleRequested.load(), 1);

    c.CPSR = (u32)MODE_SYS | CPSR_C;
    EnterMode(c, MODE_SVC, 0x5555);
    c.R13_irq = 0x7777;
    Exec(p, 0xE321F0D2); // MSR CPSR_c, #0xD2: Supervisor bank out, IRQ bank in
    EXPECT_EQ(c.CPSR, 0x200000D2u);
    EXPECT_EQ(c.R[13], 0x7777u);
    EXPECT_EQ(c.R13_svc, 0x5555u);

    switchMode(&c, MODE_SYS);
    c.SPSR = 0x1234;
    rescheduleRequested.store(0);
    c.R[0] = 0xFFFFFFFF;
    Exec(p, 0xE16FF000); // MSR SPSR_fsxc in System mode: nothing
    EXPECT_EQ(c.SPSR, 0x1234u);
    EXPECT_EQ(rescheduleRequested.load(), 0);

    c.R[14] = 0x02000801;
    EXPECT_EQ(Exec(p, 0xE12FFF3E), 3u); // BLX LR: branches to the old LR
    EXPECT_EQ(c.R[14], A + 4);
    EXPECT_EQ(c.nextFetchAddress, 0x02000800u);
    EXPECT_NE(c.CPSR & CPSR_T, 0u);
}

TEST_P(ArmBoth, BlockLoadWritebackWithBaseInList) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    const u32 base = RAM + 0x600;
    for (u32 k = 0; k < 4; ++k)
        Poke32(base + 4 * k, 0xD0 + k);
    Poke32(base - 12, 0xE0);
    Poke32(base - 8, 0xE1);
    Poke32(base - 4, 0xE2);
    // Expected Rn on the ARM9 (ARMv5 rules) and on the ARM7 (ARMv4: a listed Rn is never written
    // back by LDM).
    const struct {
        u32 instr, rn, want9, want7;
    } cases[] = {
        {0xE8B10002, 1, base + 4, 0xD0},           // LDMIA R1!, {R1}: only register, ARM9 writes back
        {0xE8B10003, 1, 0xD1, 0xD1},               // {R0, R1}: R1 highest, keeps the loaded word
        {0xE8B10006, 1, base + 8, 0xD0},           // {R1, R2}: ARM9 writes back
        {0xE8B18002, 1, base + 8, 0xD0},           // {R1, PC}
        {0xE93D6010, 13, base - 12, 0xE1},         // LDMDB SP!, {R4, SP, LR}
        {0xE8B10000, 1, base + 0x40, base + 0x40}, // LDMIA R1!, {}: the base moves by 16 words
        {0xE9310000, 1, base - 0x40, base - 0x40}, // LDMDB R1!, {}
        {0xE8A10000, 1, base + 0x40, base + 0x40}, // STMIA R1!, {}
        {0xE8910000, 1, base, base},               // LDMIA R1, {}: no write-back, no move
        {0xE8A10002, 1, base + 4, base + 4},       // STMIA R1!, {R1}
    };
    for (const auto& t : cases) {
        c.R[t.rn] = base;
        Exec(p, t.instr);
        EXPECT_EQ(c.R[t.rn], p == 0 ? t.want9 : t.want7) << std::hex << t.instr;
    }
    EXPECT_EQ(Peek32(base), base) << "STMIA R1!, {R1} stores the incoming base";
    EXPECT_EQ(Peek32(base + 4), 0xD1u);
    EXPECT_EQ(Peek32(base - 0x40), 0u);
}

// ARM7 (ARMv4) block transfers with Rn listed and with an empty list, in all four addressing
// modes, plain and user-bank (S bit, Supervisor mode) forms. Every word in memory names its own
// address, so a loaded register tells where it came from.
class Arm7Block : public ArmExecTest {
  protected:
    static constexpr u32 BASE = RAM + 0x800;
    static constexpr int RN = 2; // not banked, so both forms reach the same register
    struct Mode {
        const char* name;
        u32 p, u;
    };
    static constexpr Mode MODES[] = {{"IA", 0, 1}, {"IB", 1, 1}, {"DA", 0, 0}, {"DB", 1, 0}};
    // Rn first, in the middle, last and alone.
    static constexpr u32 LISTS[] = {0x00A4, 0x0085, 0x0007, 0x0004};

    void SetUp() override {
        ArmExecTest::SetUp();
        for (u32 a = BASE - 0x80; a < BASE + 0x80; a += 4)
            Poke32(a, 0xC0000000 | a);
        switchMode(&arm7Cpu, MODE_SVC);
    }
    static u32 Encode(const Mode& m, u32 l, u32 s, u32 w, u32 list) {
        return 0xE8000000 | m.p << 24 | m.u << 23 | s << 22 | w << 21 | l << 20 | RN << 16 | list;
    }
    // Lowest address of the transfer and the written-back base, from the addressing rules.
    static u32 Lowest(const Mode& m, u32 n) {
        if (m.u) return m.p ? BASE + 4 : BASE;
        return m.p ? BASE - 4 * n : BASE - 4 * n + 4;
    }
    static u32 NewBase(const Mode& m, u32 n) { return m.u ? BASE + 4 * n : BASE - 4 * n; }
    // Address of register r in a transfer of list.
    static u32 SlotOf(const Mode& m, u32 list, u32 r) {
        return Lowest(m, std::popcount(list)) + 4 * std::popcount(list & ((1u << r) - 1));
    }
};

TEST_F(Arm7Block, LoadWithBaseListedKeepsTheLoadedWord) {
    ArmCpu& c = arm7Cpu;
    for (const Mode& m : MODES)
        for (const u32 list : LISTS)
            for (const u32 s : {0u, 1u})
                for (const u32 w : {0u, 1u}) {
                    c.R[RN] = BASE;
                    const u32 instr = Encode(m, 1, s, w, list);
                    Exec(1, instr);
                    EXPECT_EQ(c.R[RN], 0xC0000000 | SlotOf(m, list, RN))
                        << m.name << " S" << s << " W" << w << " list " << std::hex << list;
                    const u32 low = std::countr_zero(list);
                    EXPECT_EQ(c.R[low], 0xC0000000 | SlotOf(m, list, low)) << m.name << std::hex << list;
                }
}

TEST_F(Arm7Block, StoreWithBaseListedStoresTheOldBaseOnlyWhenFirst) {
    ArmCpu& c = arm7Cpu;
    for (const Mode& m : MODES)
        for (const u32 list : LISTS)
            for (const u32 s : {0u, 1u})
                for (const u32 w : {0u, 1u}) {
                    c.R[RN] = BASE;
                    Exec(1, Encode(m, 0, s, w, list));
                    const u32 n = std::popcount(list);
                    const bool first = std::countr_zero(list) == RN;
                    const u32 stored = (w && !first) ? NewBase(m, n) : BASE;
                    EXPECT_EQ(Peek32(SlotOf(m, list, RN)), stored)
                        << m.name << " S" << s << " W" << w << " list " << std::hex << list;
                    EXPECT_EQ(c.R[RN], w ? NewBase(m, n) : BASE) << m.name << std::hex << list;
                }
}

TEST_F(Arm7Block, EmptyListTransfersR15AndMovesTheBaseBy16Words) {
    ArmCpu& c = arm7Cpu;
    for (const Mode& m : MODES)
        for (const u32 s : {0u, 1u})
            for (const u32 w : {0u, 1u}) {
                // R15 alone, at the lowest address of a transfer of all 16 registers.
                const u32 r15Slot = Lowest(m, 16);
                c.R[RN] = BASE;
                Exec(1, Encode(m, 1, s, w, 0));
                EXPECT_EQ(c.R[15], (0xC0000000 | r15Slot) & ~3u) << m.name << " S" << s << " W" << w;
                EXPECT_EQ(c.nextFetchAddress, c.R[15]);
                EXPECT_EQ(c.CPSR & CPSR_MODE_MASK, (u32)MODE_SVC);
                EXPECT_EQ(c.R[RN], w ? NewBase(m, 16) : BASE) << m.name << " S" << s << " W" << w;

                c.R[RN] = BASE;
                Exec(1, Encode(m, 0, s, w, 0));
                EXPECT_EQ(Peek32(r15Slot), A + 8) << m.name << " S" << s << " W" << w;
                EXPECT_EQ(c.R[RN], w ? NewBase(m, 16) : BASE) << m.name << " S" << s << " W" << w;
                Poke32(r15Slot, 0xC0000000 | r15Slot);
            }
}

TEST_P(ArmBoth, ExceptionReturnByBlockLoad) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    c.R[13] = 0x0300; // User/System stack
    EnterMode(c, MODE_IRQ, RAM + 0x600);
    c.SPSR = MODE_USR;
    Poke32(RAM + 0x600, 0xA0);
    Poke32(RAM + 0x604, 0xA1);
    Poke32(RAM + 0x608, 0x02000A01);
    rescheduleRequested.store(0);
    Exec(p, 0xE8FD8003); // LDMFD SP!, {R0, R1, PC}^
    EXPECT_EQ(c.R[0], 0xA0u);
    EXPECT_EQ(c.R[1], 0xA1u);
    EXPECT_EQ(c.R[15], 0x02000A00u);
    EXPECT_EQ(c.nextFetchAddress, 0x02000A00u);
    EXPECT_EQ(c.CPSR, (u32)MODE_USR);
    EXPECT_EQ(c.R[13], 0x0300u);
    EXPECT_EQ(c.R13_irq, RAM + 0x60C);
    EXPECT_EQ(rescheduleRequested.load(), 1);
}

TEST_P(ArmBoth, UserBankBlockTransfers) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    c.R[13] = 0x0100;
    c.R[14] = 0x0200;
    EnterMode(c, MODE_SVC, RAM + 0x800);
    c.R[14] = 0x0999;
    c.R[0] = RAM + 0x700;
    Poke32(RAM + 0x700, 0x11);
    Poke32(RAM + 0x704, 0x22);
    Exec(p, 0xE8D06000); // LDMIA R0, {SP, LR}^: into the User bank
    EXPECT_EQ(c.CPSR & CPSR_MODE_MASK, (u32)MODE_SVC);
    EXPECT_EQ(c.R[13], RAM + 0x800);
    EXPECT_EQ(c.R[14], 0x0999u);
    EXPECT_EQ(c.R13_usr, 0x11u);
    EXPECT_EQ(c.R14_usr, 0x22u);

    // LDMIA SP!, {R0}^: the ARM9 writes the base back into the mode's own SP, the ARM7 into
    // the User SP.
    c.R13_usr = 0x0100;
    Poke32(RAM + 0x800, 0x77);
    Exec(p, 0xE8FD0001);
    EXPECT_EQ(c.R[0], 0x77u);
    EXPECT_EQ(c.R[13], p == 0 ? RAM + 0x804 : RAM + 0x800);
    EXPECT_EQ(c.R13_usr, p == 0 ? 0x0100u : RAM + 0x804);
    c.R[13] = RAM + 0x800;
    c.R13_usr = 0x11;

    c.R[0] = 0xAA;
    c.R[1] = 0xBB;
    Exec(p, 0xE96D0003); // STMDB SP!, {R0, R1}^: write-back lands in the User SP
    EXPECT_EQ(Peek32(RAM + 0x7F8), 0xAAu);
    EXPECT_EQ(Peek32(RAM + 0x7FC), 0xBBu);
    EXPECT_EQ(c.R[13], RAM + 0x800);
    EXPECT_EQ(c.R13_usr, RAM + 0x7F8);
    Exec(p, 0xE9ED0003); // STMIB SP!, {R0, R1}^: restores the mode first, own SP updated
    EXPECT_EQ(Peek32(RAM + 0x804), 0xAAu);
    EXPECT_EQ(c.R[13], RAM + 0x808);

    switchMode(&c, MODE_USR);
    c.R[13] = RAM + 0x900;
    EXPECT_EQ(Exec(p, 0xE96D0003), 2u); // refused in User mode
    EXPECT_EQ(c.R[13], RAM + 0x900);
    EXPECT_EQ(Peek32(RAM + 0x8F8), 0u);

    switchMode(&c, MODE_SYS);
    c.R[13] = RAM + 0xA00;
    Exec(p, 0xE92D2001); // STMDB SP!, {R0, SP}: the ARM9 stores the incoming SP, the ARM7 the new one
    EXPECT_EQ(Peek32(RAM + 0x9FC), p == 0 ? RAM + 0xA00 : RAM + 0x9F8);
    EXPECT_EQ(c.R[13], RAM + 0x9F8);
}

TEST_P(ArmBoth, RunToReturnStopAndDisarm) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    Poke32(RAM + 0x600, 0);
    Poke32(RAM + 0x604, 0);
    Poke32(RAM + 0x608, 0x02000400);

    c.runToReturnArmed = 1;
    c.R[13] = RAM + 0x600;
    Exec(p, 0xE8BD0030); // LDMIA SP!, {R4, R5}: no R15, no effect
    EXPECT_EQ(c.runToReturnArmed, 1);
    c.R[13] = RAM + 0x600;
    Exec(p, 0xE8BD8030); // LDMIA SP!, {R4, R5, PC}: stops
    EXPECT_EQ(c.runToReturnArmed, 0);
    EXPECT_EQ(executeEnabled.load(), 0);

    executeEnabled.store(1);
    c.runToReturnArmed = 1;
    EnterMode(c, MODE_IRQ, RAM + 0x600);
    c.SPSR = MODE_SYS;
    Exec(p, 0xE8FD8030); // LDMIA SP!, {R4, R5, PC}^ with write-back: left alone
    EXPECT_EQ(c.runToReturnArmed, 1);
    EXPECT_EQ(executeEnabled.load(), 1);

    Exec(p, 0xEB000010); // BL: disarms, re-arm at target + 4
    EXPECT_EQ(c.runToReturnArmed, 0);
    EXPECT_EQ(c.runToReturnRearmAddress, A + 8 + 0x40 + 4);
    c.runToReturnArmed = 1;
    c.CPSR &= ~CPSR_T;
    Exec(p, 0xFA000001); // BLX immediate with H = 0 (through OP_B): left alone
    EXPECT_EQ(c.runToReturnArmed, 1);
    c.CPSR &= ~CPSR_T;
    Exec(p, 0xFB000001); // BLX immediate with H = 1 (through OP_BL): disarms
    EXPECT_EQ(c.runToReturnArmed, 0);
}

TEST_P(ArmBoth, Branches) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    const struct {
        u32 instr, target;
        bool link, thumb;
    } cases[] = {
        {0xEAFFFFFE, A, false, false},           {0xEA7FFFFF, A + 8 + 0x1FFFFFC, false, false},
        {0xEB000010, A + 8 + 0x40, true, false}, {0xFA000001, A + 8 + 4, true, true},
        {0xFB000001, A + 8 + 4 + 2, true, true},
    };
    for (const auto& t : cases) {
        c.CPSR = MODE_SYS;
        c.R[14] = 0;
        EXPECT_EQ(Exec(p, t.instr), 3u);
        EXPECT_EQ(c.nextFetchAddress, t.target) << std::hex << t.instr;
        EXPECT_EQ(c.R[14], t.link ? A + 4 : 0u);
        EXPECT_EQ((c.CPSR & CPSR_T) != 0, t.thumb);
    }
}

u32 TestService() {
    return 7;
}
SwiRoutine testSwiTable[32];

TEST(ArmSoftwareInterrupt, TableOrSupervisorEntry) {
    for (auto& r : testSwiTable)
        r = &TestService;
    const struct {
        int p;
        u32 vectorBase;
        bool table, callsTable;
    } cases[] = {
        {0, 0xFFFF0000, true, true}, {0, 0x00000000, true, false}, {0, 0xFFFF0000, false, false},
        {1, 0x00000000, true, true}, {1, 0xFFFF0000, true, false},
    };
    for (const auto& t : cases) {
        ArmCpu& c = ArmExecTest::Cpu(t.p);
        c = ArmCpu{};
        c.procNum = t.p;
        c.CPSR = (u32)MODE_SYS | CPSR_T | CPSR_Z;
        c.vectorBase = t.vectorBase;
        c.swiTable = t.table ? testSwiTable : nullptr;
        const u32 cycles = ArmExecTest::Exec(t.p, 0xEF250000); // SWI 0x25 wraps to entry 5
        if (t.callsTable) {
            EXPECT_EQ(cycles, 10u);
            EXPECT_EQ(c.CPSR & CPSR_MODE_MASK, (u32)MODE_SYS);
        } else {
            EXPECT_EQ(cycles, 3u);
            EXPECT_EQ(c.CPSR & ((u32)CPSR_MODE_MASK | CPSR_T | CPSR_I), (u32)MODE_SVC | CPSR_I);
            EXPECT_EQ(c.SPSR, (u32)MODE_SYS | CPSR_T | CPSR_Z);
            EXPECT_EQ(c.R[14], A + 4);
            EXPECT_EQ(c.nextFetchAddress, t.vectorBase + 8);
        }
    }
}

TEST_F(ArmExecTest, CoprocessorAccess) {
    Cp15_Reset();
    ArmCpu& c9 = Cpu(0);
    c9.R[0] = 0xDEAD;
    EXPECT_EQ(Exec(0, 0xEE100F10), 4u); // MRC p15, 0, R0, c0, c0, 0: identification
    EXPECT_EQ(c9.R[0], cp15.idCode);
    c9.CPSR = MODE_SYS;
    EXPECT_EQ(Exec(0, 0xEE10FF10), 4u); // Rd = 15: only the flags take bits 31-28
    EXPECT_EQ(c9.CPSR, (cp15.idCode & 0xF0000000) | MODE_SYS);
    c9.R[0] = 0x1234;
    EXPECT_EQ(Exec(0, 0xEE100E10), 2u); // another coprocessor: logged, nothing else
    EXPECT_EQ(c9.R[0], 0x1234u);

    // The ARM7 has no CP15: an undefined instruction, R0 untouched.
    ArmCpu& c7 = Cpu(1);
    c7.R[0] = 0x5678;
    Exec(1, 0xEE100F10);
    EXPECT_EQ(c7.R[0], 0x5678u);
    EXPECT_EQ(executeEnabled.load(), 0);
}

TEST_F(ArmExecTest, LongAccumulateWithOneDestination) {
    for (int p = 0; p < 2; ++p) {
        ArmCpu& c = Cpu(p);
        c.R[0] = 1;
        c.R[1] = 0xFFFFFFFF;
        c.R[2] = 2;
        Exec(p, 0xE0A00291); // UMLAL R0, R0, R1, R2: low word of the 64-bit sum
        EXPECT_EQ(c.R[0], 0xFFFFFFFFu);
    }
}

TEST_P(ArmBoth, MultiplyCycles) {
    const int p = GetParam();
    ArmCpu& c = Cpu(p);
    const struct {
        u32 instr, rs, cycles;
    } cases[] = {
        {0xE0000291, 0x000000FF, 2}, {0xE0000291, 0x00000100, 3}, {0xE0000291, 0x00010000, 4},
        {0xE0000291, 0x01000000, 5}, {0xE0000291, 0xFF000000, 4}, {0xE0000291, 0xFFFF0000, 3},
        {0xE0000291, 0xFFFFFF00, 2}, {0xE0000291, 0xFFFFFFFF, 2}, {0xE0000291, 0x80000000, 5},
        {0xE0850291, 0xFFFFFFFF, 6}, // UMULL
        {0xE0C50291, 0xFFFFFFFF, 3}, // SMULL
        {0xE0A50291, 0x000000FF, 4}, // UMLAL
    };
    for (const auto& t : cases) {
        c.R[1] = 3;
        c.R[2] = t.rs;
        EXPECT_EQ(Exec(p, t.instr), t.cycles) << std::hex << t.instr << " " << t.rs;
    }
}

TEST(ArmCycles, DataProcessingAndMainRamTransfers) {
    const struct {
        u32 instr, arm9, arm7;
    } cases[] = {
        {0xE2810001, 1, 1}, // ADD R0, R1, #1
        {0xE0810211, 2, 2}, // ADD R0, R1, R1, LSL R2
        {0xE1A0F00E, 3, 3}, // MOV PC, LR
        {0xE08FF211, 4, 4}, // ADD PC, PC, R1, LSL R2
        {0xE5910000, 4, 5}, // LDR
        {0xE5810000, 4, 4}, // STR
        {0xE5D10000, 3, 4}, // LDRB
        {0xE5C10000, 2, 3}, // STRB
        {0xE1D100B0, 3, 4}, // LDRH
        {0xE1C100B0, 2, 3}, // STRH
        {0xE1C120D0, 8, 7}, // LDRD
        {0xE8910003, 8, 6}, // LDMIA R1, {R0, R1}
        {0xE8810003, 8, 5}, // STMIA R1, {R0, R1}
    };
    for (const auto& t : cases) {
        for (int p = 0; p < 2; ++p) {
            ArmExecTest::Cpu(p) = ArmCpu{};
            ArmCpu& c = ArmExecTest::Cpu(p);
            c.procNum = p;
            c.CPSR = MODE_SYS;
            coreSettings.advancedTiming = false;
            c.R[1] = RAM + 0x100;
            c.R[2] = 0;
            c.R[14] = RAM;
            EXPECT_EQ(ArmExecTest::Exec(p, t.instr), p == 0 ? t.arm9 : t.arm7)
                << std::hex << t.instr << " " << p;
        }
    }
}

} // namespace
