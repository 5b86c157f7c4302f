#include "core/corestate.h"

std::atomic<u8> executeEnabled{0};
std::atomic<u8> rescheduleRequested{0};
std::atomic<u8> runnerCheckRequested{0};
void (*arm9IoSettle)() = nullptr;
u64 currentTime = 0;
u64 arm9Time = 0;
u64 arm7Time = 0;
