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
