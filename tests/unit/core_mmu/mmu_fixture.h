#pragma once
// A freshly reset memory map with default timing settings, no hooks and no watch entries.
#include <gtest/gtest.h>
#include "core/MMU.h"
#include "core/corestate.h"
#include "core/io_registers.h"
#include "core/jitclear.h"
#include "core/memhooks.h"
#include "core/memtiming.h"
#include "core/settings.h"
#include "core/spi.h"
#include "cpu/armcpu.h"
#include "iomap/iomap.h"

class MmuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        coreSettings.consoleType = CONSOLE_TYPE_FAT;
        coreSettings.debugConsole = false;
        coreSettings.ensataEmulation = false;
        coreSettings.advancedTiming = true;
        ReadWatchList.clear();
        WriteWatchList.clear();
        IoMap_Install();
        ResetMmu();
        arm9Cpu.instructionAddress = 0x02000000;
        arm7Cpu.instructionAddress = 0x02380000;
        executeEnabled.store(1);
    }
    void TearDown() override {
        ReadWatchList.clear();
        WriteWatchList.clear();
        jitBlocks = JitBlockTableView{};
    }
    // Switch on every unit in POWCNT1 so their registers accept writes.
    static void PowerAll() { Mmu_Write16_Arm9(IoAddress(REG_POWCNT1), 0x820F); }
};
