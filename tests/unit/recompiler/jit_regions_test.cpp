// The recompiler against the interpreter on code in the memories compiled besides main RAM and
// the TCM: LCDC VRAM (ARM9), the ARM7's VRAM and work RAM, the wireless RAM and both BIOS images.
// Code there is compiled, runs as the interpreter runs it, and is compiled anew when a writer
// patches it or VRAMCNT moves its bank.
#include <gtest/gtest.h>

#include "core/io_registers.h"
#include "core/spi.h"
#include "iomap/iomap.h"
#include "unit/recompiler/jit_checker.h"
#include "wifi/link_manager.h"

namespace {
using jit_check::Case;
using jit_check::Checker;
using jit_check::Words;

struct Region {
    const char* name;
    int cpu;
    u32 address;
    bool writable;
};
constexpr Region REGIONS[] = {
    {"LCDC VRAM", 0, 0x06800100, true},    {"ARM9 BIOS", 0, 0xFFFF0100, false},
    {"ARM7 VRAM", 1, 0x06000100, true},    {"ARM7 WRAM", 1, 0x03804000, true},
    {"wireless RAM", 1, 0x04804100, true}, {"ARM7 BIOS", 1, 0x00000100, false},
};

// Bank A in the LCDC view, bank C at the ARM7's 0x06000000, bank D at its 0x06020000; the
// wireless unit powered.
class JitRegions : public ::testing::Test {
  protected:
    void SetUp() override {
        IoMap_Install();
        previous = wifiLinkManager;
        wifiLinkManager = &manager;
        spi.power.wirelessEnable = 1;
        Mmu_Write8_Arm9(IoAddress(REG_VRAMCNT_A), 0x80);
        Mmu_Write8_Arm9(IoAddress(REG_VRAMCNT_C), 0x82);
        Mmu_Write8_Arm9(IoAddress(REG_VRAMCNT_D), 0x8A);
    }
    void TearDown() override {
        spi.power.wirelessEnable = 0;
        wifiLinkManager = previous;
    }
    WifiLinkManager manager;
    WifiLinkManager* previous = nullptr;
};

void Write32(int cpu, u32 a, u32 v) {
    cpu == 0 ? Mmu_Write32_Arm9(a, v) : Mmu_Write32_Arm7(a, v);
}
void Write16(int cpu, u32 a, u16 v) {
    cpu == 0 ? Mmu_Write16_Arm9(a, v) : Mmu_Write16_Arm7(a, v);
}

// f(region, case) for a case at the start of each writable region, in each state, block size
// (1, 12, 100) and timing; f fills in the code.
template <class F> void ForEachWritableCase(F&& f) {
    for (const Region& r : REGIONS) {
        if (!r.writable) continue;
        for (bool thumb : {false, true})
            for (u32 size : {1u, 12u, 100u})
                for (bool advanced : {false, true}) {
                    Case c;
                    c.cpu = r.cpu;
                    c.thumb = thumb;
                    c.advanced = advanced;
                    c.blockSize = size;
                    c.codeAddress = r.address;
                    c.cpsr = MODE_SYS | (thumb ? (u32)CPSR_T : 0u);
                    f(r, c);
                }
    }
}

std::string Describe(const Region& r, const Case& c) {
    return std::string(r.name) + (c.thumb ? " Thumb" : " ARM") + " size " + std::to_string(c.blockSize) +
           (c.advanced ? " advanced" : " basic");
}

} // namespace

// Random runs of ARM and Thumb code in each region, both timings, block sizes 1, 12 and 100.
TEST_F(JitRegions, RandomCodeInEveryRegionMatchesTheInterpreter) {
    Checker checker(true);
    checker.CompareDeviceMemories();
    std::mt19937 rng(2705);
    int failures = 0;
    u32 cases = 0;
    for (const Region& r : REGIONS)
        for (bool thumb : {false, true})
            for (u32 k = 0; k < 40; ++k, ++cases) {
                const u32 first =
                    thumb ? jit_check::ThumbWord(rng, rng() % 1024) : jit_check::ArmWord(rng, rng() % 4096);
                static const u32 sizes[] = {1, 12, 100};
                Case c = jit_check::RandomCase(rng, first, thumb, r.cpu, (k & 1) != 0, sizes[k % 3], 6);
                c.codeAddress = r.address;
                const std::string d = checker.Check(c);
                if (!d.empty() && ++failures <= 10)
                    ADD_FAILURE() << r.name << (thumb ? " Thumb" : " ARM")
                                  << (c.advanced ? " advanced" : " basic") << " size " << c.blockSize << ": "
                                  << d << " code" << Words(c);
            }
    EXPECT_EQ(failures, 0);
    // The code was compiled, not interpreted at each dispatch.
    EXPECT_GT(checker.cachedCases, cases / 2);
}

