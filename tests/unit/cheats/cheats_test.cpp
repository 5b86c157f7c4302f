// The cheat file's lines, typed code text and the Action Replay interpreter on the reset
// memory map (main RAM is where the cheat writes report changes).
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cheats/cheats.h"
#include "core/MMU.h"
#include "core/settings.h"
#include "iomap/iomap.h"
#include "support/temp_dir.h"

namespace {

struct LineCase {
    const char* line;
    u8 type, enabled, size;
    u32 count, first, second;
    const char* description;
    const char* savedAs; // null: written back unchanged
};

TEST(CheatFileLine, ParsesAndWritesBack) {
    const LineCase cases[] = {
        {"AR 1 0123456789ABCDEF,FEDCBA9876543210 ;two codes", 1, 1, 0, 2, 0x01234567, 0x89ABCDEF, "two codes",
         nullptr},
        {"DS 0 2211AA0000000063 ;lives", 0, 0, 2, 1, 0x0211AA00, 0x63, "lives", nullptr},
        {"DS 1 F200000000000001", 0, 1, 3, 1, 0x02000000, 1, "", "DS 1 3200000000000001 ;"},
        // Codebreaker entries are kept, so a save does not lose them.
        {"CB 1 9000000000001234 ;cb", 2, 1, 0, 1, 0x90000000, 0x1234, "cb", nullptr},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        CheatEntry e;
        std::string why;
        ASSERT_TRUE(CheatList::ParseLine(c.line, e, why)) << why;
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.enabled, c.enabled);
        EXPECT_EQ(e.size, c.size);
        EXPECT_EQ(e.count, c.count);
        EXPECT_EQ(e.codes[0][0], c.first);
        EXPECT_EQ(e.codes[0][1], c.second);
        EXPECT_EQ(e.description, c.description);
        EXPECT_EQ(CheatList::FormatLine(e), c.savedAs ? c.savedAs : c.line);
    }
}

