// Halfword and signed transfers (STRH, LDRH, LDRSB, LDRSH) and the doubleword transfers.
#include "cpu/arm_common.h"

using namespace arm_detail;

namespace {

// The address the transfer accesses (before alignment).
template <int P, int U, int IMM, int ADDR> VL_FORCEINLINE u32 HalfAddress(u32 i, u32& updated) {
    const ArmCpu& cpu = CpuOf<P>();
    // The immediate is split into two nibbles, bits 11-8 above bits 3-0: nibbles 1 and 4 make
    // 0x14.
    const u32 offset = IMM ? (((i >> 4) & 0xF0) | (i & 0xF)) : cpu.R[RmField(i)];
    const u32 base = cpu.R[RnField(i)];
    // updated is set in every addressing mode, even the plain offset one; the caller decides
    // whether it reaches Rn.
    updated = U ? base + offset : base - offset;
    return ADDR == ADDR_POST ? base : updated;
}

// FORM: how the access is made (dataaccess::WithDataAccess).
template <int P, int OP, int U, int IMM, int ADDR, int FORM> VL_FORCEINLINE u32 HalfTransferAs(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 rn = RnField(i), rd = RdField(i);
    u32 updated;
    // Computed before any register is written, so an offset register that is also Rn or Rd counts
    // with its old value.
    const u32 x = HalfAddress<P, U, IMM, ADDR>(i, updated);

    if constexpr (OP == HOP_STRH) {
        // Pre-indexing updates the base before Rd is read and post-indexing after the store. With
        // Rd equal to Rn, the first stores the updated address and the second the old one.
        if constexpr (ADDR == ADDR_PRE) cpu.R[rn] = updated;
        const u32 a = x & 0xFFFFFFFE;
        DataWrite<P, 2, FORM>(a, cpu.R[rd]);
        if constexpr (ADDR == ADDR_POST) cpu.R[rn] = updated;
        return MemTiming_AluMemCycles<P, 16, MEM_WRITE>(2, a);
    } else {
        // A load into R15 only writes the register; it never branches.
        if constexpr (ADDR != ADDR_OFFSET) cpu.R[rn] = updated;
        // The base has already been written back, so with Rd equal to Rn the loaded value is what
        // remains. A signed byte of 0x80 becomes 0xFFFFFF80.
        if constexpr (OP == HOP_LDRSB) {
            cpu.R[rd] = (u32)(s32)(s8)DataRead<P, 1, FORM>(x);
            return MemTiming_AluMemCycles<P, 8, MEM_READ>(3, x);
        } else {
            // Bit 0 is dropped, so address 0x1001 reads the halfword at 0x1000. A value of 0x8000
            // becomes 0xFFFF8000 for LDRSH and stays 0x8000 for LDRH.
            const u32 a = x & 0xFFFFFFFE;
            const u32 v = DataRead<P, 2, FORM>(a);
            cpu.R[rd] = OP == HOP_LDRSH ? (u32)(s32)(s16)v : v;
            return MemTiming_AluMemCycles<P, 16, MEM_READ>(3, a);
        }
    }
}

template <int P, int OP, int U, int IMM, int ADDR> VL_FORCEINLINE u32 HalfTransfer(u32 i) {
    u32 updated;
    // This address only serves to pick the access form. The chosen HalfTransferAs computes it
    // again from the registers, so nothing may be written back here.
    const u32 x = HalfAddress<P, U, IMM, ADDR>(i, updated);
    // The address is aligned exactly as the transfer will align it, so the choice is made for the
    // location really accessed.
    return WithDataAccess < P, OP == HOP_STRH ? 1 : 0, HalfTransferAs<P, OP, U, IMM, ADDR, ACCESS_RAM>,
           HalfTransferAs<P, OP, U, IMM, ADDR, ACCESS_BUS>, HalfTransferAs < P, OP, U, IMM, ADDR,
           ACCESS_CHECKED >> (OP == HOP_LDRSB ? x : x & 0xFFFFFFFE, i);
}

// LDRD/STRD; U, I, W and the load/store bit decoded at run time (one class serves many slots).
template <int P, bool PRE> VL_FORCEINLINE u32 DoubleTransfer(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 rn = RnField(i), rd = RdField(i);
    const u32 offset = (i & (1u << 22)) ? (((i >> 4) & 0xF0) | (i & 0xF)) : cpu.R[RmField(i)];
    const u32 base = cpu.R[rn];
    const u32 sum = (i & (1u << 23)) ? base + offset : base - offset;
    const bool writeback = PRE && (i & (1u << 21));
    const u32 x = PRE ? sum : base;
    if constexpr (!PRE) cpu.R[rn] = sum; // post-indexed: written back first, even for an odd Rd
    // An odd Rd makes no access and also skips the pre-indexed writeback below.
    if (rd & 1) return 3;
    const u32 a1 = x & 0xFFFFFFFC, a2 = a1 + 4;
    u32 t;
    if (!(i & (1u << 5))) {
        // Writing back ahead of the loads means a base that is also Rd or Rd + 1 ends up holding
        // the loaded word.
        if (writeback) cpu.R[rn] = sum;
        cpu.R[rd] = Read32<P>(a1);
        cpu.R[rd + 1] = Read32<P>(a2);
        t = MemTiming_AccessCycles<P, 32, MEM_READ>(a1);
        t += MemTiming_AccessCycles<P, 32, MEM_READ>(a2);
    } else {
        // The stores precede the pre-indexed writeback, so a base inside the register pair is
        // stored with its old value.
        Write32<P>(a1, cpu.R[rd]);
        Write32<P>(a2, cpu.R[rd + 1]);
        if (writeback) cpu.R[rn] = sum;
        t = MemTiming_AccessCycles<P, 32, MEM_WRITE>(a1);
        t += MemTiming_AccessCycles<P, 32, MEM_WRITE>(a2);
    }
    // Both access times are summed before combining: a sum of 4 costs max(3, 4) = 4 cycles on the
    // ARM9 and 3 + 4 = 7 on the ARM7.
    return CombineCycles<P>(3, t);
}

} // namespace

// Each class fixes its variant at compile time, leaving only register numbers and offset to be
// decoded when the handler runs.
#define VL_DEFINE_HW(name, OP, U, IMM, ADDR)                                                                 \
    template <int P> u32 name(u32 instr) {                                                                   \
        return HalfTransfer<P, OP, U, IMM, ADDR>(instr);                                                     \
    }                                                                                                        \
    VL_ARM_INSTANTIATE(name)
VL_ARM_HALF_CLASSES(VL_DEFINE_HW)
#undef VL_DEFINE_HW

template <int P> u32 OP_LDRD_STRD_OFFSET_PRE_INDEX(u32 instr) {
    return DoubleTransfer<P, true>(instr);
}
template <int P> u32 OP_LDRD_STRD_POST_INDEX(u32 instr) {
    return DoubleTransfer<P, false>(instr);
}
VL_ARM_DOUBLE_CLASSES(VL_ARM_INSTANTIATE)
