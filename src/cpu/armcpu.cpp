/*
 * Keeps the record of either processor consistent through mode changes, exceptions, interrupts,
 * reset and debugger access. The running mode's registers live in R, CPSR and SPSR, and switchMode
 * exchanges them with the banked fields, so it has to run while CPSR still names the outgoing
 * mode. Exception entry, reset and register writes redirect execution through nextFetchAddress,
 * and a prefetch follows only once the T bit is right. ArmCpu_Init sets procNum before it calls
 * ArmCpu_Reset, which chooses the vector base and the prefetch by it.
 */
#include "cpu/armcpu.h"

#include <cstdio>
#include "core/corestate.h"
#include "cpu/arm_table.h"
#include "cpu/cpu_log.h"
#include "cpu/step.h"

GdbMachineHold gdbHold;

namespace {

// The outgoing and incoming R13/R14/SPSR of one bank, by bank index.
struct BankRefs {
    u32* r13;
    u32* r14;
    u32* spsr; // null: the bank has no SPSR (User/System keep SPSR as it is)
};

// Returns pointers into the record, so switchMode can save and load through one path. R13 and R14
// are null only for an index that names no bank, which switchMode rules out before it dereferences
// them.
BankRefs RefsOf(ArmCpu* cpu, ArmRegisterBank bank) {
    switch (bank) {
    case BANK_USR:
        return {&cpu->R13_usr, &cpu->R14_usr, nullptr};
    case BANK_FIQ:
        return {&cpu->R13_fiq, &cpu->R14_fiq, &cpu->SPSR_fiq};
    case BANK_IRQ:
        return {&cpu->R13_irq, &cpu->R14_irq, &cpu->SPSR_irq};
    case BANK_SVC:
        return {&cpu->R13_svc, &cpu->R14_svc, &cpu->SPSR_svc};
    case BANK_ABT:
        return {&cpu->R13_abt, &cpu->R14_abt, &cpu->SPSR_abt};
    case BANK_UND:
        return {&cpu->R13_und, &cpu->R14_und, &cpu->SPSR_und};
    default:
        return {nullptr, nullptr, nullptr};
    }
}

// An exchange, so the same call serves entering and leaving FIQ. With R8 = 1 and R8_fiq = 7,
// entering leaves 7 in R8 and 1 in R8_fiq, and leaving puts both back. While FIQ runs, the _fiq
// fields therefore hold the other modes' values.
void SwapFiqHighRegisters(ArmCpu* cpu) {
    u32* fiq[5] = {&cpu->R8_fiq, &cpu->R9_fiq, &cpu->R10_fiq, &cpu->R11_fiq, &cpu->R12_fiq};
    for (int i = 0; i < 5; i++) {
        const u32 t = cpu->R[8 + i];
        cpu->R[8 + i] = *fiq[i];
        *fiq[i] = t;
    }
}

char CpuDigit(const ArmCpu* cpu) {
    return cpu->procNum ? '7' : '9';
}

// Control-interface trampolines: user data is the record itself.
void CiStall(void* p) {
    ArmCpu_Stall(static_cast<ArmCpu*>(p));
}
void CiUnstall(void* p) {
    ArmCpu_Unstall(static_cast<ArmCpu*>(p));
}
u32 CiRead(void* p, u32 i) {
    return ArmCpu_GetRegister(static_cast<ArmCpu*>(p), i);
}
void CiSet(void* p, u32 i, u32 v) {
    ArmCpu_SetRegister(static_cast<ArmCpu*>(p), i, v);
}
void CiInstall(void* p, void (*hook)(void*, u32, int), void* data) {
    ArmCpu_SetPostExecHook(static_cast<ArmCpu*>(p), hook, data);
}
void CiRemove(void* p) {
    ArmCpu_ClearPostExecHook(static_cast<ArmCpu*>(p));
}

} // namespace

