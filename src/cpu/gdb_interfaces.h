#pragma once
// The hold an attached debugger keeps on the machine (the records through which it drives one
// processor and reaches its memory are in core/memory_interface.h).
#include <atomic>
#include "core/memory_interface.h"
#include "types.h"

// An attached debugger's hold on the machine: pending is set when a stop is recorded during an
// instruction (or before it, at a breakpoint); the runners then call wait at that instruction
// boundary, which returns once the debugger lets the processors run again.
struct GdbMachineHold {
    std::atomic<u8> pending{0};
    void (*wait)(void* data) = nullptr;
    void* data = nullptr;
};
extern GdbMachineHold gdbHold;
