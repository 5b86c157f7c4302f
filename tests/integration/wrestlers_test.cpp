// armwrestler and rockwrestler: navigate their menus with scripted keys and read the verdicts
// back from the screen they draw through the VRAM display mode.
#include "rom_runner.h"
#include "screen_text.h"

#include "gpu/gpu.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>

namespace {

// Both colours are compared with pixels masked by 0x7FFF, so their top bit must stay clear or
// nothing would ever match.
constexpr u16 ARMWRESTLER_OK = 0x0300;
constexpr u16 ARMWRESTLER_BAD = 0x0018;

std::string TestRom(const char* name) {
    return std::string(VL_TESTROMS_DIR) + "/" + name;
}

bool LoadFont(GlyphFont& font, const char* file, char (*charOf)(int), std::string* why) {
    return font.Load(TestRom(file), charOf, why);
}

// Shows what a picture holds, for failure messages and for finding one's way in the menus. The two
// DISABLED_Dump tests print screens for exploring (run with --gtest_also_run_disabled_tests).
std::string Describe(const ScreenText& t) {
    return "screen text:\n" + t.Joined();
}

// Presses a key for 4 frames, then lets the program see it released before the next press.
void Press(RomRunner& r, const char* key, u32 settleFrames = 8) {
    // The press is scheduled from the current frame, so it has to be queued before the Run that
    // plays it. With the default settling time a call advances 12 frames.
    r.keys.Press(r.FramesRun(), key, 4);
    r.Run(4 + settleFrames);
}

// A page's heading without its trailing page number.
std::string Heading(const ScreenText& t) {
    // Line(0) is empty when the picture holds no text, and the loop then ends at once. A heading
    // ending in "TESTS 1" is cut to "TESTS".
    std::string h = t.Line(0);
    while (!h.empty() && (std::isdigit(static_cast<unsigned char>(h.back())) || h.back() == ' '))
        h.pop_back();
    return h;
}

// Counts raw pixels, so coloured output is noticed even where the font reader recognises no
// character.
int CountPixels(const u16* screen, u16 color) {
    int n = 0;
    for (u32 i = 0; i < GPU_SCREEN_PIXELS; ++i)
        n += (screen[i] & 0x7FFF) == color;
    return n;
}

// armwrestler: DOWN moves the menu cursor, START runs the selected group and then pages on, through
// the pages of the groups listed after it, until the menu comes back. Every test line of every page
// must show OK, nothing may show BAD, and every page must show some OK - except the THUMB LDM/STM
// group's single page, which its source draws with the heading and no result line: that page is
// pinned as drawn.
const char* const ARMWRESTLER_GROUPS[] = {"ARM_ALU",       "ARM_LDR_STR",   "ARM_LDM_STM", "THUMB_ALU",
                                          "THUMB_LDR_STR", "THUMB_LDM_STM", "ARM_V5TE"};
const char* const HEADING_ONLY_PAGE = "LDM/STM TEST"; // the THUMB group's; the ARM one says "TESTS 1"

bool IsHeadingOnlyPage(const ScreenText& t) {
    // Heading trims only the right end, so the indentation is removed here. For an empty heading
    // find_first_not_of gives npos, and the erase then does nothing.
    std::string h = Heading(t);
    h.erase(0, h.find_first_not_of(' '));
    return h == HEADING_ONLY_PAGE;
}

bool IsArmwrestlerMenu(const std::string& text) {
    return text.find("ARMWRESTLER") != std::string::npos;
}

// Rows below the heading, without blank rows and the key-help footer.
std::vector<std::string> TestLines(const ScreenText& t) {
    std::vector<std::string> lines;
    for (size_t row = 1; row < t.rows.size(); ++row) {
        const std::string line = t.Line(row);
        if (line.find_first_not_of(' ') == std::string::npos || line.find("START:") != std::string::npos)
            continue;
        lines.push_back(line);
    }
    return lines;
}

// The parameter is an index into ARMWRESTLER_GROUPS and also the number of DOWN presses that reach
// the group from the top of the menu.
class Armwrestler : public testing::TestWithParam<int> {};

TEST_P(Armwrestler, EveryPageShowsOnlyOk) {
    GlyphFont font;
    std::string why;
    VL_REQUIRE_TEST_IMAGE(TestRom("armwrestler.nds"));
    ASSERT_TRUE(LoadFont(font, "armwrestler-font8x8.pat", ArmwrestlerGlyphChar, &why)) << why;
    RomRunner runner;
    ASSERT_TRUE(runner.Load(TestRom("armwrestler.nds"), &why)) << why;
    runner.Run(60);
    // Finding a known menu entry shows that the boot, the font and the screen reader work before
    // any key is sent.
    ASSERT_NE(font.Read(runner.Screen(0)).Joined().find("ARM ALU"), std::string::npos)
        << Describe(font.Read(runner.Screen(0)));
    for (int i = 0; i < GetParam(); ++i)
        Press(runner, "DOWN");

    const bool headingOnlyGroup = std::string(ARMWRESTLER_GROUPS[GetParam()]) == "THUMB_LDM_STM";
    // The loop below presses START up to 13 times: twelve pages, and one more press for the return
    // to the menu.
    constexpr int MAX_PAGES = 12;
    std::vector<std::string> pages;
    int okLines = 0;
    bool backAtMenu = false;
    for (int press = 0; press <= MAX_PAGES; ++press) {
        Press(runner, "START", 16);
        ASSERT_FALSE(runner.Stopped()) << runner.StopDescription();
        const ScreenText t = font.Read(runner.Screen(0));
        const std::string text = t.Joined();
        // Tested before the page is stored or judged, because the menu has no OK lines and would
        // fail as a page.
        if (IsArmwrestlerMenu(text)) {
            backAtMenu = true;
            break;
        }
        pages.push_back(text);
        const int page = static_cast<int>(pages.size());
        // A pixel count rather than a text search, so that a failure still shows when its letters
        // are not readable.
        EXPECT_EQ(CountPixels(runner.Screen(0), ARMWRESTLER_BAD), 0)
            << "page " << page << " shows failures:\n"
            << text;
        // Decided by the page on the screen, not by the group under test, so the exception also
        // applies when another group's run pages through to it.
        if (IsHeadingOnlyPage(t)) {
            EXPECT_TRUE(TestLines(t).empty()) << "page " << page << ":\n" << text;
            EXPECT_EQ(CountPixels(runner.Screen(0), ARMWRESTLER_OK), 0) << "page " << page << ":\n" << text;
            continue;
        }
        int pageOk = 0;
        for (const std::string& line : TestLines(t)) {
            // The space before OK means the verdict must follow something on its line. A line that
            // holds both OK and BAD counts as failed.
            const bool ok = line.find(" OK") != std::string::npos && line.find("BAD") == std::string::npos;
            EXPECT_TRUE(ok) << "page " << page << " line \"" << line << "\":\n" << text;
            pageOk += ok;
        }
        EXPECT_GT(pageOk, 0) << "page " << page << " shows no OK:\n" << text;
        okLines += pageOk;
    }
    ASSERT_TRUE(backAtMenu) << "START did not bring the menu back after " << pages.size() << " pages";
    ASSERT_FALSE(pages.empty()) << "START showed no test page";
    // This group's run is expected to hold only the heading page, which adds nothing to okLines,
    // so the check for at least one OK line cannot apply to it.
    if (headingOnlyGroup) {
        EXPECT_EQ(pages.size(), 1u) << "the THUMB LDM/STM group draws one page";
        if (!pages.empty()) {
            EXPECT_NE(pages[0].find(HEADING_ONLY_PAGE), std::string::npos) << pages[0];
        }
    } else {
        EXPECT_GT(okLines, 0) << "no OK line in the group's pages";
    }
    RecordProperty("pages", static_cast<int>(pages.size()));
    RecordProperty("ok_lines", okLines);
    std::string all;
    for (const std::string& p : pages)
        all += p + "--\n";
    RecordProperty("screens", all);
}

// Range excludes its end, so this runs indexes 0 to 6 and must grow with ARMWRESTLER_GROUPS. Those
// strings become test names, which GoogleTest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Groups, Armwrestler, testing::Range(0, 7),
                         [](const testing::TestParamInfo<int>& info) {
                             return ARMWRESTLER_GROUPS[info.param];
                         });

