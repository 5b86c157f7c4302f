#pragma once
// Shared set-up of the processor tests: both records initialised, main RAM cleared, simple
// timing, and helpers to place code and run steps.
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include "core/MMU.h"
#include "core/corestate.h"
#include "core/memhooks.h"
#include "core/memtiming.h"
#include "core/settings.h"
#include "cpu/armcpu.h"
#include "cpu/cp15.h"
#include "cpu/step.h"
#include "cpu/thumb.h"
#include "iomap/iomap.h"

constexpr u32 CODE_BASE = 0x02000000;
constexpr u32 DATA_BASE = 0x02100000;

class CpuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        IoMap_Install();
        std::memset(mmu.mainRam, 0, 4 * 1024 * 1024);
        std::memset(mmu.itcm, 0, sizeof mmu.itcm);
        std::memset(mmu.dtcm, 0, sizeof mmu.dtcm);
        mmu.mainRamMask8 = 0x3FFFFF;
        mmu.mainRamMask16 = 0x3FFFFE;
        mmu.mainRamMask32 = 0x3FFFFC;
        mmu.dtcmBase = 0x027C0000;
        coreSettings.advancedTiming = false;
        MemTiming_Reset();
        ReadWatchList.clear();
        WriteWatchList.clear();
        ArmCpu_Init(&arm9Cpu, ARMCPU_ARM9);
        ArmCpu_Init(&arm7Cpu, ARMCPU_ARM7);
        Cp15_Reset();
        executeEnabled.store(1);
        rescheduleRequested.store(0);
    }

    static void Poke16(u32 addr, u16 v) { WriteLE16(mmu.mainRam, addr & mmu.mainRamMask16, v); }
    static void Poke32(u32 addr, u32 v) { WriteLE32(mmu.mainRam, addr & mmu.mainRamMask32, v); }
    static u16 Peek16(u32 addr) { return ReadLE16(mmu.mainRam, addr & mmu.mainRamMask16); }
    static u32 Peek32(u32 addr) { return ReadLE32(mmu.mainRam, addr & mmu.mainRamMask32); }
    static u8 Peek8(u32 addr) { return mmu.mainRam[addr & mmu.mainRamMask8]; }
    static void Poke8(u32 addr, u8 v) { mmu.mainRam[addr & mmu.mainRamMask8] = v; }

    static void PutThumb(u32 addr, std::initializer_list<u16> code) {
        for (u16 h : code) {
            Poke16(addr, h);
            addr += 2;
        }
    }
    static void PutArm(u32 addr, std::initializer_list<u32> code) {
        for (u32 w : code) {
            Poke32(addr, w);
            addr += 4;
        }
    }

    // Points the processor at addr (bit 0 set: Thumb) in System mode and fetches.
    template <int P> static void StartAt(u32 addr) {
        ArmCpu& cpu = CpuOf<P>();
        cpu.CPSR = (cpu.CPSR & ~(u32)CPSR_T) | ((addr & 1) ? (u32)CPSR_T : 0u);
        cpu.nextFetchAddress = addr & ~1u;
        ArmCpu_Prefetch<P>();
    }
    template <int P> static u32 Step() {
        return P == ARMCPU_ARM9 ? ArmCpu_StepInterp_Arm9() : ArmCpu_StepInterp_Arm7();
    }
    // Runs one Thumb instruction through the table, as the step does, with the Thumb pipeline set
    // up at address addr.
    template <int P> static u32 ExecThumb(u16 insn, u32 addr = CODE_BASE) {
        ArmCpu& cpu = CpuOf<P>();
        cpu.CPSR |= CPSR_T;
        cpu.instruction = insn;
        cpu.instructionAddress = addr;
        cpu.R[15] = addr + 4;
        cpu.nextFetchAddress = addr + 2;
        return ThumbHandlerTable[P][insn >> 6](insn);
    }
};