TEST(CheatFileLine, RefusesBadCodeText) {
    const std::string tooLong = "AR 1 " + std::string(CHEAT_MAX_DIGITS + 16, '1');
    const struct {
        std::string line, why;
    } cases[] = {
        {"AR 1 1234 ;short", "Syntax error"},
        {"AR 1 ;nothing", "Syntax error"},
        {"DS 1 0200000000000001,0200000400000002", "Too many values for internal cheat"},
        {tooLong, "Syntax error"},
        {"; a comment", ""},
        {"Name=GAME", ""},
        {"XX 1 0200000000000001", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        CheatEntry e;
        std::string why;
        EXPECT_FALSE(CheatList::ParseLine(c.line, e, why));
        EXPECT_EQ(why, c.why);
    }
}

TEST(CheatCodeText, TypedText) {
    CheatEntry e;
    EXPECT_TRUE(CheatList::ParseCodeText("0000000O 1234abcd", e));
    EXPECT_EQ(e.count, 1u);
    EXPECT_EQ(e.codes[0][0], 0u);
    EXPECT_EQ(e.codes[0][1], 0x1234ABCDu);
    EXPECT_FALSE(CheatList::ParseCodeText("123456789ABCDEF", e));
    EXPECT_FALSE(CheatList::ParseCodeText(std::string(CHEAT_MAX_DIGITS + 16, '2'), e));
    EXPECT_TRUE(CheatList::ParseCodeText(std::string(CHEAT_MAX_DIGITS, '2'), e));
    EXPECT_EQ(e.count, CHEAT_MAX_PAIRS);
}

TEST(CheatFile, SaveAndLoadKeepEveryKind) {
    const TempDir dir;
    const std::string path = dir / "cheats_roundtrip.vlc";
    CheatList list;
    list.SetFilePath(path);
    ASSERT_TRUE(list.AddActionReplay("02000000 00000001", "ar", true));
    ASSERT_TRUE(list.AddCodeBreaker("12345678 9ABCDEF0", "cb  ", false));
    list.AddInternal(1, 0x02000010, 0xBEEF, "ds", true);
    std::string error;
    ASSERT_TRUE(list.Save(&error)) << error;
    CheatList read;
    read.SetFilePath(path);
    ASSERT_TRUE(read.Load());
    ASSERT_EQ(read.Count(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(CheatList::FormatLine(read.At(i)), CheatList::FormatLine(list.At(i)));
        EXPECT_EQ(read.At(i).type, list.At(i).type);
    }
    std::remove(path.c_str());
    // A path that cannot be written is reported.
    list.SetFilePath(dir / "no/such/folder/x.vlc");
    EXPECT_FALSE(list.Save(&error));
}

// Only a bounded regular file is read: a folder, a pipe, a device or a file beyond 16 MiB is
// refused with the reason and the list kept; one endless line is skipped, the next still read.
TEST(CheatFile, LoadTakesOnlyBoundedRegularFiles) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / ("cheats_bounds_" + std::to_string(getpid()));
    fs::create_directories(dir / "folder");
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = (dir / "huge.vlc").string();
    {
        std::ofstream f(huge);
        f << "AR 1 0200000000000001 ;first\n";
    }
    fs::resize_file(huge, CHEAT_FILE_MAX + 1); // sparse: no disk is used
    const struct {
        std::string path, why;
    } refused[] = {
        {(dir / "folder").string(), "folder"},
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {huge, "larger than 16 MiB"},
        {(dir / "missing.vlc").string(), "does not exist"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        CheatList list;
        list.AddInternal(0, 0x02000000, 1, "kept", true);
        list.SetFilePath(c.path);
        std::string error;
        EXPECT_FALSE(list.Load(&error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        ASSERT_EQ(list.Count(), 1u);
        EXPECT_EQ(list.At(0).description, "kept");
    }

    const std::string longLine = (dir / "long.vlc").string();
    {
        std::ofstream f(longLine);
        f << "AR 1 " << std::string(4 * CHEAT_LINE_MAX, '0') << "\nAR 1 0200000000000001 ;after";
    }
    CheatList list;
    list.SetFilePath(longLine);
    ASSERT_TRUE(list.Load());
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.At(0).description, "after");
    fs::remove_all(dir);
}

// A file whose lines are all unusable is refused, naming the first, and is never written over
// by the list it was not read into; a file of other lines is no such file.
TEST(CheatFile, AFileOfNoUsableCheatIsRefusedAndKept) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / ("cheats_unusable_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "notes.vlc").string();
    const std::string text = "; my notes\nbuy milk\nDS 1 12 ;short\n";
    {
        std::ofstream f(path);
        f << text;
    }
    CheatList list;
    list.SetFilePath(path);
    std::string error;
    EXPECT_FALSE(list.Load(&error));
    EXPECT_TRUE(list.Refused());
    EXPECT_EQ(error, "it holds no usable cheat: line 2 (\"buy milk\") does not start with DS, AR or CB");
    list.AddInternal(0, 0x02000000, 1, "new", true);
    EXPECT_FALSE(list.Save(&error));
    EXPECT_NE(error.find("not written over"), std::string::npos) << error;
    list.SetFilePath(path); // the same file named again (a dialog cancelled) is still kept
    EXPECT_FALSE(list.Save(&error));
    std::ifstream back(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), text);
    // Another file for the list: saved as usual.
    list.SetFilePath((dir / "other.vlc").string());
    EXPECT_TRUE(list.Save(&error)) << error;
    fs::remove_all(dir);
}

// An entry holds its own codes, not room for the most a cheat may have: a list of many short
// cheats stays small.
TEST(CheatFile, EntriesTakeTheRoomOfTheirCodes) {
    const std::string path = ::testing::TempDir() + "cheats_many_" + std::to_string(getpid()) + ".vlc";
    constexpr int ENTRIES = 4000;
    {
        std::ofstream f(path);
        for (int i = 0; i < ENTRIES; i++)
            f << "AR 1 02000000" << std::hex << (0x10000000 + i) << " ;c\n";
    }
    CheatList list;
    list.SetFilePath(path);
    const size_t before = mallinfo2().uordblks;
    ASSERT_TRUE(list.Load());
    const size_t used = mallinfo2().uordblks - before;
    ASSERT_EQ(list.Count(), (size_t)ENTRIES);
    EXPECT_EQ(list.At(ENTRIES - 1).codes.size(), 1u);
    EXPECT_LT(used, (size_t)ENTRIES * 256) << "bytes per entry: " << used / ENTRIES;
    std::remove(path.c_str());
}

class ActionReplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        IoMap_Install();
        ResetMmu();
        coreSettings.cheatsDisabled = false;
    }
    static u32 Ram32(u32 a) { return ReadLE32(mmu.mainRam, a & 0x3FFFFF); }
    static bool Run(const std::string& text) {
        CheatEntry e;
        EXPECT_TRUE(CheatList::ParseCodeText(text, e)) << text;
        e.type = CHEAT_KIND_ACTION_REPLAY;
        return ActionReplay_Execute(e);
    }
};

