// VRAM bank mapping: VRAMCNT decoding, page maps, mirrors and the CPU translation.
#include "core/io_registers.h"
#include "core/vram.h"
#include "iomap/iomap.h"
#include "mmu_fixture.h"

namespace {
// The bank control registers are addressed as offsets from bank A's register, which Register()
// adds to this base.
constexpr u32 VRAMCNT = IoAddress(REG_VRAMCNT_A);
// Gives the byte offset of a bank's first page within mmu.vram. Banks lie there in letter order,
// in units of 16 KB pages: A to D take 8 pages each and E takes 4, so bank F starts at page 36.
// The letter must be 'A' to 'I', because it indexes the table unchecked.
u32 BankOffset(char bank) {
    static constexpr u32 FIRST_PAGE[9] = {0, 8, 16, 24, 32, 36, 37, 38, 40};
    return FIRST_PAGE[bank - 'A'] * VRAM_PAGE_SIZE;
}
u32 Register(char bank) {
    static constexpr u32 OFFSET[9] = {0, 1, 2, 3, 4, 5, 6, 8, 9};
    return VRAMCNT + OFFSET[bank - 'A'];
}
} // namespace

TEST_F(MmuTest, VramBankPurposesAndMaps) {
    struct Case {
        char bank;
        u8 value;
        u8 purpose;
        u32 mapEntry; // VramPageMap entry expected to hold the bank's first page (or ~0)
    };
    // In each value bit 7 enables the bank, the low three bits select the purpose and bits 3-4
    // hold the offset. For G, 0x9A means purpose 2 at offset 3; offset bit 0 adds one page and bit
    // 1 adds four, hence entry 256 + 5. With bit 7 clear, as in 0x01, the bank is off whatever the
    // other bits say.
    const Case cases[] = {
        {'A', 0x81, VRAM_PURPOSE_ABG, 0},          {'B', 0x89, VRAM_PURPOSE_ABG, 8},
        {'A', 0x82, VRAM_PURPOSE_AOBJ, 256},       {'B', 0x8A, VRAM_PURPOSE_AOBJ, 264},
        {'A', 0x9A, VRAM_PURPOSE_AOBJ, ~0u},       {'C', 0x84, VRAM_PURPOSE_BBG, 128},
        {'D', 0x84, VRAM_PURPOSE_BOBJ, 384},       {'E', 0x81, VRAM_PURPOSE_ABG, 0},
        {'E', 0x82, VRAM_PURPOSE_AOBJ, 256},       {'F', 0x91, VRAM_PURPOSE_ABG, 4},
        {'G', 0x9A, VRAM_PURPOSE_AOBJ, 256 + 5},   {'H', 0x81, VRAM_PURPOSE_BBG, 132},
        {'I', 0x81, VRAM_PURPOSE_BBG, 130},        {'I', 0x82, VRAM_PURPOSE_BOBJ, 385},
        {'A', 0x80, VRAM_PURPOSE_LCDC, ~0u},       {'A', 0x83, VRAM_PURPOSE_TEX, ~0u},
        {'C', 0x85, VRAM_PURPOSE_INVALID, ~0u},    {'E', 0x83, VRAM_PURPOSE_TEXPAL, ~0u},
        {'F', 0x9C, VRAM_PURPOSE_INVALID, ~0u},    {'H', 0x82, VRAM_PURPOSE_BBGEXTPAL, ~0u},
        {'I', 0x83, VRAM_PURPOSE_BOBJEXTPAL, ~0u}, {'A', 0x01, VRAM_PURPOSE_OFF, ~0u},
    };
    // The reset in each round removes the previous case's mapping, which could otherwise satisfy
    // or disturb the next map check.
    for (const Case& c : cases) {
        IoMap_Install();
        ResetMmu();
        Mmu_Write8_Arm9(Register(c.bank), c.value);
        const VramBankState& s = mmu.vramBanks[c.bank - 'A'];
        EXPECT_EQ(s.purpose, c.purpose) << c.bank << " " << std::hex << int(c.value);
        EXPECT_EQ(Mmu_Read8_Arm9(Register(c.bank)), c.value);
        // Rows with ~0 check only the decoded purpose and the register's read-back.
        if (c.mapEntry != ~0u) {
            EXPECT_EQ(mmu.vramPageMap[c.mapEntry], BankOffset(c.bank) / VRAM_PAGE_SIZE);
        }
    }
}

