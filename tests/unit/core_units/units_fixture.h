#pragma once
// Puts the memory map, its units and the scheduler into their reset state, with both
// processors treated as halted (nothing runs but what a test drives itself).
#include <gtest/gtest.h>

#include "core/MMU.h"
#include "core/corestate.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "cpu/armcpu.h"
#include "iomap/iomap.h"
#include "system/system.h"

class UnitsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        IoMap_Install();
        ResetMmu();
        scheduler.Reset();
        cpuStallMask = 0;
        idleCycles[0] = idleCycles[1] = 0;
        arm9Cpu.haltFlags = arm7Cpu.haltFlags = 1;
        executeEnabled.store(1, std::memory_order_relaxed);
    }
    // Runs every event up to and including time t, as the frame loop does with halted CPUs.
    static void RunUntil(u64 t) {
        scheduler.ExecuteDueEvents();
        for (;;) {
            const u64 next = scheduler.NextEventTime();
            if (next > t) break;
            if (next > currentTime) currentTime = next;
            scheduler.ExecuteDueEvents();
        }
        if (currentTime < t) currentTime = t;
        scheduler.ExecuteDueEvents();
    }
};
