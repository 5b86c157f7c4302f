/*
 * Generates the ARM interpreter's class ids and handler declarations from one set of X-macro
 * lists, so the two cannot drift apart. Small macros paste name suffixes and pass matching
 * constants, family macros gather them, and VL_ARM_ALL_CLASSES joins the families. That joined
 * list is expanded twice here, first into ArmClassId and then into handler templates that take the
 * instruction word and the processor as template parameter. A family file expands its own list
 * again to define and instantiate the bodies, as the block and branch files do. The order of the
 * lists fixes the numeric ids.
 */
#pragma once
// The 521 ARM-state opcode classes as lists, one per family, with the compile-time parameters
// each family body takes. The family files define one handler template per name from these
// lists; the decode table maps every index to one of them.
#include "types.h"

// Data processing: X(name, opcode, S, operand form).
enum ArmDpForm : int {
    // The one form without a shift type. After it the forms go in pairs, immediate then register
    // amount, in ShiftType order: DP_ASR_IMM is 5, and (5 - 1) / 2 = 2 is SHIFT_ASR.
    DP_IMM_VAL = 0,
    DP_LSL_IMM,
    DP_LSL_REG,
    DP_LSR_IMM,
    DP_LSR_REG,
    DP_ASR_IMM,
    DP_ASR_REG,
    // An immediate amount of 0 encodes RRX, so RRX has no form or class of its own.
    DP_ROR_IMM,
    DP_ROR_REG,
    // 9, the number of entries VL_DP_FORMS emits per opcode and S value; a new form has to be
    // added in both places.
    DP_FORM_COUNT
};
// The class lists are laid out by hand, one family a line.
// clang-format off
#define VL_DP_FORMS(X, base, OPC, S)                                                                         \
    X(base##_IMM_VAL, OPC, S, DP_IMM_VAL)                                                                    \
    X(base##_LSL_IMM, OPC, S, DP_LSL_IMM)                                                                    \
    X(base##_LSL_REG, OPC, S, DP_LSL_REG)                                                                    \
    X(base##_LSR_IMM, OPC, S, DP_LSR_IMM)                                                                    \
    X(base##_LSR_REG, OPC, S, DP_LSR_REG)                                                                    \
    X(base##_ASR_IMM, OPC, S, DP_ASR_IMM)                                                                    \
    X(base##_ASR_REG, OPC, S, DP_ASR_REG)                                                                    \
    X(base##_ROR_IMM, OPC, S, DP_ROR_IMM)                                                                    \
    X(base##_ROR_REG, OPC, S, DP_ROR_REG)
// Opcodes with a destination register come with and without flag setting, 18 classes each. The
// nine plain forms come first: OP_AND_IMM_VAL has id 0 and OP_AND_S_IMM_VAL id 9.
#define VL_DP_WRITING(X, name, OPC) VL_DP_FORMS(X, name, OPC, 0) VL_DP_FORMS(X, name##_S, OPC, 1)
// The opcode number is the instruction's bits 24-21. TST, TEQ, CMP and CMN exist only with S = 1,
// because the architecture uses their S = 0 encodings for other instructions such as MRS, MSR and
// BX; their names therefore carry no _S. That makes 12 * 18 + 4 * 9 = 252 classes.
#define VL_ARM_DP_CLASSES(X)                                                                                 \
    VL_DP_WRITING(X, OP_AND, 0)                                                                              \
    VL_DP_WRITING(X, OP_EOR, 1)                                                                              \
    VL_DP_WRITING(X, OP_SUB, 2)                                                                              \
    VL_DP_WRITING(X, OP_RSB, 3)                                                                              \
    VL_DP_WRITING(X, OP_ADD, 4)                                                                              \
    VL_DP_WRITING(X, OP_ADC, 5)                                                                              \
    VL_DP_WRITING(X, OP_SBC, 6)                                                                              \
    VL_DP_WRITING(X, OP_RSC, 7)                                                                              \
    VL_DP_FORMS(X, OP_TST, 8, 1)                                                                             \
    VL_DP_FORMS(X, OP_TEQ, 9, 1)                                                                             \
    VL_DP_FORMS(X, OP_CMP, 10, 1)                                                                            \
    VL_DP_FORMS(X, OP_CMN, 11, 1)                                                                            \
    VL_DP_WRITING(X, OP_ORR, 12)                                                                             \
    VL_DP_WRITING(X, OP_MOV, 13)                                                                             \
    VL_DP_WRITING(X, OP_BIC, 14)                                                                             \
    VL_DP_WRITING(X, OP_MVN, 15)

// Classes with a body of their own: X(name).
#define VL_ARM_MUL_CLASSES(X)                                                                                \
    X(OP_MUL)                                                                                                \
    X(OP_MUL_S)                                                                                              \
    X(OP_MLA) X(OP_MLA_S) X(OP_UMULL) X(OP_UMULL_S) X(OP_UMLAL) X(OP_UMLAL_S) X(OP_SMULL) X(OP_SMULL_S)      \
        X(OP_SMLAL) X(OP_SMLAL_S) X(OP_SMLA_B_B) X(OP_SMLA_T_B) X(OP_SMLA_B_T) X(OP_SMLA_T_T) X(OP_SMUL_B_B) \
            X(OP_SMUL_T_B) X(OP_SMUL_B_T) X(OP_SMUL_T_T) X(OP_SMLAL_B_B) X(OP_SMLAL_T_B) X(OP_SMLAL_B_T)     \
                X(OP_SMLAL_T_T) X(OP_SMLAW_B) X(OP_SMLAW_T) X(OP_SMULW_B) X(OP_SMULW_T) X(OP_QADD)           \
                    X(OP_QSUB) X(OP_QDADD) X(OP_QDSUB) X(OP_CLZ)
// The register branches BX and BLX are listed here, not with B and BL, so their bodies do not
// belong to VL_ARM_BRANCH_CLASSES.
#define VL_ARM_PSR_CLASSES(X)                                                                                \
    X(OP_MRS_CPSR)                                                                                           \
    X(OP_MRS_SPSR)                                                                                           \
    X(OP_MSR_CPSR) X(OP_MSR_SPSR) X(OP_MSR_CPSR_IMM_VAL) X(OP_MSR_SPSR_IMM_VAL) X(OP_BX) X(OP_BLX_REG)       \
        X(OP_BKPT) X(OP_UND)
#define VL_ARM_SWAP_CLASSES(X) X(OP_SWP) X(OP_SWPB) X(OP_STREX) X(OP_LDREX)
// BLX immediate has no class: its H bit sits where B and BL keep the link bit, so 0xFA000000 runs
// OP_B and 0xFB000000 runs OP_BL, and both handlers test for condition 15. With one argument per
// entry, the list can be expanded with VL_ARM_INSTANTIATE directly.
#define VL_ARM_BRANCH_CLASSES(X) X(OP_B) X(OP_BL)
// Entries carry a name only, so direction, indexing and writeback of the LDC and STC classes are
// not passed on as template parameters the way the word transfers pass theirs.
#define VL_ARM_COPROC_CLASSES(X)                                                                             \
    X(OP_SWI)                                                                                                \
    X(OP_MRC)                                                                                                \
    X(OP_MCR) X(OP_CDP) X(OP_STC_OPTION) X(OP_LDC_OPTION) X(OP_STC_M_POSTIND) X(OP_LDC_M_POSTIND)            \
        X(OP_STC_P_POSTIND) X(OP_LDC_P_POSTIND) X(OP_STC_M_IMM_OFF) X(OP_LDC_M_IMM_OFF) X(OP_STC_M_PREIND)   \
            X(OP_LDC_M_PREIND) X(OP_STC_P_IMM_OFF) X(OP_LDC_P_IMM_OFF) X(OP_STC_P_PREIND) X(OP_LDC_P_PREIND)

// Word and byte transfers: X(name, load, byte, up, addressing, offset kind).
enum ArmAddressing : int { ADDR_OFFSET = 0, ADDR_PRE = 1, ADDR_POST = 2 };
// The shifted kinds are ShiftType plus one, as OFF_IMM takes 0. The architecture shifts a register
// offset only by an immediate amount, so unlike ArmDpForm there are no register-amount kinds.
enum ArmOffsetKind : int { OFF_IMM = 0, OFF_LSL, OFF_LSR, OFF_ASR, OFF_ROR };
// ADDR_OFFSET keeps the bare name. ADDR_PRE accesses base plus or minus offset and writes that
// address back; ADDR_POST accesses the old base and then writes back the moved one.
#define VL_LS_MODES(X, base, L, B, U, K)                                                                     \
    X(base, L, B, U, ADDR_OFFSET, K)                                                                         \
    X(base##_PREIND, L, B, U, ADDR_PRE, K) X(base##_POSTIND, L, B, U, ADDR_POST, K)
// dir only builds the name, while U is what reaches the handler, so a caller has to pass a
// matching pair: P with 1, M with 0.
#define VL_LS_KINDS(X, op, dir, L, B, U)                                                                     \
    VL_LS_MODES(X, op##_##dir##_IMM_OFF, L, B, U, OFF_IMM)                                                   \
    VL_LS_MODES(X, op##_##dir##_LSL_IMM_OFF, L, B, U, OFF_LSL)                                               \
    VL_LS_MODES(X, op##_##dir##_LSR_IMM_OFF, L, B, U, OFF_LSR)                                               \
    VL_LS_MODES(X, op##_##dir##_ASR_IMM_OFF, L, B, U, OFF_ASR)                                               \
    VL_LS_MODES(X, op##_##dir##_ROR_IMM_OFF, L, B, U, OFF_ROR)
// The one place that pairs the letter with the up flag. Each operation gets 2 directions * 5
// offset kinds * 3 addressing modes = 30 classes.
#define VL_LS_DIRS(X, op, L, B) VL_LS_KINDS(X, op, P, L, B, 1) VL_LS_KINDS(X, op, M, L, B, 0)
// L and B are given by hand next to the name and must agree with it: OP_LDRB is load 1, byte 1.
// Four operations of 30 make 120 classes.
#define VL_ARM_LDRSTR_CLASSES(X)                                                                             \
    VL_LS_DIRS(X, OP_LDR, 1, 0)                                                                              \
    VL_LS_DIRS(X, OP_STR, 0, 0) VL_LS_DIRS(X, OP_LDRB, 1, 1) VL_LS_DIRS(X, OP_STRB, 0, 1)

// Halfword and signed transfers: X(name, operation, up, immediate, addressing); doubleword: X(name).
enum ArmHalfOp : int { HOP_STRH = 0, HOP_LDRH, HOP_LDRSB, HOP_LDRSH };
// The two flags are up, then immediate, and are easily swapped: M_IMM_OFF passes 0, 1 and
// P_REG_OFF passes 1, 0. A single flag is enough for the offset because the architecture does not
// shift register offsets here. Two directions, two offset sources and three addressing modes give
// 12 classes per operation.
#define VL_HW_FORMS(X, op, O)                                                                                \
    X(op##_P_IMM_OFF, O, 1, 1, ADDR_OFFSET)                                                                  \
    X(op##_M_IMM_OFF, O, 0, 1, ADDR_OFFSET)                                                                  \
    X(op##_PRE_INDE_P_IMM_OFF, O, 1, 1, ADDR_PRE) X(op##_PRE_INDE_M_IMM_OFF, O, 0, 1, ADDR_PRE)              \
        X(op##_POS_INDE_P_IMM_OFF, O, 1, 1, ADDR_POST) X(op##_POS_INDE_M_IMM_OFF, O, 0, 1, ADDR_POST)        \
            X(op##_P_REG_OFF, O, 1, 0, ADDR_OFFSET) X(op##_M_REG_OFF, O, 0, 0, ADDR_OFFSET)                  \
                X(op##_PRE_INDE_P_REG_OFF, O, 1, 0, ADDR_PRE) X(op##_PRE_INDE_M_REG_OFF, O, 0, 0, ADDR_PRE)  \
                    X(op##_POS_INDE_P_REG_OFF, O, 1, 0, ADDR_POST)                                           \
                        X(op##_POS_INDE_M_REG_OFF, O, 0, 0, ADDR_POST)
// For the loads the ArmHalfOp value equals the instruction's S and H bits (6-5): LDRH 1, LDRSB 2,
// LDRSH 3. STRH shares LDRH's bits and takes the free 0.
#define VL_ARM_HALF_CLASSES(X)                                                                               \
    VL_HW_FORMS(X, OP_STRH, HOP_STRH)                                                                        \
    VL_HW_FORMS(X, OP_LDRH, HOP_LDRH) VL_HW_FORMS(X, OP_LDRSB, HOP_LDRSB) VL_HW_FORMS(X, OP_LDRSH, HOP_LDRSH)
// Load and store share a class, so the handler has to tell LDRD from STRD by the instruction word;
// the first class likewise covers both offset and p-indexed addressing.
#define VL_ARM_DOUBLE_CLASSES(X) X(OP_LDRD_STRD_OFFSET_PRE_INDEX) X(OP_LDRD_STRD_POST_INDEX)

// Block transfers: X(name, load, up, before, S, writeback).
#define VL_BLK_VARIANTS(X, name, L, U, B)                                                                    \
    X(name, L, U, B, 0, 0) X(name##_W, L, U, B, 0, 1) X(name##2, L, U, B, 1, 0) X(name##2_W, L, U, B, 1, 1)
// The suffix 2 sets S and _W sets writeback, so OP_LDMIA2_W expands to L, U, B, S, W = 1, 1, 0, 1,
// 1. Whether an LDM with S is a user-bank load or an exception return is not part of the class;
// BlockTransfer picks it at run time from bit 15 of the register list.
#define VL_ARM_BLOCK_CLASSES(X)                                                                              \
    VL_BLK_VARIANTS(X, OP_LDMIA, 1, 1, 0)                                                                    \
    VL_BLK_VARIANTS(X, OP_LDMIB, 1, 1, 1)                                                                    \
    VL_BLK_VARIANTS(X, OP_LDMDA, 1, 0, 0) VL_BLK_VARIANTS(X, OP_LDMDB, 1, 0, 1)                              \
        VL_BLK_VARIANTS(X, OP_STMIA, 0, 1, 0) VL_BLK_VARIANTS(X, OP_STMIB, 0, 1, 1)                          \
            VL_BLK_VARIANTS(X, OP_STMDA, 0, 0, 0) VL_BLK_VARIANTS(X, OP_STMDB, 0, 0, 1)

// Appending order is id order: data processing takes 0-251, multiplies 252-284, PSR 285-294, word
// and byte transfers 295-414, and so on up to coprocessor at 503-520. A class inserted anywhere
// but at the end renumbers those after it, and a name listed twice fails to compile as a duplicate
// enumerator.
#define VL_ARM_ALL_CLASSES(X)                                                                                \
    VL_ARM_DP_CLASSES(X)                                                                                     \
    VL_ARM_MUL_CLASSES(X)                                                                                    \
    VL_ARM_PSR_CLASSES(X)                                                                                    \
    VL_ARM_LDRSTR_CLASSES(X)                                                                                 \
    VL_ARM_HALF_CLASSES(X)                                                                                   \
    VL_ARM_DOUBLE_CLASSES(X)                                                                                 \
    VL_ARM_SWAP_CLASSES(X)                                                                                   \
    VL_ARM_BLOCK_CLASSES(X)                                                                                  \
    VL_ARM_BRANCH_CLASSES(X)                                                                                 \
    VL_ARM_COPROC_CLASSES(X)
// clang-format on

enum ArmClassId : u16 {
// Variadic because the families pass different numbers of arguments; only the name matters for the
// id.
#define VL_ARM_CLASS_ID(name, ...) ARMCLS_##name,
    // Ids count from 0 without gaps, so ARMCLS_COUNT is 521, which is too large for a u8.
    VL_ARM_ALL_CLASSES(VL_ARM_CLASS_ID)
#undef VL_ARM_CLASS_ID
        ARMCLS_COUNT
};

// One handler template per class, instantiated for ARMCPU_ARM9 and ARMCPU_ARM7.
#define VL_ARM_DECLARE_HANDLER(name, ...)                                                                    \
    template <int P> u32 name(u32 instr);                                                                    \
    extern template u32 name<ARMCPU_ARM9>(u32);                                                              \
    extern template u32 name<ARMCPU_ARM7>(u32);
// The extern lines suppress implicit instantiation, so each listed name needs VL_ARM_INSTANTIATE
// in one family file, or uses of its handler fail to link.
VL_ARM_ALL_CLASSES(VL_ARM_DECLARE_HANDLER)
#undef VL_ARM_DECLARE_HANDLER

// Helper for the family files: explicit instantiation of one class for both processors.
#define VL_ARM_INSTANTIATE(name)                                                                             \
    template u32 name<ARMCPU_ARM9>(u32);                                                                     \
    template u32 name<ARMCPU_ARM7>(u32);

// Class of a table index by the decode rules (what ArmHandlerTable and ArmOpcodeNameTable hold).
ArmClassId ArmDecodeClass(u32 index);
// Name of a class ("OP_AND_LSL_IMM").
const char* ArmClassName(ArmClassId id);
