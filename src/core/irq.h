#pragma once
// Interrupt master enable, enable mask and request flags of both processors.
// The state lives here rather than in MmuState; the savestate tags stay with the fields.
#include "core/MMU.h"
#include "core/io_registers.h"
#include "types.h"

struct IrqState {
    u32 ime[2] = {};       // [MIME] bit 0 only; the IO array keeps the written value
    u32 ie[2] = {};        // [MIE_]
    u32 iflags[2] = {};    // [MIF_] the stored request flags (never holds the geometry bit)
    u32 ifPending[2] = {}; // [MIFP] saved and restored
};
extern IrqState irq;

// The IO register array of a processor (ARM9: indexed by address & 0xFFFFFF, ARM7: & 0xFFFF).
VL_FORCEINLINE u8* UnitIo(int cpu) {
    return cpu ? mmu.arm7Io : mmu.arm9Io;
}

void Irq_Reset();
// IF |= 1 << bit and asks the runner to re-evaluate interrupts.
void SetIrqFlag(int cpu, u32 bit);
// IF as the processor reads it: the ARM9 sees bit 21 while the geometry FIFO's interrupt
// condition holds (it is computed, never stored).
u32 Irq_ReadIF(int cpu);
// Acknowledge: IF &= ~value. The ARM9 geometry bit is ignored.
void Irq_WriteIF(int cpu, u32 value);
void Irq_WriteIME(int cpu, u32 value);
// IE takes the bits of value selected by mask (a 16-bit write passes its half's mask).
void Irq_WriteIE(int cpu, u32 value, u32 mask = 0xFFFFFFFFu);
// Effective IF & IE, what CheckPendingIrqs tests.
u32 Irq_Pending(int cpu);
