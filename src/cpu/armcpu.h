#pragma once
// The state of one emulated ARM processor. Two global records exist for the whole run:
// processor 0 is the ARM9 (ARM946E-S), processor 1 the ARM7 (ARM7TDMI).
#include <array>
#include <vector>
#include "core/processor_records.h"
#include "cpu/gdb_interfaces.h"
#include "types.h"

// Status register bits.
enum : u32 {
    CPSR_MODE_MASK = 0x1F,
    CPSR_T = 1u << 5,
    CPSR_F = 1u << 6,
    CPSR_I = 1u << 7,
    CPSR_Q = 1u << 27,
    CPSR_V = 1u << 28,
    CPSR_C = 1u << 29,
    CPSR_Z = 1u << 30,
    CPSR_N = 1u << 31,
};

// Processor modes (values of the mode field).
enum : u8 {
    MODE_USR = 0x10,
    MODE_FIQ = 0x11,
    MODE_IRQ = 0x12,
    MODE_SVC = 0x13,
    MODE_ABT = 0x17,
    MODE_UND = 0x1B,
    MODE_SYS = 0x1F,
};

inline constexpr ArmCpu& arm9Cpu = processorRecords.arm9;
inline constexpr ArmCpu& arm7Cpu = processorRecords.arm7;

template <int P> VL_FORCEINLINE ArmCpu& CpuOf() {
    if constexpr (P == ARMCPU_ARM9)
        return arm9Cpu;
    else
        return arm7Cpu;
}

// Bank a mode's R13/R14/SPSR live in; modes the processor does not define have none.
enum ArmRegisterBank : u8 {
    BANK_USR = 0, // User and System
    BANK_FIQ,
    BANK_IRQ,
    BANK_SVC,
    BANK_ABT,
    BANK_UND,
    BANK_NONE,
};
// Indexed by the 5-bit mode field, so every value a CPSR write can leave there maps to an entry.
constexpr ArmRegisterBank BankOfMode(u32 mode) {
    switch (mode & CPSR_MODE_MASK) {
    case MODE_USR:
    case MODE_SYS:
        return BANK_USR;
    case MODE_FIQ:
        return BANK_FIQ;
    case MODE_IRQ:
        return BANK_IRQ;
    case MODE_SVC:
        return BANK_SVC;
    case MODE_ABT:
        return BANK_ABT;
    case MODE_UND:
        return BANK_UND;
    default:
        return BANK_NONE;
    }
}

// A debugger stub watches the processor: its memory interface is not the processor's own.
inline bool ArmCpu_DebuggerAttached(const ArmCpu& cpu) {
    return cpu.memoryInterface != nullptr && cpu.memoryInterface != &cpu.ownMemoryInterface;
}

int ArmCpu_Init(ArmCpu* cpu, u32 procNum);
void ArmCpu_Reset(ArmCpu* cpu, u32 address);
u8 switchMode(ArmCpu* cpu, u8 mode);
bool ArmCpu_EnterIrq(ArmCpu* cpu);
u32 ArmCpu_UndefinedInstruction(ArmCpu* cpu);

// Supervisor (software interrupt) and prefetch-abort (breakpoint) entries shared by both
// instruction sets: save CPSR, bank in the mode, link, clear T, set I, jump to the vector.
void ArmCpu_EnterException(ArmCpu* cpu, u8 mode, u32 link, u32 vectorOffset);

// Debugger control interface (installed in controlInterface by ArmCpu_Init).
void ArmCpu_Stall(ArmCpu* cpu);
void ArmCpu_Unstall(ArmCpu* cpu);
u32 ArmCpu_GetRegister(ArmCpu* cpu, u32 index);
void ArmCpu_SetRegister(ArmCpu* cpu, u32 index, u32 value); // 0-15, 16 CPSR
// Fetches the instruction at instructionAddress again, in the instruction set CPSR now names
// (after a raw write of R15 or CPSR).
void ArmCpu_Refetch(ArmCpu* cpu);
void ArmCpu_SetPostExecHook(ArmCpu* cpu, void (*hook)(void*, u32, int), void* data);
void ArmCpu_ClearPostExecHook(ArmCpu* cpu);

// Plain accessors of the debugger interfaces.
void ArmCpu_SetMemoryInterface(ArmCpu* cpu, GdbMemoryInterface* mi);
void ArmCpu_SetOwnMemoryInterface(ArmCpu* cpu, const GdbMemoryInterface& mi);
void ArmCpu_ResetMemoryInterfaceToOwn(ArmCpu* cpu);
GdbCpuInterface* ArmCpu_GetControlInterface(ArmCpu* cpu);
void ArmCpu_InstallDefaultControlInterface(ArmCpu* cpu);

// One saved field of a processor record: four-character tag ("9REG", "7CPS", ...), element size and
// count, and where it lives in the record. The savestate writer frames these into chunks 1 and 2.
struct ArmCpuStateField {
    char tag[5];
    u32 size;
    u32 count;
    void* data;
};
constexpr u32 ARMCPU_STATE_FIELD_COUNT = 32;
// Fills out[ARMCPU_STATE_FIELD_COUNT] with the fields of cpu, tagged by its processor digit.
void ArmCpu_GetStateFields(ArmCpu* cpu, ArmCpuStateField* out);
