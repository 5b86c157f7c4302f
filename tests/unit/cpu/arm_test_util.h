/*
 * Gives each test two freshly initialised processors over shared main RAM and runs one instruction
 * at a time by calling its handler straight from the decode table. SetUp prepares both processors
 * and the memory masks; a test then sets registers through Cpu, places data with the Poke helpers,
 * calls Exec and inspects registers or Peek values. Exec itself neither fetches from RAM nor tests
 * the condition field.
 */
#pragma once
// Runs single ARM-state instructions on either processor against main RAM.
#include <cstring>
#include <gtest/gtest.h>
#include "core/MMU.h"
#include "core/corestate.h"
#include "core/settings.h"
#include "cpu/arm_table.h"
#include "cpu/armcpu.h"

constexpr u32 CODE_ADDR = 0x02000100;

class ArmExecTest : public ::testing::Test {
  public:
    void SetUp() override {
        for (int p = 0; p < 2; ++p) {
            ArmCpu& c = p == 0 ? arm9Cpu : arm7Cpu;
            c = ArmCpu{};
            c.procNum = p;
            c.CPSR = MODE_SYS;
            c.vectorBase = p == 0 ? 0xFFFF0000 : 0;
        }
        // Only the first 1 MB is zeroed, so test data that relies on cleared memory belongs below
        // 0x02100000.
        std::memset(mmu.mainRam, 0, 0x100000);
        mmu.mainRamMask8 = 0x3FFFFF;
        mmu.mainRamMask16 = 0x3FFFFE;
        mmu.mainRamMask32 = 0x3FFFFC;
        mmu.dtcmBase = 0x027C0000;
        coreSettings.advancedTiming = false;
        executeEnabled.store(1);
        rescheduleRequested.store(0);
    }
    static ArmCpu& Cpu(int p) { return p == 0 ? arm9Cpu : arm7Cpu; }
    // Executes instr as if fetched from addr (R15 = addr + 8); returns its cycles.
    static u32 Exec(int p, u32 instr, u32 addr = CODE_ADDR) {
        ArmCpu& c = Cpu(p);
        c.instruction = instr;
        c.instructionAddress = addr;
        c.R[15] = addr + 8;
        c.nextFetchAddress = addr + 4;
        return ArmHandlerTable[p][ArmInstructionIndex(instr)](instr);
    }
    // The mask drops the region bits and aligns down, so 0x02000102 lands at RAM offset 0x100.
    static void Poke32(u32 addr, u32 v) { WriteLE32(mmu.mainRam, addr & 0x3FFFFC, v); }
    static u32 Peek32(u32 addr) { return ReadLE32(mmu.mainRam, addr & 0x3FFFFC); }
    static void Poke16(u32 addr, u16 v) { WriteLE16(mmu.mainRam, addr & 0x3FFFFE, v); }
    static u16 Peek16(u32 addr) { return ReadLE16(mmu.mainRam, addr & 0x3FFFFE); }
    static void Poke8(u32 addr, u8 v) { mmu.mainRam[addr & 0x3FFFFF] = v; }
    static u8 Peek8(u32 addr) { return mmu.mainRam[addr & 0x3FFFFF]; }
};

// Both processors, for tests whose expectations do not depend on the processor.
class ArmBothTest : public ArmExecTest, public ::testing::WithParamInterface<int> {};
inline std::string ProcName(const ::testing::TestParamInfo<int>& i) {
    return i.param == 0 ? "Arm9" : "Arm7";
}
