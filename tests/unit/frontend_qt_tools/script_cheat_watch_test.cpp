// The script windows, the add-cheat dialog and RAM watch as widgets on the offscreen platform,
// over the started console: what a person clicks, driven through the dialogs' own buttons.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>

#include "cheats/cheats.h"
#include "core/MMU.h"
#include "frontend/qt/tools/cheat_dialogs.h"
#include "frontend/qt/tools/lua_script_window.h"
#include "frontend/qt/tools/ram_watch_window.h"
#include "frontend/qt/tools/tool_window.h"
#include "unit/frontend_qt_tools/console_fixture.h"
#include "unit/frontend_qt_tools/fake_host.h"
#include "unit/frontend_qt_tools/qt_app.h"

namespace fs = std::filesystem;

namespace {

fs::path TempFolder(const char* name) {
    const fs::path dir = fs::temp_directory_path() / ("vl_tools_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs the steps one after the other on the modal windows that come up (each step gets the
// active modal widget and returns true when it acted). A step's clicks are queued: a click that
// opens another modal window inside the timer's own call would stop the timer.
// The application owns the timer, so one still waiting when a test ends goes with it.
void DriveModals(std::vector<std::function<bool(QWidget*)>> steps) {
    auto* timer = new QTimer(qApp);
    auto shared = std::make_shared<std::vector<std::function<bool(QWidget*)>>>(std::move(steps));
    auto next = std::make_shared<size_t>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, shared, next] {
        QWidget* modal = QApplication::activeModalWidget();
        if (*next >= shared->size()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (modal && (*shared)[*next](modal)) ++*next;
    });
    timer->start(20);
}

QPushButton* ButtonNamed(QWidget* w, const QString& text) {
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

class ToolWidgetsTest : public ConsoleTest {};

TEST_F(ToolWidgetsTest, AScriptWindowRunsTheTypedScriptAndShowsItsPrints) {
    ToolTestApp();
    const fs::path dir = TempFolder("script");
    FakeToolHost host((dir / "vexlora.ini").string());
    ScriptWindows_Install(host.ini);
    std::ofstream(dir / "hello.lua") << "print('hello from ' .. 'the script')\n";
    LuaScriptWindow* w = ScriptWindows_Open();
    ASSERT_NE(w, nullptr);
    w->SetPathText(QString::fromStdString((dir / "hello.lua").string()));
    // The run is posted to the window's event loop.
    for (int i = 0; i < 20 && !w->ConsoleText().contains("script stopped."); i++)
        QApplication::processEvents();
    EXPECT_EQ(w->windowTitle(), "hello.lua");
    EXPECT_TRUE(w->ConsoleText().contains("hello from the script")) << w->ConsoleText().toStdString();
    EXPECT_TRUE(w->ConsoleText().contains("script stopped."));
    EXPECT_FALSE(w->Running());
    // The path is found again however its slashes and case are written.
    std::string loose = (dir / "HELLO.LUA").string();
    loose.insert(loose.find_last_of('/'), "/");
    EXPECT_EQ(ScriptWindows_FindByPath(loose), w);
    EXPECT_EQ(host.ini.ReadString("Scripting", "Recent Lua Script 1"), (dir / "hello.lua").string());
    // Sixteen windows at most.
    std::vector<LuaScriptWindow*> more;
    while (LuaScriptWindow* m = ScriptWindows_Open())
        more.push_back(m);
    EXPECT_EQ(ScriptWindows_Count(), 16);
    ScriptWindows_CloseAll();
    FlushDeletes();
    EXPECT_EQ(ScriptWindows_Count(), 0);
    fs::remove_all(dir);
}

TEST_F(ToolWidgetsTest, AddCheatWhoseSaveFailsIsReportedAndNeverAddedTwice) {
    ToolTestApp();
    const fs::path dir = TempFolder("cheat");
    FakeToolHost host((dir / "vexlora.ini").string());
    ASSERT_NE(cheatList, nullptr);
    cheatList->Clear();
    // A folder that cannot be: a plain file stands where it would go.
    std::ofstream(dir / "not-a-folder") << "x";
    cheatList->SetFilePath((dir / "not-a-folder" / "game.vlc").string());
    int errors = 0;
    auto okOfAddDialog = [](QWidget* m) {
        QPushButton* ok = ButtonNamed(m, "追加");
        if (!ok || !ok->isEnabled()) return false;
        QMetaObject::invokeMethod(ok, "click", Qt::QueuedConnection);
        return true;
    };
    auto dismissError = [&errors](QWidget* m) {
        auto* box = qobject_cast<QMessageBox*>(m);
        if (!box) return false;
        errors++;
        EXPECT_TRUE(box->text().startsWith("Can't save cheats to file.")) << box->text().toStdString();
        QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
        return true;
    };
    auto cancel = [](QWidget* m) {
        QPushButton* c = ButtonNamed(m, "キャンセル");
        if (!c || qobject_cast<QMessageBox*>(m)) return false;
        QMetaObject::invokeMethod(c, "click", Qt::QueuedConnection);
        return true;
    };
    // OK twice (each save fails and says so), then Cancel.
    DriveModals({okOfAddDialog, dismissError, okOfAddDialog, dismissError, [&](QWidget* m) {
                     EXPECT_EQ(cheatList->Count(), 1u); // the retry did not append again
                     return cancel(m);
                 }});
    EXPECT_EQ(OpenAddCheatDialog(nullptr, 0x02001234, 99, 2, "lives"), 0);
    EXPECT_EQ(errors, 2);
    // Cancelled after the failed saves: the cheat is not left in the list.
    EXPECT_EQ(cheatList->Count(), 0u);

    // With a folder that exists the save works and the entry stays.
    cheatList->SetFilePath((dir / "game.vlc").string());
    DriveModals({okOfAddDialog});
    EXPECT_EQ(OpenAddCheatDialog(nullptr, 0x02001234, 99, 2, "lives"), 1);
    ASSERT_EQ(cheatList->Count(), 1u);
    EXPECT_EQ(cheatList->At(0).codes[0][0], 0x02001234u);
    EXPECT_EQ(cheatList->At(0).codes[0][1], 99u);
    EXPECT_EQ(cheatList->At(0).size, 1);
    EXPECT_EQ(cheatList->At(0).description, "lives");
    EXPECT_TRUE(fs::exists(dir / "game.vlc"));
    cheatList->Clear();
    fs::remove_all(dir);
}

TEST_F(ToolWidgetsTest, RamWatchShowsTheValuesAndFollowsMemory) {
    ToolTestApp();
    const fs::path dir = TempFolder("watch");
    FakeToolHost host((dir / "vexlora.ini").string());
    RamWatch().Clear();
    mmu.mainRam[0x1000] = 0xFE;
    WatchEntry e;
    e.address = 0x02001000;
    e.sizeCode = 'b';
    e.typeCode = 's';
    e.notes = "lives";
    ASSERT_TRUE(RamWatch_Insert(e));
    RamWatch_Open();
    RamWatchWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = dynamic_cast<RamWatchWindow*>(w)) window = r;
    ASSERT_NE(window, nullptr);
    QAbstractItemModel* model = window->Table()->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString(), "02001000");
    // The address column holds the widest address whole, with the cell's margins.
    EXPECT_GE(window->Table()->columnWidth(0),
              window->Table()->fontMetrics().horizontalAdvance("0DDDDDDD") + 12);
    EXPECT_EQ(model->index(0, 1).data().toString(), "-2");
    EXPECT_EQ(model->index(0, 2).data().toString(), "lives");
    mmu.mainRam[0x1000] = 7;
    RamWatch_Refresh();
    EXPECT_EQ(model->index(0, 1).data().toString(), "7");
    // A separator, then the list saved through the window's file commands.
    window->Command(967);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(1, 2).data().toString(), QString(WATCH_SEPARATOR_NOTES));
    RamWatch().currentWatchFile = (dir / "list.wch").string();
    window->Command(984);
    EXPECT_FALSE(RamWatch().watchesChanged);
    EXPECT_TRUE(fs::exists(dir / "list.wch"));
    // Loading it back replaces the list (nothing unsaved, so no question).
    RamWatch().Clear();
    EXPECT_TRUE(RamWatch_LoadFile(true, (dir / "list.wch").string()));
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(RamWatch().recent[0], (dir / "list.wch").string());
    window->close();
    FlushDeletes();
    RamWatch().Clear();
    fs::remove_all(dir);
}

} // namespace