TEST_F(ActionReplayTest, PlainWritesReportChangesOfMainRam) {
    EXPECT_TRUE(Run("02345678 000000AA"));
    EXPECT_EQ(Ram32(0x02345678), 0xAAu);
    EXPECT_FALSE(Run("02345678 000000AA")) << "the same value again changes nothing";
    EXPECT_TRUE(Run("12000100 0000BEEF 22000104 00000077"));
    EXPECT_EQ(ReadLE16(mmu.mainRam, 0x100), 0xBEEF);
    EXPECT_EQ(mmu.mainRam[0x104], 0x77);
}

TEST_F(ActionReplayTest, ConditionalsSkipToTheirEndAndNest) {
    WriteLE32(mmu.mainRam, 0x200, 5);
    // 5 == 5 runs; inside, 5 != 5 fails and its nested block is skipped, then the outer runs on.
    Run("52000200 00000005 "
        "62000200 00000005 "
        "52000200 00000005 " // nested in a skipped block: not evaluated
        "02000300 00000001 "
        "D0000000 00000000 "
        "02000304 00000002 "
        "D0000000 00000000 "
        "02000308 00000003 "
        "D0000000 00000000 "
        "0200030C 00000004");
    EXPECT_EQ(Ram32(0x300), 0u);
    EXPECT_EQ(Ram32(0x304), 0u);
    EXPECT_EQ(Ram32(0x308), 3u);
    EXPECT_EQ(Ram32(0x30C), 4u);
}

TEST_F(ActionReplayTest, LoopRunsCountPlusOneTimes) {
    // C0 count 3; data += 1; D6 writes data at offset and steps the offset by 4; D2 ends and resets.
    Run("D3000000 02000400 C0000000 00000003 D4000000 00000001 D6000000 00000000 D2000000 00000000 "
        "D6000000 02000500");
    for (u32 k = 0; k < 4; k++)
        EXPECT_EQ(Ram32(0x400 + 4 * k), k + 1) << k;
    EXPECT_EQ(Ram32(0x410), 0u);
    // After D2 the offset and data registers are 0 again: the last D6 writes 0 at 0x02000500.
    EXPECT_EQ(Ram32(0x500), 0u);
}

TEST_F(ActionReplayTest, CopyCodeBytesAndBusSwitch) {
    // 0xE, 6 bytes: the first data word whole, then the two lowest bytes of the second.
    Run("E2000600 00000006 11223344 AABBCCDD 02000700 00000009");
    EXPECT_EQ(Ram32(0x600), 0x11223344u);
    EXPECT_EQ(ReadLE16(mmu.mainRam, 0x604), 0xCCDD);
    EXPECT_EQ(mmu.mainRam[0x606], 0);
    EXPECT_EQ(Ram32(0x700), 9u) << "execution goes on after the data line";
    // With the ARM9 map the data TCM answers at its base; the ARM7 map has no TCM there.
    mmu.dtcm[0x10] = 0x5A;
    const u32 tcm = mmu.dtcmBase + 0x10;
    char text[200];
    std::snprintf(text, sizeof text,
                  "DFFFFFFF 99999999 DB000000 %08X D6000000 02000800 DFFFFFFF 77777777 "
                  "DB000000 %08X D6000000 02000804",
                  tcm, tcm);
    Run(text);
    EXPECT_EQ(Ram32(0x800), 0x5Au);
    EXPECT_NE(Ram32(0x804), 0x5Au);
}

