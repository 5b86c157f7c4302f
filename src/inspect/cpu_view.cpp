/*
 * Hands out the live processor records, any nonzero number selecting the ARM7.
 */
#include "inspect/cpu_view.h"

ArmCpu& Inspect_Cpu(int proc) {
    return proc ? arm7Cpu : arm9Cpu;
}

void Inspect_ReleaseStalls() {
    arm9Cpu.stalled = 0;
    arm7Cpu.stalled = 0;
}
