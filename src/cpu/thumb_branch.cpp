// Thumb branches, branch-exchange, software interrupt, breakpoint and the undefined trap.
#include <cstdio>
#include "core/memaccess.h"
#include "cpu/arm_table.h"
#include "cpu/cpu_log.h"
#include "cpu/thumb_ops.h"

namespace thumb {

namespace {
// The vector base at which software interrupts go to the guest's own BIOS code.
template <int P> constexpr u32 BiosVectorBase() {
    return P == ARMCPU_ARM9 ? 0u : 0xFFFF0000u;
}

// Sets the visible PC and the next fetch together. It overwrites both old values, so a caller that
// needs the old R15 or the return address has to read it first.
template <int P> VL_FORCEINLINE void BranchTo(u32 target) {
    ArmCpu& cpu = CpuOf<P>();
    cpu.R[15] = target;
    cpu.nextFetchAddress = target;
}
} // namespace

template <int P> u32 OP_B_COND(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 cond = (i >> 8) & 0xF;
    // The flag nibble selects a mask with one bit per condition. With only Z set the index is 4,
    // and EQ tests bit 0 of that entry. A branch not taken costs 1 cycle.
    if (!((arm_table_detail::CONDITION_MASKS.v[cpu.CPSR >> 28] >> cond) & 1)) return 1;
    BranchTo<P>(cpu.R[15] + (u32)((s32)(s8)(i & 0xFF) * 2));
    // R15 already holds the target here, so the difference is the distance jumped back. For a
    // forward branch it wraps to a large unsigned value.
    NoteShortLoop<P>(cpu, cpu.instructionAddress - cpu.R[15], cpu.R[15]);
    return 3;
}

template <int P> u32 OP_B_UNCOND(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    // A branch between MOV R12, R12 and the marker halfword 0x6464 carries a debug message
    // behind it. These reads are invisible to the timing model.
    const u16 before = MemAccess_Read16<P, MEM_ACCESS_DEBUG>(cpu.instructionAddress - 2);
    const u16 after = MemAccess_Read16<P, MEM_ACCESS_DEBUG>(cpu.instructionAddress + 2);
    if (VL_UNLIKELY(before == 0x46E4 && after == 0x6464)) CpuDebugFormat(&cpu, 6);
    const s32 off = ((s32)(i << 21)) >> 20; // signed 11 bits, in halfwords
    BranchTo<P>(cpu.R[15] + (u32)off);
    // The offset field 0x7FE is -2 halfwords, or -4 bytes, which cancels the 4 bytes R15 runs
    // ahead: the instruction jumps to itself.
    if (VL_UNLIKELY(i == 0xE7FE)) NoteSelfBranch(cpu);
    NoteShortLoop<P>(cpu, cpu.instructionAddress - cpu.R[15], cpu.R[15]);
    return 1;
}

// First half of a long branch. It only parks PC plus the upper offset in R14, and the second
// halfword finishes the jump from there.
template <int P> u32 OP_BL_10(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const s32 off = ((s32)(i << 21)) >> 9; // signed 11 bits << 12
    cpu.R[14] = cpu.R[15] + (u32)off;
    return 1;
}

template <int P> u32 OP_BL_11(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 target = cpu.R[14] + (i & 0x7FF) * 2;
    // The target has to be taken from R14 before this line replaces it, and the return address
    // from nextFetchAddress before BranchTo does. Bit 0 marks a return to Thumb.
    cpu.R[14] = cpu.nextFetchAddress | 1;
    BranchTo<P>(target);
    return 4;
}

template <int P> u32 OP_BLX(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    // The callee is ARM code: T is cleared and the target is rounded down to a word.
    cpu.CPSR &= ~CPSR_T;
    const u32 target = (cpu.R[14] + (i & 0x7FF) * 2) & ~3u;
    cpu.R[14] = cpu.nextFetchAddress | 1;
    BranchTo<P>(target);
    return 3;
}

template <int P> u32 OP_BX_THUMB(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 v = cpu.R[(i >> 3) & 0xF];
    // Bit 0 of the register becomes T, which is CPSR bit 5. 0x02000101 continues in Thumb at
    // 0x02000100; 0x02000102 continues in ARM at 0x02000100.
    cpu.CPSR = (cpu.CPSR & ~CPSR_T) | ((v & 1) << 5);
    BranchTo<P>(v & ((v & 1) ? ~1u : ~3u));
    return 3;
}

template <int P> u32 OP_BLX_THUMB(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    // Rs is read before R14 receives the return address, so that BLX R14 still jumps to the old
    // value.
    const u32 v = cpu.R[(i >> 3) & 0xF];
    cpu.R[14] = cpu.nextFetchAddress | 1;
    cpu.CPSR = (cpu.CPSR & ~CPSR_T) | ((v & 1) << 5);
    BranchTo<P>(v & ~1u);
    return 4;
}

template <int P> u32 OP_SWI_THUMB(u32 i) {
    ArmCpu& cpu = CpuOf<P>();
    const u32 number = i & 0xFF;
    if (number == 0xFC) {
        CpuDebugPrint(&cpu);
        return 0;
    }
    // The built-in call table serves only while the vectors are not at BiosVectorBase. The number
    // is cut to five bits, so 0x25 runs entry 5.
    if (cpu.swiTable && cpu.vectorBase != BiosVectorBase<P>()) return cpu.swiTable[number & 0x1F]() + 3;
    ArmCpu_EnterException(&cpu, MODE_SVC, cpu.nextFetchAddress, 0x08);
    return 3;
}

template <int P> u32 OP_BKPT_THUMB(u32) {
    ArmCpu& cpu = CpuOf<P>();
    std::printf("THUMB%c: OP_BKPT triggered\n", P == ARMCPU_ARM9 ? '9' : '7');
    ArmCpu_EnterException(&cpu, MODE_ABT, cpu.instructionAddress + 4, 0x0C);
    return 1;
}

template <int P> u32 OP_UND_THUMB(u32) {
    ArmCpu& cpu = CpuOf<P>();
    CpuLogAt("thumb_instructions", 42, "THUMB%c: Undefined instruction: 0x%08X PC=0x%08X\n",
             cpu.procNum ? '7' : '9', cpu.instruction, cpu.instructionAddress);
    ArmCpu_UndefinedInstruction(&cpu);
    return 1;
}

THUMB_BRANCH_CLASSES(THUMB_INSTANTIATE)

} // namespace thumb
