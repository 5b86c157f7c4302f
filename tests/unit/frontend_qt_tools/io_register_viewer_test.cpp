// The I/O register viewer: its lines for headings and registers read from the console's bus,
// and its lists and scroll bar as a window.
#include <gtest/gtest.h>

#include "core/MMU.h"
#include "frontend/qt/tools/io_register_viewer.h"
#include "unit/frontend_qt_tools/console_fixture.h"
#include "unit/frontend_qt_tools/qt_app.h"

class IoRegViewTest : public ConsoleTest {};

TEST_F(IoRegViewTest, AllRegistersListsEveryRegisterWithItsValueAndNoHeadings) {
    Mmu_Write16_Arm9(0x04000208, 1); // IME
    const auto lines = IoReg_Lines(0, 0);
    ASSERT_EQ(lines.size(), 2u + 93u);
    EXPECT_EQ(lines[0].left, "All registers");
    EXPECT_EQ(lines[1].left, "Address");
    EXPECT_EQ(lines[1].middle, "Name");
    EXPECT_EQ(lines[2].middle, "DISPSTAT");
    EXPECT_EQ(lines[3].middle, "VCOUNT");
    EXPECT_EQ(lines[4].middle, "[A]DISPCNT");
    EXPECT_EQ(lines[4].right.size(), 8u); // a 32-bit value
    const IoRegLine& ime = lines[2 + 90];
    EXPECT_EQ(ime.left, "04000208");
    EXPECT_EQ(ime.middle, "IME");
    EXPECT_EQ(ime.right, "0001");
    Mmu_Write16_Arm9(0x04000208, 0);
    // A category stops at the next one.
    const auto ipc = IoReg_Lines(1, 1);
    ASSERT_EQ(ipc.size(), 4u);
    EXPECT_EQ(ipc[3].middle, "IPCFIFOCNT");
}

TEST_F(IoRegViewTest, ARegisterShowsItsFieldsWithTheirWidths) {
    // DMA0CNT of the ARM9 (entry 84): a 21-bit field shows six digits, a 3-bit field one.
    Mmu_Write32_Arm9(0x040000B8, 0x00012345); // word count only: the channel stays off
    const auto lines = IoReg_Lines(0, 84);
    ASSERT_EQ(lines.size(), 3u + 8u);
    EXPECT_EQ(lines[0].left, "040000B8 - DMA0CNT");
    EXPECT_EQ(lines[1].left, "Value: 00012345");
    EXPECT_EQ(lines[3].left, "Bit0-20");
    EXPECT_EQ(lines[3].middle, "Word Count");
    EXPECT_EQ(lines[3].right, "012345");
    EXPECT_EQ(lines[8].left, "Bit27-29");
    EXPECT_EQ(lines[8].right, "0");
    EXPECT_EQ(lines[10].left, "Bit31");
    Mmu_Write32_Arm9(0x040000B8, 0);
    EXPECT_EQ(IoReg_Lines(0, 6)[1].left, "Value:     0000"); // a 16-bit register
    EXPECT_TRUE(IoReg_Lines(0, 101).empty());                // the end entry
}

TEST_F(IoRegViewTest, WindowListsFollowTheProcessorAndTheScrollBarTheSize) {
    ToolTestApp();
    IoRegViewWindow w;
    w.show();
    QStringList texts = w.EntryTexts();
    ASSERT_EQ(texts.size(), 101);
    EXPECT_EQ(texts[0], "* All registers");
    EXPECT_EQ(texts[1], "** General video registers");
    EXPECT_EQ(texts[5], "*** 0x04000000 - [A]DISPCNT");
    w.SelectCpu(1);
    EXPECT_EQ(w.EntryTexts().size(), 21);
    EXPECT_EQ(w.Entry(), 0);
    // "All registers" needs more lines than 400 pixels hold; one register's few lines fit.
    w.resize(400, 400);
    QCoreApplication::processEvents();
    w.SelectCpu(0);
    EXPECT_TRUE(w.ScrollBarEnabled());
    w.SelectEntry(3); // VCOUNT: 4 lines
    EXPECT_FALSE(w.ScrollBarEnabled());
}
