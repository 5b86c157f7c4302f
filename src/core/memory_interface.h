#pragma once
// How a debugger or a processor reaches one processor's memory: the bus functions it calls, each
// given the record's data.
#include "types.h"

struct GdbMemoryInterface {
    u32 (*prefetch32)(void* data, u32 addr) = nullptr;
    u16 (*prefetch16)(void* data, u32 addr) = nullptr;
    u8 (*read8)(void* data, u32 addr) = nullptr;
    u16 (*read16)(void* data, u32 addr) = nullptr;
    u32 (*read32)(void* data, u32 addr) = nullptr;
    void (*write8)(void* data, u32 addr, u8 val) = nullptr;
    void (*write16)(void* data, u32 addr, u16 val) = nullptr;
    void (*write32)(void* data, u32 addr, u32 val) = nullptr;
    void* data = nullptr;
};

// How a debugger stub drives one processor: stops and resumes it, reads and sets its registers,
// hooks the end of its instructions; each given the record's data.
struct GdbCpuInterface {
    void (*stall)(void* instance) = nullptr;
    void (*unstall)(void* instance) = nullptr;
    u32 (*readRegister)(void* instance, u32 index) = nullptr;
    void (*setRegister)(void* instance, u32 index, u32 value) = nullptr;
    void (*installPostExecHook)(void* instance, void (*hook)(void*, u32, int), void* data) = nullptr;
    void (*removePostExecHook)(void* instance) = nullptr;
    void* data = nullptr;
};