// Saves the outgoing bank in full before loading the incoming one, so a switch within one bank,
// such as User to System, stores and reloads the same values. From FIQ to FIQ the high registers
// are exchanged twice and end unchanged. Returns the previous mode bits.
u8 switchMode(ArmCpu* cpu, u8 mode) {
    const u8 oldMode = cpu->CPSR & CPSR_MODE_MASK;

    // Save the outgoing bank. A mode field the processor does not define (left by a raw CPSR
    // write) owns no bank, so nothing is stored and no bank is indexed out of range.
    const ArmRegisterBank oldBank = BankOfMode(oldMode);
    if (oldBank == BANK_FIQ) SwapFiqHighRegisters(cpu);
    if (oldBank != BANK_NONE) {
        BankRefs out = RefsOf(cpu, oldBank);
        *out.r13 = cpu->R[13];
        *out.r14 = cpu->R[14];
        if (out.spsr) *out.spsr = cpu->SPSR;
    }

    const ArmRegisterBank newBank = BankOfMode(mode);
    // For an undefined mode the outgoing bank is already saved, R13, R14 and SPSR stay as they
    // are, and CPSR still takes the new mode bits.
    if (newBank == BANK_NONE) {
        std::printf("switchMode: WRONG mode %02X\n", mode);
    } else {
        if (newBank == BANK_FIQ) SwapFiqHighRegisters(cpu);
        BankRefs in = RefsOf(cpu, newBank);
        cpu->R[13] = *in.r13;
        cpu->R[14] = *in.r14;
        if (in.spsr) cpu->SPSR = *in.spsr;
    }

    cpu->CPSR = (cpu->CPSR & ~CPSR_MODE_MASK) | (mode & CPSR_MODE_MASK);
    RequestReschedule();
    return oldMode;
}

void ArmCpu_EnterException(ArmCpu* cpu, u8 mode, u32 link, u32 vectorOffset) {
    // Taken before switchMode rewrites the mode bits, since SPSR must record the interrupted mode.
    const u32 oldCpsr = cpu->CPSR;
    switchMode(cpu, mode);
    // The link and SPSR go in after the switch; written earlier, they would be saved to the
    // outgoing bank and then replaced by the incoming one.
    cpu->R[14] = link;
    cpu->SPSR = oldCpsr;
    cpu->CPSR = (cpu->CPSR & ~CPSR_T) | CPSR_I;
    RequestReschedule();
    // A vector base of 0xFFFF0000 and offset 0x0C continue at 0xFFFF000C. Only the addresses are
    // set; unlike ArmCpu_EnterIrq, nothing is prefetched here.
    cpu->R[15] = cpu->vectorBase + vectorOffset;
    cpu->nextFetchAddress = cpu->R[15];
}

bool ArmCpu_EnterIrq(ArmCpu* cpu) {
    const u32 oldCpsr = cpu->CPSR;
    switchMode(cpu, MODE_IRQ);
    // The instruction at instructionAddress is fetched but has not run. Interrupted at 0x02000100,
    // LR becomes 0x02000104, and the usual return to LR - 4 resumes at that instruction.
    cpu->R[14] = cpu->instructionAddress + 4;
    cpu->CPSR = (cpu->CPSR & ~CPSR_T) | CPSR_I;
    // Taking the interrupt ends the wait held in the two lowest halt bits; the others are kept.
    cpu->haltFlags &= ~3u;
    cpu->SPSR = oldCpsr;
    // The prefetch below works from this address and from the T bit cleared above, so both must be
    // set first.
    cpu->nextFetchAddress = cpu->vectorBase + 0x18;
    if (cpu->procNum == ARMCPU_ARM9)
        ArmCpu_Prefetch<ARMCPU_ARM9>();
    else
        ArmCpu_Prefetch<ARMCPU_ARM7>();
    return true;
}

u32 ArmCpu_UndefinedInstruction(ArmCpu* cpu) {
    CpuLog("ARM%c: Undefined instruction: 0x%08X PC=0x%08X\n", CpuDigit(cpu), cpu->instruction,
           cpu->instructionAddress);
    // Reset puts the ARM9 base at 0xFFFF0000, so the exception is taken only after the base has
    // been moved to 0. The ARM7 ends in the stop below whatever its base is.
    if (cpu->procNum == ARMCPU_ARM9 && cpu->vectorBase == 0) {
        ArmCpu_EnterException(cpu, MODE_UND, cpu->nextFetchAddress, 0x04);
        std::printf("armcpu_exception!\n");
    } else {
        // No guest handler can take it (the BIOS vectors hold no handler of ours): stop.
        CpuStopEmulation(2001, cpu->procNum == ARMCPU_ARM9 ? 1 : 2);
    }
    return 4;
}

int ArmCpu_Init(ArmCpu* cpu, u32 procNum) {
    cpu->procNum = procNum;
    cpu->stalled = 0;
    cpu->biosProgress = {};
    cpu->ownMemoryInterface = GdbMemoryInterface{};
    cpu->memoryInterface = nullptr;
    cpu->postExecHook = nullptr;
    cpu->postExecHookData = nullptr;
    // Installing clears the data pointer, so the record has to be set as data afterwards; the
    // trampolines cast it back to ArmCpu.
    ArmCpu_InstallDefaultControlInterface(cpu);
    cpu->controlInterface.data = cpu;
    // The list object lives as long as the record; Init runs once per processor per run.
    static std::vector<u32> breakpointLists[2];
    breakpointLists[procNum & 1].clear();
    cpu->breakpoints = &breakpointLists[procNum & 1];
    ArmCpu_Reset(cpu, 0);
    return 0;
}

