// Thumb data processing: shifts, add/subtract, immediate forms, register operations,
// hi-register forms, address computations and the stack adjustment.
#include "cpu/thumb_ops.h"

namespace thumb {

namespace {
// Executes the Thumb data-processing instructions for both processors. Each handler takes the
// halfword, picks its register numbers and immediates out of it, works on the register file of
// CpuOf<P>() and returns its cycle count. Results and flags mostly go through a few shared
// helpers, which replace only the CPSR bits an instruction defines, so the choice between the NZ,
// NZC and NZCV masks is part of each instruction's behaviour. The hi-register forms can also write
// R15, and must then redirect the next fetch themselves.
VL_FORCEINLINE u32 Rs3(u32 i) {
    return (i >> 3) & 7;
}
VL_FORCEINLINE u32 Rn6(u32 i) {
    return (i >> 6) & 7;
}
VL_FORCEINLINE u32 Imm8(u32 i) {
    return i & 0xFF;
}
// Rd is split in the hi-register forms: bits 2-0 hold its low part and bit 7 its top bit. For
// 0x46E4, i & 7 is 4 and bit 7 adds 8, giving R12.
VL_FORCEINLINE u32 HiRd(u32 i) {
    return (i & 7) | ((i >> 4) & 8);
}
VL_FORCEINLINE u32 HiRs(u32 i) {
    return (i >> 3) & 0xF;
}

// Writes only N and Z, so C and V survive a logical operation. The operands must be read before
// the call, which they are because r is passed by value.
template <int P> VL_FORCEINLINE u32 LogicalResult(u32 d, u32 r) {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[d] = r;
    SetFlags(cpu, FLAGS_NZ, NZOf(r));
    return 1;
}

// Rd receives the shifted value; C as the shifter leaves it; N and Z from the result.
template <int P> VL_FORCEINLINE void ShiftResult(u32 d, Shifted r) {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[d] = r.value;
    SetFlags(cpu, FLAGS_NZC, NZOf(r.value) | (r.carry ? (u32)CPSR_C : 0u));
}

// NONZERO: the handler's slots all have an amount of 1-31 (the amount is in the table index).
template <int P, int TYPE, bool NONZERO = false> VL_FORCEINLINE u32 ShiftByImm(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 n = Imm5(i);
    // A Thumb LSR or ASR with an encoded amount of 0 means a shift by 32, so it takes the general
    // shifter with the current carry. With NONZERO set this test folds away at compile time.
    if (!NONZERO && VL_UNLIKELY(n == 0)) {
        ShiftResult<P>(Rd0(i), ShiftByImmediate<TYPE>(cpu.R[Rs3(i)], 0, CarryBit(cpu)));
        return 1;
    }
    const hostflags::FlagResult r = hostflags::ShiftImm<TYPE>(cpu.R[Rs3(i)], n);
    cpu.R[Rd0(i)] = r.value;
    SetFlags(cpu, FLAGS_NZC, r.flags);
    return 1;
}
// Rd is both the value shifted and the destination. The current carry is passed in because an
// amount of 0 has to hand it back unchanged.
template <int P, int TYPE> VL_FORCEINLINE u32 ShiftByReg(u32 i) {
    const ArmCpu& cpu = CpuOf<P>();
    const u32 d = Rd0(i);
    ShiftResult<P>(d, ShiftByRegister<TYPE>(cpu.R[d], cpu.R[Rs3(i)], CarryBit(cpu)));
    return 2;
}
} // namespace

// ---- shifts by immediate ----

template <int P> u32 OP_LSL_0(u32 i) {
    // A shift by 0 is a plain register move that sets N and Z. The carry stays as it was, which is
    // why this slot has a class of its own.
    return LogicalResult<P>(Rd0(i), CpuOf<P>().R[Rs3(i)]);
}
template <int P> u32 OP_LSL(u32 i) {
    return ShiftByImm<P, SHIFT_LSL, true>(i);
}
template <int P> u32 OP_LSR_0(u32 i) {
    return ShiftByImm<P, SHIFT_LSR>(i);
}
template <int P> u32 OP_LSR(u32 i) {
    return ShiftByImm<P, SHIFT_LSR, true>(i);
}
template <int P> u32 OP_ASR_0(u32 i) {
    return ShiftByImm<P, SHIFT_ASR>(i);
}
template <int P> u32 OP_ASR(u32 i) {
    return ShiftByImm<P, SHIFT_ASR, true>(i);
}

// ---- add / subtract with a register or a 3-bit immediate ----

template <int P> u32 OP_ADD_REG(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[Rd0(i)] = AddWithFlags(cpu, cpu.R[Rs3(i)], cpu.R[Rn6(i)]);
    return 1;
}
template <int P> u32 OP_SUB_REG(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[Rd0(i)] = SubWithFlags(cpu, cpu.R[Rs3(i)], cpu.R[Rn6(i)]);
    return 1;
}
template <int P> u32 OP_ADD_IMM3(u32 i) {
    // With an immediate of 0 the add cannot carry or overflow: C and V clear (unlike LSL #0).
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[Rd0(i)] = AddWithFlags(cpu, cpu.R[Rs3(i)], Rn6(i));
    return 1;
}
template <int P> u32 OP_SUB_IMM3(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[Rd0(i)] = SubWithFlags(cpu, cpu.R[Rs3(i)], Rn6(i));
    return 1;
}

// ---- 8-bit immediate forms ----

template <int P> u32 OP_MOV_IMM8(u32 i) {
    return LogicalResult<P>(Rd8(i), Imm8(i));
}
// Compares by subtracting for the flags alone; the difference is dropped and Rd stays unchanged.
template <int P> u32 OP_CMP_IMM8(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    SubWithFlags(cpu, cpu.R[Rd8(i)], Imm8(i));
    return 1;
}
template <int P> u32 OP_ADD_IMM8(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[Rd8(i)] = AddWithFlags(cpu, cpu.R[Rd8(i)], Imm8(i));
    return 1;
}
template <int P> u32 OP_SUB_IMM8(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[Rd8(i)] = SubWithFlags(cpu, cpu.R[Rd8(i)], Imm8(i));
    return 1;
}

// ---- register operations ----

template <int P> u32 OP_AND(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    return LogicalResult<P>(Rd0(i), cpu.R[Rd0(i)] & cpu.R[Rs3(i)]);
}
template <int P> u32 OP_EOR(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    return LogicalResult<P>(Rd0(i), cpu.R[Rd0(i)] ^ cpu.R[Rs3(i)]);
}
template <int P> u32 OP_ORR(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    return LogicalResult<P>(Rd0(i), cpu.R[Rd0(i)] | cpu.R[Rs3(i)]);
}
template <int P> u32 OP_BIC(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    return LogicalResult<P>(Rd0(i), cpu.R[Rd0(i)] & ~cpu.R[Rs3(i)]);
}
template <int P> u32 OP_MVN(u32 i) {
    return LogicalResult<P>(Rd0(i), ~CpuOf<P>().R[Rs3(i)]);
}
// Sets N and Z like AND, but avoids LogicalResult because that would overwrite Rd.
template <int P> u32 OP_TST(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    SetFlags(cpu, FLAGS_NZ, NZOf(cpu.R[Rd0(i)] & cpu.R[Rs3(i)]));
    return 1;
}

// Shifts by register: only the low byte of Rs counts; an amount of 0 leaves Rd and C.
template <int P> u32 OP_LSL_REG(u32 i) {
    return ShiftByReg<P, SHIFT_LSL>(i);
}
template <int P> u32 OP_LSR_REG(u32 i) {
    return ShiftByReg<P, SHIFT_LSR>(i);
}
template <int P> u32 OP_ASR_REG(u32 i) {
    return ShiftByReg<P, SHIFT_ASR>(i);
}
template <int P> u32 OP_ROR_REG(u32 i) {
    return ShiftByReg<P, SHIFT_ROR>(i);
}

// Adds the incoming C as well, so that a 64-bit add can be built from two instructions: ADD on the
// low words leaves the carry that ADC consumes on the high words.
template <int P> u32 OP_ADC_REG(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 d = Rd0(i);
    const hostflags::FlagResult r = hostflags::AddWithCarry(cpu.R[d], cpu.R[Rs3(i)], CarryBit(cpu));
    cpu.R[d] = r.value;
    SetFlags(cpu, FLAGS_NZCV, r.flags);
    return 1;
}
// On ARM a clear C means a borrow, so the subtraction takes one more when C is 0: 5 - 3 gives 2
// with C set and 1 with C clear.
template <int P> u32 OP_SBC_REG(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 d = Rd0(i);
    const hostflags::FlagResult r = hostflags::SubWithCarry(cpu.R[d], cpu.R[Rs3(i)], CarryBit(cpu));
    cpu.R[d] = r.value;
    SetFlags(cpu, FLAGS_NZCV, r.flags);
    return 1;
}
// Negation is 0 - Rs with full flags. Only Rs = 0 avoids a borrow, so it alone leaves C set,
// together with Z.
template <int P> u32 OP_NEG(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[Rd0(i)] = SubWithFlags(cpu, 0, cpu.R[Rs3(i)]);
    return 1;
}
template <int P> u32 OP_CMP(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    SubWithFlags(cpu, cpu.R[Rd0(i)], cpu.R[Rs3(i)]);
    return 1;
}
template <int P> u32 OP_CMN(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    AddWithFlags(cpu, cpu.R[Rd0(i)], cpu.R[Rs3(i)]);
    return 1;
}
template <int P> u32 OP_MUL_REG(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    // The multiplier is copied before Rd is written, because Rd and Rs may be the same register
    // and the timing below still needs the original value.
    const u32 d = Rd0(i), m = cpu.R[Rs3(i)];
    const u32 r = cpu.R[d] * m;
    cpu.R[d] = r;
    SetFlags(cpu, FLAGS_NZ, NZOf(r));
    if constexpr (P == ARMCPU_ARM9) {
        // Early termination by the significant bytes of the multiplier.
        const u32 s = (u32)((s32)m >> 31);
        // s is all zeros or all ones after the sign of m, so each test asks whether the upper bits
        // are mere sign extension. m = 0x1234 fails the first test and passes the second: 3
        // cycles. m = 0xFFFFFFF0 passes the first: 2 cycles.
        if ((m >> 8) == (s >> 8)) return 2;
        if ((m >> 16) == (s >> 16)) return 3;
        if ((m >> 24) == (s >> 24)) return 4;
        return 5;
    } else {
        return 4;
    }
}

// ---- hi-register forms ----

template <int P> u32 OP_ADD_SPE(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 d = HiRd(i);
    cpu.R[d] = cpu.R[d] + cpu.R[HiRs(i)];
    // Writing R[15] alone does not move execution; nextFetchAddress must follow it. The taken jump
    // costs 3 cycles instead of 1.
    if (d == 15) {
        cpu.nextFetchAddress = cpu.R[15];
        return 3;
    }
    return 1;
}
template <int P> u32 OP_CMP_SPE(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    SubWithFlags(cpu, cpu.R[HiRd(i)], cpu.R[HiRs(i)]);
    return 1;
}
template <int P> u32 OP_MOV_SPE(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 d = HiRd(i);
    cpu.R[d] = cpu.R[HiRs(i)];
    if (d == 15) {
        cpu.nextFetchAddress = cpu.R[15];
        return 3;
    }
    return 1;
}

// The ARM9's hi-register ADD and MOV where Rd is not R15, for the straight Thumb runs.
u32 AddHiNoPc9(u32 i) {
    ArmCpu& cpu = CpuOf<ARMCPU_ARM9>();
    // The caller must have ruled out Rd = 15: nothing here updates nextFetchAddress, so a write to
    // R15 would not become a jump.
    cpu.R[HiRd(i)] += cpu.R[HiRs(i)];
    return 1;
}
u32 MovHiNoPc9(u32 i) {
    ArmCpu& cpu = CpuOf<ARMCPU_ARM9>();
    cpu.R[HiRd(i)] = cpu.R[HiRs(i)];
    return 1;
}

// ---- address computations and stack adjustment ----

template <int P> u32 OP_ADD_2PC(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    // The PC is rounded down to a word before the offset is added. With R15 = 0x02000006 and an
    // immediate of 3 the result is 0x02000004 + 12 = 0x02000010.
    cpu.R[Rd8(i)] = (cpu.R[15] & ~3u) + Imm8(i) * 4;
    return 1;
}
template <int P> u32 OP_ADD_2SP(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[Rd8(i)] = cpu.R[13] + Imm8(i) * 4;
    return 1;
}
// The seven-bit amount counts words, so the step is at most 508 bytes. Bit 7, the direction, is
// already decided by the table slot, and the flags do not change.
template <int P> u32 OP_ADJUST_P_SP(u32 i) {
    CpuOf<P>().R[13] += (i & 0x7F) * 4;
    return 1;
}
template <int P> u32 OP_ADJUST_M_SP(u32 i) {
    CpuOf<P>().R[13] -= (i & 0x7F) * 4;
    return 1;
}

// The template bodies live in this file while the decode table takes their addresses elsewhere, so
// both processors' instances must be emitted here.
THUMB_DATA_CLASSES(THUMB_INSTANTIATE)

} // namespace thumb