namespace {

QWidget* TopLevelTitled(const QString& start) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().startsWith(start)) return w;
    return nullptr;
}

TEST_F(ToolWidgetsTest, RamSearchNarrowsToAValueAndHandsItToRamWatch) {
    ToolTestApp();
    const fs::path dir = TempFolder("search");
    FakeToolHost host((dir / "vexlora.ini").string());
    RamWatch().Clear();
    // A value only one byte of memory holds after the second change.
    std::memset(mmu.mainRam, 0, 0x400000);
    mmu.mainRam[0x1234] = 77;
    mmu.mainRam[0x2000] = 77;
    ASSERT_TRUE(OpenToolCommand(935));
    QWidget* w = TopLevelTitled(" RAM Search");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), " RAM Search - 4243456 Possibilities (3 Regions)");
    QLineEdit* value = nullptr;
    for (QLineEdit* e : w->findChildren<QLineEdit*>())
        if (e->isEnabled()) value = e; // specific value is the comparison at first
    ASSERT_NE(value, nullptr);
    value->setText("77");
    ButtonNamed(w, "&Search")->click();
    EXPECT_EQ(w->windowTitle(), " RAM Search - 2 Possibilities (2 Regions)");
    // A frame: one of them changes; the next search keeps the one still at 77.
    mmu.mainRam[0x2000] = 78;
    Tools_AfterFrame();
    ButtonNamed(w, "&Search")->click();
    EXPECT_EQ(w->windowTitle(), " RAM Search - 1 Possibility (1 Region)");
    auto* table = w->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), "02001234");
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), "77");
    // Undo brings the two back, Redo the one.
    ButtonNamed(w, "&Undo")->click();
    EXPECT_EQ(w->windowTitle(), " RAM Search - 2 Possibilities (2 Regions)");
    ButtonNamed(w, "Redo")->click();
    EXPECT_EQ(w->windowTitle(), " RAM Search - 1 Possibility (1 Region)");
    // The row to RAM watch: one selected row asks for its notes first.
    table->selectRow(0);
    DriveModals({[](QWidget* m) {
        auto* notes = m->findChild<QLineEdit*>();
        auto* buttons = m->findChild<QDialogButtonBox*>();
        if (!notes || !buttons) return false;
        notes->setText("lives");
        QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), "click", Qt::QueuedConnection);
        return true;
    }});
    ButtonNamed(w, "&Watch")->click();
    ASSERT_EQ(RamWatch().Count(), 1);
    EXPECT_EQ(RamWatch().Watches()[0].address, 0x02001234u);
    EXPECT_EQ(RamWatch().Watches()[0].sizeCode, 'b');
    EXPECT_EQ(RamWatch().Watches()[0].typeCode, 's');
    EXPECT_EQ(RamWatch().Watches()[0].notes, "lives");
    EXPECT_TRUE(RamWatch_IsOpen()); // the watch window opened with it
    // Eliminating the last row leaves nothing.
    table->selectRow(0);
    ButtonNamed(w, "&Eliminate")->click();
    EXPECT_EQ(w->windowTitle(), " RAM Search");
    for (QWidget* t : QApplication::topLevelWidgets())
        t->close();
    FlushDeletes();
    RamWatch().Clear();
    fs::remove_all(dir);
}