// Restarts execution at the address, with bit 0 choosing Thumb: 0x02000001 sets T and fetches from
// 0x02000000. Stall flag, hook, interfaces and breakpoints are left alone. Live and banked
// registers are cleared directly, so no switchMode call is needed.
void ArmCpu_Reset(ArmCpu* cpu, u32 address) {
    const bool arm9 = cpu->procNum == ARMCPU_ARM9;
    cpu->conditionTableCopy = ConditionTable;
    cpu->vectorBase = arm9 ? 0xFFFF0000u : 0;
    cpu->ldtBit = arm9 ? 1 : 0;
    cpu->haltFlags = 0;
    cpu->intrWaitStarted = 0;
    cpu->loopBranchTaken = 0;
    cpu->loopRejected = 0;
    cpu->loopRejectCount = 0;
    cpu->biosProgress = {};

    for (u32& r : cpu->R)
        r = 0;
    cpu->R13_usr = cpu->R14_usr = 0;
    cpu->R13_svc = cpu->R14_svc = 0;
    cpu->R13_abt = cpu->R14_abt = 0;
    cpu->R13_und = cpu->R14_und = 0;
    cpu->R13_irq = cpu->R14_irq = 0;
    cpu->R8_fiq = cpu->R9_fiq = cpu->R10_fiq = cpu->R11_fiq = cpu->R12_fiq = 0;
    cpu->R13_fiq = cpu->R14_fiq = 0;
    cpu->SPSR_svc = cpu->SPSR_abt = cpu->SPSR_und = cpu->SPSR_irq = cpu->SPSR_fiq = 0;
    cpu->SPSR = MODE_SYS;

    cpu->CPSR = MODE_SYS | ((address & 1) ? (u32)CPSR_T : 0u);
    cpu->nextFetchAddress = address & ~1u;
    cpu->instructionAddress = cpu->nextFetchAddress;
    if (arm9)
        ArmCpu_Prefetch<ARMCPU_ARM9>();
    else
        ArmCpu_Prefetch<ARMCPU_ARM7>();
}

void ArmCpu_Stall(ArmCpu* cpu) {
    cpu->stalled = 1;
    // Asks for a runner check along with the flag; ArmCpu_Unstall only clears the flag.
    RequestRunnerCheck();
}

void ArmCpu_Unstall(ArmCpu* cpu) {
    cpu->stalled = 0;
}

u32 ArmCpu_GetRegister(ArmCpu* cpu, u32 index) {
    if (index <= 14) return cpu->R[index];
    // Index 15 reports the address of the instruction about to run and not R[15]. Index 16 is
    // CPSR, and anything higher reads as 0.
    if (index == 15) return cpu->instructionAddress;
    if (index == 16) return cpu->CPSR;
    return 0;
}

void ArmCpu_Refetch(ArmCpu* cpu) {
    ArmCpu_SetRegister(cpu, 15, cpu->instructionAddress);
}

// Between instructions the next one is already fetched: a new R15 fetches it from there, and a
// new CPSR (its mode's registers banked in) fetches it again in the instruction set it names.
void ArmCpu_SetRegister(ArmCpu* cpu, u32 index, u32 value) {
    if (index <= 14) {
        cpu->R[index] = value;
    } else if (index == 15) {
        cpu->nextFetchAddress = value;
        if (cpu->procNum == ARMCPU_ARM9)
            ArmCpu_Prefetch<ARMCPU_ARM9>();
        else
            ArmCpu_Prefetch<ARMCPU_ARM7>();
    } else if (index == 16) {
        // The banks are exchanged while CPSR still holds the old mode; the full write then brings
        // in the flags and the T bit, which the refetch needs. Indices above 16 change nothing.
        switchMode(cpu, value & CPSR_MODE_MASK);
        cpu->CPSR = value;
        ArmCpu_Refetch(cpu);
    }
}

// A debugger's listener sets the hook while the processor runs: the data before the function.
void ArmCpu_SetPostExecHook(ArmCpu* cpu, void (*hook)(void*, u32, int), void* data) {
    __atomic_store_n(&cpu->postExecHookData, data, __ATOMIC_RELAXED);
    // The release order makes the data visible to a thread that sees the new hook through an
    // acquire load.
    __atomic_store_n(&cpu->postExecHook, hook, __ATOMIC_RELEASE);
}

