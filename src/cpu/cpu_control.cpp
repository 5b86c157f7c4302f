#include "cpu/cpu_control.h"

#include "core/corestate.h"
#include "core/gxfifo.h"
#include "core/irq.h"
#include "core/scheduler.h"
#include "cpu/armcpu.h"

// The geometry FIFO's condition is only looked at while its interrupt is enabled.
template <int P> static inline void CheckPendingIrq(ArmCpu& cpu) {
    const u32 ie = irq.ie[P];
    u32 pending = irq.iflags[P] & ie;
    if (P == ARMCPU_ARM9 && (ie & IRQ_GXFIFO_MASK) && GxFifo_IrqCondition()) pending |= IRQ_GXFIFO_MASK;
    if (pending == 0) return;
    cpu.haltFlags &= ~3u;
    // Not inside a BIOS service still under way: the BIOS runs them with interrupts off.
    if ((irq.ime[P] & 1) && !(cpu.CPSR & CPSR_I) && !cpu.biosProgress.kind) ArmCpu_EnterIrq(&cpu);
}

void CheckPendingIrqs() {
    CheckPendingIrq<ARMCPU_ARM9>(arm9Cpu);
    CheckPendingIrq<ARMCPU_ARM7>(arm7Cpu);
}

void FillStopRegisters(EmulationStopInfo& info) {
    info.arm9R15 = arm9Cpu.R[15];
    info.arm9Instruction = arm9Cpu.instruction;
    info.arm9InstructionAddress = arm9Cpu.instructionAddress;
    info.arm7R15 = arm7Cpu.R[15];
    info.arm7Instruction = arm7Cpu.instruction;
    info.arm7InstructionAddress = arm7Cpu.instructionAddress;
}

void StopEmulation(u32 reason, u32 value) {
    EmulationStopInfo info;
    switch (reason) {
    case STOP_REASON_NONE:
        break;
    case STOP_REASON_POWER_OFF:
        info.reason = STOP_REASON_POWER_OFF;
        break;
    case STOP_REASON_CPU_EXCEPTION:
        info.reason = STOP_REASON_CPU_EXCEPTION;
        info.value = value;
        break;
    default:
        info.reason = STOP_REASON_OTHER;
        info.value = value;
        break;
    }
    FillStopRegisters(info);
    emulationStopInfo = info;
    Machine_RunStopStep();
    ClearExecuteEnabled();
}

void StallCpus() {
    __atomic_store_n(&arm9Cpu.stalled, 1u, __ATOMIC_RELAXED);
    __atomic_store_n(&arm7Cpu.stalled, 1u, __ATOMIC_RELAXED);
    RequestReschedule();
}

void ResumeCpus() {
    __atomic_store_n(&arm9Cpu.stalled, 0u, __ATOMIC_RELAXED);
    __atomic_store_n(&arm7Cpu.stalled, 0u, __ATOMIC_RELAXED);
    executeEnabled.store(1, std::memory_order_relaxed);
}
