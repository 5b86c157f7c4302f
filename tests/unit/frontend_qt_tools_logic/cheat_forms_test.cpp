// The cheat dialogs' rules, the cheat search's steps, the script windows' and ROM windows' texts.
#include <gtest/gtest.h>

#include <cstring>

#include "core/MMU.h"
#include "frontend/qt/tools/logic/cheat_forms.h"
#include "frontend/qt/tools/logic/tool_texts.h"

namespace {

// The size codes are 0 for one byte, 1 for two bytes and 3 for four. One byte takes -128 to 255,
// so a value may be typed signed or unsigned, and 256 and -129 are the first values refused. The
// six-digit address fails with the value 1, which passes once the address has seven digits.
TEST(CheatForms, ValueTextsAndTheirRanges) {
    struct Case {
        const char *address, *value;
        int size;
        bool ok;
    } cases[] = {{"200000", "1", 0, false},          {"2000000", "1", 0, true},
                 {"2000000", "", 0, false},          {"2000000", "255", 0, true},
                 {"2000000", "256", 0, false},       {"2000000", "-128", 0, true},
                 {"2000000", "-129", 0, false},      {"2000000", "-32768", 1, true},
                 {"2000000", "65536", 1, false},     {"2000000", "4294967296", 3, true},
                 {"2000000", "-2147483648", 3, true}};
    for (const Case& c : cases)
        EXPECT_EQ(InternalCheatAcceptable(c.address, c.value, c.size), c.ok) << c.value << " size " << c.size;
    // 4294967296 is one above the largest u32 and is held at 0xFFFFFFFF instead of wrapping to 0.
    // That is why the table above accepts it for size 3.
    EXPECT_EQ(ReadCheatValueText("4294967296"), 0xFFFFFFFFu);
    EXPECT_EQ(ReadCheatValueText("-5"), 4294967291u);
    // -5 in one byte is 256 - 5 = 251. Text that is already in this form gives an empty result, so
    // empty here means that nothing has to be replaced.
    EXPECT_EQ(NormalizedValueText("-5", 0), "251");
    EXPECT_EQ(NormalizedValueText("251", 0), "");
    // The size goes into the first digit of the code: 2 for one byte, 1 for two bytes, 0 for size
    // code 2. The other seven digits are the address, so 0x0211ABCD becomes 2211ABCD.
    EXPECT_EQ(FormatArPreview(0x0211ABCD, 0x12, 0), "2211ABCD 00000012");
    EXPECT_EQ(FormatArPreview(0x0211ABCD, 0x1234, 1), "1211ABCD 00001234");
    EXPECT_EQ(FormatArPreview(0x0211ABCD, 0x123456, 2), "0211ABCD 00123456");
}

TEST(CheatForms, TypedCharacters) {
    // The filters take the character by reference and may rewrite it, here the letter o to a zero.
    // So c is set again before each check that depends on it.
    char c = 'o';
    EXPECT_TRUE(CheatHexFilter(c));
    EXPECT_EQ(c, '0');
    c = 'g';
    EXPECT_FALSE(CheatHexFilter(c));
    c = 0x16; // Ctrl+V
    EXPECT_TRUE(CheatHexFilter(c));
    c = '-';
    // The same minus sign passes with a second argument of 0 and fails with 2, so the answer
    // doesn't depend on the character alone.
    EXPECT_TRUE(CheatDecimalFilter(c, 0));
    c = '-';
    EXPECT_FALSE(CheatDecimalFilter(c, 2));
    c = 'O';
    EXPECT_TRUE(CheatDecimalFilter(c, 1));
    EXPECT_EQ(c, '0');
    c = 'A';
    EXPECT_FALSE(CheatDecimalFilter(c, 0));
}

TEST(CheatForms, RowsMovesAndCodeTexts) {
    CheatList list;
    // 4294967291 is 2^32 - 5, the u32 form of -5, and the row shows it with its sign.
    list.AddInternal(0, 0x0211ABCD, 4294967291u, "lives", true);
    ASSERT_TRUE(list.AddActionReplay("12345678 9ABCDEF0\n0000000011111111", "ar", false));
    const CheatRowTexts internal = CheatRow(list.At(0)), ar = CheatRow(list.At(1));
    EXPECT_EQ(internal.address, "0x0211ABCD");
    EXPECT_EQ(internal.value, "-5");
    // The row of an Action Replay entry shows the two halves of that name in its address and value
    // columns.
    EXPECT_EQ(ar.address, "Action");
    EXPECT_EQ(ar.value, "Replay");
    EXPECT_EQ(FormatCodeText(list.At(1)), "12345678 9ABCDEF0\r\n00000000 11111111\r\n");
    // The same 32 digits on one line make the same codes.
    CheatEntry one;
    ASSERT_TRUE(CheatList::ParseCodeText("123456789ABCDEF00000000011111111", one));
    EXPECT_EQ(one.codes, list.At(1).codes);
    // One code takes 16 digits, so 15 digits can't be parsed.
    EXPECT_FALSE(CheatList::ParseCodeText("123456789ABCDEF", one));

    // Joins the descriptions into one string, so that a single comparison checks the whole order.
    auto names = [](const std::vector<CheatEntry>& v) {
        std::string s;
        for (const CheatEntry& e : v)
            s += e.description;
        return s;
    };
    struct Case {
        int source, target;
        bool moved;
        const char* after;
    } cases[] = {{0, 2, true, "BCA"}, {2, 0, true, "CAB"}, {1, 1, false, "ABC"}, {0, 3, false, "ABC"}};
    // The target is the index the entry has after the move: A from 0 to 2 gives BCA. A move onto
    // itself, or to 3 in a list of three, returns false and leaves the order alone. Each case
    // starts from a fresh list.
    for (const Case& c : cases) {
        std::vector<CheatEntry> v(3);
        v[0].description = "A";
        v[1].description = "B";
        v[2].description = "C";
        EXPECT_EQ(MoveCheat(v, c.source, c.target), c.moved);
        EXPECT_EQ(names(v), c.after) << c.source << "->" << c.target;
    }
}

TEST(CheatSearchSteps, ExactAndComparisonSearchesOverMainRam) {
    // With the range zeroed, the bytes planted below are the only ones that can match, which makes
    // the result counts exact.
    std::memset(mmu.mainRam, 0, CHEAT_SEARCH_RANGE);
    CheatSearch search;
    CheatSearchState s;
    EXPECT_EQ(CheatSearchPageFor(s), PAGE_OPTIONS);
    // Exact, 1 byte: Start shows the value page, a search the wait page, reopening the value page.
    mmu.mainRam[0x10] = 100;
    mmu.mainRam[0x20] = 100;
    EXPECT_EQ(CheatSearchStep(s, search), PAGE_VALUE);
    u32 v = 0;
    EXPECT_FALSE(CheatSearchReadValue("256", 0, v));
    ASSERT_TRUE(CheatSearchReadValue("100", 0, v));
    // The step takes the value from the state, so the number that was read has to be stored there
    // before the next call.
    s.exactValue = v;
    EXPECT_EQ(CheatSearchStep(s, search), PAGE_WAIT);
    EXPECT_EQ(s.resultCount, 2u);
    EXPECT_EQ(CheatSearchPageFor(s), PAGE_VALUE);
    // The second search only narrows the first one's results: 0x20 now holds 101 and drops out,
    // 0x10 still holds 100.
    mmu.mainRam[0x20] = 101;
    EXPECT_EQ(CheatSearchStep(s, search), PAGE_WAIT);
    EXPECT_EQ(s.resultCount, 1u);
    // A game loaded meanwhile released the data: the search starts over.
    CheatSearchRestart(s, search);
    EXPECT_EQ(s.step, 0);
    // The restart left no search data, so a step of 1 set by hand no longer matches it, and the
    // check puts the step back to 0.
    s.step = 1;
    CheatSearchCheckData(s, search);
    EXPECT_EQ(s.step, 0);
    // Comparison: Start shows the wait page, reopening the compare page.
    s.method = 1;
    s.comparison = CHEAT_SEARCH_GREATER;
    EXPECT_EQ(CheatSearchStep(s, search), PAGE_WAIT);
    EXPECT_EQ(CheatSearchPageFor(s), PAGE_COMPARE);
    // Start recorded memory as it was, with 100 at 0x10 and 101 at 0x20. Those haven't changed
    // since, so only 0x30, which went from 0 to 1, counts as greater.
    mmu.mainRam[0x30] = 1;
    EXPECT_EQ(CheatSearchStep(s, search), PAGE_WAIT);
    EXPECT_EQ(s.resultCount, 1u);
    EXPECT_EQ(CheatSearchPageFor(s), PAGE_COMPARE);
    // The first argument selects the signed range and the second is the size code. Code 2 is three
    // bytes, so the signed range starts at -2^23 = -8388608.
    EXPECT_EQ(CheatSearchRangeText(1, 2), "[-8388608..8388607]");
    EXPECT_EQ(CheatSearchRangeText(0, 3), "[0..4294967295]");
}

TEST(ScriptWindowTexts, RecentListPathsAndConsole) {
    std::array<std::string, RECENT_SCRIPT_COUNT> list{};
    // The third argument is keepOrder. With the last one false, as for /gone.lua, the path isn't
    // added and /b.lua stays at the head.
    AddRecentScript(list, "/a.lua", false, true);
    AddRecentScript(list, "/b.lua", false, true);
    AddRecentScript(list, "/gone.lua", false, false);
    EXPECT_EQ(list[0], "/b.lua");
    // A path already in the list moves to the head and isn't entered twice.
    AddRecentScript(list, "/a.lua", false, true);
    EXPECT_EQ(list[0], "/a.lua");
    EXPECT_EQ(list[1], "/b.lua");
    AddRecentScript(list, "/b.lua", true, true); // keepOrder: found, nothing moves
    EXPECT_EQ(list[0], "/a.lua");
    // With keepOrder a new path takes the first free place, index 2 here, and not the head.
    AddRecentScript(list, "/c.lua", true, true);
    EXPECT_EQ(list[2], "/c.lua");
    for (int i = 0; i < RECENT_SCRIPT_COUNT; i++)
        list[(size_t)i] = "/" + std::to_string(i);
    AddRecentScript(list, "/new.lua", true, true); // a full list adds nothing with keepOrder
    EXPECT_EQ(list[0], "/0");
    EXPECT_EQ(list[14], "/14");

    // Case, doubled separators and the kind of slash make no difference to the comparison, but a
    // separator at the end does.
    EXPECT_TRUE(SameScriptPath("/Home//User\\x.LUA", "/home/user/x.lua"));
    EXPECT_FALSE(SameScriptPath("/home/user/x.lua", "/home/user/y.lua"));
    EXPECT_FALSE(SameScriptPath("/home/user", "/home/user/"));
    EXPECT_EQ(ScriptWindowTitle("/games/scripts.zip|hud.lua"), "scripts.zip|hud.lua");
    EXPECT_EQ(ScriptWindowTitle("/games/hud.lua"), "hud.lua");
    // The menu shows the text after the third separator from the end, the whole path with fewer.
    EXPECT_EQ(RecentScriptMenuText("/home/user/games/scripts/hud.lua"), "games/scripts/hud.lua");
    // Both kinds of slash count as separators. From the end they stand before d.lua, c and b, so
    // the text starts at b.
    EXPECT_EQ(RecentScriptMenuText("C:\\a\\b/c\\d.lua"), "b/c\\d.lua");
    EXPECT_EQ(RecentScriptMenuText("/games/hud.lua"), "/games/hud.lua");
    EXPECT_EQ(RecentScriptMenuText("hud.lua"), "hud.lua");
    // In these cases the third flag turns Edit into View, clearing the second gives Open, and
    // clearing the first gives Create.
    EXPECT_EQ(ScriptEditCaption(true, true, true), "View");
    EXPECT_EQ(ScriptEditCaption(true, true, false), "Edit");
    EXPECT_EQ(ScriptEditCaption(true, false, false), "Open");
    EXPECT_EQ(ScriptEditCaption(false, true, false), "Create");
    // These are the flags that give the Create caption. A path inside an archive, marked by the
    // bar, disables the button, while a plain path leaves it enabled.
    EXPECT_FALSE(ScriptEditEnabled(false, true, "a.zip|b.lua"));
    EXPECT_TRUE(ScriptEditEnabled(false, true, "b.lua"));
    EXPECT_TRUE(IsLuaScriptPath("X.LUA"));
    EXPECT_FALSE(IsLuaScriptPath("x.luac"));

    std::string console(SCRIPT_CONSOLE_LIMIT, 'x');
    TrimScriptConsole(console);
    EXPECT_EQ(console.size(), SCRIPT_CONSOLE_LIMIT / 2);
    // Half the limit is below the point where trimming starts, so a second call changes nothing.
    TrimScriptConsole(console);
    EXPECT_EQ(console.size(), SCRIPT_CONSOLE_LIMIT / 2);
}

TEST(ScriptWindowTexts, BusyMarkInTheTitle) {
    const struct {
        const char* title;
        bool busy;
        const char* want;
    } cases[] = {
        {"hud.lua", true, "hud.lua <BUSY>"},
        {"hud.lua <BUSY>", true, "hud.lua <BUSY>"}, // marked twice: still one mark
        {"a<b>.lua", true, "a<BUSY>"},              // a '<' of the name is where the mark goes
        {"hud.lua <BUSY>", false, "hud.lua"},
        {"hud.lua", false, "hud.lua"},
        {"<BUSY>", false, ""},
        {"Luaスクリプト <BUSY>", false, "Luaスクリプト"},
    };
    // Setting the mark replaces everything from the first '<'. Clearing it also removes the space
    // before it, and leaves a title without the mark as it was.
    for (const auto& c : cases)
        EXPECT_EQ(ScriptBusyTitle(c.title, c.busy), c.want) << c.title << (c.busy ? " busy" : " not busy");
}

TEST(RomWindowTexts, IconFieldsAndPreview) {
    // Palette colour k is k * 0x0421 (grey steps); pixel (x, y) uses index (x + y) & 15.
    u8 banner[2560] = {};
    for (int k = 0; k < 16; k++) {
        // 0x0421 has the lowest bit of each 5-bit colour channel set, so k times it puts k in all
        // three. The colours are stored low byte first.
        banner[0x220 + k * 2] = (u8)((k * 0x0421) & 0xFF);
        banner[0x221 + k * 2] = (u8)((k * 0x0421) >> 8);
    }
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            // The icon is 4 by 4 tiles of 8 by 8 pixels, with 32 bytes a tile and 4 bytes a row.
            // For x = 9, y = 10 this is tile 5, row 2, byte 0: 0x20 + 160 + 8 = 0xC8.
            u8& b = banner[0x20 + ((y / 8) * 4 + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2];
            const int index = (x + y) & 15;
            // Two pixels share a byte, the even x in the low half and the odd x in the high half,
            // so the other half has to be kept.
            b = (u8)((x & 1) ? (b & 0x0F) | (index << 4) : (b & 0xF0) | index);
        }
    u16 icon[32 * 32];
    ASSERT_TRUE(DecodeBannerIcon(banner, sizeof(banner), 0x1000, 0x1000 + 0x840, icon)); // a version-1 banner
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            ASSERT_EQ(icon[y * 32 + x], (u16)(((x + y) & 15) * 0x0421)) << x << "," << y;
    // One byte short of the 0x840 the banner needs before the end given, so it is refused although
    // the buffer itself is larger.
    EXPECT_FALSE(DecodeBannerIcon(banner, sizeof(banner), 0x1000, 0x1000 + 0x83F, icon));
    // English title, cut at 79 characters.
    for (int i = 0; i < 100; i++)
        banner[0x340 + i * 2] = 'E';
    EXPECT_EQ(BannerTitle(banner, sizeof(banner), 1), std::u16string(79, u'E'));

    // The size is 128 kilobytes doubled 7 times, 128 * 128 = 16384.
    EXPECT_EQ(FormatChipSize(7), "16384 kilobytes");
    u8 header[512] = {};
    // Header numbers are stored low byte first: 0x10, 0x27 is 0x2710 = 10000, and 0x02 in the last
    // of four bytes is 0x02000000.
    header[0x2C] = 0x10;
    header[0x2D] = 0x27;
    header[0x24] = 0x00;
    header[0x27] = 0x02;
    EXPECT_EQ(FormatRomInfoField(ROM_INFO_FIELDS[3], header), "10000 bytes");
    EXPECT_EQ(FormatRomInfoField(ROM_INFO_FIELDS[1], header), "0x02000000");

    u8 file[300];
    for (int i = 0; i < 300; i++)
        file[i] = (u8)i;
    file[0] = 0;
    file[1] = 'A';
    file[2] = 'B';
    file[3] = 'C';
    file[4] = 0xFF;
    const std::string preview = FilePreviewText(file, 256);
    // Every byte gives one character, so the preview keeps its length and a character's index is
    // its file offset. Bytes such as 0, 0xFF and 0x80 become spaces.
    EXPECT_EQ(preview.size(), 256u);
    EXPECT_EQ(preview.substr(0, 5), " ABC ");
    EXPECT_EQ(preview.substr(0x20, 3), " !\"");
    EXPECT_EQ(preview[0x80], ' ');
    // The size is the end less the start, 0x32C - 0x200 = 0x12C = 300, so the end is exclusive.
    EXPECT_EQ(FilePositionText(0x200, 0x32C), "[00000200-0000032C] size 300");
}

} // namespace
