// The memory viewer: Go, keys, typed digits, scrolling and clicks on the model; the window's
// history, watch columns and the view box's pixels under the offscreen platform.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "addons/loaded_rom.h"
#include "core/MMU.h"
#include "frontend/qt/tools/memory_regions.h"
#include "frontend/qt/tools/memory_viewer.h"
#include "support/temp_dir.h"
#include "system/system.h"
#include "unit/frontend_qt_tools/card_fixture.h"
#include "unit/frontend_qt_tools/console_fixture.h"
#include "unit/frontend_qt_tools/fake_host.h"
#include "unit/frontend_qt_tools/qt_app.h"

using M = MemoryViewModel;

class MemoryViewTest : public ConsoleTest {};

TEST_F(MemoryViewTest, GoMovesTheProcessorWindowAndKeepsTheLastPageInside) {
    static const struct {
        const char* text;
        u32 start, view, cursor;
    } cases[] = {
        {"4000000", 0x04000000, 0x04000000, 0x04000000},
        {"2FFFFFF", 0x02000000, 0x02FFFF00, 0x02FFFFFF}, // the last whole page, cursor where asked
        {"2000123", 0x02000000, 0x02000120, 0x02000123},
        {"", 0, 0, 0}, // empty is address 0: the window starts at 0
    };
    for (const auto& c : cases) {
        M m;
        m.Open(MEMREGION_ARM9, 0xFFFFFFFF);
        ASSERT_TRUE(m.Go(c.text)) << c.text;
        EXPECT_EQ(m.RegionStart(), c.start) << c.text;
        EXPECT_EQ(m.view, c.view) << c.text;
        EXPECT_EQ(m.cursor, c.cursor) << c.text;
        EXPECT_TRUE(m.cursorActive);
    }
    M m;
    m.Open(MEMREGION_ARM9, 0x02000040);
    for (const char* bad : {"12G4", "0x10", "123456789", "-1"})
        EXPECT_FALSE(m.Go(bad)) << bad;
    EXPECT_EQ(m.view, 0x02000040u); // unmoved
}

TEST_F(MemoryViewTest, KeysStopAtTheRegionsEnds) {
    M m;
    m.Open(MEMREGION_FIRMWARE, 0);
    EXPECT_FALSE(m.PressKey(M::KEY_LEFT, false));
    EXPECT_FALSE(m.PressKey(M::KEY_PAGE_UP, false));
    EXPECT_TRUE(m.PressKey(M::KEY_DOWN, false));
    EXPECT_EQ(m.cursor, 16u);
    EXPECT_TRUE(m.PressKey(M::KEY_END, true)); // the region's last page
    EXPECT_EQ(m.view, 0x3FF00u);
    EXPECT_FALSE(m.PressKey(M::KEY_PAGE_DOWN, false));
    EXPECT_TRUE(m.PressKey(M::KEY_END, false));
    EXPECT_EQ(m.cursor, 0x3FFFFu);
    EXPECT_TRUE(m.PressKey(M::KEY_HOME, true));
    EXPECT_EQ(m.view, 0u);
    EXPECT_EQ(m.cursor, 0u);
    // Down past the page moves the view one row on.
    for (int i = 0; i < 16; i++)
        m.PressKey(M::KEY_DOWN, false);
    EXPECT_EQ(m.cursor, 0x100u);
    EXPECT_EQ(m.view, 0x10u);
}