// rockwrestler: menus of items at text column 2 with a cursor glyph in column 1. UP/DOWN move,
// A enters a menu or runs a test, B goes back. A finished test shows "OK" at the top left, or
// "FAIL"/"TIMEOUT" with a test number.
const char* const ROCKWRESTLER_MENUS[] = {"ARMv4", "ARMv5", "IPC", "DS MATH", "MEMORY"};

// cursor is an index into items, or -1 when no item row has a mark beside it.
struct MenuView {
    std::vector<std::string> items;
    int cursor = -1;
};

// A cell is inked when some pixel differs from its top left one. This needs no font entry, so it
// also finds symbols that RockwrestlerGlyphChar maps to '\0'. Only y is limited to the picture; x0
// must be 248 or less.
bool CellInked(const u16* screen, int x0, int y0) {
    const u16 first = screen[y0 * 256 + x0];
    for (int y = y0; y < y0 + 8 && y < 192; ++y)
        for (int x = x0; x < x0 + 8; ++x)
            if (screen[y * 256 + x] != first) return true;
    return false;
}

MenuView ReadMenu(const GlyphFont& font, const u16* screen) {
    const ScreenText t = font.Read(screen);
    MenuView m;
    // Row 0 is taken as the heading and is never an item.
    for (size_t r = 1; r < t.rows.size(); ++r) {
        const std::string line = t.Line(r);
        // An item has two blank columns and then text, so "  IPC" gives "IPC". The selected row
        // passes as well only while its cursor glyph stays unread by the font; a character in
        // column 1 would drop the row.
        if (line.size() < 3 || line[0] != ' ' || line[1] != ' ' || line[2] == ' ') continue;
        // Pixel 8 is where text column 1 starts. This must come before the push_back, while
        // items.size() is still the index of the row being added.
        if (CellInked(screen, 8, t.rowY[r])) m.cursor = static_cast<int>(m.items.size());
        m.items.push_back(line.substr(2));
    }
    return m;
}

