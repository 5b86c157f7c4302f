// Access timing of both processors and the ARM9 cache-tag model.
#include "iomap/iomap.h"
#include "mmu_fixture.h"

namespace {
// Internal cycles of a word load (LDR), as the handlers pass them.
constexpr u32 LDR = 3;
} // namespace

TEST_F(MmuTest, WaitTableByRegionWithoutAdvancedTiming) {
    coreSettings.advancedTiming = false;
    struct Case {
        u32 addr;
        u32 a9narrow, a9word, a7narrow, a7word;
    };
    const Case cases[] = {
        {0x00000000, 1, 1, 1, 1},    {0x01000000, 1, 1, 1, 1},    {0x02000000, 2, 4, 1, 2},
        {0x03000000, 2, 2, 1, 1},    {0x04000000, 2, 2, 1, 1},    {0x05000000, 2, 4, 1, 2},
        {0x06000000, 2, 4, 1, 2},    {0x07000000, 2, 2, 1, 1},    {0x08000000, 16, 32, 8, 16},
        {0x0A000000, 16, 32, 8, 16}, {0x0B000000, 2, 2, 1, 1},    {0xFFFF0000, 2, 2, 1, 1},
        {0x12000000, 2, 4, 1, 2},    {0xF8000000, 16, 32, 8, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 8, MEM_READ>(c.addr)), c.a9narrow)
            << std::hex << c.addr;
        EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 16, MEM_WRITE>(c.addr)), c.a9narrow)
            << std::hex << c.addr;
        EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_READ>(c.addr)), c.a9word)
            << std::hex << c.addr;
        EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM7, 16, MEM_READ>(c.addr)), c.a7narrow)
            << std::hex << c.addr;
        EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM7, 32, MEM_WRITE>(c.addr)), c.a7word)
            << std::hex << c.addr;
    }
    // A load's total: ARM9 takes the larger, ARM7 the sum.
    EXPECT_EQ((MemTiming_AluMemCycles<ARMCPU_ARM9, 32, MEM_READ>(LDR, 0x02000000)), 4u);
    EXPECT_EQ((MemTiming_AluMemCycles<ARMCPU_ARM7, 32, MEM_READ>(LDR, 0x02000000)), 5u);
    EXPECT_EQ((MemTiming_AluMemCycles<ARMCPU_ARM9, 32, MEM_READ>(LDR, 0x027C0000)), 4u)
        << "DTCM costs main RAM";
    // Fetches cost nothing extra and the step keeps the handler's count.
    EXPECT_EQ((MemTiming_FetchCycles<ARMCPU_ARM9, 32>(0x02000000)), 1u);
    EXPECT_EQ(MemTiming_CombineFetchExecute<ARMCPU_ARM9>(3, 52), 3u);
    EXPECT_EQ(memTiming.lastDataAddress7, 0x02000000u) << "the last address is kept without the setting too";
}

TEST_F(MmuTest, Arm7LoadsCostFiveThenFourWhenSequential) {
    EXPECT_EQ((MemTiming_AluMemCycles<ARMCPU_ARM7, 32, MEM_READ>(LDR, 0x03800000)), 5u);
    EXPECT_EQ((MemTiming_AluMemCycles<ARMCPU_ARM7, 32, MEM_READ>(LDR, 0x03800004)), 4u);
    EXPECT_EQ((MemTiming_AluMemCycles<ARMCPU_ARM7, 32, MEM_READ>(LDR, 0x03800004)), 5u)
        << "same address again";
    // Sequential is by width, shared by reads and writes.
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM7, 16, MEM_WRITE>(0x02000000)), 2u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM7, 16, MEM_READ>(0x02000003)), 1u) << "aligned to 0x02000002";
}

TEST_F(MmuTest, Arm9AdvancedDataAccesses) {
    EXPECT_EQ((MemTiming_AluMemCycles<ARMCPU_ARM9, 32, MEM_READ>(LDR, 0x027C0000)), 3u) << "DTCM costs 1";
    // Sequential byte loads from shared WRAM wait 2; a skipped byte is non-sequential (+6).
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 8, MEM_READ>(0x03000000)), 8u);
    EXPECT_EQ((MemTiming_AluMemCycles<ARMCPU_ARM9, 8, MEM_READ>(LDR, 0x03000001)), 3u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 8, MEM_READ>(0x03000003)), 8u);
    // Main RAM read misses fill the data cache.
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_READ>(0x02000000)), 52u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_READ>(0x02000004)), 1u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_READ>(0x02000020)), 52u) << "next line, new set";
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_READ>(0x02000044)), 52u)
        << "sequential would be 36";
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_READ>(0x02000064)), 52u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_READ>(0x02000060)), 1u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_READ>(0x02000064)), 1u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_READ>(0x02000080)), 52u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_READ>(0x0200009C)), 1u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_READ>(0x020000A0)), 36u) << "sequential miss";
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 16, MEM_READ>(0x020000C0)), 42u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 16, MEM_READ>(0x020000DE)), 1u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 16, MEM_READ>(0x020000E0)), 34u) << "sequential miss";
}

TEST_F(MmuTest, Arm9WriteMissesDoNotFill) {
    // Store miss: main-RAM table value, doubled when not sequential; tags stay as they were.
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 16, MEM_WRITE>(0x02000100)), 4u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 16, MEM_WRITE>(0x02000102)), 2u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_WRITE>(0x02000200)), 8u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_WRITE>(0x02000204)), 4u);
    EXPECT_EQ(memTiming.dcache.lastSet, 0xFFFFFFFFu);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 16, MEM_READ>(0x02000102)), 42u);
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 16, MEM_READ>(0x02000104)), 1u) << "now cached";
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_WRITE>(0x02000100)), 1u) << "write hit";
}

