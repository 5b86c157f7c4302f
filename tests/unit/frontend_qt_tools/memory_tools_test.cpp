// The memory viewer's regions and dumps and the register viewer's tables, without a window: the
// console is started, a small game image loaded, and memory read and written through the regions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "addons/loaded_rom.h"
#include "core/MMU.h"
#include "core/corestate.h"
#include "core/memhooks.h"
#include "core/settings.h"
#include "firmware/flash.h"
#include "frontend/qt/tools/disassembler_model.h"
#include "frontend/qt/tools/io_register_tables.h"
#include "frontend/qt/tools/logic/ram_watch.h"
#include "frontend/qt/tools/memory_dumps.h"
#include "frontend/qt/tools/memory_regions.h"
#include "support/image_builder.h"
#include "support/temp_dir.h"
#include "system/system.h"
#include "unit/frontend_qt_tools/card_fixture.h"
#include "unit/frontend_qt_tools/console_fixture.h"

namespace {
// Reads in binary, so the bytes arrive unchanged and offsets into the string match offsets in the
// file. A file that cannot be opened gives an empty string, which the callers notice through their
// size or content checks.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class MemoryToolsTest : public ConsoleTest {
  protected:
    // A game image of size bytes, loaded; its bytes from 0x1000 on count up.
    void LoadGame(u32 size) {
        // padTo asks the builder for the wanted length, and the resize after it makes the length
        // exactly size whatever came back, so tests can rely on where the image ends.
        support::ImageSpec spec;
        spec.padTo = size;
        std::vector<u8> image = support::MakeImage(spec);
        image.resize(size);
        // Each byte is the low eight bits of its own offset, so the expected value follows from
        // the address: 0x1FFC holds 0xFC and 0x2344 holds 0x44. What lies below 0x1000 stays as
        // the builder made it, because the loader needs it.
        for (u32 i = 0x1000; i < size; i++)
            image[i] = (u8)i;
        const std::string path = dir / "game.nds";
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // flushed and closed before LoadRom opens it.
        std::ofstream(path, std::ios::binary).write((const char*)image.data(), (std::streamsize)image.size());
        // A failed ASSERT returns from this helper, not from the test that called it, so the test
        // would run on without its game.
        ASSERT_GT(LoadRom(path.c_str()), 0);
    }
    TempDir dir;
};
} // namespace

TEST_F(MemoryToolsTest, RegionListHasTheFiveSpaces) {
    const auto& list = MemoryRegionList();
    ASSERT_EQ(list.size(), 5u);
    static const struct {
        const char* shortName;
        const char* longName;
        u32 start, size;
    } expected[5] = {{"ARM9", "ARM9 memory", 0x02000000, 0x01000000},
                     {"ARM7", "ARM7 memory", 0x02000000, 0x01000000},
                     {"Firmware", "Firmware", 0, 0x40000},
                     {"CartROM", "Cartridge ROM", 0, 0xFFFFFFF0},
                     {"Full", "Full dump", 0, 0xFFFFFFF0}};
    // A region's kind is also its index in the list, so reordering the list without changing the
    // kinds breaks this test.
    for (u32 i = 0; i < 5; i++) {
        EXPECT_STREQ(list[i].shortName, expected[i].shortName);
        EXPECT_STREQ(list[i].longName, expected[i].longName);
        EXPECT_EQ(list[i].kind, i);
        EXPECT_EQ(list[i].size, expected[i].size);
    }
}

TEST_F(MemoryToolsTest, Arm7ReadsTheBiosDirectly) {
    mmu.arm7Bios[0x3FFE] = 0x5A;
    mmu.arm7Bios[0x3FFF] = 0xA5;
    u8 b[4];
    // The read begins two bytes before 0x4000 and runs over it. The first two bytes must be the
    // ones just put at the end of the BIOS array; the other two are not checked.
    MemRegion_Read(b, MEMREGION_ARM7, 0x3FFE, 4);
    EXPECT_EQ(b[0], 0x5A);
    EXPECT_EQ(b[1], 0xA5);
}

