// The sixteen ARM data-processing operations in their nine operand forms, with and without S.
#include "cpu/arm_common.h"
#include "cpu/hostflags.h"

namespace arm_detail {
namespace {

// Executes the data-processing instructions through one template, specialised by processor, opcode
// number, S bit and operand form. Operand 2 is built first, together with a shifter carry-out when
// a logical operation sets flags. The operation then combines it with Rn, and the result goes to
// Rd unless the opcode is a comparison. Flags are written last: logical operations derive them
// from the result and the shifter carry, arithmetic ones take them from hostflags. A write to R15
// returns early and redirects the fetch instead. The returned number is the cycle count.
constexpr bool IsLogical(int opc) {
    return opc == 0 || opc == 1 || opc == 8 || opc == 9 || (opc >= 12 && opc <= 15);
}
// Opcodes 8 to 11 yield flags only. DataProc does not look at their Rd field, so a 15 there causes
// no branch.
constexpr bool IsCompare(int opc) {
    return opc >= 8 && opc <= 11;
}
// These forms take the shift amount from Rs instead of bits 11-7, which costs DataProc one extra
// cycle.
constexpr bool IsRegShift(int form) {
    return form == DP_LSL_REG || form == DP_LSR_REG || form == DP_ASR_REG || form == DP_ROR_REG;
}

// Shift type of a shifted-register operand form.
constexpr int ShiftTypeOf(int form) {
    // ROR is the default, so the immediate-value form must not be passed in: it would be reported
    // as ROR.
    switch (form) {
    case DP_LSL_IMM:
    case DP_LSL_REG:
        return SHIFT_LSL;
    case DP_LSR_IMM:
    case DP_LSR_REG:
        return SHIFT_LSR;
    case DP_ASR_IMM:
    case DP_ASR_REG:
        return SHIFT_ASR;
    default:
        return SHIFT_ROR;
    }
}

// Operand 2 and the shifter carry-out (an unused carry-out is left to the compiler to drop).
template <int FORM, bool WANT_CARRY> VL_FORCEINLINE Shifted ShifterOperand(const ArmCpu& cpu, u32 i) {
    const u32 c = CarryIn(cpu);
    if constexpr (FORM == DP_IMM_VAL) {
        // The 4-bit field counts rotation in steps of two: field 4 with byte 0xFF rotates right by
        // 8, giving 0xFF000000 and carry 1 from bit 31. With no rotation nothing is shifted out,
        // so the incoming C is handed on.
        const u32 rot = ((i >> 8) & 0xF) * 2;
        const u32 v = Ror32(i & 0xFF, rot);
        return {v, WANT_CARRY ? (rot ? v >> 31 : c) : 0};
    } else if constexpr (IsRegShift(FORM)) {
        return ShiftByRegister<ShiftTypeOf(FORM)>(cpu.R[RmField(i)], cpu.R[RsField(i)], c);
    } else {
        return ShiftByImmediate<ShiftTypeOf(FORM)>(cpu.R[RmField(i)], (i >> 7) & 0x1F, c);
    }
}

// Operand 2 of a logical operation with S, its carry-out already in the C bit's place: an
// immediate LSL #0 keeps the C bit as it stands.
template <int FORM> VL_FORCEINLINE Shifted LogicalOperand(const ArmCpu& cpu, u32 i) {
    if constexpr (FORM == DP_LSL_IMM) {
        const u32 v = cpu.R[RmField(i)], n = (i >> 7) & 0x1F;
        // Returning here also keeps the next line from shifting by 32, which C++ leaves undefined.
        // For other amounts the carry is the last bit shifted out: 0x80000001 shifted by 1 gives 2
        // and carry 1.
        if (n == 0) return {v, cpu.CPSR & CPSR_C};
        return {v << n, ((v >> (32 - n)) & 1) << 29};
    } else {
        // ShifterOperand delivers the carry as 0 or 1; moving it to bit 29 lets DataProc OR it
        // straight into the CPSR.
        const Shifted op = ShifterOperand<FORM, true>(cpu, i);
        return {op.value, op.carry << 29};
    }
}

template <int P, int OPC, int S, int FORM> VL_FORCEINLINE u32 DataProc(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    constexpr bool LOGICAL = IsLogical(OPC);
    constexpr u32 CYCLES = IsRegShift(FORM) ? 2 : 1;
    if constexpr (OPC == 13 && S && (FORM == DP_LSL_IMM || FORM == DP_LSR_IMM || FORM == DP_ASR_IMM)) {
        // MOVS by an immediate shift of 1-31: N, Z and C all come from the host's shift.
        const u32 n = (i >> 7) & 0x1F, rd = RdField(i);
        // An encoded amount of 0 needs the general path, as it keeps C for LSL and means 32 for
        // LSR and ASR. R15 needs it for the SPSR restore and the new fetch address.
        if (VL_LIKELY(n != 0 && rd != 15)) {
            const hostflags::FlagResult f = hostflags::ShiftImm<ShiftTypeOf(FORM)>(cpu.R[RmField(i)], n);
            cpu.R[rd] = f.value;
            cpu.CPSR = (cpu.CPSR & ~(CPSR_N | CPSR_Z | CPSR_C)) | f.flags;
            return CYCLES;
        }
    }
    // op.carry is in CPSR position only on the first branch; nothing may use it after the second.
    const Shifted op = S && LOGICAL ? LogicalOperand<FORM>(cpu, i) : ShifterOperand<FORM, false>(cpu, i);
    u32 b = op.value;
    // MOV with a register-specified LSL/LSR of R15 sees the PC one word further on.
    if constexpr (OPC == 13 && (FORM == DP_LSL_REG || FORM == DP_LSR_REG)) {
        if (RmField(i) == 15) b += 4;
    }
    const u32 a = (OPC == 13 || OPC == 15) ? 0 : cpu.R[RnField(i)];
    const u32 cin = CarryIn(cpu);
    u32 res = 0;
    u32 hostFlags = 0; // N Z C V of an arithmetic operation with S
    if constexpr (OPC == 0 || OPC == 8)
        res = a & b;
    else if constexpr (OPC == 1 || OPC == 9)
        res = a ^ b;
    else if constexpr (OPC == 12)
        res = a | b;
    else if constexpr (OPC == 13)
        res = b;
    else if constexpr (OPC == 14)
        res = a & ~b;
    else if constexpr (OPC == 15)
        res = ~b;
    else if constexpr (OPC == 2 || OPC == 10 || OPC == 3) {
        // Reverse subtraction shares this path by swapping the operands: a = 3 and b = 10 give 7
        // for opcode 3.
        const u32 x = OPC == 3 ? b : a, y = OPC == 3 ? a : b;
        if constexpr (S) {
            const hostflags::FlagResult f = hostflags::Sub(x, y);
            res = f.value;
            hostFlags = f.flags;
        } else {
            res = x - y;
        }
    } else if constexpr (OPC == 4 || OPC == 11) {
        if constexpr (S) {
            const hostflags::FlagResult f = hostflags::Add(a, b);
            res = f.value;
            hostFlags = f.flags;
        } else {
            res = a + b;
        }
    } else if constexpr (OPC == 5) {
        if constexpr (S) {
            const hostflags::FlagResult f = hostflags::AddWithCarry(a, b, cin);
            res = f.value;
            hostFlags = f.flags;
        } else {
            res = a + b + cin;
        }
    } else { // SBC, RSC
        // C acts as an inverted borrow: 5 - 3 gives 2 with C set and 1 with C clear. Opcode 7
        // swaps the operands.
        const u32 x = OPC == 7 ? b : a, y = OPC == 7 ? a : b;
        if constexpr (S) {
            const hostflags::FlagResult f = hostflags::SubWithCarry(x, y, cin);
            res = f.value;
            hostFlags = f.flags;
        } else {
            res = x - y - (1 - cin);
        }
    }

    if constexpr (!IsCompare(OPC)) {
        const u32 rd = RdField(i);
        if (VL_UNLIKELY(rd == 15)) {
            cpu.R[15] = res;
            if constexpr (S) {
                // The restore must precede the alignment, because the mask depends on the T bit it
                // brings back: two-byte alignment in Thumb state, four-byte in ARM state. The
                // early return then keeps the result's own flags from replacing the restored ones.
                RestoreCpsrFromSpsr(cpu);
                cpu.R[15] &= (cpu.CPSR & CPSR_T) ? 0xFFFFFFFE : 0xFFFFFFFC;
            }
            // The fetch address has to follow R15 for the branch to happen. The total is 3 cycles,
            // or 4 with a register-specified shift.
            cpu.nextFetchAddress = cpu.R[15];
            return CYCLES + 2;
        }
        cpu.R[rd] = res;
    }
    if constexpr (S) {
        constexpr u32 NZC = CPSR_N | CPSR_Z | CPSR_C, NZCV = NZC | CPSR_V;
        // V is outside the logical mask and so keeps its old value; arithmetic operations replace
        // all four flags.
        if constexpr (LOGICAL) {
            const u32 nz = res == 0 ? (u32)CPSR_Z : res & CPSR_N;
            cpu.CPSR = (cpu.CPSR & ~NZC) | nz | op.carry;
        } else {
            cpu.CPSR = (cpu.CPSR & ~NZCV) | hostFlags;
        }
    }
    return CYCLES;
}

} // namespace
} // namespace arm_detail

#define VL_DEFINE_DP(name, OPC, S, FORM)                                                                     \
    template <int P> u32 name(u32 instr) {                                                                   \
        return arm_detail::DataProc<P, OPC, S, FORM>(instr);                                                 \
    }                                                                                                        \
    VL_ARM_INSTANTIATE(name)
VL_ARM_DP_CLASSES(VL_DEFINE_DP)
#undef VL_DEFINE_DP
