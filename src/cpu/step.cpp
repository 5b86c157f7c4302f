/*
 * Compiles the step and prefetch templates out of line, all in the checked kind: hooks run and
 * timing follows the settings.
 */
#include "cpu/step.h"

#include "cpu/step_inline.h"

template <int P> u32 ArmCpu_Prefetch() {
    return step_detail::Prefetch<P>();
}

template u32 ArmCpu_Prefetch<ARMCPU_ARM9>();
template u32 ArmCpu_Prefetch<ARMCPU_ARM7>();

u32 ArmCpu_StepInterp_Arm9() {
    return step_detail::Step<ARMCPU_ARM9>();
}
u32 ArmCpu_StepInterp_Arm7() {
    return step_detail::Step<ARMCPU_ARM7>();
}

void ArmCpu_RefetchBoth() {
    // Prefetch loads from nextFetchAddress, so it is rewound first; CPSR must already be final,
    // since its T bit picks the fetch width.
    arm9Cpu.nextFetchAddress = arm9Cpu.instructionAddress;
    step_detail::Prefetch<ARMCPU_ARM9>();
    arm7Cpu.nextFetchAddress = arm7Cpu.instructionAddress;
    step_detail::Prefetch<ARMCPU_ARM7>();
}
