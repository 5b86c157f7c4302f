#pragma once
// The state of one emulated ARM processor. Two global records exist for the whole run:
// processor 0 is the ARM9 (ARM946E-S), processor 1 the ARM7 (ARM7TDMI).
#include <vector>
#include "types.h"
#include "cpu/gdb_interfaces.h"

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

using SwiRoutine = u32 (*)();

struct ArmCpu {
    u32 procNum = 0;             // 0 = ARM9, 1 = ARM7
    u32 instruction = 0;         // word being executed (a Thumb halfword is zero-extended)
    u32 instructionAddress = 0;  // its address
    u32 nextFetchAddress = 0;    // where the next prefetch reads; branches write their target here
    u32 R[16] = {};
    u32 CPSR = 0;
    u32 SPSR = 0;

    u32 R13_usr = 0, R14_usr = 0;
    u32 R13_svc = 0, R14_svc = 0;
    u32 R13_abt = 0, R14_abt = 0;
    u32 R13_und = 0, R14_und = 0;
    u32 R13_irq = 0, R14_irq = 0;
    u32 R8_fiq = 0, R9_fiq = 0, R10_fiq = 0, R11_fiq = 0, R12_fiq = 0, R13_fiq = 0, R14_fiq = 0;
    u32 SPSR_svc = 0, SPSR_abt = 0, SPSR_und = 0, SPSR_irq = 0, SPSR_fiq = 0;

    u32 vectorBase = 0;       // 0xFFFF0000 or 0
    u8 ldtBit = 0;            // loads-set-Thumb flag (kept and saved; loads do not consult it)
    u32 haltFlags = 0;        // bit 0 halted, bit 1 set with it by halt requests, bit 2 ARM7 sleep
    u8 intrWaitStarted = 0;   // set by IntrWait once its wait has begun
    u32 biosLoaded = 0;       // this processor's BIOS image was read whole at the last reset
    const SwiRoutine* swiTable = nullptr;  // 32 BIOS services, or null: SWIs enter the loaded BIOS
    u32 stalled = 0;          // held by a debugger

    void (*postExecHook)(void*, u32, int) = nullptr;
    void* postExecHookData = nullptr;
    GdbMemoryInterface* memoryInterface = nullptr;
    GdbMemoryInterface ownMemoryInterface;
    GdbCpuInterface controlInterface;

    // Debugger requests, read by the runners between instructions.
    u32 runToReturnRearmAddress = 0;
    u8 runToReturnArmed = 0;
    u32 stepOverAddress = 0;
    std::vector<u32>* breakpoints = nullptr;
    u8 stepOnce = 0;
};

extern ArmCpu arm9Cpu;
extern ArmCpu arm7Cpu;

template <int P>
VL_FORCEINLINE ArmCpu& CpuOf() {
    if constexpr (P == ARMCPU_ARM9)
        return arm9Cpu;
    else
        return arm7Cpu;
}

int ArmCpu_Init(ArmCpu* cpu, u32 procNum);
void ArmCpu_Reset(ArmCpu* cpu, u32 address);
u8 switchMode(ArmCpu* cpu, u8 mode);
bool ArmCpu_EnterIrq(ArmCpu* cpu);
u32 ArmCpu_UndefinedInstruction(ArmCpu* cpu);

void ArmCpu_Stall(ArmCpu* cpu);
void ArmCpu_Unstall(ArmCpu* cpu);
u32 ArmCpu_GetRegister(ArmCpu* cpu, u32 index);
void ArmCpu_SetRegister(ArmCpu* cpu, u32 index, u32 value);