// Reads the menu again after each press instead of counting presses, so a key the program missed
// only costs another try. From item 1 to item 3 it presses DOWN twice and returns true on the
// third read. A screen without a cursor fails at once.
bool MoveCursorTo(RomRunner& r, const GlyphFont& font, int target) {
    for (int tries = 0; tries < 40; ++tries) {
        const MenuView m = ReadMenu(font, r.Screen(0));
        if (m.cursor < 0) return false;
        if (m.cursor == target) return true;
        Press(r, m.cursor < target ? "DOWN" : "UP");
    }
    return false;
}

class Rockwrestler : public testing::TestWithParam<int> {};

TEST_P(Rockwrestler, EveryTestShowsOk) {
    GlyphFont font;
    std::string why;
    VL_REQUIRE_TEST_IMAGE(TestRom("rockwrestler.nds"));
    ASSERT_TRUE(LoadFont(font, "rockwrestler-font.bin", RockwrestlerGlyphChar, &why)) << why;
    const std::string menuName = ROCKWRESTLER_MENUS[GetParam()];

    RomRunner runner;
    // Boots and opens this test's menu; returns the menu's items.
    auto openMenu = [&](MenuView* menu) {
        // Loading the image again makes this a full restart, so it can be called from whatever
        // screen the program is on. Every failing path leaves its reason in why.
        if (!runner.Load(TestRom("rockwrestler.nds"), &why)) return false;
        runner.Run(60);
        const MenuView top = ReadMenu(font, runner.Screen(0));
        int index = -1;
        for (size_t i = 0; i < top.items.size(); ++i)
            if (top.items[i] == menuName) index = static_cast<int>(i);
        // The name must match exactly. An index of -1 is caught first, since MoveCursorTo would
        // look for it in vain.
        if (index < 0 || !MoveCursorTo(runner, font, index)) {
            why = "main menu without " + menuName + ":\n" + font.Read(runner.Screen(0)).Joined();
            return false;
        }
        Press(runner, "A", 16);
        *menu = ReadMenu(font, runner.Screen(0));
        if (menu->items.empty()) why = "empty menu:\n" + font.Read(runner.Screen(0)).Joined();
        return !menu->items.empty();
    };

    // The reference list for the whole test: its indexes choose the items, and later screens are
    // compared with it to tell whether B led back to this menu.
    MenuView menu;
    ASSERT_TRUE(openMenu(&menu)) << why;
    std::string results;
    int passed = 0;
    for (size_t test = 0; test < menu.items.size(); ++test) {
        MenuView now = ReadMenu(font, runner.Screen(0));
        // Only the items are compared, as the cursor may rest on a different one. After a restart
        // MoveCursorTo finds its way from wherever the cursor is.
        if (now.items != menu.items) { // lost our way: start over
            ASSERT_TRUE(openMenu(&now)) << why;
        }
        ASSERT_TRUE(MoveCursorTo(runner, font, static_cast<int>(test)))
            << font.Read(runner.Screen(0)).Joined();
        Press(runner, "A", 8);
        std::string verdict = "no verdict";
        std::string screen;
        // Up to 120 looks, 10 frames apart, give a test about 1200 frames. Looking before running
        // catches a verdict that is already there.
        for (int wait = 0; wait < 120 && !runner.Stopped(); ++wait) {
            const ScreenText t = font.Read(runner.Screen(0));
            screen = t.Joined();
            const std::string top = t.Line(0);
            // rfind with position 0 tests for a prefix, so OK counts only at the very start of the
            // first row, while FAIL and TIMEOUT are accepted anywhere.
            if (top.rfind("OK", 0) == 0) {
                verdict = "OK";
                break;
            }
            if (screen.find("FAIL") != std::string::npos || screen.find("TIMEOUT") != std::string::npos) {
                verdict = "FAIL";
                break;
            }
            runner.Run(10);
        }
        // The wait loop also ends when the runner stops, so this comes first and reports the stop
        // rather than a missing verdict.
        ASSERT_FALSE(runner.Stopped()) << runner.StopDescription();
        // A failed verdict does not end the test: B still goes back to the menu and the remaining
        // items run.
        EXPECT_EQ(verdict, "OK") << menuName << " / " << menu.items[test] << ":\n" << screen;
        passed += verdict == "OK";
        results += menu.items[test] + ": " + verdict + "\n";
        Press(runner, "B", 16);
    }
    RecordProperty("results", results);
    RecordProperty("passed", passed);
}

