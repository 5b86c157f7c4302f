#pragma once
// One interpreter step of each processor: condition test, handler call, prefetch of the next
// instruction. The compiled-block side (Jit_DispatchBlock_Arm9/Arm7 and their miss handlers)
// belongs to the recompiler and plugs in beside these runners.
#include "cpu/armcpu.h"

u32 ArmCpu_StepInterp_Arm9();
u32 ArmCpu_StepInterp_Arm7();

// Loads the instruction at nextFetchAddress into the record (instruction, instructionAddress,
// R15, nextFetchAddress) and returns its fetch cost (1 when advanced timing is off).
template <int P> u32 ArmCpu_Prefetch();

// Reloads, for both processors, the instruction at instructionAddress (after a state load or a
// debugger's register change). The fetch cost is discarded.
void ArmCpu_RefetchBoth();
