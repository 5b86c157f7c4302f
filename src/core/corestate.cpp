/*
 * Defines the shared run flags, clocks and hooks, all zero or null at startup.
 */
#include "core/corestate.h"
#include "core/jitclear.h"

std::atomic<u8> executeEnabled{0};
std::atomic<u8> rescheduleRequested{0};
void (*arm9IoSettle)() = nullptr;
void (*mainRamAheadConflict)(u32, u32) = nullptr;
u64 arm9Time = 0;
u64 arm7Time = 0;
