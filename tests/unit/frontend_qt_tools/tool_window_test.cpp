// The tool-window framework: the list of open windows, the per-frame and immediate refresh order,
// command registration, single windows, the auto-update controls and breakpoint reports.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSignalSpy>
#include <string>

#include "frontend/qt/tools/auto_refresh.h"
#include "frontend/qt/tools/tool_window.h"
#include "unit/frontend_qt_tools/fake_host.h"
#include "unit/frontend_qt_tools/qt_app.h"

namespace {
std::string order;
int frameRefreshes = 0;
const ToolHook soundHook(TOOL_HOOK_SOUND_VIEW, [] { order += "S"; });
const ToolHook searchHook(TOOL_HOOK_RAM_SEARCH, [] { order += "R"; });
int openedByCommand = 0;
const ToolCommand testCommand({.id = 59001, .name = "test_tool", .text = "Test"}, [] { openedByCommand++; });
std::vector<std::pair<int, u32>> hits;
const ToolBreakpointListener listener([](int proc, u32 address) { hits.push_back({proc, address}); });

class CountingWindow final : public ToolWindow {
  public:
    explicit CountingWindow(Refresh r = EACH_FRAME) : ToolWindow("test", r) {}
    void FrameRefresh() override {
        order += "W";
        frameRefreshes++;
    }
};
} // namespace

TEST(ToolWindows, ListIsNewestFirstAndClosingTakesAWindowOff) {
    ToolTestApp();
    auto* a = new CountingWindow;
    auto* b = new CountingWindow;
    ASSERT_EQ(Tools_OpenWindows().size(), 2u);
    EXPECT_EQ(Tools_OpenWindows()[0], b);
    EXPECT_EQ(Tools_OpenWindows()[1], a);
    a->show();
    a->close(); // deletes itself
    ASSERT_EQ(Tools_OpenWindows().size(), 1u);
    EXPECT_EQ(Tools_OpenWindows()[0], b);
    Tools_CloseAll();
    EXPECT_TRUE(Tools_OpenWindows().empty());
    Tools_CloseAll(); // on an empty list: nothing
}

TEST(ToolWindows, RefreshOrderAfterAFrameAndAtOnce) {
    ToolTestApp();
    new CountingWindow;
    new CountingWindow(ToolWindow::OWN_REFRESH); // refreshes itself: not repainted per frame
    order.clear();
    frameRefreshes = 0;
    Tools_AfterFrame();
    EXPECT_EQ(order, "SWR");
    EXPECT_EQ(frameRefreshes, 1);
    order.clear();
    Tools_RefreshNow(); // RAM search first; the windows are painted at once (no FrameRefresh)
    EXPECT_EQ(order, "RS");
    Tools_CloseAll();
}

TEST(ToolWindows, CommandsOpenTheirWindowsAndOthersAreNotTools) {
    ToolTestApp();
    // The window's file contributes its row to the command table; the row's handler opens it.
    const CommandRow* row = ToolRow(59001);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, "test_tool");
    EXPECT_NE(row->run, nullptr);
    EXPECT_EQ(ToolRow(59002), nullptr);
    openedByCommand = 0;
    EXPECT_TRUE(OpenToolCommand(59001));
    EXPECT_FALSE(OpenToolCommand(59002));
    EXPECT_EQ(openedByCommand, 1);
}

TEST(ToolWindows, ASingleWindowIsMadeOnceAndMadeAgainAfterClosing) {
    ToolTestApp();
    QPointer<CountingWindow> slot;
    CountingWindow* first = Tools_OpenSingle(slot);
    EXPECT_EQ(Tools_OpenSingle(slot), first);
    EXPECT_EQ(Tools_OpenWindows().size(), 1u);
    first->close();
    FlushDeletes();
    EXPECT_TRUE(slot.isNull());
    CountingWindow* second = Tools_OpenSingle(slot);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(Tools_OpenWindows().size(), 1u);
    Tools_CloseAll();
    EXPECT_TRUE(slot.isNull());
}

TEST(ToolWindows, BreakpointListenersRunAfterTheFrameNotInsideIt) {
    ToolTestApp();
    hits.clear();
    Tools_BreakpointHit(1, 0x02000100);
    EXPECT_TRUE(hits.empty()); // the frame is still running
    QCoreApplication::processEvents();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].first, 1);
    EXPECT_EQ(hits[0].second, 0x02000100u);
}

TEST(AutoRefreshControls, PeriodFollowsFramesWhileOn) {
    ToolTestApp();
    AutoRefreshControls c;
    EXPECT_FALSE(c.AutoUpdate());
    EXPECT_EQ(c.RefreshFrames(), 1);
    EXPECT_EQ(c.PeriodMs(), 0);
    c.CheckBox()->click(); // as the user does
    EXPECT_TRUE(c.AutoUpdate());
    EXPECT_EQ(c.PeriodMs(), 20);
    c.SetRefreshFrames(5);
    EXPECT_EQ(c.PeriodMs(), 100);
    c.SetRefreshFrames(0); // not a period of zero
    EXPECT_EQ(c.RefreshFrames(), 1);
    QSignalSpy spy(&c, &AutoRefreshControls::Refresh);
    EXPECT_TRUE(spy.wait(500));
    c.CheckBox()->click();
    EXPECT_FALSE(c.AutoUpdate());
    EXPECT_EQ(c.PeriodMs(), 0);
}
