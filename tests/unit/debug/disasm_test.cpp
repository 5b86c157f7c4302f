/*
 * Pins the exact text the disassembler produces for chosen ARM words and Thumb halfwords, then
 * bounds how long that text can get. The example tests feed tables of address, encoding and
 * expected text through two small wrappers that supply the output buffer. Most numbers in the
 * expected text are hexadecimal without a prefix; shifts by 32, rotate amounts and doubleword
 * offsets are decimal. Thumb long branches depend on call order, because the second half is
 * printed from a high part remembered from an earlier call, so they have a test of their own.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "debug/disasm.h"

namespace {
// One worked example. The comparison is exact, so blanks, commas and letter case in the text
// count.
struct Case {
    // Where the instruction is taken to sit. It changes the text only for branches and PC-relative
    // word loads, so many rows simply use 0.
    u32 address;
    // A full ARM word, or a Thumb halfword in the low 16 bits.
    u32 word;
    const char* text;
};

// Returning std::string copies the text before buf goes out of scope, and makes EXPECT_EQ compare
// characters instead of pointers.
std::string Arm(u32 a, u32 w) {
    char buf[DisasmBufferSize];
    return DisassembleArm(a, w, buf);
}
// Each call has a fresh buffer, so what a long branch's first half leaves behind for the second is
// held by the disassembler, not here.
std::string Thumb(u32 a, u32 h) {
    char buf[DisasmBufferSize];
    return DisassembleThumb(a, h, buf);
}

// A nonzero base makes a target that forgets the instruction's address visible: BL with offset 0
// must print 02000008, not 00000008.
constexpr u32 kBase = 0x02000000;

// ARM reads PC as the address plus 8. LDR at 0x02000100 with offset 0x10 therefore shows
// 0x02000118, and the same word at 0xFFFFFFF0 wraps to 00000008. Only a word load with plain
// offset addressing is resolved this way; the byte load and the writeback form keep [PC, #4].
TEST(Disasm, ArmWorkedExamples) {
    // An encoded shift amount of 0 is special: LSR and ASR then mean 32, and ROR means RRX.
    // Rotated immediates are shown expanded: 0xE328F1FF holds 0xFF with rotate field 1, a rotation
    // by 2 bits, which gives C000003F.
    const std::vector<Case> cases = {
        // Block transfers: runs, user bank, the flagged writeback form, empty list.
        {0, 0xE92D4FF0, "STMDB SP!, {R4-R11,LR}"},
        {0, 0xE8BD8FF0, "LDMIA SP!, {R4-R11,PC}"},
        {0, 0x08BD0001, "LDMIAEQ SP!, {R0}"},
        {0, 0xE8FD0003, "LDMIA SP!, {R0-R1}^ ?????"},
        {0, 0xE8FD8003, "LDMIA SP!, {R0-R1,PC}^"},
        {0, 0xE9ED0003, "STMIB SP!, {R0-R1}^ ?????"},
        {0, 0xE8DD0003, "LDMIA SP, {R0-R1}^"},
        {0, 0xE8BD0000, "LDMIA SP!, {}"},
        {0, 0xE8BDFFFF, "LDMIA SP!, {R0-PC}"},
        {0, 0xE8BDB6DB, "LDMIA SP!, {R0-R1,R3-R4,R6-R7,R9-R10,R12-SP,PC}"},
        // Coprocessor, exceptions.
        {0, 0xEE110F10, "MRC CP15, 0, R0, CR1, CR0, 0"},
        {0, 0xFE110F10, "MRC2 CP15, 0, R0, CR1, CR0, 0"},
        {0, 0xEE070F9A, "MCR CP15, 0, R0, CR7, CR10, 4"},
        {0, 0xE1200070, "BKPT #0"},
        {0, 0xE1212374, "BKPT #1234"},
        {0, 0xE12FFF7F, "BKPT #FFFF"},
        {0, 0xEF060000, "SWI 6"},
        {0, 0x1F0B0000, "SWINE B"},
        {0, 0x5E123446, "CDP-------------------------------"},
        {0, 0xFE000000, "CDP-------------------------------"},
        {0, 0xED931504, "LDC CP5, CR1, [R3, #10]"},
        {0, 0xFD931504, "LDC2 CP5, CR1, [R3, #10]"},
        {0, 0xED831504, "STC CP5, CR1, [R3, #10]"},
        {0, 0xEC931504, "LDC CP5, CR1, [R3], {4}"},
        {0, 0xEC331504, "LDC CP5, CR1, [R3], #-10"},
        // Doubleword transfers: registers by number, signed decimal offsets.
        {0, 0xE1C320D4, "LDRD R2, [R3, #+4]"},
        {0, 0xE1E320D4, "LDRD R2, [R3, #+4]!"},
        {0, 0xE14320F8, "STRD R2, [R3, #-8]"},
        {0, 0xE10320F4, "STRD R2, [R3, -R4]"},
        {0, 0xE0C320D4, "LDRD R2, [R3], #+4"},
        {0, 0xE08320D5, "LDRD R2, [R3], +R5"},
        {0, 0xE1CD20D0, "LDRD R2, [R13, #+0]"},
        // Single transfers: PC-relative absolute address with wrap, shifts, RRX.
        {kBase, 0xE5912004, "LDR R2, [R1, #4]"},
        {0x02000100, 0xE59F2010, "LDR R2, [02000118]"},
        {0x02000100, 0xE51F2010, "LDR R2, [020000F8]"},
        {0xFFFFFFF0, 0xE59F2010, "LDR R2, [00000008]"},
        {0, 0xE51F2010, "LDR R2, [FFFFFFF8]"},
        {kBase, 0xE5DF2004, "LDRB R2, [PC, #4]"},
        {kBase, 0xE5BF2004, "LDR R2, [PC, #4]!"},
        {kBase, 0xE5B12004, "LDR R2, [R1, #4]!"},
        {kBase, 0xE4912004, "LDR R2, [R1], #4"},
        {kBase, 0xE4B12004, "LDR R2, [R1], #4"},
        {kBase, 0xE4012FFF, "STR R2, [R1], -#FFF"},
        {kBase, 0xE5012000, "STR R2, [R1, -#0]"},
        {kBase, 0xE6B12003, "LDR R2, [R1], R3"},
        {kBase, 0xE7112063, "LDR R2, [R1, -R3, RRX]"},
        {kBase, 0xE7112523, "LDR R2, [R1, -R3, LSR #A]"},
        {kBase, 0xE7912023, "LDR R2, [R1, R3, LSR #32]"},
        {kBase, 0xE7112043, "LDR R2, [R1, -R3, ASR #32]"},
        {kBase, 0xE7912563, "LDR R2, [R1, R3, ROR 10]"},
        {kBase, 0x07D12F83, "LDRBEQ R2, [R1, R3, LSL #1F]"},
        {kBase, 0xF5D12004, "--<UNDEFINED>--"}, // condition 15: no LDRB there
        {kBase, 0xE1912F9F, "LDREX R2, [R1]"},
        {kBase, 0xE1812F93, "STREX R2, R3, [R1]"},
        // Multiplies, saturating, CLZ, swaps.
        {kBase, 0xE0010392, "MUL R1, R2, R3"},
        {kBase, 0x00110392, "MULEQS R1, R2, R3"},
        {kBase, 0xE0314392, "MLAS R1, R2, R3, R4"},
        {kBase, 0xE0854392, "UMULL R4, R5, R2, R3"},
        {kBase, 0xE0F54392, "SMLALS R4, R5, R2, R3"},
        {kBase, 0xE10143A2, "SMLATB R1, R2, R3, R4"},
        {kBase, 0xE14543C2, "SMLALBT R4, R5, R2, R3"},
        {kBase, 0xE16103E2, "SMULTT R1, R2, R3"},
        {kBase, 0xE1214382, "SMLAWB R1, R2, R3, R4"},
        {kBase, 0xE12103E2, "SMULWT R1, R2, R3"},
        {kBase, 0xE1631052, "QDSUB R1, R2, R3"},
        {kBase, 0xE16F1F12, "CLZ R1, R2"},
        {kBase, 0xE1431092, "SWPB R1, R2, [R3]"},
        // Branches: absolute eight-digit targets, BLX's halfword bit, wrap below 0.
        {kBase, 0xEAFFFFFE, "B 02000000"},
        {kBase, 0x0A000010, "BEQ 02000048"},
        {kBase, 0xEB000000, "BL 02000008"},
        {kBase, 0xFA000000, "BLX 02000008"},
        {kBase, 0xFB000000, "BLX 0200000A"},
        {0, 0xEAFFFFFD, "B FFFFFFFC"},
        {kBase, 0xE12FFF1E, "BX LR"},
        {kBase, 0xE12FFF33, "BLX R3"},
        // Status-register moves and their field masks.
        {kBase, 0xE10F0000, "MRS R0, CPSR"},
        {kBase, 0xE14F0000, "MRS R0, SPSR"},
        {kBase, 0xE129F000, "MSR CPSR_fc, R0"},
        {kBase, 0xE120F000, "MSR CPSR_, R0"},
        {kBase, 0xE321F01F, "MSR CPSR_c, #1F"},
        {kBase, 0xE36FF20F, "MSR SPSR_fsxc, #F0000000"},
        {kBase, 0xE328F1FF, "MSR CPSR_f, #C000003F"},
        // Halfword and signed transfers.
        {kBase, 0xE15211B2, "LDRH R1, [R2, -#12]"},
        {kBase, 0xE08210B3, "STRH R1, [R2], R3"},
        {kBase, 0xE1F210D1, "LDRSB R1, [R2, #1]!"},
        {kBase, 0xE13210F3, "LDRSH R1, [R2, -R3]!"},
        // Data processing.
        {0, 0xE2812001, "ADD R2, R1, #1"},
        {0, 0xE0912003, "ADDS R2, R1, R3"},
        {0, 0x10B12003, "ADCNES R2, R1, R3"},
        {0, 0xE1A00000, "MOV R0, R0"},
        {0, 0xE3A004FF, "MOV R0, #FF000000"},
        {0, 0xE3A0013F, "MOV R0, #C000000F"},
        {0, 0xE3E00000, "MVN R0, #0"},
        {0, 0xE1B02061, "MOVS R2, R1, RRX"},
        {0, 0xE1A02161, "MOV R2, R1, ROR 2"},
        {0, 0xE1A02021, "MOV R2, R1, LSR #32"},
        {0, 0xE1B02041, "MOVS R2, R1, ASR #32"},
        {0, 0xE1A02FC1, "MOV R2, R1, ASR #1F"},
        {0, 0xE1F02141, "MVNS R2, R1, ASR #2"},
        {0, 0xE1A02311, "MOV R2, R1, LSL R3"},
        {0, 0xE0612372, "RSB R2, R1, R2, ROR R3"},
        {0, 0x01500001, "CMPEQ R0, R1"},
        {0, 0xE3550000, "CMP R5, #0"},
        {0, 0xE1710123, "CMN R1, R3, LSR #2"},
        {0, 0xE1110002, "TST R1, R2"},
        // Condition 15: ARMv5's unconditional space, PLD or undefined, never "always".
        {0, 0xF5D1F01C, "PLD [R1, #1C]"},
        {0, 0xF551F004, "PLD [R1, -#4]"},
        {0, 0xF7D1F102, "PLD [R1, R2, LSL #2]"},
        {0, 0xF751F022, "PLD [R1, -R2, LSR #32]"},
        {0, 0xF7D1F062, "PLD [R1, R2, RRX]"},
        {0, 0xF2012001, "--<UNDEFINED>--"},
        {0, 0xF0812003, "--<UNDEFINED>--"},
        {0, 0xF8BD8000, "--<UNDEFINED>--"},
        {0, 0xF1200070, "--<UNDEFINED>--"},
        {0, 0xFF060000, "--<UNDEFINED>--"},
        {0, 0xF12FFF1E, "--<UNDEFINED>--"},
        // Lists of one register.
        {0, 0xE8BD8000, "LDMIA SP!, {PC}"},
        {0, 0xE92D4000, "STMDB SP!, {LR}"},
        {0, 0xE6000010, "--<UNDEFINED>--"},
        {0, 0xE3000000, "--<UNDEFINED>--"},
        {0, 0xE02000B0, "--<UNDEFINED>--"},
    };
    // EXPECT_EQ does not stop the loop, so one run reports each word whose text differs.
    for (const Case& c : cases)
        EXPECT_EQ(Arm(c.address, c.word), c.text) << std::hex << c.word;
}

// Thumb reads PC as the address plus 4. 0xD0FE holds offset -2 halfwords, so its target is the
// base + 4 - 4, the branch itself. Targets here carry "#" and no zero padding, unlike the ARM
// ones, and PC-relative loads keep their offset.
TEST(Disasm, ThumbWorkedExamples) {
    // Offsets are shown in bytes after scaling by the transfer size: the largest five-bit field,
    // 31, prints as 1F for LDRB, 3E for LDRH and 7C for LDR.
    const std::vector<Case> cases = {
        {0, 0xB5F0, "PUSH {R4-R7, LR}"},
        {0, 0xBC01, "POP {R0}"},
        {0x1234, 0xC8FF, "LDMIA R0!, {R0-R7}"},
        {0, 0xB405, "PUSH {R0,R2}"},
        {0, 0xBD00, "POP {PC}"},
        {0, 0xB500, "PUSH {LR}"},
        {0, 0xBD80, "POP {R7, PC}"},
        {0, 0xB400, "PUSH {}"},
        {kBase, 0xD0FE, "BEQ #2000000"},
        {kBase, 0xDEFE, "B #2000000"},
        {kBase, 0xDF05, "SWI #5"},
        {0x100, 0xE7FE, "B #100"},
        {0, 0x0000, "LSL R0, R0, #0"},
        {0, 0x0800, "LSR R0, R0, #32"},
        {0, 0x1011, "ASR R1, R2, #32"},
        {0, 0x0851, "LSR R1, R2, #1"},
        {0, 0x17FF, "ASR R7, R7, #1F"},
        {0, 0x1C4A, "ADD R2, R1, #1"},
        {0, 0x1A8A, "SUB R2, R1, R2"},
        {0, 0x2AFF, "CMP R2, #FF"},
        {0, 0x4351, "MUL R1, R2"},
        {0, 0x4687, "MOV PC, R0"},
        {0, 0x4778, "BX PC"},
        {0, 0x4708, "BX R1"},
        {0, 0x47C8, "BLX R9"},
        {0, 0x4A01, "LDR R2, [PC, #4]"},
        {0, 0x5E8A, "LDRSH R2, [R1, R2]"},
        {0, 0xB0FF, "SUB SP, #1FC"},
        {0, 0x8FFF, "LDRH R7, [R7, #3E]"},
        {0, 0x6FFF, "LDR R7, [R7, #7C]"},
        {0, 0x7FFF, "LDRB R7, [R7, #1F]"},
        {0, 0x9AFF, "LDR R2, [SP, #3FC]"},
        {0, 0xA901, "ADD R1, SP, #4"},
        {0, 0xBE00, "BKPT"},
        {0, 0xB100, "--<UNDEFINED>--"},
        {0, 0xB600, "--<UNDEFINED>--"},
        {0, 0xBFFF, "--<UNDEFINED>--"},
    };
    // None of these halfwords is half of a long branch, so the rows do not affect each other and
    // can be put in any order.
    for (const Case& c : cases)
        EXPECT_EQ(Thumb(c.address, c.word), c.text) << std::hex << c.word;
}

// The calls must stay in this order: each second half is printed with the high part of the latest
// first half.
TEST(Disasm, ThumbLongBranchUsesTheLastFirstHalf) {
    EXPECT_EQ(Thumb(kBase, 0xF000), "calculating high part of the address");
    // High part 0 gives 0x02000004 as the base, and the low field 1 adds 2 bytes.
    EXPECT_EQ(Thumb(kBase + 2, 0xF801), "BL #2000006");
    // The remembered high part survives its first use, so no new first half is needed. BLX goes to
    // ARM code, so 0x02000006 is rounded down to a multiple of 4.
    EXPECT_EQ(Thumb(kBase + 2, 0xE801), "BLX #2000004");
    Thumb(kBase, 0xF7FF); // negative high part
    // The field 0x7FF is -1, worth -0x1000, and 0x7FE adds 0xFFC: 0x02000004 - 0x1000 + 0xFFC =
    // 0x02000000.
    EXPECT_EQ(Thumb(kBase + 2, 0xFFFE), "BL #2000000");
}

TEST(Disasm, EveryWordFitsTheBuffer) {
    // Eight spare bytes let a text slightly over the limit be measured by strlen and reported by
    // the final check.
    char buf[DisasmBufferSize + 8];
    size_t longest = 0;
    // The 12 index bits go to bits 27-20 and 7-4, which select the ARM instruction class; the rest
    // stays fixed. Index 0x921 gives 0xD920FF1F. Condition 13 puts a suffix on conditional
    // mnemonics, which lengthens the text.
    for (u32 index = 0; index < 4096; ++index) {
        // Spread the other bits so every field takes large values.
        const u32 word = ((index & 0xFF0) << 16) | ((index & 0xF) << 4) | 0xD000FF0F;
        longest = std::max(longest, std::strlen(DisassembleArm(0, word, buf)));
    }
    // Thumb has only 65536 encodings, so all are tried. In rising order, the BL second halves from
    // 0xF800 up use the high part left by 0xF7FF.
    for (u32 h = 0; h < 0x10000; ++h)
        longest = std::max(longest, std::strlen(DisassembleThumb(0, h, buf)));
    // strlen leaves out the terminating zero, so 57 characters occupy 58 bytes. If a new text form
    // needs more, check DisasmBufferSize before raising this limit.
    EXPECT_LE(longest, 57u);
}
} // namespace
