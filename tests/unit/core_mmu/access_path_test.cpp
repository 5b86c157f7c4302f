// The inline access path: access kinds, TCM and main-RAM fast paths, watch lists,
// compiled-block clearing, and the cheat writes built on it.
#include <vector>
#include "core/io_registers.h"
#include "core/memaccess.h"
#include "mmu_fixture.h"

namespace {
// Stands in for the table of compiled blocks, with one entry for each halfword of main RAM.
// Entries start as a dummy non-null pointer, and a write that invalidates code sets its entry to
// null, which is what the tests look for.
struct JitTable {
    std::vector<void*> entries = std::vector<void*>(0x800000, reinterpret_cast<void*>(1));
    JitTable() { jitBlocks.mainRam = entries.data(); }
    // Two byte offsets share an entry: 2 and 3 both give index 1.
    bool Cleared(u32 offset) const { return entries[offset >> 1] == nullptr; }
    // Counts over the whole table, so a clear at an unexpected place is noticed too.
    int ClearedCount() const {
        int n = 0;
        for (void* p : entries)
            n += p == nullptr;
        return n;
    }
};
} // namespace

TEST_F(MmuTest, DmaSeesNoTcm) {
    mmu.itcm[0x7FFC] = 0x11;
    mmu.dtcm[0x20] = 0x22;
    // Both addresses are watched, so an access that reached the lists would set executeEnabled to
    // 0.
    ReadWatchList = {0x01FFFFFC, 0x027C0020};
    WriteWatchList = {0x01FFFFFC, 0x027C0020};
    EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DMA>(0x01FFFFFC)), 0u);
    EXPECT_EQ((MemAccess_Read8<ARMCPU_ARM9, MEM_ACCESS_DMA>(0x027C0020)), 0u);
    MemAccess_Write8<ARMCPU_ARM9, MEM_ACCESS_DMA>(0x027C0020, 0x99);
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DMA>(0x01FFFFFC, 0x99);
    EXPECT_EQ(mmu.dtcm[0x20], 0x22);
    EXPECT_EQ(mmu.itcm[0x7FFC], 0x11);
    EXPECT_EQ(executeEnabled.load(), 1) << "DMA into the TCMs must not reach the watch lists";
    // The ARM7's DMA has no TCM to hide.
    mmu.mainRam[0x3C0020] = 0x33;
    // The same address is plain main RAM for the ARM7: 0x027C0020 wraps at 4 MB to offset
    // 0x3C0020.
    EXPECT_EQ((MemAccess_Read8<ARMCPU_ARM7, MEM_ACCESS_DMA>(0x027C0020)), 0x33);
}

TEST_F(MmuTest, InstructionFetchesReadItcmAndSkipDtcm) {
    WriteLE32(mmu.itcm, 0x1000, 0xAAAA5555);
    WriteLE32(mmu.itcm, 0x0000, 0x12345678);
    EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_CODE>(0x00001000)), 0xAAAA5555u);
    // The instruction TCM repeats every 32 KB, so 0x01008000 reads its offset 0, and the halfword
    // at 0x01008002 is the upper half of that word.
    EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_CODE>(0x01008000)), 0x12345678u);
    EXPECT_EQ((MemAccess_Read16<ARMCPU_ARM9, MEM_ACCESS_CODE>(0x01008002)), 0x1234);
    // Code never comes from the data TCM, even where it overlays main RAM.
    WriteLE32(mmu.dtcm, 0, 0xDDDDDDDD);
    WriteLE32(mmu.mainRam, 0x3C0000, 0xEEEEEEEE);
    // One address gives different words by access kind and processor: only the ARM9's data
    // accesses see the TCM lying over main RAM.
    EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_CODE>(0x027C0000)), 0xEEEEEEEEu);
    EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x027C0000)), 0xDDDDDDDDu);
    EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM7, MEM_ACCESS_DATA>(0x027C0000)), 0xEEEEEEEEu);
}

TEST_F(MmuTest, DtcmWindowMovesWithItsBase) {
    mmu.dtcmBase = 0x0B000000;
    // The windows have to be updated after the base changes, before the accesses below use the new
    // place.
    Mmu_UpdateTcmWindows();
    // This is the last word of the 16 KB window, so the write and the halfword read after it test
    // its upper edge from inside.
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x0B003FFC, 0x0DDC0FFE);
    EXPECT_EQ(ReadLE32(mmu.dtcm, 0x3FFC), 0x0DDC0FFEu);
    EXPECT_EQ((MemAccess_Read16<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x0B003FFE)), 0x0DDC);
    EXPECT_EQ((MemAccess_Read8<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x0B004000)), 0); // just outside: scratch
}