TEST_F(MmuTest, InstructionFetchCosts) {
    struct Fetch {
        u32 addr;
        u32 cycles;
    };
    const Fetch arm9[] = {
        {0xFFFF0000, 8},
        {0xFFFF0004, 2},
        {0xFFFF0006, 8},
        {0xFFFF0008, 2},
        {0x00000000, 1},
        {0x01000010, 1},
        {0x02000000, 52},
        {0x02000004, 1},
        {0x02000800, 1}, // same set as the last fill:
                         // the shortcut hits whatever
                         // the tag
        {0x02000020, 52},
        {0x02000800, 52},
        {0x02000000, 1},
    };
    for (const Fetch& f : arm9)
        EXPECT_EQ((MemTiming_FetchCycles<ARMCPU_ARM9, 32>(f.addr)), f.cycles) << std::hex << f.addr;
    // Thumb fetches on the ARM9 are still costed as words of the line just used.
    EXPECT_EQ((MemTiming_FetchCycles<ARMCPU_ARM9, 16>(0x02000002)), 1u);

    const Fetch arm7Thumb[] = {
        {0x03800000, 2}, {0x03800002, 1}, {0x02000000, 2}, {0x02000002, 1}, {0x08000000, 9}};
    for (const Fetch& f : arm7Thumb)
        EXPECT_EQ((MemTiming_FetchCycles<ARMCPU_ARM7, 16>(f.addr)), f.cycles) << std::hex << f.addr;
    const Fetch arm7Arm[] = {{0x02000000, 3}, {0x02000004, 2}, {0x03800008, 2}, {0x0380000C, 1}};
    for (const Fetch& f : arm7Arm)
        EXPECT_EQ((MemTiming_FetchCycles<ARMCPU_ARM7, 32>(f.addr)), f.cycles) << std::hex << f.addr;

    EXPECT_EQ(MemTiming_CombineFetchExecute<ARMCPU_ARM7>(3, 52), 52u);
    EXPECT_EQ(MemTiming_CombineFetchExecute<ARMCPU_ARM9>(5, 1), 5u);
}

TEST_F(MmuTest, DataCacheReplacementAndLastSetShortcut) {
    ArmDataCacheTags& c = memTiming.dcache;
    // Fill way 0 of set 0; another tag of set 0 right after counts as a hit (shortcut).
    EXPECT_FALSE(ArmCache_AccessData(c, 0x02000000));
    EXPECT_EQ(c.sets[0].tag[0], 0x02000000u);
    EXPECT_TRUE(ArmCache_AccessData(c, 0x02000400));
    // With an access to set 1 in between, the other tag misses and fills way 1.
    EXPECT_FALSE(ArmCache_AccessData(c, 0x02000020));
    EXPECT_FALSE(ArmCache_AccessData(c, 0x02000400));
    EXPECT_EQ(c.sets[0].tag[1], 0x02000400u);
    // Five lines of set 0, each after another set: ways 0-3 fill, then way 0 is replaced.
    ArmCache_Reset(c);
    const u32 lines[5] = {0x02000000, 0x02000400, 0x02000800, 0x02000C00, 0x02001000};
    for (u32 line : lines) {
        EXPECT_FALSE(ArmCache_AccessData(c, line)) << std::hex << line;
        ArmCache_AccessData(c, 0x02000020);
    }
    EXPECT_EQ(c.sets[0].tag[0], 0x02001000u);
    EXPECT_EQ(c.sets[0].tag[1], 0x02000400u);
    EXPECT_EQ(c.sets[0].nextWay, 1u);
    // A probe miss changes nothing.
    const u32 lastSet = c.lastSet;
    EXPECT_FALSE(ArmCache_ProbeData(c, 0x02003000));
    EXPECT_EQ(c.lastSet, lastSet);
    EXPECT_TRUE(ArmCache_ProbeData(c, 0x02000C10));
    EXPECT_EQ(c.lastSet, 0u);
}

TEST_F(MmuTest, InstructionCacheUsesTwoKilobyteTags) {
    ArmInstructionCacheTags& c = memTiming.icache;
    EXPECT_FALSE(ArmCache_AccessInstruction(c, 0x02000000));
    EXPECT_FALSE(ArmCache_AccessInstruction(c, 0x020007E0)); // set 63
    EXPECT_FALSE(ArmCache_AccessInstruction(c, 0x02000800)); // set 0, other tag
    EXPECT_EQ(c.sets[0].tag[0], 0x02000000u);
    EXPECT_EQ(c.sets[0].tag[1], 0x02000800u);
    EXPECT_EQ(c.sets[63].tag[0], 0x02000000u);
    EXPECT_TRUE(ArmCache_AccessInstruction(c, 0x020007FC));
}

TEST_F(MmuTest, ResetEmptiesTheTimingState) {
    MemTiming_AccessCycles<ARMCPU_ARM9, 32, MEM_READ>(0x02000000);
    MemTiming_FetchCycles<ARMCPU_ARM7, 32>(0x02000000);
    IoMap_Install();
    ResetMmu();
    EXPECT_EQ(memTiming.lastDataAddress9, 0xFFFFFFFFu);
    EXPECT_EQ(memTiming.lastFetchAddress7, 0xFFFFFFFFu);
    EXPECT_EQ(memTiming.dcache.lastSet, 0xFFFFFFFFu);
    EXPECT_EQ(memTiming.dcache.sets[0].tag[0], 0u);
    // The first access after a reset is never sequential, even at address 0.
    EXPECT_EQ((MemTiming_AccessCycles<ARMCPU_ARM7, 32, MEM_READ>(0)), 2u);
}