TEST_F(MemoryViewTest, TypedDigitsWriteOneUnitLeastSignificantByteFirst) {
    M m;
    m.Open(MEMREGION_ARM9, 0x02000300);
    EXPECT_EQ(m.TypeChar('1'), M::CHAR_REPAINT);
    EXPECT_EQ(m.PendingText(), "1.");
    m.TypeChar('2');
    EXPECT_EQ(mmu.mainRam[0x300], 0x12);
    EXPECT_EQ(m.cursor, 0x02000301u);
    EXPECT_TRUE(m.cursorActive);
    // Words mode at an odd address: a word store there, as the bus makes it (on the word).
    m.SelectMode(2);
    for (char c : std::string("11223344"))
        m.TypeChar(c);
    EXPECT_EQ(mmu.mainRam[0x300], 0x44);
    EXPECT_EQ(mmu.mainRam[0x303], 0x11);
    EXPECT_EQ(m.cursor, 0x02000305u);
    m.TypeChar('x'); // not a digit: nothing typed
    EXPECT_EQ(m.digits, 0u);
    // The ARM7's own memory at 0x04800000 takes no digits.
    M arm7;
    arm7.Open(MEMREGION_ARM7, 0x04800000);
    EXPECT_EQ(arm7.TypeChar('1'), M::CHAR_NOT_EDITABLE);
    EXPECT_EQ(arm7.digits, 0u);
}

TEST_F(MemoryViewTest, ScrollingTheCursorAwayAndClickingOutsideTheCellsClearIt) {
    M m;
    m.Open(MEMREGION_ARM9, 0x02000000);
    m.ScrollBy(M::SCROLL_LINE_UP); // at the start: stays
    EXPECT_EQ(m.view, 0x02000000u);
    m.ScrollBy(M::SCROLL_PAGE_DOWN);
    EXPECT_EQ(m.view, 0x02000100u);
    EXPECT_FALSE(m.cursorActive);
    EXPECT_EQ(m.TypeChar('5'), M::CHAR_REPAINT);
    EXPECT_EQ(m.digits, 0u);               // ignored while no cursor
    m.ScrollBy(M::SCROLL_TRACK, 0xFFFFFF); // far past the end: the last page
    EXPECT_EQ(m.view, m.LastViewAddress());
    // Clicks (cell 8 x 16 pixels): a cell of row 2, then the address column.
    m.Click(8 * 8 + 5 + 2 * 8 + 3 * 8 * 4 + 1, 16 + 3 + 2 * 16 + 1, 8, 16);
    EXPECT_TRUE(m.cursorActive);
    EXPECT_EQ(m.cursor, m.view + 2 * 16 + 4);
    m.Click(10, 100, 8, 16);
    EXPECT_FALSE(m.cursorActive);
    EXPECT_EQ(m.cursor, 0u);
    m.SelectMode(1);
    m.Click(8 * 8 + 5 + 6 * 8 + 5 * 8 * 3 + 2, 16 + 3 + 1, 8, 16); // halfword cell 3
    EXPECT_EQ(m.cursor, m.view + 6);
}

