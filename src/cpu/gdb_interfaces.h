#pragma once
// The two records through which a debugger stub drives one processor and reaches its memory.
#include <atomic>
#include "core/memory_interface.h"
#include "types.h"

struct GdbCpuInterface {
    void (*stall)(void* instance) = nullptr;
    void (*unstall)(void* instance) = nullptr;
    u32 (*readRegister)(void* instance, u32 index) = nullptr;
    void (*setRegister)(void* instance, u32 index, u32 value) = nullptr;
    void (*installPostExecHook)(void* instance, void (*hook)(void*, u32, int), void* data) = nullptr;
    void (*removePostExecHook)(void* instance) = nullptr;
    void* data = nullptr;
};

// An attached debugger's hold on the machine: pending is set when a stop is recorded during an
// instruction (or before it, at a breakpoint); the runners then call wait at that instruction
// boundary, which returns once the debugger lets the processors run again.
struct GdbMachineHold {
    std::atomic<u8> pending{0};
    void (*wait)(void* data) = nullptr;
    void* data = nullptr;
};
extern GdbMachineHold gdbHold;
