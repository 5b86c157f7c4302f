#pragma once
// The two processors' records and, just before the ARM9's, the run-time state their compiled
// code reads and writes most: the last fetch and data addresses, the instruction cache's last
// set, the data-TCM windows as compiled code tests them, the time and the runners' check byte.
// The recompiler reaches all of these from the record's register with a one-byte displacement
// (-128 to 127) instead of four. The processors' own declarations are in cpu/armcpu.h; each
// global here keeps its name through a reference (memTiming in core/memtiming.h, currentTime
// and runnerCheckRequested in core/corestate.h, ...).
#include <array>
#include <atomic>
#include <cstddef>
#include <vector>
#include "core/cache.h"
#include "core/memory_interface.h"
#include "types.h"

using SwiRoutine = u32 (*)();

// A BIOS service whose work grows with a length the guest gives (copies, checksums,
// decompression) runs in slices; between them its state is kept here, and the processor runs
// nothing else and takes no interrupt until it is done, as in the BIOS with interrupts off.
struct BiosProgress {
    u32 kind = 0; // the service under way (see bios_services.h), 0 for none
    u32 words[16] = {};
};

// The room the runners give a compiled block (see jitWindow in recompiler/dispatch.h).
struct JitRunWindow {
    u32 budget = 0;
    u64 timeBase = 0;
};

struct ArmCpu {
    u32 procNum = 0;            // 0 = ARM9, 1 = ARM7
    u32 instruction = 0;        // word being executed (a Thumb halfword is zero-extended)
    u32 instructionAddress = 0; // its address
    u32 nextFetchAddress = 0;   // where the next prefetch reads; branches write their target here
    u32 R[16] = {};
    u32 CPSR = 0;
    u32 SPSR = 0;
    // The recompiler's one run window lives in the ARM9's record (the ARM7's is unused), where
    // compiled code reaches it with a one-byte displacement from the record's register, as the
    // fields above.
    JitRunWindow runWindow;

    u32 R13_usr = 0, R14_usr = 0;
    u32 R13_svc = 0, R14_svc = 0;
    u32 R13_abt = 0, R14_abt = 0;
    u32 R13_und = 0, R14_und = 0;
    u32 R13_irq = 0, R14_irq = 0;
    u32 R8_fiq = 0, R9_fiq = 0, R10_fiq = 0, R11_fiq = 0, R12_fiq = 0, R13_fiq = 0, R14_fiq = 0;
    u32 SPSR_svc = 0, SPSR_abt = 0, SPSR_und = 0, SPSR_irq = 0, SPSR_fiq = 0;

    u32 vectorBase = 0;     // 0xFFFF0000 or 0
    u8 ldtBit = 0;          // loads-set-Thumb flag (kept and saved; loads do not consult it)
    u32 haltFlags = 0;      // bit 0 halted, bit 1 set with it by halt requests, bit 2 ARM7 sleep
    u8 intrWaitStarted = 0; // set by IntrWait once its wait has begun
    u32 biosLoaded = 0;     // this processor's BIOS image was read whole at the last reset
    const SwiRoutine* swiTable = nullptr; // 32 BIOS services, or null: SWIs enter the loaded BIOS
    BiosProgress biosProgress;
    u32 stalled = 0;           // held by a debugger
    u8 selfBranchTaken = 0;    // set by an unconditional branch to itself, for the runners
    u8 loopBranchTaken = 0;    // set by a taken branch back over a few instructions
    u32 loopBranchAddress = 0; // that branch
    u64 loopRejected = 0;      // by loop start bits 1-6: found not to be polling loops
    u8 loopRejectCount = 0;
    std::array<u8, 256> conditionTableCopy{}; // ConditionTable, refilled by every reset

    void (*postExecHook)(void*, u32, int) = nullptr;
    void* postExecHookData = nullptr;
    GdbMemoryInterface* memoryInterface = nullptr; // the active one; the start-up points it at the own
    GdbMemoryInterface ownMemoryInterface;         // the processor's bus view, filled by the start-up
    GdbCpuInterface controlInterface;

    // Debugger requests, read by the runners between instructions.
    u32 runToReturnRearmAddress = 0;
    u8 runToReturnArmed = 0;
    u32 stepOverAddress = 0;
    std::vector<u32>* breakpoints = nullptr;
    u8 stepOnce = 0;
};
// The cycle-cost state of data accesses and instruction fetches (see core/memtiming.h). Its
// hottest words come last, where they meet the ARM9's record; the data cache's tags lead.
struct MemTimingState {
    ArmDataCacheTags dcache;
    ArmInstructionCacheTags icache; // its last set last
    u32 lastFetchAddress9 = 0xFFFFFFFF;
    u32 lastDataAddress9 = 0xFFFFFFFF;
    u32 lastFetchAddress7 = 0xFFFFFFFF;
    u32 lastDataAddress7 = 0xFFFFFFFF;
};

// The compiled code's copy of the ARM9's data-TCM windows (kept with mmu's by
// Mmu_UpdateTcmWindows) and main RAM's region as stores see it. The store side matches nothing
// while the write checks are on (jitDirectStores 0): a direct store's window and region tests
// then send it to its helper, and stand for a test of that flag of their own.
struct CompiledWindows {
    u32 dtcmReadMask = 0, dtcmReadBase = 0xFFFFFFFF;
    u32 dtcmReadMaskAligned[2] = {0, 0};
    u32 dtcmWriteMask = 0, dtcmWriteBase = 0xFFFFFFFF;
    u32 dtcmWriteMaskAligned[2] = {0, 0};
    u32 mainRamStores = 0xFFFFFFFF; // 0x02000000, or a region no address has
    // The bases again where the window holds whole 16 KB repeats of the data TCM, else none:
    // a block transfer inside one repeat then tests one end only.
    u32 dtcmReadRepeatsBase = 0xFFFFFFFF, dtcmWriteRepeatsBase = 0xFFFFFFFF;
};

// Globals of the runners, the bus and the recompiler that compiled code tests or sets on its
// way (each documented where its name is declared).
struct RunState {
    u64 currentTime = 0;
    u32 arm9MainRamLoads = 0x02000000;
    std::atomic<u8> runnerCheckRequested{0};
    u8 mainRamAheadWritten = 0;
    u8 jitDirectStores = 0;
};

struct ProcessorRecords {
    MemTimingState timing;
    CompiledWindows windows;
    RunState run;
    ArmCpu arm9;
    ArmCpu arm7;
};
extern ProcessorRecords processorRecords;

// The bytes from the ARM9's record back to the last set of the instruction cache, the farthest of
// the words meant to lie within the one-byte reach.
static_assert(offsetof(ProcessorRecords, arm9) - offsetof(ProcessorRecords, timing) -
                      offsetof(MemTimingState, icache) - offsetof(ArmInstructionCacheTags, lastSet) <=
                  128,
              "the hot state lies within a one-byte displacement of the ARM9's record");