TEST_F(MmuTest, MainRamWritesClearCompiledBlocks) {
    JitTable jit;
    // A word covers two halfwords, so both entries, at 0x10 and 0x12, must go.
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02400010, 0xFFFFFFFF); // 4 MB: offset 0x10
    EXPECT_EQ(ReadLE32(mmu.mainRam, 0x10), 0xFFFFFFFFu);
    EXPECT_TRUE(jit.Cleared(0x10));
    EXPECT_TRUE(jit.Cleared(0x12));
    MemAccess_Write8<ARMCPU_ARM7, MEM_ACCESS_DATA>(0x02000003, 1);
    EXPECT_TRUE(jit.Cleared(0x02));
    MemAccess_Write16<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02000101, 1); // the path keeps the address
    EXPECT_TRUE(jit.Cleared(0x100));
    // Two entries from the word write and one each from the byte and halfword writes, with nothing
    // else cleared.
    EXPECT_EQ(jit.ClearedCount(), 4);
    // Data-TCM writes touch no main-RAM entry.
    MemAccess_Write32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x027C0000, 1);
    EXPECT_EQ(jit.ClearedCount(), 4);
}

TEST_F(MmuTest, WatchListsStopButTheAccessCompletes) {
    mmu.mainRam[0x40] = 0x7E;
    // The matching address is second in the list, so the search must go past the first entry.
    ReadWatchList = {0x02000041, 0x02000040};
    EXPECT_EQ((MemAccess_Read8<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02000040)), 0x7E);
    EXPECT_EQ(executeEnabled.load(), 0);

    // A hit leaves the flag at 0, so it is set again before each check that follows.
    executeEnabled.store(1);
    EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02000040)), 0x7Eu);
    EXPECT_EQ(executeEnabled.load(), 0) << "an entry matches the passed address";
    executeEnabled.store(1);
    // Entries are compared with the start address of an access, not with the bytes it covers.
    ReadWatchList = {0x02000041};
    MemAccess_Read32<ARMCPU_ARM9, MEM_ACCESS_DATA>(0x02000040);
    EXPECT_EQ(executeEnabled.load(), 1) << "a word access at the aligned address does not match A + 1";

    WriteWatchList = {0x02000080};
    MemAccess_Write16<ARMCPU_ARM7, MEM_ACCESS_DATA>(0x02000080, 0x4242);
    EXPECT_EQ(executeEnabled.load(), 0);
    EXPECT_EQ(ReadLE16(mmu.mainRam, 0x80), 0x4242);
}

TEST_F(MmuTest, Arm7DebugReadsSeeTheBiosWhateverThePc) {
    WriteLE32(mmu.arm7Bios, 0x3FFC, 0xB105B105);
    // With the program counter outside the BIOS, an ordinary ARM7 data read gets all ones, as the
    // last read here shows. A debug read still gets the contents.
    arm7Cpu.instructionAddress = 0x03800000;
    ReadWatchList = {0x3FFC};
    EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM7, MEM_ACCESS_DEBUG>(0x3FFC)), 0xB105B105u);
    EXPECT_EQ((MemAccess_Read16<ARMCPU_ARM7, MEM_ACCESS_DEBUG>(0x3FFE)), 0xB105);
    EXPECT_EQ(executeEnabled.load(), 1) << "BIOS debug reads bypass the watch lists";
    EXPECT_EQ((MemAccess_Read32<ARMCPU_ARM7, MEM_ACCESS_DATA>(0x3FFC)), 0xFFFFFFFFu);
    EXPECT_EQ(executeEnabled.load(), 0);
}

