// The block tables' first look-up: one slot per halfword of main RAM, the BIOS images and the
// ARM7's own WRAM, found through each processor's first level, holding the entry's first block. The runners
// and the indirect exits of compiled code enter a block through it only where the address, the instruction
// set, the processor and the timing mode are the block's; the slots follow every store, drop and reset of the
// entries.
#include <gtest/gtest.h>

#include "core/memaccess.h"
#include "recompiler/block_tables.h"
#include "recompiler/jit.h"
#include "unit/recompiler/jit_checker.h"

namespace {
using jit_check::Case;
using jit_check::Checker;
using jit_check::MAIN_CODE;

// A case of processor cpu at address at in the instruction set and timing given: the jumping
// code ends in BX R1 (ARM or Thumb); the target's code adds to R2 three times and branches to
// itself, so a dispatch that enters it leaves at that branch.
Case Code(int cpu, bool thumb, bool advanced, u32 at, bool jumper) {
    Case c;
    c.cpu = cpu;
    c.thumb = thumb;
    c.advanced = advanced;
    c.cpsr = MODE_SYS | (thumb ? (u32)CPSR_T : 0u);
    c.codeAddress = at;
    if (jumper)
        c.code = thumb ? std::vector<u32>{0x3201, 0x4708} : std::vector<u32>{0xE2822001, 0xE12FFF11};
    else
        c.code = thumb ? std::vector<u32>{0x3202, 0x3202, 0x3202, 0xE7FE}
                       : std::vector<u32>{0xE2822002, 0xE2822002, 0xE2822002, 0xEAFFFFFE};
    return c;
}
Case Jumper(int cpu, bool thumb, bool advanced, u32 target) {
    Case c = Code(cpu, thumb, advanced, MAIN_CODE, true);
    c.R[1] = target;
    return c;
}
Case Target(int cpu, bool thumb, bool advanced, u32 at) {
    return Code(cpu, thumb, advanced, at, false);
}

// An indirect exit enters the block compiled at its target only where that block's address,
// instruction set, processor and timing are the flow's; in the other memories (whose entries
// the first level does not reach) the exit returns to the runners. Every dispatch matches the
// interpreter either way.
TEST(JitTables, IndirectExitsEnterOnlyTheBlockOfTheirAddressAndState) {
    Checker checker;
    struct Jump {
        const char* name;
        u32 target;       // the compiled block's address
        u32 jumpTo;       // where the flow goes (without the Thumb bit)
        bool otherSet;    // the block is of the other instruction set
        bool otherCpu;    // of the other processor
        bool otherTiming; // of the other timing mode
        bool enters;
    };
    constexpr u32 T = MAIN_CODE + 0x100;
    constexpr u32 EDGE = MAIN_CODE + 0x3FF0; // its block ends at the first level's page edge
    const Jump jumps[] = {
        {"main RAM", T, T, false, false, false, true},
        {"main RAM at a page's last instructions", EDGE, EDGE, false, false, false, true},
        {"main RAM's next page", MAIN_CODE + 0x4000, MAIN_CODE + 0x4000, false, false, false, true},
        {"main RAM through a mirror", T, T + 0x400000, false, false, false, false},
        {"main RAM with bit 28 set", T, T | 0x10000000, false, false, false, false},
        {"the block compiled at the mirror", T | 0x10000000, T | 0x10000000, false, false, false, true},
        {"the other instruction set's block", T, T, true, false, false, false},
        {"the other processor's block", T, T, false, true, false, false},
        {"the other timing's block", T, T, false, false, true, false},
    };
    for (const Jump& j : jumps)
        for (int v = 0; v < 8; ++v) {
            const int cpu = v & 1;
            const bool thumb = (v & 2) != 0, advanced = (v & 4) != 0;
            const bool toThumb = thumb != j.otherSet;
            Case c = Jumper(cpu, thumb, advanced, j.jumpTo | (thumb ? 1 : 0));
            c.codeAddress = MAIN_CODE + 0x2000;
            const Case t = Target(j.otherCpu ? 1 - cpu : cpu, toThumb, advanced != j.otherTiming, j.target);
            u32 end = 0;
            const std::string name = std::string(j.name) + " ARM" + (cpu ? "7 " : "9 ") +
                                     (thumb ? "Thumb" : "ARM") + (advanced ? " advanced" : " basic");
            EXPECT_EQ(checker.CheckLinkedTo(c, t, end), "") << name;
            EXPECT_EQ(end, j.enters ? j.target + 3 * (thumb ? 2 : 4) : j.jumpTo) << name;
        }
}

namespace {
// The target's words in the ARM7's WRAM, written again as each run's state is loaded (the
// checker clears that RAM then).
Case wramTarget;
void WriteWramTarget() {
    const u32 size = wramTarget.thumb ? 2 : 4;
    for (size_t k = 0; k < wramTarget.code.size(); ++k) {
        const u32 off = (wramTarget.codeAddress + (u32)k * size) & 0xFFFF;
        wramTarget.thumb ? WriteLE16(mmu.arm7Wram, off, (u16)wramTarget.code[k])
                         : WriteLE32(mmu.arm7Wram, off, wramTarget.code[k]);
    }
}
} // namespace

// The BIOS images (the ARM9's at 0xFFFF0000, the ARM7's at 0) and the ARM7's own WRAM (from
// 0x03800000) are reached through the first level; the ARM7's WRAM below (where WRAMCNT maps
// either), the TCM and VRAM are looked up through their regions' entries, so an indirect exit
// there returns to the runners, which find the block.
TEST(JitTables, IndirectExitsIntoEachRegion) {
    struct Place {
        int cpu;
        u32 at;
        bool enters;
    };
    const Place places[] = {{0, 0xFFFF0100, true}, {0, 0xFFFF7FE0, true},  {1, 0x00000100, true},
                            {1, 0x00003FE0, true}, {0, 0x00004000, false}, {1, 0x03804000, true},
                            {1, 0x0380FFE0, true}, {1, 0x037FC000, false}};
    for (const Place& p : places)
        for (int v = 0; v < 4; ++v) {
            const bool thumb = (v & 1) != 0, advanced = (v & 2) != 0;
            Case c = Jumper(p.cpu, thumb, advanced, p.at | (thumb ? 1 : 0));
            const Case t = Target(p.cpu, thumb, advanced, p.at);
            // The BIOS images are never written: the target's words are in them before the
            // checker keeps its copies, which each run restores.
            u8* bios = p.at >= 0xFFFF0000u           ? mmu.arm9Bios + (p.at & 0x7FFF)
                       : p.cpu == 1 && p.at < 0x4000 ? mmu.arm7Bios + p.at
                                                     : nullptr;
            for (size_t k = 0; bios != nullptr && k < t.code.size(); ++k)
                thumb ? WriteLE16(bios, (u32)k * 2, (u16)t.code[k]) : WriteLE32(bios, (u32)k * 4, t.code[k]);
            Checker checker;
            wramTarget = t;
            if ((p.at >> 24) == 3) checker.beforeRun = &WriteWramTarget;
            u32 end = 0;
            char name[64];
            std::snprintf(name, sizeof name, "ARM%d %s %08X", p.cpu ? 7 : 9, thumb ? "Thumb" : "ARM", p.at);
            EXPECT_EQ(checker.CheckLinkedTo(c, t, end), "") << name;
            EXPECT_EQ(end, p.enters ? p.at + 3 * (thumb ? 2 : 4) : p.at) << name;
        }
}

// Each slot holds its entry's first block after compiles of both processors at one address,
// a processor's write inside both blocks, a DMA write at their start and the reset.
TEST(JitTables, SlotsFollowTheirEntries) {
    Checker checker;
    const u32 places[] = {MAIN_CODE + 0x100, MAIN_CODE + 0x3FF0, 0x12000100};
    for (u32 at : places)
        for (bool thumb : {false, true}) {
            Jit_Reset(true, true);
            const u32 size = thumb ? 2 : 4;
            auto agree = [&](const char* when) {
                Case c = Target(0, thumb, false, at);
                EXPECT_EQ(checker.SlotsAgree(c), "") << when;
            };
            for (int cpu : {0, 1}) {
                const Case t = Target(cpu, thumb, false, at);
                checker.LoadAndRun(t);
                checker.LoadAndRun(t);
            }
            agree("compiled by both processors");
            ASSERT_NE(Jit_FirstSlot<ARMCPU_ARM9>(at).code, nullptr);
            // A write into the block's second instruction drops both blocks (they cover it); the
            // entry at the start goes empty.
            MemAccess_Write16<ARMCPU_ARM9, MEM_ACCESS_DATA>(at + size, thumb ? 0x3202 : 0x2002);
            agree("written inside");
            EXPECT_EQ(Jit_FirstSlot<ARMCPU_ARM9>(at).code, nullptr) << std::hex << at << " " << thumb;
            const Case t = Target(1, thumb, true, at);
            checker.LoadAndRun(t);
            agree("compiled again");
            MemAccess_Write32<ARMCPU_ARM7, MEM_ACCESS_DMA>(at, thumb ? 0x32023202 : 0xE2822002);
            agree("written at the start");
            checker.LoadAndRun(t);
            Jit_Reset(true, true);
            agree("reset");
            EXPECT_EQ(Jit_FirstSlot<ARMCPU_ARM7>(at).code, nullptr);
        }
    Jit_Reset(false, true);
}

// A main-RAM size set anew re-points the first level: the mirrors of a smaller RAM reach the
// same slots.
TEST(JitTables, TheFirstLevelFollowsMainRamSize) {
    Checker checker;
    const u32 type = coreSettings.consoleType;
    const std::pair<u32, bool> sizes[] = {
        {CONSOLE_TYPE_FAT, false}, {CONSOLE_TYPE_FAT, true}, {CONSOLE_TYPE_DSI, false}};
    for (auto [consoleType, debug] : sizes) {
        Mmu_SetMainRamSize(consoleType, debug);
        Jit_Reset(true, true);
        const u32 ramSize = mmu.mainRamMask8 + 1;
        for (u32 mirror = 0; mirror < 0x01000000; mirror += ramSize) {
            EXPECT_EQ(&Jit_FirstSlot<ARMCPU_ARM9>(0x02000100 + mirror),
                      &Jit_FirstSlot<ARMCPU_ARM9>(0x02000100))
                << consoleType << " " << mirror;
            EXPECT_EQ(&Jit_FirstSlot<ARMCPU_ARM7>(0x02003FFE + mirror),
                      &Jit_FirstSlot<ARMCPU_ARM9>(0x02003FFE))
                << consoleType << " " << mirror;
        }
        EXPECT_NE(&Jit_FirstSlot<ARMCPU_ARM9>(0x02000100 + ramSize / 2),
                  &Jit_FirstSlot<ARMCPU_ARM9>(0x02000100));
    }
    Mmu_SetMainRamSize(type, coreSettings.debugConsole);
    Jit_Reset(false, true);
}
} // namespace