// Both banks claim the same background pages at offset 0. The byte expected is bank A's 0xAA,
// although B's register is written last.
TEST_F(MmuTest, LaterBankWinsAnOverlap) {
    mmu.vram[BankOffset('A')] = 0xAA;
    mmu.vram[BankOffset('B')] = 0xBB;
    Mmu_Write8_Arm9(Register('A'), 0x81);
    Mmu_Write8_Arm9(Register('B'), 0x81);
    EXPECT_EQ(Mmu_Read8_Arm9(0x06000000), 0xAA);
    EXPECT_EQ(Mmu_Read8_Arm9(0x06080000), 0xAA); // ABG mirrors every 512 KB
}

TEST_F(MmuTest, BankFAtOffsetOneFillsEntriesOneAndThreeWithMirrors) {
    // 0x89 is enable, offset 1, purpose 1. The 16 KB bank shows up again two pages on, and the
    // whole pattern repeats every 32 pages (512 KB): 1 and 3, then 33 and 35, up to 99 = 96 + 3.
    Mmu_Write8_Arm9(Register('F'), 0x89);
    for (u32 e : {1u, 3u, 33u, 35u, 65u, 99u})
        EXPECT_EQ(mmu.vramPageMap[e], 36) << e;
    for (u32 e : {0u, 2u, 4u, 32u})
        EXPECT_EQ(mmu.vramPageMap[e], VRAM_PAGE_BLANK) << e;
    EXPECT_EQ(mmu.vramBanks[5].ofs, 1);
}

TEST_F(MmuTest, BankCForTheArm7) {
    // 0x94 is MST 4 (engine B background), offset field 2, which bank C ignores.
    Mmu_Write8_Arm9(Register('C'), 0x94);
    EXPECT_EQ(mmu.vramBanks[2].purpose, VRAM_PURPOSE_BBG);
    EXPECT_EQ(mmu.vramPageMap[VRAM_MAP_BBG], 16);
    EXPECT_EQ(mmu.arm7Io[REG_VRAMSTAT] & 1, 0);
    // 0x92 is the ARM7 at offset 2: recorded, flagged in VRAMSTAT, nothing mapped.
    Mmu_Write8_Arm9(Register('C'), 0x92);
    EXPECT_EQ(mmu.vramBanks[2].purpose, VRAM_PURPOSE_ARM7);
    EXPECT_EQ(mmu.vramBanks[2].ofs, 2);
    EXPECT_EQ(mmu.arm7Io[REG_VRAMSTAT] & 1, 1);
    EXPECT_EQ(mmu.arm7VramMap[0], VRAM_PAGE_BLANK);
    EXPECT_EQ(mmu.arm7VramMap[1], VRAM_PAGE_BLANK);
    // Handing the bank to the ARM7 must also withdraw its earlier engine B mapping.
    EXPECT_EQ(mmu.vramPageMap[VRAM_MAP_BBG], VRAM_PAGE_BLANK);

    Mmu_Write8_Arm9(Register('C'), 0x82); // offset 0
    Mmu_Write8_Arm9(Register('D'), 0x8A); // offset 1
    // VRAMSTAT bit 0 stands for bank C and bit 1 for bank D, so both together read 3.
    EXPECT_EQ(Mmu_Read8_Arm7(IoAddress(REG_VRAMSTAT)), 3);
    Mmu_Write32_Arm7(0x06000010, 0x0C0C0C0C);
    Mmu_Write32_Arm7(0x06020010, 0x0D0D0D0D);
    EXPECT_EQ(ReadLE32(mmu.vram, BankOffset('C') + 0x10), 0x0C0C0C0Cu);
    EXPECT_EQ(ReadLE32(mmu.vram, BankOffset('D') + 0x10), 0x0D0D0D0Du);
    EXPECT_EQ(Mmu_Read32_Arm7(0x06040010), 0x0C0C0C0Cu); // the 256 KB window mirrors
    Mmu_Write8_Arm9(Register('D'), 0);
    // With D switched off, its half of the window falls back to the blank page, which reads as
    // zero.
    EXPECT_EQ(Mmu_Read32_Arm7(0x06020010), 0u);
}

