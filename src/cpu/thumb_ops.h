#pragma once
// The Thumb opcode classes of both processors and the flag helpers their bodies share.
// Every class is one template body; P selects the processor record, memory path and timing.
#include "core/corestate.h"
#include "cpu/aluflags.h"
#include "cpu/armcpu.h"
#include "cpu/hostflags.h"

// clang-format off
#define THUMB_DATA_CLASSES(X) \
    X(OP_LSL_0) \
    X(OP_LSL) \
    X(OP_LSR_0) \
    X(OP_LSR) \
    X(OP_ASR_0) \
    X(OP_ASR) \
    X(OP_ADD_REG) \
    X(OP_SUB_REG) \
    X(OP_ADD_IMM3) \
    X(OP_SUB_IMM3) \
    X(OP_MOV_IMM8) \
    X(OP_CMP_IMM8) \
    X(OP_ADD_IMM8) \
    X(OP_SUB_IMM8) \
    X(OP_AND) \
    X(OP_EOR) \
    X(OP_LSL_REG) \
    X(OP_LSR_REG) \
    X(OP_ASR_REG) \
    X(OP_ADC_REG) \
    X(OP_SBC_REG) \
    X(OP_ROR_REG) \
    X(OP_TST) \
    X(OP_NEG) \
    X(OP_CMP) \
    X(OP_CMN) \
    X(OP_ORR) \
    X(OP_MUL_REG) \
    X(OP_BIC) \
    X(OP_MVN) \
    X(OP_ADD_SPE) \
    X(OP_CMP_SPE) \
    X(OP_MOV_SPE) \
    X(OP_ADD_2PC) \
    X(OP_ADD_2SP) \
    X(OP_ADJUST_P_SP) \
    X(OP_ADJUST_M_SP)

#define THUMB_MEMORY_CLASSES(X) \
    X(OP_LDR_PCREL) \
    X(OP_LDR_SPREL) \
    X(OP_STR_SPREL) \
    X(OP_STR_REG_OFF) \
    X(OP_STRH_REG_OFF) \
    X(OP_STRB_REG_OFF) \
    X(OP_LDRSB_REG_OFF) \
    X(OP_LDR_REG_OFF) \
    X(OP_LDRH_REG_OFF) \
    X(OP_LDRB_REG_OFF) \
    X(OP_LDRSH_REG_OFF) \
    X(OP_STR_IMM_OFF) \
    X(OP_LDR_IMM_OFF) \
    X(OP_STRB_IMM_OFF) \
    X(OP_LDRB_IMM_OFF) \
    X(OP_STRH_IMM_OFF) \
    X(OP_LDRH_IMM_OFF) \
    X(OP_LDMIA_THUMB) \
    X(OP_STMIA_THUMB) \
    X(OP_PUSH) \
    X(OP_PUSH_LR) \
    X(OP_POP) \
    X(OP_POP_PC)

#define THUMB_BRANCH_CLASSES(X) \
    X(OP_B_COND) \
    X(OP_B_UNCOND) \
    X(OP_BL_10) \
    X(OP_BL_11) \
    X(OP_BLX) \
    X(OP_BX_THUMB) \
    X(OP_BLX_THUMB) \
    X(OP_SWI_THUMB) \
    X(OP_BKPT_THUMB) \
    X(OP_UND_THUMB)

// clang-format on

namespace thumb {

#define THUMB_DECLARE(name) template <int P> u32 name(u32 i);
THUMB_DATA_CLASSES(THUMB_DECLARE)
THUMB_MEMORY_CLASSES(THUMB_DECLARE)
THUMB_BRANCH_CLASSES(THUMB_DECLARE)
#undef THUMB_DECLARE

// The ARM9's hi-register ADD and MOV where Rd is not R15, for the straight Thumb runs.
u32 AddHiNoPc9(u32 i);
u32 MovHiNoPc9(u32 i);

#define THUMB_INSTANTIATE(name)                                                                              \
    template u32 name<ARMCPU_ARM9>(u32 i);                                                                   \
    template u32 name<ARMCPU_ARM7>(u32 i);

// Opcode fields the data and memory classes share.
VL_FORCEINLINE u32 Rd0(u32 i) {
    return i & 7;
}
VL_FORCEINLINE u32 Rd8(u32 i) {
    return (i >> 8) & 7;
}
VL_FORCEINLINE u32 Imm5(u32 i) {
    return (i >> 6) & 0x1F;
}

constexpr u32 FLAGS_NZ = CPSR_N | CPSR_Z;
constexpr u32 FLAGS_NZC = CPSR_N | CPSR_Z | CPSR_C;
constexpr u32 FLAGS_NZCV = CPSR_N | CPSR_Z | CPSR_C | CPSR_V;

VL_FORCEINLINE u32 NZOf(u32 r) {
    return (r & CPSR_N) | (r == 0 ? (u32)CPSR_Z : 0u);
}

VL_FORCEINLINE void SetFlags(ArmCpu& cpu, u32 which, u32 values) {
    cpu.CPSR = (cpu.CPSR & ~which) | values;
}

VL_FORCEINLINE u32 AddWithFlags(ArmCpu& cpu, u32 a, u32 b) {
    const hostflags::FlagResult r = hostflags::Add(a, b);
    SetFlags(cpu, FLAGS_NZCV, r.flags);
    return r.value;
}

VL_FORCEINLINE u32 SubWithFlags(ArmCpu& cpu, u32 a, u32 b) {
    const hostflags::FlagResult r = hostflags::Sub(a, b);
    SetFlags(cpu, FLAGS_NZCV, r.flags);
    return r.value;
}

VL_FORCEINLINE u32 CarryBit(const ArmCpu& cpu) {
    return (cpu.CPSR >> 29) & 1;
}

// Block transfers: the ARM9 overlaps its internal cycles with the accesses, the ARM7 adds them.
template <int P> VL_FORCEINLINE u32 CombineBlockCycles(u32 base, u32 accessSum) {
    if constexpr (P == ARMCPU_ARM9)
        return base > accessSum ? base : accessSum;
    else
        return base + accessSum;
}

} // namespace thumb
