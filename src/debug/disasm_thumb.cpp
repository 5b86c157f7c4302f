// Thumb formatters: one per opcode class of the interpreter's Thumb table, picked by bits 15-6.
#include <cstdio>
#include "debug/disasm.h"

// Written by BlHigh and read by BlLow and BlxLow. It keeps its value until the next first half, so
// a second half formatted alone adds to whatever pair came before, or to 0 at the start.
u32 ThumbBlHighPart = 0;

namespace {
using R = decltype(DisasmRegisterNames);
const R& N = DisasmRegisterNames;

u32 Rd(u32 i) {
    return i & 7;
}
u32 Rn(u32 i) {
    return (i >> 3) & 7;
}
u32 Rm(u32 i) {
    return (i >> 6) & 7;
}
u32 Rd8(u32 i) {
    // The register field of the formats whose low byte is an immediate or a register list.
    return (i >> 8) & 7;
}

#define VL_FMT(...) (std::snprintf(out, DisasmBufferSize, __VA_ARGS__), out)

constexpr const char* kShiftNames[3] = {"LSL", "LSR", "ASR"};
// LSR and ASR encode a shift by 32 as 0.
template <int Op> char* ShiftImm(u32, u32 i, char* out) {
    const u32 amount = (i >> 6) & 31;
    // LSL is left out because its amount 0 really is no shift, and it prints as #0.
    if (Op != 0 && amount == 0) return VL_FMT("%s %s, %s, #32", kShiftNames[Op], N[Rd(i)], N[Rn(i)]);
    return VL_FMT("%s %s, %s, #%X", kShiftNames[Op], N[Rd(i)], N[Rn(i)], amount);
}
template <bool Sub> char* AddSubReg(u32, u32 i, char* out) {
    return VL_FMT("%s %s, %s, %s", Sub ? "SUB" : "ADD", N[Rd(i)], N[Rn(i)], N[Rm(i)]);
}
template <bool Sub> char* AddSubImm3(u32, u32 i, char* out) {
    // The constant occupies the bits that hold Rm in the register form, so it ranges from 0 to 7.
    return VL_FMT("%s %s, %s, #%X", Sub ? "SUB" : "ADD", N[Rd(i)], N[Rn(i)], (i >> 6) & 7);
}
constexpr const char* kImm8Names[4] = {"MOV", "CMP", "ADD", "SUB"};
template <int Op> char* Imm8(u32, u32 i, char* out) {
    return VL_FMT("%s %s, #%X", kImm8Names[Op], N[Rd8(i)], i & 0xFF);
}
constexpr const char* kAluNames[16] = {"AND", "EOR", "LSL", "LSR", "ASR", "ADC", "SBC", "ROR",
                                       "TST", "NEG", "CMP", "CMN", "ORR", "MUL", "BIC", "MVN"};
template <int Op> char* Alu(u32, u32 i, char* out) {
    return VL_FMT("%s %s, %s", kAluNames[Op], N[Rd(i)], N[Rn(i)]);
}
constexpr const char* kSpeNames[3] = {"ADD", "CMP", "MOV"};
template <int Op> char* HiReg(u32, u32 i, char* out) {
    // Bit 7 supplies the fourth bit of the destination, moved down to bit 3, while the source
    // field is four bits wide already. 0x4687 gives 8 | 7 = 15 and source 0: MOV PC, R0.
    return VL_FMT("%s %s, %s", kSpeNames[Op], N[((i >> 4) & 8) | (i & 7)], N[(i >> 3) & 15]);
}
template <bool Link> char* BxReg(u32, u32 i, char* out) {
    return VL_FMT("%s %s", Link ? "BLX" : "BX", N[(i >> 3) & 15]);
}
char* LdrPcRel(u32, u32 i, char* out) {
    // The offset is stored in words and shown in bytes; the target is not worked out as it is for
    // the ARM load.
    return VL_FMT("LDR %s, [PC, #%X]", N[Rd8(i)], (i & 0xFF) * 4);
}
// In the order of bits 11-9, which ClassOf uses as the index: 0x5600 gives 3, LDRSB.
constexpr const char* kRegOffNames[8] = {"STR", "STRH", "STRB", "LDRSB", "LDR", "LDRH", "LDRB", "LDRSH"};
template <int Op> char* RegOff(u32, u32 i, char* out) {
    return VL_FMT("%s %s, [%s, %s]", kRegOffNames[Op], N[Rd(i)], N[Rn(i)], N[Rm(i)]);
}
// Op: mnemonic, Scale: offset unit.
template <int Op, int Scale> char* ImmOff(u32, u32 i, char* out) {
    static constexpr const char* names[6] = {"STR", "LDR", "STRB", "LDRB", "STRH", "LDRH"};
    // The five-bit field counts units of the access size, so Scale turns it into bytes: 0x6848
    // holds 1 and prints LDR R0, [R1, #4].
    return VL_FMT("%s %s, [%s, #%X]", names[Op], N[Rd(i)], N[Rn(i)], ((i >> 6) & 31) * Scale);
}
template <bool Load> char* SpRel(u32, u32 i, char* out) {
    return VL_FMT("%s %s, [SP, #%X]", Load ? "LDR" : "STR", N[Rd8(i)], (i & 0xFF) * 4);
}
template <bool Sp> char* AddPcSp(u32, u32 i, char* out) {
    return VL_FMT("ADD %s, %s, #%X", N[Rd8(i)], Sp ? "SP" : "PC", (i & 0xFF) * 4);
}
template <bool Sub> char* AdjustSp(u32, u32 i, char* out) {
    // The seven-bit field is an unsigned word count, up to 0x1FC bytes; bit 7 gives the direction
    // and has already chosen the template.
    return VL_FMT("%s SP, #%X", Sub ? "SUB" : "ADD", (i & 0x7F) * 4);
}
// Op: 0 PUSH, 1 PUSH with LR, 2 POP, 3 POP with PC.
template <int Op> char* PushPop(u32, u32 i, char* out) {
    char list[100];
    // The mask covers R0-R7 only. LR or PC comes from bit 8, which is part of the table index and
    // so arrives as Op.
    FormatRegisterList(i & 0xFF, 8, list);
    static constexpr const char* shapes[4] = {"PUSH {%.40s}", "PUSH {%.40s, LR}", "POP {%.40s}",
                                              "POP {%.40s, PC}"};
    // LR or PC alone: no separator before it.
    if ((Op & 1) && list[0] == 0) return VL_FMT(Op == 1 ? "PUSH {LR}" : "POP {PC}");
    return VL_FMT(shapes[Op], list);
}
char* Bkpt(u32, u32, char* out) {
    return VL_FMT("BKPT");
}
template <bool Load> char* Multiple(u32, u32 i, char* out) {
    char list[100];
    FormatRegisterList(i & 0xFF, 8, list);
    return VL_FMT("%s %s!, {%.40s}", Load ? "LDMIA" : "STMIA", N[Rd8(i)], list);
}
char* BCond(u32 a, u32 i, char* out) {
    // The signed byte counts halfwords from the instruction's address plus 4, where PC reads in
    // Thumb. 0xD0FE at 0x1000 holds -2, so it prints BEQ #1000.
    return VL_FMT("B%s #%X", DisasmConditionNames[(i >> 8) & 15], a + 4 + (u32(s32(s8(i & 0xFF))) << 1));
}
char* Swi(u32, u32 i, char* out) {
    return VL_FMT("SWI #%X", i & 0xFF);
}
u32 Offset11(u32 i) {
    // Moves bit 10 up to the sign bit and back, which also drops the opcode bits: 0x7FE becomes
    // -2.
    return u32(s32(i << 21) >> 21);
}
char* BUncond(u32 a, u32 i, char* out) {
    return VL_FMT("B #%X", a + 4 + (Offset11(i) << 1));
}
char* BlHigh(u32 a, u32 i, char* out) {
    // The line itself shows no target; the value is kept for the second half. For 0xF7FF at 0x1000
    // it is 0x1004 - 0x1000 = 4, and a following 0xFFFE adds 0xFFC, giving BL #1000.
    ThumbBlHighPart = a + 4 + (Offset11(i) << 12);
    return VL_FMT("calculating high part of the address");
}
char* BlLow(u32, u32 i, char* out) {
    // This half's offset is unsigned, as the sign was already applied in the first half. Its own
    // address plays no part.
    return VL_FMT("BL #%X", ThumbBlHighPart + (i & 0x7FF) * 2);
}
char* BlxLow(u32, u32 i, char* out) {
    // BLX switches to ARM code, whose instructions are word-aligned, so the low two bits are
    // cleared: a sum of 0x100A shows as 1008.
    return VL_FMT("BLX #%X", (ThumbBlHighPart + (i & 0x7FF) * 2) & ~3u);
}
char* Und(u32, u32, char* out) {
    return VL_FMT("--<UNDEFINED>--");
}

DisasmFormatter ClassOf(u32 slot) {
    // Rebuilds the halfword with its low six bits zero, so the tests below may use only bits 15-6.
    // The top five bits choose the case, and a few cases look further down.
    const u32 h = slot << 6;
    switch (h >> 11) {
    case 0:
        return ShiftImm<0>;
    case 1:
        return ShiftImm<1>;
    case 2:
        return ShiftImm<2>;
    case 3: {
        // Bit 9 selects subtraction and bit 10 the immediate form, which fixes the order of these
        // four entries.
        static constexpr DisasmFormatter f[4] = {AddSubReg<false>, AddSubReg<true>, AddSubImm3<false>,
                                                 AddSubImm3<true>};
        return f[(h >> 9) & 3];
    }
    case 4:
        return Imm8<0>;
    case 5:
        return Imm8<1>;
    case 6:
        return Imm8<2>;
    case 7:
        return Imm8<3>;
    case 8:
        // Below 0x4400 bits 9-6 hold the ALU operation. Above it each block of 0x100 is one
        // high-register operation, and the last is BX or BLX by bit 7.
        if (h < 0x4400) {
            static constexpr DisasmFormatter f[16] = {Alu<0>,  Alu<1>,  Alu<2>,  Alu<3>, Alu<4>,  Alu<5>,
                                                      Alu<6>,  Alu<7>,  Alu<8>,  Alu<9>, Alu<10>, Alu<11>,
                                                      Alu<12>, Alu<13>, Alu<14>, Alu<15>};
            return f[(h >> 6) & 15];
        }
        if (h < 0x4500) return HiReg<0>;
        if (h < 0x4600) return HiReg<1>;
        if (h < 0x4700) return HiReg<2>;
        return h & 0x80 ? BxReg<true> : BxReg<false>;
    case 9:
        return LdrPcRel;
    case 10:
    case 11: {
        static constexpr DisasmFormatter f[8] = {RegOff<0>, RegOff<1>, RegOff<2>, RegOff<3>,
                                                 RegOff<4>, RegOff<5>, RegOff<6>, RegOff<7>};
        return f[(h >> 9) & 7];
    }
    case 12:
        return ImmOff<0, 4>;
    case 13:
        return ImmOff<1, 4>;
    case 14:
        return ImmOff<2, 1>;
    case 15:
        return ImmOff<3, 1>;
    case 16:
        return ImmOff<4, 2>;
    case 17:
        return ImmOff<5, 2>;
    case 18:
        return SpRel<false>;
    case 19:
        return SpRel<true>;
    case 20:
        return AddPcSp<false>;
    case 21:
        return AddPcSp<true>;
    case 22:
    case 23:
        // Both cases share this switch because bits 11-8 include the bit that tells 22 from 23.
        // Values not listed, such as 0x1, print as undefined.
        switch ((h >> 8) & 15) {
        case 0x0:
            return h & 0x80 ? AdjustSp<true> : AdjustSp<false>;
        case 0x4:
            return PushPop<0>;
        case 0x5:
            return PushPop<1>;
        case 0xC:
            return PushPop<2>;
        case 0xD:
            return PushPop<3>;
        case 0xE:
            return Bkpt;
        default:
            return Und;
        }
    case 24:
        return Multiple<false>;
    case 25:
        return Multiple<true>;
    case 26:
    case 27:
        // The top byte 0xDF lies in the conditional branch range but is the software interrupt, so
        // it must be tested first.
        return (h >> 8) == 0xDF ? Swi : BCond;
    case 28:
        return BUncond;
    case 29:
        return BlxLow;
    case 30:
        return BlHigh;
    default:
        return BlLow;
    }
}

std::array<DisasmFormatter, 1024> BuildThumbTable() {
    std::array<DisasmFormatter, 1024> t{};
    // Covers all values of bits 15-6, and ClassOf returns a formatter on every path, so no slot
    // stays null.
    for (u32 i = 0; i < 1024; ++i)
        t[i] = ClassOf(i);
    return t;
}
} // namespace

const std::array<DisasmFormatter, 1024>& ThumbDisasmTable() {
    static const std::array<DisasmFormatter, 1024> table = BuildThumbTable();
    return table;
}

char* DisassembleThumb(u32 address, u32 instruction, char* out) {
    // Both masks discard what lies above bit 15, so a word with another halfword on top still
    // works: 0x12346848 uses slot 0x1A1 and is formatted as 0x6848.
    return ThumbDisasmTable()[(instruction >> 6) & 0x3FF](address, instruction & 0xFFFF, out);
}