TEST_F(MemoryToolsTest, Arm9ReadsAndWritesMainRam) {
    // Three stores of four, two and one bytes lie end to end from 0x100 to 0x106, so one read of
    // seven bytes checks the byte order of all three widths: 0x11223344 comes back as 44 33 22 11.
    MemRegion_Write32(MEMREGION_ARM9, 0x02000100, 0x11223344);
    MemRegion_Write16(MEMREGION_ARM9, 0x02000104, 0xBEEF);
    MemRegion_Write8(MEMREGION_ARM9, 0x02000106, 0x7F);
    u8 b[7];
    MemRegion_Read(b, MEMREGION_ARM9, 0x02000100, 7);
    const u8 want[7] = {0x44, 0x33, 0x22, 0x11, 0xEF, 0xBE, 0x7F};
    EXPECT_EQ(0, std::memcmp(b, want, 7));
}

// The tool windows read as the debugger peeks: a read breakpoint on an address they show never
// stops the game, whichever window paints it.
TEST_F(MemoryToolsTest, ToolReadsNeverTripAReadBreakpoint) {
    // The RAM watch case below expects exactly this word, which shows that its read really reached
    // memory and did not merely avoid the breakpoint.
    Mmu_Write32_Arm9(0x02000100, 0xE3A00001);
    // reader names the case in a failure message, watched is the address given a read breakpoint,
    // and read does what the window would do. The watched address need not be the first one read:
    // 0x02000102 is the third byte of a read at 0x02000100, and 0x4000 the third of one at 0x3FFE.
    struct Case {
        const char* reader;
        u32 watched;
        std::function<void()> read;
    } cases[] = {
        {"memory viewer ARM9", 0x02000102,
         [] {
             u8 b[4];
             MemRegion_Read(b, MEMREGION_ARM9, 0x02000100, 4);
         }},
        {"memory viewer ARM7", 0x4000,
         [] {
             u8 b[4];
             MemRegion_Read(b, MEMREGION_ARM7, 0x3FFE, 4);
         }},
        {"memory viewer full", 0x02000101, [] { (void)MemRegion_ReadByte(MEMREGION_FULL, 0x02000101); }},
        {"RAM watch", 0x02000100,
         [] {
             RamWatchList w;
             WatchEntry e;
             e.address = 0x02000100;
             e.sizeCode = 'd';
             e.typeCode = 'h';
             EXPECT_EQ(w.ReadWatchValue(e), 0xE3A00001u);
         }},
        {"disassembly", 0x02000100,
         [] {
             DisassemblerModel m(0);
             m.GoTo("2000100");
             (void)m.Rows(4);
         }},
    };
    for (const Case& c : cases) {
        // The list and the run flag are set afresh for each case, so a reader that stops the game
        // fails under its own name and does not spoil the next case.
        ReadWatchList = {c.watched};
        executeEnabled.store(1);
        c.read();
        EXPECT_EQ(executeEnabled.load(), 1) << c.reader;
    }
    // The list is shared with the rest of the program, so a breakpoint left here would still be
    // set for whatever runs next.
    ReadWatchList.clear();
}

TEST_F(MemoryToolsTest, FullRegionWritesBothProcessors) {
    // Each processor has its own register at this address, so both are read back. Writing 1 and
    // then 0 shows that both follow the write, whatever they held before, and leaves them at zero.
    MemRegion_Write16(MEMREGION_FULL, 0x04000208, 1);
    EXPECT_EQ(Mmu_Read16_Arm9(0x04000208), 1);
    EXPECT_EQ(Mmu_Read16_Arm7(0x04000208), 1);
    MemRegion_Write16(MEMREGION_FULL, 0x04000208, 0);
    EXPECT_EQ(Mmu_Read16_Arm9(0x04000208), 0);
    EXPECT_EQ(Mmu_Read16_Arm7(0x04000208), 0);
    // Outside its range the Full region reads zeros.
    EXPECT_EQ(MemRegion_ReadByte(MEMREGION_FULL, 0xFFFFFFF0), 0);
}