// A search that leaves nothing resets: while the message says so and after it, every row shown
// is a candidate of the store, for the four-byte items as for single bytes.
TEST_F(ToolWidgetsTest, RamSearchOutOfResultsShowsOnlyRealRows) {
    ToolTestApp();
    const fs::path dir = TempFolder("search_out");
    FakeToolHost host((dir / "vexlora.ini").string());
    std::memset(mmu.mainRam, 0, 0x400000);
    const u32 word = 0xE3A00001;
    for (u32 k = 0; k < 75; k++)
        std::memcpy(mmu.mainRam + 0x1000 + 8 * k, &word, 4);
    std::memcpy(mmu.mainRam, &word, 4);
    ASSERT_TRUE(OpenToolCommand(935));
    QWidget* w = TopLevelTitled(" RAM Search");
    ASSERT_NE(w, nullptr);
    for (QRadioButton* b : w->findChildren<QRadioButton*>())
        if (b->text() == "4 bytes" || b->text() == "Unsigned") b->click();
    QLineEdit* value = nullptr;
    for (QLineEdit* e : w->findChildren<QLineEdit*>())
        if (e->isEnabled()) value = e;
    ASSERT_NE(value, nullptr);
    value->setText(QString::number(word));
    ButtonNamed(w, "&Search")->click();
    EXPECT_EQ(w->windowTitle(), " RAM Search - 76 Possibilities (76 Regions)");
    auto* table = w->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    value->setText("7");
    QStringList shownDuringMessage;
    bool messageShown = false;
    DriveModals({[&](QWidget* m) {
        auto* box = qobject_cast<QMessageBox*>(m);
        if (!box) return false;
        messageShown = box->text() == "Resetting search.";
        for (int r = 0; r < table->model()->rowCount() && r < 3; r++)
            shownDuringMessage << table->model()->index(r, 0).data().toString() + " " +
                                      table->model()->index(r, 1).data().toString();
        QMetaObject::invokeMethod(box->button(QMessageBox::Ok), "click", Qt::QueuedConnection);
        return true;
    }});
    ButtonNamed(w, "&Search")->click();
    EXPECT_TRUE(messageShown);
    for (const QString& row : shownDuringMessage)
        EXPECT_FALSE(row.startsWith("00000000")) << row.toStdString();
    EXPECT_EQ(w->windowTitle(), " RAM Search - 1060864 Possibilities (3 Regions)");
    EXPECT_EQ(table->model()->rowCount(), 1060864);
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), "02000000");
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), QString::number(word));
    EXPECT_EQ(table->model()->index(1, 0).data().toString(), "02000004");
    EXPECT_EQ(table->model()->index(1, 1).data().toString(), "0");
    for (QWidget* t : QApplication::topLevelWidgets())
        t->close();
    FlushDeletes();
    fs::remove_all(dir);
}

} // namespace
