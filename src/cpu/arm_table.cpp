// The ARM decode tables, built at compile time from the decode rules of the instruction space
// and the class lists of arm_classes.h.
#include "cpu/arm_table.h"
#include "cpu/arm_classes.h"

namespace {

// A plain array cannot be returned from a function; wrapped in this aggregate it can be filled in
// a constexpr builder and returned by value.
template <class T, size_t N> struct Map { T v[N]; };

// Indexed by opcode, S bit and operand form. Each cell starts as undefined, so a combination
// absent from the class list decodes to OP_UND and not to whichever class has the value 0.
constexpr auto BuildDpMap() {
    Map<ArmClassId, 16 * 2 * DP_FORM_COUNT> m{};
    for (auto& e : m.v)
        e = ARMCLS_OP_UND;
// DecodeIndex repeats this index formula, so the two must change together. Opcode 4 with S set,
// for example, starts at (4*2 + 1) * DP_FORM_COUNT.
#define VL_X(name, OPC, S, FORM) m.v[((OPC)*2 + (S)) * DP_FORM_COUNT + (FORM)] = ARMCLS_##name;
    VL_ARM_DP_CLASSES(VL_X)
#undef VL_X
    return m;
}
// The five kinds are the immediate offset and the four register shift types. A load of a word,
// upwards, with addressing 2 and kind 0 lands at (((1*2 + 0)*2 + 1)*3 + 2)*5 = 85 of 120 cells.
constexpr auto BuildLsMap() { // [load][byte][up][addressing][kind]
    Map<ArmClassId, 2 * 2 * 2 * 3 * 5> m{};
    for (auto& e : m.v)
        e = ARMCLS_OP_UND;
#define VL_X(name, L, B, U, A, K) m.v[((((L)*2 + (B)) * 2 + (U)) * 3 + (A)) * 5 + (K)] = ARMCLS_##name;
    VL_ARM_LDRSTR_CLASSES(VL_X)
#undef VL_X
    return m;
}
constexpr auto BuildHwMap() { // [operation][up][immediate][addressing]
    Map<ArmClassId, 4 * 2 * 2 * 3> m{};
    for (auto& e : m.v)
        e = ARMCLS_OP_UND;
#define VL_X(name, O, U, I, A) m.v[(((O)*2 + (U)) * 2 + (I)) * 3 + (A)] = ARMCLS_##name;
    VL_ARM_HALF_CLASSES(VL_X)
#undef VL_X
    return m;
}
// The bits are ordered for this map and not as in the instruction word, where load is the lowest
// of the five. A load upwards, after, without S and with writeback is 16 + 8 + 1 = 25.
constexpr auto BuildBlockMap() { // [load][up][before][S][writeback]
    Map<ArmClassId, 32> m{};
    for (auto& e : m.v)
        e = ARMCLS_OP_UND;
#define VL_X(name, L, U, B, S, W) m.v[(L)*16 + (U)*8 + (B)*4 + (S)*2 + (W)] = ARMCLS_##name;
    VL_ARM_BLOCK_CLASSES(VL_X)
#undef VL_X
    return m;
}
// The maps are constants so that DecodeIndex can itself run at compile time while the tables below
// are built.
constexpr auto DP_MAP = BuildDpMap();
constexpr auto LS_MAP = BuildLsMap();
constexpr auto HW_MAP = BuildHwMap();
constexpr auto BLOCK_MAP = BuildBlockMap();

// Handles column 9, where multiplies, swaps and exclusives share the encoding. In the multiply
// rows the lowest row bit is S; in rows 0x18 and 0x19 it tells store from load.
constexpr ArmClassId DecodeMultiplyColumn(u32 row) {
    switch (row) {
    case 0x00:
        return ARMCLS_OP_MUL;
    case 0x01:
        return ARMCLS_OP_MUL_S;
    case 0x02:
        return ARMCLS_OP_MLA;
    case 0x03:
        return ARMCLS_OP_MLA_S;
    case 0x08:
        return ARMCLS_OP_UMULL;
    case 0x09:
        return ARMCLS_OP_UMULL_S;
    case 0x0A:
        return ARMCLS_OP_UMLAL;
    case 0x0B:
        return ARMCLS_OP_UMLAL_S;
    case 0x0C:
        return ARMCLS_OP_SMULL;
    case 0x0D:
        return ARMCLS_OP_SMULL_S;
    case 0x0E:
        return ARMCLS_OP_SMLAL;
    case 0x0F:
        return ARMCLS_OP_SMLAL_S;
    case 0x10:
        return ARMCLS_OP_SWP;
    case 0x14:
        return ARMCLS_OP_SWPB;
    case 0x18:
        return ARMCLS_OP_STREX;
    case 0x19:
        return ARMCLS_OP_LDREX;
    default:
        return ARMCLS_OP_UND;
    }
}

// Rows 0x10, 0x12, 0x14 and 0x16 (compare space without S), columns other than 9/B/D/F.
constexpr ArmClassId DecodeMiscellaneous(u32 row, u32 col) {
    constexpr ArmClassId UND = ARMCLS_OP_UND;
    // In columns 8, A, C and E the first half letter follows bit 5 of the instruction and the
    // second bit 6, so column 0xA is T_B and 0xC is B_T. The odd columns from 9 up never arrive
    // here; their entries only keep the column usable as a direct index.
    constexpr ArmClassId R10[16] = {ARMCLS_OP_MRS_CPSR,
                                    UND,
                                    UND,
                                    UND,
                                    UND,
                                    ARMCLS_OP_QADD,
                                    UND,
                                    UND,
                                    ARMCLS_OP_SMLA_B_B,
                                    UND,
                                    ARMCLS_OP_SMLA_T_B,
                                    UND,
                                    ARMCLS_OP_SMLA_B_T,
                                    UND,
                                    ARMCLS_OP_SMLA_T_T,
                                    UND};
    // In this row bit 5 chooses between SMLAW and SMULW instead, and bit 6 alone picks the half.
    constexpr ArmClassId R12[16] = {ARMCLS_OP_MSR_CPSR,
                                    ARMCLS_OP_BX,
                                    UND,
                                    ARMCLS_OP_BLX_REG,
                                    UND,
                                    ARMCLS_OP_QSUB,
                                    UND,
                                    ARMCLS_OP_BKPT,
                                    ARMCLS_OP_SMLAW_B,
                                    UND,
                                    ARMCLS_OP_SMULW_B,
                                    UND,
                                    ARMCLS_OP_SMLAW_T,
                                    UND,
                                    ARMCLS_OP_SMULW_T,
                                    UND};
    constexpr ArmClassId R14[16] = {ARMCLS_OP_MRS_SPSR,
                                    UND,
                                    UND,
                                    UND,
                                    UND,
                                    ARMCLS_OP_QDADD,
                                    UND,
                                    UND,
                                    ARMCLS_OP_SMLAL_B_B,
                                    UND,
                                    ARMCLS_OP_SMLAL_T_B,
                                    UND,
                                    ARMCLS_OP_SMLAL_B_T,
                                    UND,
                                    ARMCLS_OP_SMLAL_T_T,
                                    UND};
    constexpr ArmClassId R16[16] = {ARMCLS_OP_MSR_SPSR,
                                    ARMCLS_OP_CLZ,
                                    UND,
                                    UND,
                                    UND,
                                    ARMCLS_OP_QDSUB,
                                    UND,
                                    UND,
                                    ARMCLS_OP_SMUL_B_B,
                                    UND,
                                    ARMCLS_OP_SMUL_T_B,
                                    UND,
                                    ARMCLS_OP_SMUL_B_T,
                                    UND,
                                    ARMCLS_OP_SMUL_T_T,
                                    UND};
    switch (row) {
    case 0x10:
        return R10[col];
    case 0x12:
        return R12[col];
    case 0x14:
        return R14[col];
    // Only row 0x16 gets here, because the caller admits just the four rows.
    default:
        return R16[col];
    }
}

// With P clear the access is post-indexed whatever W says, so the word and byte forms with W set
// share the plain post-indexed classes.
constexpr int AddressingOf(u32 p, u32 w) {
    return p ? (w ? ADDR_PRE : ADDR_OFFSET) : ADDR_POST;
}

constexpr ArmClassId DecodeIndex(u32 index) {
    // The row is instruction bits 27-20, so l, w, bit22, u and p are bits 20 to 24. Bit 22 changes
    // meaning by group: byte, immediate offset, or the S bit of a block transfer.
    const u32 row = index >> 4, col = index & 0xF;
    const u32 l = row & 1, w = (row >> 1) & 1, bit22 = (row >> 2) & 1, u = (row >> 3) & 1, p = (row >> 4) & 1;
    switch (row >> 5) {
    case 0: {
        // The column 9, B, D and F tests must come first: these encodings have bits 7 and 4 set,
        // and the lookup at the end of this case would take them for shifts by register.
        if (col == 0x9) return DecodeMultiplyColumn(row);
        if (col == 0xB || col == 0xD || col == 0xF) {
            if (!p && w) return ARMCLS_OP_UND;
            // Without the load bit, columns D and F are the doubleword transfers. They share one
            // class per addressing group, so load or store is not settled by the class.
            if (!l && col != 0xB)
                return p ? ARMCLS_OP_LDRD_STRD_OFFSET_PRE_INDEX : ARMCLS_OP_LDRD_STRD_POST_INDEX;
            const int op = !l ? HOP_STRH : (col == 0xB ? HOP_LDRH : col == 0xD ? HOP_LDRSB : HOP_LDRSH);
            return HW_MAP.v[((op * 2 + u) * 2 + bit22) * 3 + AddressingOf(p, w)];
        }
        // These rows are the compare opcodes 8 to 11 without S, which would set nothing; the
        // encoding space holds the miscellaneous instructions instead.
        if (row == 0x10 || row == 0x12 || row == 0x14 || row == 0x16) return DecodeMiscellaneous(row, col);
        constexpr int FORM_OF_COLUMN[8] = {DP_LSL_IMM, DP_LSL_REG, DP_LSR_IMM, DP_LSR_REG,
                                           DP_ASR_IMM, DP_ASR_REG, DP_ROR_IMM, DP_ROR_REG};
        // Bit 7 is dropped from the column because in the immediate-shift forms it is the lowest
        // bit of the shift amount, so columns 0 and 8 are both LSL by immediate. Index 0x091 gives
        // row 9, column 1: opcode 4, S set, LSL by register.
        return DP_MAP.v[(((row >> 1) & 0xF) * 2 + l) * DP_FORM_COUNT + FORM_OF_COLUMN[col & 7]];
    }
    case 1:
        // Again the compare opcodes without S. The column plays no part in this group, as bits 7-4
        // belong to the immediate.
        if (row == 0x30 || row == 0x34) return ARMCLS_OP_UND;
        if (row == 0x32) return ARMCLS_OP_MSR_CPSR_IMM_VAL;
        if (row == 0x36) return ARMCLS_OP_MSR_SPSR_IMM_VAL;
        return DP_MAP.v[(((row >> 1) & 0xF) * 2 + l) * DP_FORM_COUNT + DP_IMM_VAL];
    case 2:
    case 3: {
        int kind = OFF_IMM;
        if (row >> 5 == 3) {
            // A register offset with bit 4 set is no load or store. For the immediate offset of
            // group 2 the same bit is part of the offset and is not tested.
            if (col & 1) return ARMCLS_OP_UND;
            // Relies on the four register kinds following OFF_LSL in shift-type order: column 4
            // gives type 2, the ASR kind.
            kind = OFF_LSL + ((col >> 1) & 3);
        }
        return LS_MAP.v[(((l * 2 + bit22) * 2 + u) * 3 + AddressingOf(p, w)) * 5 + kind];
    }
    case 4:
        return BLOCK_MAP.v[l * 16 + u * 8 + p * 4 + bit22 * 2 + w];
    case 5:
        // Bit 24 is the link bit. The condition is not in the index, so BLX immediate (condition
        // 15) lands on the same two classes.
        return p ? ARMCLS_OP_BL : ARMCLS_OP_B;
    case 6: {
        constexpr ArmClassId STC[2][2][2] = {// [P][W][U]
                                             {{ARMCLS_OP_STC_OPTION, ARMCLS_OP_STC_OPTION},
                                              {ARMCLS_OP_STC_M_POSTIND, ARMCLS_OP_STC_P_POSTIND}},
                                             {{ARMCLS_OP_STC_M_IMM_OFF, ARMCLS_OP_STC_P_IMM_OFF},
                                              {ARMCLS_OP_STC_M_PREIND, ARMCLS_OP_STC_P_PREIND}}};
        constexpr ArmClassId LDC[2][2][2] = {{{ARMCLS_OP_LDC_OPTION, ARMCLS_OP_LDC_OPTION},
                                              {ARMCLS_OP_LDC_M_POSTIND, ARMCLS_OP_LDC_P_POSTIND}},
                                             {{ARMCLS_OP_LDC_M_IMM_OFF, ARMCLS_OP_LDC_P_IMM_OFF},
                                              {ARMCLS_OP_LDC_M_PREIND, ARMCLS_OP_LDC_P_PREIND}}};
        return l ? LDC[p][w][u] : STC[p][w][u];
    }
    default:
        // Bit 24 set makes the whole upper half SWI. Below it, bit 4 separates register transfers
        // from CDP, and the load bit gives the direction.
        if (row >= 0xF0) return ARMCLS_OP_SWI;
        if (!(col & 1)) return ARMCLS_OP_CDP;
        return l ? ARMCLS_OP_MRC : ARMCLS_OP_MCR;
    }
}

// Indexed by ArmClassId, so the class list must stay in the order of the enum; the handler array
// below depends on the same order.
constexpr const char* CLASS_NAMES[ARMCLS_COUNT] = {
#define VL_X(name, ...) #name,
    VL_ARM_ALL_CLASSES(VL_X)
#undef VL_X
};

template <int P>
constexpr ArmOpHandler CLASS_HANDLERS[ARMCLS_COUNT] = {
#define VL_X(name, ...) &name<P>,
    VL_ARM_ALL_CLASSES(VL_X)
#undef VL_X
};

// Each index is decoded once and the class id picks both rows, so the processors differ only in
// the template instance.
constexpr std::array<std::array<ArmOpHandler, 4096>, 2> BuildHandlerTable() {
    std::array<std::array<ArmOpHandler, 4096>, 2> t{};
    for (u32 i = 0; i < 4096; ++i) {
        const ArmClassId id = DecodeIndex(i);
        t[ARMCPU_ARM9][i] = CLASS_HANDLERS<ARMCPU_ARM9>[id];
        t[ARMCPU_ARM7][i] = CLASS_HANDLERS<ARMCPU_ARM7>[id];
    }
    return t;
}
constexpr std::array<const char*, 4096> BuildNameTable() {
    std::array<const char*, 4096> t{};
    for (u32 i = 0; i < 4096; ++i)
        t[i] = CLASS_NAMES[DecodeIndex(i)];
    return t;
}

} // namespace

constinit const std::array<std::array<ArmOpHandler, 4096>, 2> ArmHandlerTable = BuildHandlerTable();
// Built afresh rather than copied from ArmHandlerTable: a constant initialiser may not read
// another variable that is only constinit.
constinit const std::array<ArmOpHandler, 4096> ArmHandlerTableReadsPlain9 = [] {
    std::array<ArmOpHandler, 4096> t = BuildHandlerTable()[ARMCPU_ARM9];
    // Only OP_B is replaced; OP_BL and the other classes keep their ordinary ARM9 handlers.
    for (u32 i = 0; i < 4096; ++i)
        if (DecodeIndex(i) == ARMCLS_OP_B) t[i] = &ArmInterp_BranchReadsPlain9;
    return t;
}();
constinit const std::array<const char*, 4096> ArmOpcodeNameTable = BuildNameTable();

// Bits above the twelfth are ignored, so 0x1091 decodes as 0x091.
ArmClassId ArmDecodeClass(u32 index) {
    return DecodeIndex(index & 0xFFF);
}
// An id outside the enum yields the undefined name instead of reading past the array.
const char* ArmClassName(ArmClassId id) {
    return id < ARMCLS_COUNT ? CLASS_NAMES[id] : "OP_UND";
}
