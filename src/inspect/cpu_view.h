#pragma once
// The processors as the disassembler window shows and drives them: a processor's record
// (ArmCpu: registers, the instruction at hand, breakpoints and the step requests it takes).
#include "cpu/armcpu.h"

// 0 the ARM9, 1 the ARM7.
ArmCpu& Inspect_Cpu(int proc);
// Both processors run again after a step or a stop the window asked for.
void Inspect_ReleaseStalls();