TEST_F(MemoryToolsTest, FirmwareIsReadAndWrittenInPlaceAndNeverPastItsEnd) {
    firmwareFlash.image[0x3FFFF] = 0x9C;
    EXPECT_EQ(MemRegion_ReadByte(MEMREGION_FIRMWARE, 0x3FFFF), 0x9C);
    EXPECT_EQ(MemRegion_ReadByte(MEMREGION_FIRMWARE, 0x40000), 0);
    const u32 sizeField = firmwareFlash.size; // the field behind the image
    // Two of the four bytes fit: 0xDD goes to 0x3FFFE and 0xCC to 0x3FFFF. 0xBB and 0xAA would
    // land at 0x40000 and 0x40001, behind the image, and have to be dropped.
    MemRegion_Write32(MEMREGION_FIRMWARE, 0x3FFFE, 0xAABBCCDD);
    EXPECT_EQ(firmwareFlash.image[0x3FFFE], 0xDD);
    EXPECT_EQ(firmwareFlash.image[0x3FFFF], 0xCC);
    EXPECT_EQ(firmwareFlash.size, sizeField);
}

TEST_F(MemoryToolsTest, GameImageReadsZerosPastItsEndAndWithoutAGame) {
    LoadGame(0x2000);
    u8 b[8];
    // The buffer starts as 0xEE so that zeros found afterwards must have been written by the read.
    // A read that left the tail alone would fail here.
    std::memset(b, 0xEE, sizeof(b));
    // Four of the eight bytes are in the 0x2000-byte image, at 0x1FFC to 0x1FFF; the rest are past
    // its end.
    MemRegion_Read(b, MEMREGION_CARTROM, 0x1FFC, 8);
    const u8 want[8] = {0xFC, 0xFD, 0xFE, 0xFF, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(b, want, 8));
    // The plain file reader writes nothing: the user's file stays as it is.
    MemRegion_Write8(MEMREGION_CARTROM, 0x1000, 0x42);
    MemRegion_Read(b, MEMREGION_CARTROM, 0x1000, 1);
    EXPECT_EQ(b[0], 0x00);
    CloseRomImage();
    std::memset(b, 0xEE, sizeof(b));
    MemRegion_Read(b, MEMREGION_CARTROM, 0x1000, 8);
    for (u8 v : b)
        EXPECT_EQ(v, 0);
    MemRegion_Write32(MEMREGION_CARTROM, 0, 1); // no game: nothing happens
    EXPECT_FALSE(MemRegion_IsEditable(MEMREGION_CARTROM, 0));
}

