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

void Irq_WriteIF(int cpu, u32 value) {
    if (cpu == ARMCPU_ARM9) value &= ~IRQ_GXFIFO_MASK;
    irq.iflags[cpu] &= ~value;
    RequestReschedule();
}

void Irq_WriteIME(int cpu, u32 value) {
    irq.ime[cpu] = value & 1;
    RequestReschedule();
}

void Irq_WriteIE(int cpu, u32 value, u32 mask) {
    irq.ie[cpu] = (irq.ie[cpu] & ~mask) | (value & mask);
    RequestReschedule();
}

u32 Irq_Pending(int cpu) {
    return Irq_ReadIF(cpu) & irq.ie[cpu];
}