TEST_F(MmuTest, HookRangeTestUsesAllThreeTiers) {
    // A range is hooked only if it overlaps a region in every tier, and region ends are exclusive.
    // Four bytes at 0x0200003F reach 0x02000042 and hit, two bytes at 0x02000040 stop just before
    // it, and 0x02000800 lies in the broad tier alone.
    HookRegionSet& set = hookRegions[MEMHOOK_WRITE];
    set.broad = {{0x02000000, 0x02001000}};
    set.mid = {{0x02000000, 0x02000100}};
    set.narrow = {{0x02000042, 0x02000043}};
    struct Case {
        u32 addr, size;
        bool hooked;
    };
    const Case cases[] = {{0x02000040, 4, true},  {0x02000042, 1, true},  {0x02000043, 1, false},
                          {0x02000040, 2, false}, {0x02000800, 4, false}, {0x03000000, 4, false},
                          {0x0200003F, 4, true},  {0x01FFFFFF, 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(MemHook_RangeIsHooked(MEMHOOK_WRITE, c.addr, c.size), c.hooked) << std::hex << c.addr;
    // Regions belong to one kind of access: those set for writes do not hook reads.
    EXPECT_FALSE(MemHook_RangeIsHooked(MEMHOOK_READ, 0x02000042, 1));
    // The sets are global, so regions left here would carry over into later tests.
    set = HookRegionSet{};
}

TEST_F(MmuTest, CheatWritesReportMainRamChanges) {
    JitTable jit;
    mmu.mainRam[0x1000] = 0x55;
    // The first argument picks the processor, 0 for the ARM9 and 1 for the ARM7. The result says
    // whether main RAM changed.
    EXPECT_FALSE(Mmu_CheatWrite8(0, 0x02001000, 0x55));
    EXPECT_EQ(jit.ClearedCount(), 0) << "an unchanged value is not rewritten";
    EXPECT_TRUE(Mmu_CheatWrite8(0, 0x02001000, 0x56));
    EXPECT_EQ(mmu.mainRam[0x1000], 0x56);
    EXPECT_TRUE(jit.Cleared(0x1000));

    // Outside the fixed 4 MB window: written through main-RAM addressing, reported unchanged.
    EXPECT_FALSE(Mmu_CheatWrite16(0, 0x02400000, 0xBEEF));
    EXPECT_EQ(ReadLE16(mmu.mainRam, 0), 0xBEEF);
    EXPECT_FALSE(Mmu_CheatWrite32(1, 0x02400004, 0x01020304));
    EXPECT_EQ(ReadLE32(mmu.mainRam, 4), 0x01020304u);

    WriteLE32(mmu.mainRam, 0x200, 0x11223344);
    // Only the low three bytes are written: the 0xAA of the value is dropped and the 0x11 in
    // memory stays.
    EXPECT_TRUE(Mmu_CheatWrite24(0, 0x02000200, 0xAABBCCDD));
    EXPECT_EQ(ReadLE32(mmu.mainRam, 0x200), 0x11BBCCDDu);
    // The change test also ignores the top byte, so 0x11 in memory against 0x00 in the value is no
    // change.
    EXPECT_FALSE(Mmu_CheatWrite24(0, 0x02000200, 0x00BBCCDD));
    EXPECT_TRUE(Mmu_CheatWrite32(0, 0x02000200, 0x1));
    EXPECT_FALSE(Mmu_CheatWrite32(0, 0x02000200, 0x1));
}

TEST_F(MmuTest, WordCheatWritesReadTheOldWordOutsideTheWindowToo) {
    Mmu_Write16_Arm9(IoAddress(REG_IPCFIFOCNT), 0x8000); // FIFOs on
    Mmu_Write16_Arm7(IoAddress(REG_IPCFIFOCNT), 0x8000);
    // The ARM7 sends, so the word waits in the ARM9's receive queue. Bit 0x0100 of the ARM9's
    // control register is set when that queue is empty.
    Mmu_Write32_Arm7(IoAddress(REG_IPCFIFOSEND), 0x12345678);
    ASSERT_EQ(Mmu_Read16_Arm9(IoAddress(REG_IPCFIFOCNT)) & 0x0100, 0) << "a word waits";
    // The narrower forms read only inside the window; the word form takes the waiting word.
    EXPECT_FALSE(Mmu_CheatWrite16(0, IoAddress(REG_IPCFIFORECV), 0));
    EXPECT_EQ(Mmu_Read16_Arm9(IoAddress(REG_IPCFIFOCNT)) & 0x0100, 0);
    // Reading this register removes a word from the queue, so fetching the old value for the
    // comparison has a visible effect even though the call reports no change.
    EXPECT_FALSE(Mmu_CheatWrite32(0, IoAddress(REG_IPCFIFORECV), 0));
    EXPECT_NE(Mmu_Read16_Arm9(IoAddress(REG_IPCFIFOCNT)) & 0x0100, 0) << "receive FIFO empty";
}

TEST_F(MmuTest, CheatWritesGoThroughTheProcessorsView) {
    // The data TCM (ARM9) takes the write, not main RAM, and is outside the window.
    mmu.dtcmBase = 0x02000000;
    Mmu_UpdateTcmWindows();
    EXPECT_TRUE(Mmu_CheatWrite32(0, 0x02000010, 0xA9A9A9A9));
    EXPECT_EQ(ReadLE32(mmu.dtcm, 0x10), 0xA9A9A9A9u);
    EXPECT_EQ(ReadLE32(mmu.mainRam, 0x10), 0u);
    // A 3-byte cheat for the ARM7 still writes through the ARM9's view.
    Mmu_CheatWrite24(1, 0x02000020, 0x00123456);
    EXPECT_EQ(ReadLE32(mmu.dtcm, 0x20), 0x00123456u);
    EXPECT_EQ(ReadLE32(mmu.mainRam, 0x20), 0u);
    // An ARM7 cheat write of the same word goes to main RAM.
    EXPECT_TRUE(Mmu_CheatWrite32(1, 0x02000020, 0x00654321));
    EXPECT_EQ(ReadLE32(mmu.mainRam, 0x20), 0x00654321u);
}