// The game image is read-only: its readers write nothing.
TEST_F(MemoryToolsTest, EditableAddresses) {
    LoadGame(0x2000);
    // The ARM7 rows sit on both sides of each edge of its closed range, 0x04800000 to 0x0480FFFF.
    // The ARM9 row has the same address as the range's start and stays editable, so the rule
    // depends on the region as well as the address.
    static const struct {
        u32 region, address;
        bool editable;
    } cases[] = {
        {MEMREGION_ARM7, 0x047FFFFF, true},  {MEMREGION_ARM7, 0x04800000, false},
        {MEMREGION_ARM7, 0x0480FFFF, false}, {MEMREGION_ARM7, 0x04810000, true},
        {MEMREGION_ARM9, 0x04800000, true},  {MEMREGION_CARTROM, 0, false},
        {MEMREGION_CARTROM, 0x1FFF, false},  {MEMREGION_CARTROM, 0x2000, false},
        {MEMREGION_FIRMWARE, 0x3FFFF, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemRegion_IsEditable(c.region, c.address), c.editable) << std::hex << c.address;
}

// Address 0 of the game image is the card's byte 0 as the loader reads it, whether the file
// holds the card behind a .ds.gba prefix or not, streamed or read whole; its dump is the card.
TEST_F(MemoryToolsTest, GameImageStartsAtTheCardsFirstByte) {
    static const struct {
        const char* what;
        bool dsGba, homebrew;
    } cases[] = {
        {"streamed .ds.gba", true, false},
        {"streamed .nds", false, false},
        {".ds.gba read whole", true, true},
    };
    for (const auto& c : cases) {
        const std::string path = dir / (c.dsGba ? "card.ds.gba" : "card.nds");
        const std::vector<u8> card = WriteCardFile(path, 0x6000, c.dsGba, c.homebrew);
        ASSERT_GT(LoadRom(path.c_str()), 0) << c.what;
        // Makes sure the case took the path it is named after: an image pointer is set when the
        // file was read whole and is null when it is streamed.
        ASSERT_EQ(loadedRom.image != nullptr, c.homebrew) << c.what;
        u8 b[16];
        MemRegion_Read(b, MEMREGION_CARTROM, 0, 16);
        EXPECT_EQ(b[0], card[0]) << c.what;
        EXPECT_EQ(ReadLE32(b, 0), ReadRomWordPadded(0)) << c.what;
        EXPECT_EQ(0, std::memcmp(b, card.data(), 16)) << c.what;
        // The card ends at 0x6000, so eight bytes come from it and eight lie beyond. The array
        // below names the first eight, and C++ sets the remaining elements to zero.
        MemRegion_Read(b, MEMREGION_CARTROM, 0x5FF8, 16);
        const u8 tail[16] = {0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
        EXPECT_EQ(0, std::memcmp(b, tail, 16)) << c.what << ": the card's end, then zeros";
        std::string why;
        const std::string dump = dir / "card.bin";
        ASSERT_TRUE(MemDump_All(dump, MEMREGION_CARTROM, why)) << why;
        // The dump is compared with the card, not with the file, so a .ds.gba prefix in the dump
        // would fail.
        EXPECT_EQ(ReadFile(dump), std::string(card.begin(), card.end())) << c.what;
        // The first and third cases use the same path, so the image is closed before that file is
        // written again.
        CloseRomImage();
    }
}

TEST_F(MemoryToolsTest, TextDumpsAppendAndFollowTheDisplayMode) {
    // The values sit on the borders of the text column: 0x7F and 0x80, then 0 and 0x20. The first
    // two pairs also show the byte order, 34 12 reading as 1234 in halfwords.
    const u8 bytes[16] = {0x34, 0x12, 0x7F, 0x80, 'A', 'B', 0, 0x20, 1, 2, 3, 4, 5, 6, 7, 8};
    for (u32 i = 0; i < 16; i++)
        MemRegion_Write8(MEMREGION_ARM9, 0x02000200 + i, bytes[i]);
    const std::string path = dir / "dump.txt";
    std::string why;
    ASSERT_TRUE(MemDump_AppendText(path, MEMREGION_ARM9, 0x02000200, 1, why)) << why;
    ASSERT_TRUE(MemDump_AppendText(path, MEMREGION_ARM9, 0x02000200, 0, why)) << why;
    std::istringstream text(ReadFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 32u);
    // 0x7F is shown as itself, 0x80 and bytes below 0x20 as dots.
    EXPECT_EQ(lines[0], "02000200\t\t1234 807F 4241 2000 0201 0403 0605 0807 \t\t4.\x7F.AB. ........");
    EXPECT_EQ(lines[1].substr(0, 10), "02000210\t\t");
    EXPECT_EQ(lines[16].substr(0, 26), "02000200\t\t34 12 7F 80 41 4");
    // Words mode ends its values with three tabs.
    const std::string words = MemDump_PageText(MEMREGION_ARM9, 0x02000200, 2);
    // 46 characters are the eight-digit address, two tabs and four values of eight digits with a
    // space after each: 8 + 2 + 4 * 9.
    EXPECT_EQ(words.substr(0, 46), "02000200\t\t807F1234 20004241 04030201 08070605 ");
    EXPECT_EQ(words.substr(46, 3), "\t\t\t");
}

TEST_F(MemoryToolsTest, RawDumpsAppendThePage) {
    const std::string path = dir / "page.bin";
    std::string why;
    ASSERT_TRUE(MemDump_AppendRaw(path, MEMREGION_FIRMWARE, 0x100, why));
    ASSERT_TRUE(MemDump_AppendRaw(path, MEMREGION_FIRMWARE, 0x100, why));
    const std::string data = ReadFile(path);
    ASSERT_EQ(data.size(), 512u);
    // Compares the second 256 bytes, which exist only if the second call appended to the file
    // instead of replacing it.
    EXPECT_EQ(0, std::memcmp(data.data() + 256, firmwareFlash.image + 0x100, 256));
}

TEST_F(MemoryToolsTest, DumpAllWritesTheRightImageForEachRegion) {
    // The size is no multiple of 256 or 512, so a dump rounded up to a whole page or sector would
    // show in the size check below.
    LoadGame(0x2345);
    MemRegion_Write32(MEMREGION_ARM9, 0x02000000, 0xCAFEF00D);
    std::string why;
    const std::string a9 = dir / "a9.bin", a7 = dir / "a7.bin", fw = dir / "fw.bin", rom = dir / "rom.bin";
    ASSERT_TRUE(MemDump_All(a9, MEMREGION_ARM9, why)) << why;
    ASSERT_TRUE(MemDump_All(a7, MEMREGION_ARM7, why)) << why;
    const std::string image = ReadFile(a9);
    EXPECT_EQ(image.size(), 0xF08000u);
    EXPECT_EQ(image, ReadFile(a7)); // the same processor image for both regions
    EXPECT_EQ((u8)image[0], 0x0D);
    EXPECT_EQ((u8)image[3], 0xCA);
    ASSERT_TRUE(MemDump_All(fw, MEMREGION_FIRMWARE, why));
    const std::string firmware = ReadFile(fw);
    ASSERT_EQ(firmware.size(), 0x40000u);
    EXPECT_EQ(0, std::memcmp(firmware.data(), firmwareFlash.image, 0x40000));
    // The game image: its own size, not the region's 4 GB.
    ASSERT_TRUE(MemDump_All(rom, MEMREGION_CARTROM, why));
    const std::string game = ReadFile(rom);
    ASSERT_EQ(game.size(), 0x2345u);
    EXPECT_EQ((u8)game[0x2344], 0x44);
    // Asks for the size alone, since dumping this region would write almost 4 GB.
    EXPECT_EQ(MemDump_AllSize(MEMREGION_FULL), 0xFFFFFFF0u);
}

TEST_F(MemoryToolsTest, DumpsThatCannotBeWrittenSaySoAndTouchNothing) {
    std::string why;
    EXPECT_FALSE(MemDump_All(dir / "missing/x.bin", MEMREGION_FIRMWARE, why));
    EXPECT_NE(why.find("cannot open"), std::string::npos);
    // Emptied so that the next check cannot pass on the message left by the first call.
    why.clear();
    EXPECT_FALSE(MemDump_AppendText(dir / "missing/x.txt", MEMREGION_ARM9, 0x02000000, 0, why));
    EXPECT_FALSE(why.empty());
    CloseRomImage();
    const std::string rom = dir / "rom.bin";
    EXPECT_FALSE(MemDump_All(rom, MEMREGION_CARTROM, why));
    EXPECT_EQ(why, "no game is loaded");
    // The missing game has to be noticed before the output is opened, as opening it for writing
    // would leave an empty file behind.
    EXPECT_FALSE(std::ifstream(rom).good()); // no file made
    EXPECT_EQ(MemDump_AllSize(MEMREGION_CARTROM), 0u);
}

TEST(IoRegisterTables, ShapeOfBothTables) {
    static const struct {
        int cpu;
        size_t endIndex;
        int headings;
    } tables[] = {{0, 101, 8}, {1, 21, 4}};
    for (const auto& t : tables) {
        const auto& table = IoRegTable(t.cpu);
        ASSERT_EQ(table.size(), t.endIndex + 1);
        EXPECT_EQ(table[t.endIndex].kind, IOREG_END);
        int headings = 0;
        for (size_t i = 0; i < t.endIndex; i++) {
            const IoRegEntry& e = table[i];
            if (e.kind == IOREG_REGISTER) {
                EXPECT_TRUE(e.sizeOrCount == 2 || e.sizeOrCount == 4) << e.name;
                // A field may end on the register's last bit but not beyond it: bit 31 with width
                // 1 gives 32, which a 4-byte register just allows.
                for (const IoRegBitField& f : e.fields)
                    EXPECT_LE(f.firstBit + f.width, e.sizeOrCount * 8) << e.name << " " << f.description;
                continue;
            }
            headings++;
            // A heading's count is the registers it lists.
            int listed = 0;
            // A category's count stops at the next category, while the heading of the whole table
            // skips over categories and counts on to the end entry. For the first table that is
            // 101 entries less 8 headings, 93 registers.
            for (size_t j = i + 1; j < t.endIndex; j++) {
                if (table[j].kind == IOREG_CATEGORY) {
                    if (e.kind == IOREG_CATEGORY) break;
                    continue;
                }
                listed++;
            }
            EXPECT_EQ(listed, e.sizeOrCount) << e.name;
        }
        EXPECT_EQ(headings, t.headings);
    }
}

TEST(IoRegisterTables, NamedEntries) {
    // Entries are found by position, so adding or removing one in the middle of a table moves
    // those after it and the indices here must follow. size is in bytes.
    static const struct {
        int cpu;
        size_t index;
        const char* name;
        u32 address;
        int size;
        size_t fields;
    } cases[] = {
        {0, 2, "DISPSTAT", 0x04000004, 2, 8},
        {0, 5, "[A]DISPCNT", 0x04000000, 4, 23},
        {0, 34, "[A]WININ", 0x04000048, 2, 12},
        {0, 35, "[A]WINOUT", 0x0400004A, 2, 12},
        {0, 41, "[A]MASTER_BRIGHT", 0x0400006C, 2, 2},
        {0, 43, "[B]DISPCNT", 0x04001000, 4, 18},
        {0, 72, "[B]WININ", 0x04001048, 2, 12},
        {0, 78, "[B]MASTER_BRIGHT", 0x0400106C, 2, 2},
        {0, 80, "GXSTAT", 0x04000600, 4, 12},
        {0, 84, "DMA0CNT", 0x040000B8, 4, 8},
        {0, 100, "IF", 0x04000214, 4, 19},
        {1, 7, "IF", 0x04000214, 4, 22},
        {1, 9, "DMA0SAD", 0x040000B0, 4, 1},
    };
    for (const auto& c : cases) {
        const IoRegEntry& e = IoRegTable(c.cpu)[c.index];
        EXPECT_STREQ(e.name, c.name) << c.index;
        EXPECT_EQ(e.address, c.address) << c.name;
        EXPECT_EQ(e.sizeOrCount, c.size) << c.name;
        EXPECT_EQ(e.fields.size(), c.fields) << c.name;
    }
    EXPECT_EQ(IoRegTable(1)[9].fields[0].width, 27); // the ARM7's DMA addresses are 27 bits
    EXPECT_EQ(IoRegTable(0)[82].fields[0].width, 28);
    // A heading takes two lines plus one for each register it lists, 2 + 93; a register takes
    // three plus one for each field, so DISPSTAT with its 8 fields needs 11.
    EXPECT_EQ(IoReg_EntryLines(IoRegTable(0)[0]), 95);
    EXPECT_EQ(IoReg_EntryLines(IoRegTable(0)[2]), 11);
}
