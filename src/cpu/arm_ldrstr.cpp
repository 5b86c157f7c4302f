// Word and byte single transfers (LDR, STR, LDRB, STRB and their T forms) with an immediate or
// scaled register offset in the offset, pre-indexed and post-indexed forms.
#include "cpu/arm_common.h"
#include "cpu/arm_table.h"

using namespace arm_detail;

namespace {

// Performs single word and byte transfers in two passes over the same address calculation.
// SingleTransfer first computes the address to choose how memory is accessed, then the matching
// SingleTransferAs recomputes it, moves the data and updates the base register. No register may
// change between the two passes, or they would disagree on the address. The result is the cycle
// count, which includes the access time.
template <int P, int KIND> VL_FORCEINLINE u32 TransferOffset(u32 i) {
    // The scaled kinds select their shift by distance from OFF_LSL, so the order of the OFF_
    // constants matters.
    if constexpr (KIND == OFF_IMM)
        return i & 0xFFF;
    else
        return ArmInterp_ScaledRegisterOffsetOf<P, KIND - OFF_LSL>(i);
}

// The address the transfer accesses (before alignment).
template <int P, int U, int ADDR, int KIND> VL_FORCEINLINE u32 TransferAddress(u32 i, u32& updated) {
    const u32 offset = TransferOffset<P, KIND>(i);
    const u32 base = CpuOf<P>().R[RnField(i)];
    updated = U ? base + offset : base - offset;
    return ADDR == ADDR_POST ? base : updated;
}

// FORM: how the access is made (dataaccess::WithDataAccess).
template <int P, int L, int B, int U, int ADDR, int KIND, int FORM>
VL_FORCEINLINE u32 SingleTransferAs(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 rn = RnField(i), rd = RdField(i);
    u32 updated;
    const u32 addr = TransferAddress<P, U, ADDR, KIND>(i, updated);

    if constexpr (L) {
        // The base is written before the load, so with Rd equal to Rn the loaded value replaces
        // the updated address.
        if constexpr (ADDR != ADDR_OFFSET) cpu.R[rn] = updated;
        if constexpr (B) {
            cpu.R[rd] = DataRead<P, 1, FORM>(addr);
            return MemTiming_AluMemCycles<P, 8, MEM_READ>(3, addr);
        } else {
            const u32 aligned = addr & 0xFFFFFFFC;
            // An unaligned load reads the enclosing word and rotates the addressed byte to the
            // bottom: 0x44332211 at 0x1000, read through 0x1001, gives 0x11443322.
            const u32 value = Ror32(DataRead<P, 4, FORM>(aligned), (addr & 3) * 8);
            // Only word loads branch through R15; the byte path above just writes the register.
            // The branch raises the internal cycles from 3 to 5.
            if (VL_UNLIKELY(rd == 15)) {
                LoadPc<P>(cpu, value);
                return MemTiming_AluMemCycles<P, 32, MEM_READ>(5, aligned);
            }
            cpu.R[rd] = value;
            return MemTiming_AluMemCycles<P, 32, MEM_READ>(3, aligned);
        }
    } else {
        // This must come before Rd is read: with Rd equal to Rn, pre-indexing stores the updated
        // address, while post-indexing stores the old one.
        if constexpr (ADDR == ADDR_PRE) cpu.R[rn] = updated;
        const u32 value = cpu.R[rd];
        u32 cycles;
        if constexpr (B) {
            DataWrite<P, 1, FORM>(addr, value);
            cycles = MemTiming_AluMemCycles<P, 8, MEM_WRITE>(2, addr);
        } else {
            // An unaligned word store goes to the enclosing word with its data unrotated, unlike
            // the load.
            DataWrite<P, 4, FORM>(addr & 0xFFFFFFFC, value);
            cycles = MemTiming_AluMemCycles<P, 32, MEM_WRITE>(2, addr & 0xFFFFFFFC);
        }
        if constexpr (ADDR == ADDR_POST) cpu.R[rn] = updated;
        return cycles;
    }
}

template <int P, int L, int B, int U, int ADDR, int KIND> VL_FORCEINLINE u32 SingleTransfer(u32 i) {
    u32 updated;
    const u32 addr = TransferAddress<P, U, ADDR, KIND>(i, updated);
    // Words are classified by their aligned address and bytes by the exact one, matching what the
    // transfer will access.
    return WithDataAccess < P, L ? 0 : 1, SingleTransferAs<P, L, B, U, ADDR, KIND, ACCESS_RAM>,
           SingleTransferAs<P, L, B, U, ADDR, KIND, ACCESS_BUS>, SingleTransferAs < P, L, B, U, ADDR, KIND,
           ACCESS_CHECKED >> (B ? addr : addr & 0xFFFFFFFC, i);
}

} // namespace

#define VL_DEFINE_LS(name, L, B, U, ADDR, KIND)                                                              \
    template <int P> u32 name(u32 instr) {                                                                   \
        return SingleTransfer<P, L, B, U, ADDR, KIND>(instr);                                                \
    }                                                                                                        \
    VL_ARM_INSTANTIATE(name)
VL_ARM_LDRSTR_CLASSES(VL_DEFINE_LS)
#undef VL_DEFINE_LS
