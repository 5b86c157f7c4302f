#include "core/irq.h"

#include "core/corestate.h"
#include "core/gxfifo.h"

IrqState irq;

void Irq_Reset() {
    irq = IrqState{};
}

void SetIrqFlag(int cpu, u32 bit) {
    irq.iflags[cpu] |= 1u << bit;
    RequestReschedule();
}

u32 Irq_ReadIF(int cpu) {
    u32 value = irq.iflags[cpu];
    if (cpu == ARMCPU_ARM9 && GxFifo_IrqCondition()) value |= IRQ_GXFIFO_MASK;
    return value;
}

// After a write of the interrupt registers the frame loop's check between passes acts only on a
// request that is enabled, and then only to enter it (master enable set) or to wake the processor
// (halted: a DMA's write): only then does the pass end after the write. An acknowledge, a master
// disable or an enable of nothing requested goes on with the pass.
static void RescheduleIfTakable(int cpu) {
    const ArmCpu& c = cpu ? processorRecords.arm7 : processorRecords.arm9;
    if (((irq.ime[cpu] & 1) || (c.haltFlags & 1)) && Irq_Pending(cpu) != 0) RequestReschedule();
}

void Irq_WriteIF(int cpu, u32 value) {
    if (cpu == ARMCPU_ARM9) value &= ~IRQ_GXFIFO_MASK;
    irq.iflags[cpu] &= ~value;
    RescheduleIfTakable(cpu);
}

void Irq_WriteIME(int cpu, u32 value) {
    irq.ime[cpu] = value & 1;
    RescheduleIfTakable(cpu);
}

void Irq_WriteIE(int cpu, u32 value, u32 mask) {
    irq.ie[cpu] = (irq.ie[cpu] & ~mask) | (value & mask);
    RescheduleIfTakable(cpu);
}

u32 Irq_Pending(int cpu) {
    return Irq_ReadIF(cpu) & irq.ie[cpu];
}