void ArmCpu_ClearPostExecHook(ArmCpu* cpu) {
    // The data pointer stays, so a thread that has already read the hook does not find its data
    // gone.
    __atomic_store_n(&cpu->postExecHook, nullptr, __ATOMIC_RELEASE);
}

void ArmCpu_SetMemoryInterface(ArmCpu* cpu, GdbMemoryInterface* mi) {
    // Keeps the caller's pointer, so the interface must outlive its use here;
    // ArmCpu_SetOwnMemoryInterface copies into the record instead.
    cpu->memoryInterface = mi;
}
void ArmCpu_SetOwnMemoryInterface(ArmCpu* cpu, const GdbMemoryInterface& mi) {
    cpu->ownMemoryInterface = mi;
}
void ArmCpu_ResetMemoryInterfaceToOwn(ArmCpu* cpu) {
    cpu->memoryInterface = &cpu->ownMemoryInterface;
}
GdbCpuInterface* ArmCpu_GetControlInterface(ArmCpu* cpu) {
    return &cpu->controlInterface;
}

void ArmCpu_InstallDefaultControlInterface(ArmCpu* cpu) {
    GdbCpuInterface& ci = cpu->controlInterface;
    ci.stall = CiStall;
    ci.unstall = CiUnstall;
    ci.readRegister = CiRead;
    ci.setRegister = CiSet;
    ci.installPostExecHook = CiInstall;
    ci.removePostExecHook = CiRemove;
    ci.data = nullptr;
}

// The caller provides room for ARMCPU_STATE_FIELD_COUNT entries. Each data pointer refers to the
// live record, so reading or writing through it acts on the processor itself and is valid only as
// long as the record.
void ArmCpu_GetStateFields(ArmCpu* cpu, ArmCpuStateField* out) {
    const char d = CpuDigit(cpu);
    struct Entry {
        const char* suffix;
        u32 size, count;
        void* data;
    };
    const Entry table[ARMCPU_STATE_FIELD_COUNT] = {
        {"INS", 4, 1, &cpu->instruction},
        {"INA", 4, 1, &cpu->instructionAddress},
        {"INN", 4, 1, &cpu->nextFetchAddress},
        {"REG", 4, 16, cpu->R},
        {"CPS", 4, 1, &cpu->CPSR},
        {"SPS", 4, 1, &cpu->SPSR},
        {"DUS", 4, 1, &cpu->R13_usr},
        {"EUS", 4, 1, &cpu->R14_usr},
        {"DSV", 4, 1, &cpu->R13_svc},
        {"ESV", 4, 1, &cpu->R14_svc},
        {"DAB", 4, 1, &cpu->R13_abt},
        {"EAB", 4, 1, &cpu->R14_abt},
        {"DUN", 4, 1, &cpu->R13_und},
        {"EUN", 4, 1, &cpu->R14_und},
        {"DIR", 4, 1, &cpu->R13_irq},
        {"EIR", 4, 1, &cpu->R14_irq},
        {"8FI", 4, 1, &cpu->R8_fiq},
        {"9FI", 4, 1, &cpu->R9_fiq},
        {"AFI", 4, 1, &cpu->R10_fiq},
        {"BFI", 4, 1, &cpu->R11_fiq},
        {"CFI", 4, 1, &cpu->R12_fiq},
        {"DFI", 4, 1, &cpu->R13_fiq},
        {"EFI", 4, 1, &cpu->R14_fiq},
        {"SVC", 4, 1, &cpu->SPSR_svc},
        {"ABT", 4, 1, &cpu->SPSR_abt},
        {"UND", 4, 1, &cpu->SPSR_und},
        {"IRQ", 4, 1, &cpu->SPSR_irq},
        {"FIQ", 4, 1, &cpu->SPSR_fiq},
        {"int", 4, 1, &cpu->vectorBase},
        {"LDT", 1, 1, &cpu->ldtBit},
        {"FRZ", 4, 1, &cpu->haltFlags},
        {"iws", 1, 1, &cpu->intrWaitStarted},
    };
    for (u32 i = 0; i < ARMCPU_STATE_FIELD_COUNT; i++) {
        // The tag is the processor digit, three letters and a terminator: REG of the ARM9 becomes
        // 9REG, with size 4 and count 16, or 64 bytes.
        out[i].tag[0] = d;
        for (int k = 0; k < 3; k++)
            out[i].tag[1 + k] = table[i].suffix[k];
        out[i].tag[4] = 0;
        out[i].size = table[i].size;
        out[i].count = table[i].count;
        out[i].data = table[i].data;
    }
}