INSTANTIATE_TEST_SUITE_P(Menus, Rockwrestler, testing::Range(0, 5),
                         [](const testing::TestParamInfo<int>& info) {
                             std::string s = ROCKWRESTLER_MENUS[info.param];
                             // GoogleTest names cannot hold spaces, so "DS MATH" becomes
                             // "DS_MATH".
                             for (char& c : s)
                                 if (c == ' ') c = '_';
                             return s;
                         });

TEST(Wrestlers, DISABLED_DumpScreens) {
    const char* which = std::getenv("VL_DUMP_ROM");
    if (!which)
        GTEST_SKIP() << "set VL_DUMP_ROM=armwrestler|rockwrestler and VL_DUMP_KEYS to look at the screens";
    // Any value other than "armwrestler" selects rockwrestler.
    const bool arm = std::string(which) == "armwrestler";
    GlyphFont font;
    std::string why;
    ASSERT_TRUE(arm ? LoadFont(font, "armwrestler-font8x8.pat", ArmwrestlerGlyphChar, &why)
                    : LoadFont(font, "rockwrestler-font.bin", RockwrestlerGlyphChar, &why))
        << why;
    RomRunner runner;
    ASSERT_TRUE(runner.Load(TestRom(arm ? "armwrestler.nds" : "rockwrestler.nds"), &why)) << why;
    // The key script has to be parsed before the Run below, which plays it.
    if (const char* k = std::getenv("VL_DUMP_KEYS")) {
        ASSERT_TRUE(runner.keys.Parse(k, &why)) << why;
    }
    // Defaults to 120 frames; atoi turns text that is not a number into 0.
    const u32 frames = std::getenv("VL_DUMP_FRAMES") ? std::atoi(std::getenv("VL_DUMP_FRAMES")) : 120;
    runner.Run(frames);
    for (int s = 0; s < 2; ++s) {
        const ScreenText t = font.Read(runner.Screen(s));
        std::printf("screen %d:\n%s\n", s, t.Joined().c_str());
    }
    std::printf("%s\n", runner.StopDescription().c_str());
}

} // namespace

namespace {
// Prints the top left 160 x 48 pixels with one character per colour, followed by the legend, which
// helps to see glyph shapes and colours that the font reader does not recognise.
TEST(Wrestlers, DISABLED_DumpPixels) {
    const char* which = std::getenv("VL_DUMP_PIXELS");
    if (!which)
        GTEST_SKIP() << "set VL_DUMP_PIXELS=file.nds (and VL_DUMP_FRAMES) to print the upper screen's pixels";
    RomRunner runner;
    std::string why;
    ASSERT_TRUE(runner.Load(TestRom(which), &why)) << why;
    if (const char* k = std::getenv("VL_DUMP_KEYS")) {
        ASSERT_TRUE(runner.keys.Parse(k, &why)) << why;
    }
    runner.Run(std::getenv("VL_DUMP_FRAMES") ? std::atoi(std::getenv("VL_DUMP_FRAMES")) : 60);
    const u16* p = runner.Screen(0);
    std::map<u16, char> legend;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 160; ++x) {
            const u16 c = p[y * 256 + x] & 0x7FFF;
            // Since C++17 the right side of an assignment is evaluated first, so legend.size()
            // does not yet count c. The first colour gets '0', the tenth '9' and the eleventh 'a'.
            if (!legend.count(c))
                legend[c] =
                    static_cast<char>(legend.size() < 10 ? '0' + legend.size() : 'a' + legend.size() - 10);
            std::putchar(legend[c]);
        }
        std::putchar('\n');
    }
    // The map is ordered by its key, so the legend comes out by rising colour value, not in the
    // order the characters were given.
    for (const auto& [c, ch] : legend)
        std::printf("%c = %04X\n", ch, c);
}
} // namespace