// 0xE copies the data the entry holds, however large its length: a length near 2^32 must not
// wrap to nothing.
TEST_F(ActionReplayTest, CopyCodeBytesOfAnyLength) {
    const struct {
        u32 length;
        u32 word0, word1, nextByte; // at 0x02000A00, 0x02000A04 and 0x02000A08 afterwards
    } cases[] = {
        {5, 0x11111111, 0x22, 0},
        {8, 0x11111111, 0x22222222, 0},
        {0xFFFFFFFD, 0x11111111, 0x22222222, 0},
        {0xFFFFFFFF, 0x11111111, 0x22222222, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        IoMap_Install();
        ResetMmu();
        char text[80];
        std::snprintf(text, sizeof text, "E2000A00 %08X 11111111 22222222", c.length);
        Run(text);
        EXPECT_EQ(Ram32(0xA00), c.word0);
        EXPECT_EQ(Ram32(0xA04), c.word1);
        EXPECT_EQ(Ram32(0xA08), c.nextByte) << "nothing beyond the entry's data";
    }
}

// A loop of 2^32 passes or a copy of 4 GB stops at a fixed count of operations, the same on
// every run; an entry after a runaway one still runs, and a pass's budget is shared.
TEST_F(ActionReplayTest, RunawayProgramsStopAtAFixedOperationCount) {
    // Offset, loop start, then four lines a pass: data += 1, offset back, the write, loop end.
    const std::string loop = "D3000000 02000400 C0000000 FFFFFFFF D4000000 00000001 D3000000 02000400 "
                             "D6000000 00000000 D1000000 00000000";
    CheatEntry e;
    ASSERT_TRUE(CheatList::ParseCodeText(loop, e));
    u32 budget = AR_PASS_OPERATIONS_MAX;
    bool cut = false;
    ActionReplay_Execute(e, &budget, &cut);
    EXPECT_TRUE(cut);
    EXPECT_EQ(budget, AR_PASS_OPERATIONS_MAX - AR_ENTRY_OPERATIONS_MAX);
    EXPECT_EQ(Ram32(0x400), (AR_ENTRY_OPERATIONS_MAX - 2) / 4) << "passes written";

    // The copy moves a word an operation, here main RAM into main RAM.
    ASSERT_TRUE(CheatList::ParseCodeText("D3000000 02000000 F2200000 FFFFFFFF", e));
    budget = 1000;
    ActionReplay_Execute(e, &budget, &cut);
    EXPECT_TRUE(cut);
    EXPECT_EQ(budget, 0u);

    // A short program in a pass with room runs whole and says so.
    ASSERT_TRUE(CheatList::ParseCodeText("02000B00 00000005", e));
    budget = 10;
    EXPECT_TRUE(ActionReplay_Execute(e, &budget, &cut));
    EXPECT_FALSE(cut);
    EXPECT_EQ(budget, 9u);

    CheatList list;
    ASSERT_TRUE(list.AddActionReplay(loop, "runaway", true));
    ASSERT_TRUE(list.AddActionReplay("02000C00 00000007", "after", true));
    list.Apply(CHEAT_KIND_ACTION_REPLAY);
    EXPECT_EQ(Ram32(0xC00), 7u);
}

TEST_F(ActionReplayTest, UnknownTypeIsSkippedAndDisabledCheatsWriteNothing) {
    EXPECT_TRUE(Run("C1000000 00000000 02000900 00000001"));
    EXPECT_EQ(Ram32(0x900), 1u);
    CheatList list;
    ASSERT_TRUE(list.AddActionReplay("02000A00 00000007", "", true));
    coreSettings.cheatsDisabled = true;
    list.Apply(CHEAT_KIND_ACTION_REPLAY);
    EXPECT_EQ(Ram32(0xA00), 0u);
    coreSettings.cheatsDisabled = false;
    list.Apply(CHEAT_KIND_INTERNAL);
    EXPECT_EQ(Ram32(0xA00), 0u) << "an Action Replay entry is not an internal one";
    list.Apply(CHEAT_KIND_ACTION_REPLAY);
    EXPECT_EQ(Ram32(0xA00), 7u);
    EXPECT_TRUE(list.ChangedMemory());
}

} // namespace