// A block is compiled and run, then a writer (as the other processor or a DMA would) patches its
// third instruction through the bus: the next run is the interpreter's with the new word, at
// every block size and in both timings.
TEST_F(JitRegions, CodePatchedAfterItWasCompiledRunsTheNewWords) {
    Checker checker;
    int failures = 0;
    ForEachWritableCase([&](const Region& r, Case& c) {
        const bool thumb = c.thumb;
        // ADD R0, #1; ADD R0, #2; ADD R0, #4; ADD R0, #8; MOV R1, PC
        c.code = thumb ? std::vector<u32>{0x3001, 0x3002, 0x3004, 0x3008, 0x4679}
                       : std::vector<u32>{0xE2800001, 0xE2800002, 0xE2800004, 0xE2800008, 0xE1A0100F};
        std::string d;
        Jit_Reset(true, true);
        if (checker.DispatchesUntilCompiled(c, 4, d) == 0) {
            ++failures;
            ADD_FAILURE() << Describe(r, c) << " never compiled" << d;
            return;
        }
        // ADD R0, #4 becomes ADD R0, #0x40
        const u32 patched = thumb ? 0x3040 : 0xE2800040;
        const u32 at = r.address + 2 * (thumb ? 2 : 4);
        if (thumb)
            Write16(r.cpu, at, (u16)patched);
        else
            Write32(r.cpu, at, patched);
        c.code[2] = patched;
        if ((checker.DispatchesUntilCompiled(c, 1, d) != 1 || !d.empty()) && ++failures <= 10)
            ADD_FAILURE() << Describe(r, c) << ": " << d << Words(c);
        Jit_Reset(false, true);
    });
    EXPECT_EQ(failures, 0);
}

// The ARM7's code in bank C is compiled at 0x06000000; VRAMCNT then moves bank C to 0x06020000
// and bank D to 0x06000000 (the bytes stay where they are): each address runs the code its bank
// now holds, with the PC of its new address.
TEST_F(JitRegions, BanksMovedByVramcntRunTheirCodeAtTheirNewAddresses) {
    Checker checker;
    int failures = 0;
    for (bool thumb : {false, true})
        for (bool advanced : {false, true}) {
            Case c;
            c.cpu = 1;
            c.thumb = thumb;
            c.advanced = advanced;
            c.codeAddress = 0x06000000;
            c.cpsr = MODE_SYS | (thumb ? (u32)CPSR_T : 0u);
            // MOV R1, PC; ADD R0, #1; ADD R0, #2
            c.code = thumb ? std::vector<u32>{0x4679, 0x3001, 0x3002}
                           : std::vector<u32>{0xE1A0100F, 0xE2800001, 0xE2800002};
            std::string d;
            Jit_Reset(true, true);
            Mmu_Write8_Arm9(IoAddress(REG_VRAMCNT_C), 0x82);
            Mmu_Write8_Arm9(IoAddress(REG_VRAMCNT_D), 0x8A);
            EXPECT_NE(checker.DispatchesUntilCompiled(c, 4, d), 0u) << d;
            // Bank D gets other code at 0x06000000 before the move.
            Case other = c;
            other.codeAddress = 0x06020000;
            other.code[1] = thumb ? 0x3010 : 0xE2800010;
            EXPECT_NE(checker.DispatchesUntilCompiled(other, 4, d), 0u) << d;
            Mmu_Write8_Arm9(IoAddress(REG_VRAMCNT_C), 0x8A);
            Mmu_Write8_Arm9(IoAddress(REG_VRAMCNT_D), 0x82);
            // Bank C's code at 0x06020000, bank D's at 0x06000000.
            Case movedC = c, movedD = other;
            movedC.codeAddress = 0x06020000;
            movedD.codeAddress = 0x06000000;
            for (const Case* m : {&movedC, &movedD})
                if (checker.DispatchesUntilCompiled(*m, 4, d) == 0 || !d.empty())
                    if (++failures <= 10)
                        ADD_FAILURE() << (thumb ? "Thumb" : "ARM") << (advanced ? " advanced" : " basic")
                                      << " at " << std::hex << m->codeAddress << ": " << d;
            Jit_Reset(false, true);
        }
    EXPECT_EQ(failures, 0);
}

// The code stores over its own third instruction (the store made in the generated code where the
// region allows), by a single store or a block transfer: the block leaves after the store and
// the new word runs, as in the interpreter.
TEST_F(JitRegions, AStoreIntoTheRunningBlockRunsTheNewWord) {
    Checker checker;
    int failures = 0;
    for (bool multiple : {false, true})
        ForEachWritableCase([&](const Region& r, Case& c) {
            // STR R1, [R6] (Thumb STRH R1, [R6]) or STMIA R6, {R1, R2} (Thumb STMIA R6!, {R1});
            // ADD R0, #1; ADD R0, #4; ADD R0, #8
            const u32 store = multiple ? (c.thumb ? 0xC602 : 0xE8860006) : (c.thumb ? 0x8031 : 0xE5861000);
            c.code = c.thumb ? std::vector<u32>{store, 0x3001, 0x3004, 0x3008}
                             : std::vector<u32>{store, 0xE2800001, 0xE2800004, 0xE2800008};
            c.R[1] = c.thumb ? 0x3040 : 0xE2800040; // ADD R0, #0x40
            c.R[2] = 0xE2800080;                    // ADD R0, #0x80
            c.R[6] = r.address + 2 * (c.thumb ? 2 : 4);
            const std::string d = checker.Check(c);
            if (!d.empty() && ++failures <= 10)
                ADD_FAILURE() << Describe(r, c) << (multiple ? " block" : " single") << ": " << d << Words(c);
        });
    EXPECT_EQ(failures, 0);
    EXPECT_GT(checker.selfModifyingCases, 0u);
}