TEST(MemoryViewWatch, AddressesParseUnsigned) {
    static const struct {
        const char* text;
        u32 value;
    } cases[] = {{"  0x1234", 0x1234},      {"FFFFFFFF", 0xFFFFFFFF}, {"80000000", 0x80000000},
                 {"123456789", 0xFFFFFFFF}, {"12zz", 0x12},           {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseWatchAddress(c.text), c.value) << c.text;
}

TEST_F(MemoryViewTest, WindowKeepsItsHistoryAndShowsTheWatchLists) {
    ToolTestApp();
    TempDir dir;
    FakeToolHost host(dir / "vexlora.ini");
    {
        MemoryViewWindow w(MEMREGION_ARM9, 0xFFFFFFFF);
        for (int i = 0; i < 21; i++)
            w.GoTo(QString::number(0x02000000 + i * 0x10, 16).toUpper());
        w.GoTo("2000020"); // already there: moves to the top
        w.GoTo("");        // an empty box is no entry
        const QStringList h = w.History();
        ASSERT_EQ(h.size(), 20);
        EXPECT_EQ(h[0], "2000020");
        EXPECT_EQ(h[1], "2000140");
        EXPECT_EQ(h.count("2000020"), 1);
        EXPECT_EQ(h.count(""), 0);
        w.GoTo("2000020");
        EXPECT_EQ(w.CursorAddressText(), "02000020h");

        w.AddWatch(true, "0x02000024");
        w.AddWatch(false, "FFFFFFFF");
        EXPECT_EQ(w.WatchLabel(true, 0), "02000024");
        EXPECT_EQ(w.WatchLabel(false, 0), "FFFFFFFF");
        EXPECT_EQ(w.WatchLabel(false, 1), "00000000");
        w.MoveWatchTop(false, 1); // past the end: zeros, and delete removes nothing
        w.DeleteWatch(false);
        EXPECT_EQ(ReadWatchList.size(), 1u);
        w.MoveWatchTop(false, -5);
        w.DeleteWatch(false);
        EXPECT_TRUE(ReadWatchList.empty());
    }
    // The history is in the settings file and comes back with the next viewer.
    EXPECT_EQ(host.ini.ReadString("Tools.MemoryViewer", "addr000"), "2000020");
    MemoryViewWindow again(MEMREGION_ARM9, 0xFFFFFFFF);
    EXPECT_EQ(again.History().size(), 20);
}

TEST_F(MemoryViewTest, ViewBoxMarksTheCursorAndWatchedCells) {
    ToolTestApp();
    MemoryViewWindow w(MEMREGION_ARM9, 0x02000400);
    WriteWatchList = {0x02000405, 0x02000411};
    w.resize(1000, 600);
    w.show();
    QCoreApplication::processEvents();
    auto* box = w.findChild<MemoryViewBox*>();
    ASSERT_NE(box, nullptr);
    const int cx = box->CellWidth(), cy = box->CellHeight();
    const QImage image = box->grab().toImage();
    // The share of a cell's box in a colour (the digits cover part of it).
    auto share = [&](int row, int cell, QColor colour) {
        const int x0 = 10 * cx + 5 + 3 * cx * cell, y0 = cy + 3 + row * cy;
        int n = 0;
        for (int y = y0; y < y0 + cy; y++)
            for (int x = x0; x < x0 + 2 * cx; x++)
                n += image.pixelColor(x, y) == colour;
        return (double)n / (2 * cx * cy);
    };
    EXPECT_GT(share(0, 5, Qt::red), 0.4);
    EXPECT_GT(share(1, 1, Qt::red), 0.4);
    EXPECT_LT(share(0, 4, Qt::red), 0.01);
    EXPECT_GT(share(0, 0, box->palette().color(QPalette::Highlight)), 0.4); // the cursor
    // Typing into the box writes memory.
    QTest::keyClicks(box, "ab");
    EXPECT_EQ(mmu.mainRam[0x400], 0xAB);
    EXPECT_EQ(w.Model().cursor, 0x02000401u);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(w.CursorAddressText(), "02000411h");
}

// The game image takes no digits: typed on its first cell they change neither the card nor the
// cursor, which stays where it was.
TEST_F(MemoryViewTest, DigitsTypedOnTheGameImageChangeNothingAndLeaveTheCursor) {
    ToolTestApp();
    TempDir dir;
    const std::string path = dir / "card.ds.gba";
    const std::vector<u8> card = WriteCardFile(path, 0x6000, true, false);
    ASSERT_GT(LoadRom(path.c_str()), 0);
    MemoryViewWindow w(MEMREGION_CARTROM, 0);
    w.resize(1000, 600);
    w.show();
    QCoreApplication::processEvents();
    auto* box = w.findChild<MemoryViewBox*>();
    ASSERT_NE(box, nullptr);
    for (int mode = 0; mode < 3; mode++) {
        w.Model().SelectMode((u32)mode);
        QTest::keyClicks(box, "ab12cd34");
        EXPECT_EQ(w.Model().cursor, 0u) << "mode " << mode;
        EXPECT_EQ(w.Model().digits, 0u) << "mode " << mode;
        EXPECT_EQ(w.CursorAddressText(), "00000000h") << "mode " << mode;
    }
    u8 first[4];
    MemRegion_Read(first, MEMREGION_CARTROM, 0, 4);
    EXPECT_EQ(0, std::memcmp(first, card.data(), 4));
    CloseRomImage();
    std::ifstream f(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(f)), {});
    ASSERT_EQ(file.size(), 0x6200u);
    EXPECT_EQ(0, std::memcmp(file.data() + 0x200, card.data(), card.size())) << "the file is unchanged";
}