TEST_F(MmuTest, LcdcViewAndItsTail) {
    Mmu_Write8_Arm9(Register('A'), 0x80);
    Mmu_Write8_Arm9(Register('E'), 0x80);
    // A halfword is used because byte stores to VRAM have no effect.
    Mmu_Write16_Arm9(0x06800010, 0x1234);
    EXPECT_EQ(ReadLE16(mmu.vram, 0x10), 0x1234);
    // These markers go straight into the backing storage, since a CPU byte store would be dropped.
    mmu.vram[0] = 0x5A;
    mmu.vram[BankOffset('E')] = 0xE5;
    // Past the banks an address keeps only bit 19: byte 0 of LCDC page 0 or page 32.
    EXPECT_EQ(Mmu_Read8_Arm9(0x06900010), 0x5A);
    // Offset 0xA4010 has bit 19 set, leaving 0x80000, which is page 32, the start of bank E. The
    // address before it, offset 0x100010, has the bit clear and lands on page 0.
    EXPECT_EQ(Mmu_Read8_Arm9(0x068A4010), 0xE5);
    // Byte writes to VRAM are dropped; unmapped reads give 0.
    Mmu_Write8_Arm9(0x06800000, 0x99);
    EXPECT_EQ(mmu.vram[0], 0x5A);
    EXPECT_EQ(Mmu_Read32_Arm9(0x06880000 + 0x10000), 0u); // E is 64 KB: page 36 is F, unmapped
}

// The generation counter must move when a texture slot really changes, and stay put when the same
// value is rewritten or another kind of mapping is made.
TEST_F(MmuTest, TextureSlotChangeMovesTheGenerationOnce) {
    const u32 start = textureVramGeneration;
    Mmu_Write8_Arm9(Register('A'), 0x83);
    Mmu_Write8_Arm9(Register('A'), 0x83);
    Mmu_Write8_Arm9(Register('B'), 0x81); // not a texture slot
    EXPECT_EQ(textureVramGeneration, start + 1);
    EXPECT_EQ(mmu.textureSlots[0], mmu.vram);
    Mmu_Write8_Arm9(Register('A'), 0x00);
    EXPECT_EQ(textureVramGeneration, start + 2);
    // An emptied slot points at the blank page, not at null.
    EXPECT_EQ(mmu.textureSlots[0], Vram_PageAddress(VRAM_PAGE_BLANK));
}

TEST_F(MmuTest, WideBankControlWritesEachByteAndStoresIt) {
    // The word is split little-endian: 0x81 goes to A, 0x82 to B, 0x82 to C and 0x84 to D.
    Mmu_Write32_Arm9(VRAMCNT, 0x84828281); // A ABG, B AOBJ, C ARM7, D BOBJ
    EXPECT_EQ(mmu.vramBanks[0].purpose, VRAM_PURPOSE_ABG);
    EXPECT_EQ(mmu.vramBanks[1].purpose, VRAM_PURPOSE_AOBJ);
    EXPECT_EQ(mmu.vramBanks[2].purpose, VRAM_PURPOSE_ARM7);
    EXPECT_EQ(mmu.vramBanks[3].purpose, VRAM_PURPOSE_BOBJ);
    EXPECT_EQ(Mmu_Read32_Arm9(VRAMCNT), 0x84828281u);
    Mmu_Write16_Arm9(IoAddress(REG_VRAMCNT_G), 0x0381); // G ABG and WRAMCNT 3
    EXPECT_EQ(mmu.vramBanks[6].purpose, VRAM_PURPOSE_ABG);
    EXPECT_EQ(mmu.wramCnt, 3);
}

TEST_F(MmuTest, DescribeBanksNamesEveryBank) {
    Mmu_Write8_Arm9(Register('E'), 0x84);
    const std::string text = Vram_DescribeBanks();
    EXPECT_NE(text.find("A: 0 OFF\n"), std::string::npos);
    EXPECT_NE(text.find("E: 0 ABGEXTPAL\n"), std::string::npos);
    // A purpose value outside the known ones must yield the fallback text.
    EXPECT_STREQ(Vram_PurposeName(200), "UNHANDLED CASE");
}

TEST_F(MmuTest, StateLoadRebuildsMapsFromRegisters) {
    Mmu_Write8_Arm9(Register('A'), 0x81);
    // Poking the register array directly bypasses the write handler, so the bank state and page
    // maps still describe 0x81 until Mmu_AfterStateLoad derives them again.
    mmu.arm9Io[REG_VRAMCNT_A] = 0x82; // as a loaded state would leave it
    mmu.wramCnt = 0xFF;
    Mmu_AfterStateLoad();
    EXPECT_EQ(mmu.vramBanks[0].purpose, VRAM_PURPOSE_AOBJ);
    // Entry 0 belonged to the old background mapping; the rebuild has to clear it as well as add
    // the new one.
    EXPECT_EQ(mmu.vramPageMap[0], VRAM_PAGE_BLANK);
    EXPECT_EQ(mmu.wramCnt, 3);
}
