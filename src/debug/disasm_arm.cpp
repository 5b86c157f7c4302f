// ARM formatters: one per opcode class of the interpreter's ARM table, built from the same class
// lists so that every table slot prints the instruction its handler runs.
#include <cstdio>
#include "cpu/arm_classes.h"
#include "cpu/arm_table.h"
#include "debug/disasm.h"

namespace {
const auto& N = DisasmRegisterNames;
const char* Cond(u32 i) {
    // The table leaves entry 14, the always condition, empty, so 0xE in the top four bits adds no
    // suffix while 0 gives EQ.
    return DisasmConditionNames[i >> 28];
}
u32 Bits(u32 i, int hi, int lo) {
    // Shifting 2u by hi - lo keeps even a full 32-bit field defined: it shifts out to 0 and the
    // subtraction wraps to all ones. For bits 11-8 the mask is 16 - 1 = 0xF.
    return (i >> lo) & ((2u << (hi - lo)) - 1);
}
u32 RotatedImm(u32 i) {
    const u32 v = i & 0xFF, r = Bits(i, 11, 8) * 2;
    // The rotate field counts in steps of two, so 0x4FF is 0xFF rotated right by 8, which is
    // 0xFF000000. Rotation 0 is split off because shifting v left by 32 would be undefined.
    return r ? (v >> r) | (v << (32 - r)) : v;
}

// Evaluates to out, so a formatter prints and returns in one statement; a parameter of that name
// must be in scope. snprintf cuts a long line at the buffer size and still terminates it.
#define VL_FMT(...) (std::snprintf(out, DisasmBufferSize, __VA_ARGS__), out)
constexpr const char* kShift[4] = {"LSL", "LSR", "ASR", "ROR"};

// ", LSL #n", ", ROR n", ", RRX" or empty: the shift texts that have no amount of their own form.
void LslRorText(u32 i, int type, char* s) {
    const u32 amount = Bits(i, 11, 7);
    // Starting from an empty string makes LSL by 0, which changes nothing, print nothing. Callers
    // must supply 12 bytes; the longest text, ", LSL #1F", takes 10 with its NUL.
    s[0] = 0;
    if (type == 0 && amount) std::snprintf(s, 12, ", LSL #%X", amount);
    if (type == 3) std::snprintf(s, 12, amount ? ", ROR %d" : ", RRX", int(amount));
}
// "LSR #n" or "ASR #n": the amount field 0 encodes a shift by 32.
void LsrAsrText(u32 i, bool asr, char* s) {
    // Unlike LslRorText this writes no leading separator, so the caller has to print the comma
    // itself.
    const u32 amount = Bits(i, 11, 7);
    if (amount)
        std::snprintf(s, 12, "%s #%X", asr ? "ASR" : "LSR", amount);
    else
        std::snprintf(s, 12, "%s #32", asr ? "ASR" : "LSR");
}

constexpr const char* kDpNames[16] = {"AND", "EOR", "SUB", "RSB", "ADD", "ADC", "SBC", "RSC",
                                      "TST", "TEQ", "CMP", "CMN", "ORR", "MOV", "BIC", "MVN"};
// The opcode, S flag and operand form are fixed per table class; registers, amounts and condition
// are read from the word. 0xE0810102, for instance, comes out as ADD R0, R1, R2, LSL #2.
template <int Opc, int S, int Form> char* Dp(u32, u32 i, char* out) {
    // Opcodes 8-11 only set flags: they have no destination, so they show Rn alone, and their S is
    // implied and not printed. MOV and MVN ignore Rn and show Rd alone.
    constexpr bool compare = Opc >= 8 && Opc <= 11, single = compare || Opc == 13 || Opc == 15;
    const char* s = (S && !compare) ? "S" : "";
    const char* first = N[compare ? Bits(i, 19, 16) : Bits(i, 15, 12)];
    char regs[16];
    if (single)
        std::snprintf(regs, sizeof regs, "%s", first);
    else
        std::snprintf(regs, sizeof regs, "%s, %s", first, N[Bits(i, 19, 16)]);
    const char* rm = N[i & 15];
    if constexpr (Form == DP_IMM_VAL) {
        return VL_FMT("%s%s%s %s, #%X", kDpNames[Opc], Cond(i), s, regs, RotatedImm(i));
    } else if constexpr (Form == DP_LSL_REG || Form == DP_LSR_REG || Form == DP_ASR_REG ||
                         Form == DP_ROR_REG) {
        // In a shift by register, bits 11-8 name the register holding the amount, so there is no
        // special meaning for 0 as in the immediate forms.
        return VL_FMT("%s%s%s %s, %s, %s %s", kDpNames[Opc], Cond(i), s, regs, rm, kShift[Bits(i, 6, 5)],
                      N[Bits(i, 11, 8)]);
    } else if constexpr (Form == DP_LSR_IMM || Form == DP_ASR_IMM) {
        char shift[12];
        LsrAsrText(i, Form == DP_ASR_IMM, shift);
        return VL_FMT("%s%s%s %s, %s, %s", kDpNames[Opc], Cond(i), s, regs, rm, shift);
    } else {
        char shift[12];
        // What is not LSL by immediate is treated as a rotate here, so a new operand form needs
        // its own branch above.
        LslRorText(i, Form == DP_LSL_IMM ? 0 : 3, shift);
        return VL_FMT("%s%s%s %s, %s%s", kDpNames[Opc], Cond(i), s, regs, rm, shift);
    }
}

template <int L, int B, int U, int A, int K> char* LdrStr(u32 address, u32 i, char* out) {
    const char* mn = L ? (B ? "LDRB" : "LDR") : (B ? "STRB" : "STR");
    const char* sign = U ? "" : "-";
    const u32 rn = Bits(i, 19, 16);
    // For the three addressing modes exactly one of between and closing holds the bracket:
    // post-indexing closes it after the base, the others after the offset, with "!" marking
    // writeback.
    const char* between = A == ADDR_POST ? "]" : "";
    const char* closing = A == ADDR_OFFSET ? "]" : A == ADDR_PRE ? "]!" : "";
    if constexpr (K == OFF_IMM) {
        const u32 imm = i & 0xFFF;
        // A word load relative to PC shows the absolute address it reads, as PC reads 8 bytes
        // ahead of the instruction: at 0x1000 with offset 0x10 that is 0x1018.
        if (L && !B && A == ADDR_OFFSET && rn == 15)
            return VL_FMT("LDR%s %s, [%08X]", Cond(i), N[Bits(i, 15, 12)],
                          U ? address + 8 + imm : address + 8 - imm);
        return VL_FMT("%s%s %s, [%s%s, %s#%X%s", mn, Cond(i), N[Bits(i, 15, 12)], N[rn], between, sign, imm,
                      closing);
    } else if constexpr (K == OFF_LSR || K == OFF_ASR) {
        char shift[12];
        LsrAsrText(i, K == OFF_ASR, shift);
        // LSR and ASR always yield a shift text, so the comma sits in the format. The branch below
        // has none, because LslRorText may leave its text empty.
        return VL_FMT("%s%s %s, [%s%s, %s%s, %s%s", mn, Cond(i), N[Bits(i, 15, 12)], N[rn], between, sign,
                      N[i & 15], shift, closing);
    } else {
        char shift[12];
        LslRorText(i, K == OFF_LSL ? 0 : 3, shift);
        return VL_FMT("%s%s %s, [%s%s, %s%s%s%s", mn, Cond(i), N[Bits(i, 15, 12)], N[rn], between, sign,
                      N[i & 15], shift, closing);
    }
}

template <int O, int U, int I, int A> char* Half(u32, u32 i, char* out) {
    static constexpr const char* names[4] = {"STRH", "LDRH", "LDRSB", "LDRSH"};
    char off[16];
    // The 8-bit offset is split around the opcode bits 7-4: low bits 0x2B4 give high nibble 2 and
    // low nibble 4, so 0x24.
    if (I)
        std::snprintf(off, sizeof off, "%s#%X", U ? "" : "-", (Bits(i, 11, 8) << 4) | (i & 15));
    else
        std::snprintf(off, sizeof off, "%s%s", U ? "" : "-", N[i & 15]);
    const char* rd = N[Bits(i, 15, 12)];
    const char* rn = N[Bits(i, 19, 16)];
    if (A == ADDR_POST) return VL_FMT("%s%s %s, [%s], %s", names[O], Cond(i), rd, rn, off);
    return VL_FMT("%s%s %s, [%s, %s]%s", names[O], Cond(i), rd, rn, off, A == ADDR_PRE ? "!" : "");
}

template <bool Post> char* Dual(u32, u32 i, char* out) {
    // The line is written in two parts, with n marking where the offset continues. This first part
    // is far shorter than the buffer, so the remaining size passed on stays positive.
    const int n = std::snprintf(out, DisasmBufferSize, "%s%sD R%d, [R%d%s", (i & 0x20) ? "STR" : "LDR",
                                Cond(i), int(Bits(i, 15, 12)), int(Bits(i, 19, 16)), Post ? "], " : ", ");
    const char sign = (i >> 23) & 1 ? '+' : '-';
    // Bit 21 asks for writeback and matters only in the form that is not post-indexed; the
    // post-indexed one has already closed its bracket.
    const char* close = Post ? "" : ((i >> 21) & 1) ? "]!" : "]";
    // Bit 22 selects the split 8-bit immediate, printed in decimal here; otherwise the low four
    // bits name the offset register.
    if ((i >> 22) & 1)
        std::snprintf(out + n, DisasmBufferSize - n, "#%c%d%s", sign, int((Bits(i, 11, 8) << 4) | (i & 15)),
                      close);
    else
        std::snprintf(out + n, DisasmBufferSize - n, "%cR%d%s", sign, int(i & 15), close);
    return out;
}

template <int L, int U, int B, int S, int W> char* Block(u32, u32 i, char* out) {
    // Indexed by B * 2 + U: before or after in the high bit, up or down in the low one. B = 0 with
    // U = 1 gives IA.
    static constexpr const char* modes[4] = {"DA", "IA", "DB", "IB"};
    char list[100];
    FormatRegisterList(i & 0xFFFF, 16, list);
    // The user-bank form with writeback is flagged, except a load that also loads PC.
    const bool odd = S && W && !(L && (i & 0x8000));
    // The 40-character cap loses nothing: even a list broken up as much as
    // R0-R1,R3-R4,R6-R7,R9-R10,R12-SP,PC needs 34.
    return VL_FMT("%s%s%s %s%s, {%.40s}%s%s", L ? "LDM" : "STM", modes[B * 2 + U], Cond(i),
                  N[Bits(i, 19, 16)], W ? "!" : "", list, S ? "^" : "", odd ? " ?????" : "");
}

char* Und(u32, u32, char* out) {
    return VL_FMT("--<UNDEFINED>--");
}

// Condition 15 is no condition on the ARM9 (ARMv5) but its unconditional space: outside the
// branch and coprocessor rows (their formatters know it) only PLD is defined there.
char* Unconditional(u32, u32 i, char* out) {
    // The mask leaves out bit 25 (immediate or register offset) and bit 23 (sign), so all four
    // variants of PLD pass. 0xF5D1F020 matches and prints PLD [R1, #20].
    if ((i & 0x0D70F000) != 0x0550F000) return Und(0, i, out);
    const char* sign = (i >> 23) & 1 ? "" : "-";
    const char* rn = N[Bits(i, 19, 16)];
    if (!((i >> 25) & 1)) return VL_FMT("PLD [%s, %s#%X]", rn, sign, i & 0xFFF);
    char shift[16];
    const u32 type = Bits(i, 6, 5);
    if (type == 1 || type == 2) {
        // LsrAsrText brings no separator, so it is placed first and the text goes in behind it; 14
        // of the 16 bytes remain for the 12 it may use.
        shift[0] = ',';
        shift[1] = ' ';
        LsrAsrText(i, type == 2, shift + 2);
    } else {
        LslRorText(i, int(type), shift);
    }
    return VL_FMT("PLD [%s, %s%s%s]", rn, sign, N[i & 15], shift);
}
// The table index holds only bits 27-20 and 7-4, so the condition has to be tested for each
// instruction. The wrapper does it once for every class whose formatter does not handle condition
// 15 itself.
template <DisasmFormatter F> char* Conditional(u32 address, u32 i, char* out) {
    return (i >> 28) == 15 ? Unconditional(address, i, out) : F(address, i, out);
}

char* Multiply(u32, u32 i, char* out) {
    const char *c = Cond(i), *s = (i >> 20) & 1 ? "S" : "";
    // The numbers are the lowest bit of each register field. Multiplies put the destination in
    // bits 19-16, not in 15-12 as data processing does, so the operand order differs between the
    // cases below.
    const char *r16 = N[Bits(i, 19, 16)], *r12 = N[Bits(i, 15, 12)], *r8 = N[Bits(i, 11, 8)], *r0 = N[i & 15];
    const u32 row = Bits(i, 27, 20);
    if (row < 0x08) {
        if (row & 2) return VL_FMT("MLA%s%s %s, %s, %s, %s", c, s, r16, r0, r8, r12);
        return VL_FMT("MUL%s%s %s, %s, %s", c, s, r16, r0, r8);
    }
    if (row < 0x10) {
        static constexpr const char* names[4] = {"UMULL", "UMLAL", "SMULL", "SMLAL"};
        // The 64-bit result takes two registers, low half (r12) before high half (r16). Row 0x0C
        // gives index 2, SMULL.
        return VL_FMT("%s%s%s %s, %s, %s, %s", names[(row >> 1) & 3], c, s, r12, r16, r0, r8);
    }
    // The saturating adds and CLZ share rows 0x10-0x16 with the halfword multiplies and differ
    // only in bits 7-4, so they must be picked out before the switch on the row.
    if (Bits(i, 7, 4) == 5) {
        static constexpr const char* names[4] = {"QADD", "QSUB", "QDADD", "QDSUB"};
        return VL_FMT("%s%s %s, %s, %s", names[(row >> 1) & 3], c, r12, r0, r16);
    }
    if (row == 0x16 && Bits(i, 7, 4) == 1) return VL_FMT("CLZ%s %s, %s", c, r12, r0);
    const char x = (i & 0x20) ? 'T' : 'B', y = (i & 0x40) ? 'T' : 'B';
    switch (row) {
    case 0x10:
        return VL_FMT("SMLA%c%c%s %s, %s, %s, %s", x, y, c, r16, r0, r8, r12);
    case 0x12:
        // In this row bit 5 chooses between multiplying and multiply-accumulate instead of a
        // register half, so only y is printed.
        if (i & 0x20) return VL_FMT("SMULW%c%s %s, %s, %s", y, c, r16, r0, r8);
        return VL_FMT("SMLAW%c%s %s, %s, %s, %s", y, c, r16, r0, r8, r12);
    case 0x14:
        return VL_FMT("SMLAL%c%c%s %s, %s, %s, %s", x, y, c, r12, r16, r0, r8);
    default:
        return VL_FMT("SMUL%c%c%s %s, %s, %s", x, y, c, r16, r0, r8);
    }
}

// One letter per mask bit, from bit 0: c, x, s, f. A mask of 9 therefore reads fc.
constexpr const char* kFieldNames[16] = {"",  "c",  "x",  "xc",  "s",  "sc",  "sx",  "sxc",
                                         "f", "fc", "fx", "fxc", "fs", "fsc", "fsx", "fsxc"};
char* StatusAndBranchReg(u32, u32 i, char* out) {
    const u32 row = Bits(i, 27, 20);
    const char* psr = (row & 4) ? "SPSR" : "CPSR";
    // The immediate form has to be taken first: its bits 7-4 belong to the constant and would
    // mislead the switch below.
    if (row & 0x20)
        return VL_FMT("MSR%s %s_%s, #%X", Cond(i), psr, kFieldNames[Bits(i, 19, 16)], RotatedImm(i));
    switch (Bits(i, 7, 4)) {
    case 0:
        if (row & 2) return VL_FMT("MSR%s %s_%s, %s", Cond(i), psr, kFieldNames[Bits(i, 19, 16)], N[i & 15]);
        return VL_FMT("MRS%s %s, %s", Cond(i), N[Bits(i, 15, 12)], psr);
    case 1:
        return VL_FMT("BX%s %s", Cond(i), N[i & 15]);
    case 3:
        return VL_FMT("BLX%s %s", Cond(i), N[i & 15]);
    default:
        // The 16-bit number is split around bits 7-4: 0xE1212374 joins 0x123 and 4 to 0x1234.
        return VL_FMT("BKPT #%X", (Bits(i, 19, 8) << 4) | (i & 15));
    }
}

char* Swap(u32, u32 i, char* out) {
    const char *rd = N[Bits(i, 15, 12)], *rn = N[Bits(i, 19, 16)], *rm = N[i & 15];
    switch (Bits(i, 27, 20)) {
    case 0x18:
        return VL_FMT("STREX%s %s, %s, [%s]", Cond(i), rd, rm, rn);
    case 0x19:
        return VL_FMT("LDREX%s %s, [%s]", Cond(i), rd, rn);
    default:
        return VL_FMT("%s%s %s, %s, [%s]", (i >> 22) & 1 ? "SWPB" : "SWP", Cond(i), rd, rm, rn);
    }
}

char* Branch(u32 address, u32 i, char* out) {
    const bool link = (i >> 24) & 1;
    // Shifting up by 8 and back down as signed extends the 24-bit word offset. 0xEBFFFFFE at
    // 0x1000 holds -2, so 0x1000 + 8 - 8 branches to itself.
    u32 target = address + 8 + (u32(s32(i << 8) >> 8) << 2);
    // With condition 15 this is BLX to Thumb code, and bit 24 no longer means link: it adds the
    // halfword that a word offset cannot express.
    if ((i >> 28) == 15) return VL_FMT("BLX %08X", link ? target + 2 : target);
    return VL_FMT("%s%s %08X", link ? "BL" : "B", Cond(i), target);
}

char* Coprocessor(u32, u32 i, char* out) {
    const bool uncond = (i >> 28) == 15;
    // Condition 15 selects the second set of coprocessor instructions, written with a 2 after the
    // name, as in MCR2.
    const char* c = uncond ? "2" : Cond(i);
    const u32 row = Bits(i, 27, 20);
    // Rows are tested from the top down, so each later test can assume the higher ones are gone.
    // Of the 24-bit SWI comment only bits 23-16 are shown: 0xEF060000 prints SWI 6.
    if (row >= 0xF0) return uncond ? Und(0, i, out) : VL_FMT("SWI%s %X", Cond(i), Bits(i, 23, 16));
    if (row >= 0xE0) {
        if (!(i & 0x10)) return VL_FMT("CDP-------------------------------");
        return VL_FMT("%s%s CP%d, %X, %s, CR%d, CR%d, %X", (i >> 20) & 1 ? "MRC" : "MCR", c,
                      int(Bits(i, 11, 8)), Bits(i, 23, 21), N[Bits(i, 15, 12)], int(Bits(i, 19, 16)),
                      int(i & 15), Bits(i, 7, 5));
    }
    const char* mn = (i >> 20) & 1 ? "LDC" : "STC";
    const bool p = (i >> 24) & 1, u = (i >> 23) & 1, w = (i >> 21) & 1;
    const u32 cp = Bits(i, 11, 8), crd = Bits(i, 15, 12), off = (i & 0xFF) * 4;
    const char* rn = N[Bits(i, 19, 16)];
    // With neither indexing nor writeback the low byte is an option for the coprocessor, not an
    // offset, so it is shown unscaled in braces. The other forms count words: 4 prints as #10.
    if (!p && !w) return VL_FMT("%s%s CP%X, CR%X, [%s], {%X}", mn, c, cp, crd, rn, i & 0xFF);
    if (!p) return VL_FMT("%s%s CP%X, CR%X, [%s], #%s%X", mn, c, cp, crd, rn, u ? "" : "-", off);
    return VL_FMT("%s%s CP%X, CR%X, [%s, #%s%X]%s", mn, c, cp, crd, rn, u ? "" : "-", off, w ? "!" : "");
}

// The range tests rest on the order of ArmClassId: a class inserted between two bounds takes that
// range's formatter, and one outside every test falls to Coprocessor. Und, Branch and Coprocessor
// stay unwrapped because they deal with condition 15 themselves.
DisasmFormatter SingleClass(ArmClassId id) {
    if (id == ARMCLS_OP_UND) return Und;
    if (id >= ARMCLS_OP_MUL && id <= ARMCLS_OP_CLZ) return Conditional<Multiply>;
    if (id >= ARMCLS_OP_MRS_CPSR && id <= ARMCLS_OP_BKPT) return Conditional<StatusAndBranchReg>;
    if (id >= ARMCLS_OP_SWP && id <= ARMCLS_OP_LDREX) return Conditional<Swap>;
    if (id == ARMCLS_OP_B || id == ARMCLS_OP_BL) return Branch;
    if (id == ARMCLS_OP_LDRD_STRD_OFFSET_PRE_INDEX) return Conditional<Dual<false>>;
    if (id == ARMCLS_OP_LDRD_STRD_POST_INDEX) return Conditional<Dual<true>>;
    return Coprocessor;
}

std::array<DisasmFormatter, ARMCLS_COUNT> BuildClassFormatters() {
    // Entries start null, so a class must appear in one of the lists below, or its table slots
    // would hold a null function pointer.
    std::array<DisasmFormatter, ARMCLS_COUNT> f{};
#define VL_DP(name, OPC, S, FORM) f[ARMCLS_##name] = Conditional<Dp<OPC, S, FORM>>;
#define VL_ONE(name) f[ARMCLS_##name] = SingleClass(ARMCLS_##name);
#define VL_LS(name, L, B, U, A, K) f[ARMCLS_##name] = Conditional<LdrStr<L, B, U, A, K>>;
#define VL_HW(name, O, U, I, A) f[ARMCLS_##name] = Conditional<Half<O, U, I, A>>;
#define VL_BLK(name, L, U, B, S, W) f[ARMCLS_##name] = Conditional<Block<L, U, B, S, W>>;
    VL_ARM_DP_CLASSES(VL_DP)
    VL_ARM_MUL_CLASSES(VL_ONE)
    VL_ARM_PSR_CLASSES(VL_ONE)
    VL_ARM_LDRSTR_CLASSES(VL_LS)
    VL_ARM_HALF_CLASSES(VL_HW)
    VL_ARM_DOUBLE_CLASSES(VL_ONE)
    VL_ARM_SWAP_CLASSES(VL_ONE)
    VL_ARM_BLOCK_CLASSES(VL_BLK)
    VL_ARM_BRANCH_CLASSES(VL_ONE)
    VL_ARM_COPROC_CLASSES(VL_ONE)
#undef VL_DP
#undef VL_ONE
#undef VL_LS
#undef VL_HW
#undef VL_BLK
    return f;
}

std::array<DisasmFormatter, 4096> BuildArmTable() {
    const auto byClass = BuildClassFormatters();
    std::array<DisasmFormatter, 4096> t{};
    // Each slot takes its class from the decoder's own function, which keeps this table in step
    // with the classes there.
    for (u32 i = 0; i < 4096; ++i)
        t[i] = byClass[ArmDecodeClass(i)];
    return t;
}
} // namespace

const std::array<DisasmFormatter, 4096>& ArmDisasmTable() {
    // Built on the first call and then shared; C++ guarantees that concurrent first calls build it
    // once.
    static const std::array<DisasmFormatter, 4096> table = BuildArmTable();
    return table;
}

char* DisassembleArm(u32 address, u32 instruction, char* out) {
    return ArmDisasmTable()[ArmInstructionIndex(instruction)](address, instruction, out);
}
