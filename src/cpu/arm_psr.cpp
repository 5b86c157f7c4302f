// Status-register moves, branch-exchange by register, breakpoint and the undefined class.
#include <cstdio>
#include "cpu/arm_common.h"

using namespace arm_detail;

namespace {

// The low byte is rotated right by twice the field in bits 11-8, so only even rotations exist:
// 0x4F0 holds 0xF0 and field 4, a rotation by 8, and gives 0xF0000000.
VL_FORCEINLINE u32 RotatedImmediate(u32 i) {
    return Ror32(i & 0xFF, ((i >> 8) & 0xF) * 2);
}

// Bits 16 to 19 each open one byte of the status register, lowest byte first. Bits 19 and 16
// together give 0xFF0000FF; with none set the mask is 0 and the merge leaves the register as it
// was.
VL_FORCEINLINE u32 FieldMask(u32 i) {
    u32 mask = 0;
    if (i & (1u << 16)) mask |= 0x000000FF;
    if (i & (1u << 17)) mask |= 0x0000FF00;
    if (i & (1u << 18)) mask |= 0x00FF0000;
    if (i & (1u << 19)) mask |= 0xFF000000;
    return mask;
}

template <int P> VL_FORCEINLINE u32 WriteCpsr(u32 i, u32 value) {
    ArmCpu& cpu = CpuOf<P>();
    u32 mask = FieldMask(i);
    if ((cpu.CPSR & CPSR_MODE_MASK) == MODE_USR) {
        // User mode may change the flags only.
        mask &= 0xFF000000;
    } else if (i & (1u << 16)) {
        // Must run before CPSR is merged below: switchMode reads the outgoing mode from cpu.CPSR
        // to choose the bank it saves R13, R14 and SPSR to.
        switchMode(&cpu, value & CPSR_MODE_MASK);
    }
    RequestReschedule();
    cpu.CPSR = (value & mask) | (cpu.CPSR & ~mask);
    return 1;
}

template <int P> VL_FORCEINLINE u32 WriteSpsr(u32 i, u32 value) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 mode = cpu.CPSR & CPSR_MODE_MASK;
    // User and System mode own no SPSR, so the write is dropped but still takes its cycle.
    if (mode == MODE_USR || mode == MODE_SYS) return 1;
    RequestReschedule();
    const u32 mask = FieldMask(i);
    cpu.SPSR = (value & mask) | (cpu.SPSR & ~mask);
    return 1;
}

template <int P> VL_FORCEINLINE void BranchExchange(ArmCpu& cpu, u32 target) {
    if (target & 1) {
        cpu.CPSR |= CPSR_T;
        // Bit 0 of the target selects Thumb and is not part of the address: 0x02000101 sets T and
        // continues at 0x02000100.
        cpu.R[15] = target & 0xFFFFFFFE;
    } else {
        cpu.CPSR &= ~CPSR_T;
        cpu.R[15] = target & 0xFFFFFFFC;
    }
    cpu.nextFetchAddress = cpu.R[15];
}

} // namespace

template <int P> u32 OP_MRS_CPSR(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[RdField(instr)] = cpu.CPSR;
    return 1;
}
template <int P> u32 OP_MRS_SPSR(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[RdField(instr)] = cpu.SPSR;
    return 1;
}
template <int P> u32 OP_MSR_CPSR(u32 instr) {
    return WriteCpsr<P>(instr, CpuOf<P>().R[RmField(instr)]);
}
template <int P> u32 OP_MSR_SPSR(u32 instr) {
    return WriteSpsr<P>(instr, CpuOf<P>().R[RmField(instr)]);
}
template <int P> u32 OP_MSR_CPSR_IMM_VAL(u32 instr) {
    return WriteCpsr<P>(instr, RotatedImmediate(instr));
}
template <int P> u32 OP_MSR_SPSR_IMM_VAL(u32 instr) {
    return WriteSpsr<P>(instr, RotatedImmediate(instr));
}

template <int P> u32 OP_BX(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    BranchExchange<P>(cpu, cpu.R[RmField(instr)]);
    return 3;
}

template <int P> u32 OP_BLX_REG(u32 instr) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 target = cpu.R[RmField(instr)]; // read before the link so BLX LR works
    // nextFetchAddress still names the instruction after this one until BranchExchange replaces
    // it.
    cpu.R[14] = cpu.nextFetchAddress;
    BranchExchange<P>(cpu, target);
    if (cpu.runToReturnArmed) {
        cpu.runToReturnArmed = 0;
        // R15 already holds the aligned target here, so this is the callee's entry plus 4. The
        // armed flag is cleared first, so one call uses it up.
        cpu.runToReturnRearmAddress = cpu.R[15] + 4;
    }
    return 3;
}

template <int P> u32 OP_BKPT(u32) {
    ArmCpu& cpu = CpuOf<P>();
    std::printf("ARM OP_BKPT triggered\n");
    EnterException(cpu, MODE_ABT, cpu.instructionAddress + 4, 0x0C);
    return 4;
}

template <int P> u32 OP_UND(u32) {
    ArmCpu_UndefinedInstruction(&CpuOf<P>());
    return 1;
}

VL_ARM_PSR_CLASSES(VL_ARM_INSTANTIATE)
