// The ROM information window and the file-system viewer on the games a player opens: a homebrew
// image whose version-1 banner ends the file, and a .ds.gba image with its GBA prefix.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTreeWidget>
#include <QWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "addons/loaded_rom.h"
#include "frontend/qt/tools/tool_window.h"
#include "support/image_builder.h"
#include "system/system.h"
#include "unit/frontend_qt_tools/console_fixture.h"
#include "unit/frontend_qt_tools/fake_host.h"
#include "unit/frontend_qt_tools/qt_app.h"

namespace fs = std::filesystem;

namespace {

// The title must match exactly. Hidden windows are passed over, because a closed window stays in
// Qt's list until its deferred deletion runs.
QWidget* TopLevelTitled(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

// A homebrew card with one file, name, holding contents at offset at of the card, in its root;
// with the 512-byte prefix of a .ds.gba file when dsGba.
void WriteNitroCard(const std::string& path, const char* name, const std::string& contents, u32 at,
                    bool dsGba) {
    std::vector<u8> image = support::MakeImage(support::ImageSpec{});
    // The table offsets used below are fixed: names at 0x1000, file ranges at 0x1100. So at must
    // be 0x1108 or more, or the contents would overwrite them.
    image.resize(at + contents.size() + 0x100, 0);
    const u8 length = (u8)std::strlen(name);
    // A file name table with only the root directory: its names start 8 bytes in, its first file
    // has id 0, and the directory count is 1. Then come the name's length, the name and a closing
    // 0. The length must stay below 128, since the high bit marks a subdirectory. For "a.txt" the
    // table takes 8 + 1 + 5 + 1 = 15 bytes.
    std::vector<u8> fnt = {8, 0, 0, 0, 0, 0, 1, 0, length};
    fnt.insert(fnt.end(), name, name + length);
    fnt.push_back(0);
    std::memcpy(image.data() + 0x1000, fnt.data(), fnt.size());
    // The one allocation entry holds the start and the end of the file, the end being exclusive:
    // "hello" at 0x1200 gives 0x1200 and 0x1205.
    WriteLE32(image.data(), 0x1100, at);
    WriteLE32(image.data(), 0x1104, at + (u32)contents.size());
    std::memcpy(image.data() + at, contents.data(), contents.size());
    // The header fields that lead a reader to both tables: offset and size of the names, then
    // offset and size of the allocation entries, 8 bytes for one file.
    WriteLE32(image.data(), 0x40, 0x1000);
    WriteLE32(image.data(), 0x44, (u32)fnt.size());
    WriteLE32(image.data(), 0x48, 0x1100);
    WriteLE32(image.data(), 0x4C, 8);
    // The prefix goes in after all offsets are written, so they stay relative to the card and not
    // to the file on disk.
    std::vector<u8> file(dsGba ? 0x200 : 0, 0);
    file.insert(file.end(), image.begin(), image.end());
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be loaded at once.
    std::ofstream(path, std::ios::binary).write((const char*)file.data(), (std::streamsize)file.size());
}

// Gathers what the labels of a window show at this moment. Callers take it again after each
// change, since the list does not follow the widgets.
QStringList LabelTexts(QWidget* w) {
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty()) texts << l->text();
    return texts;
}

// Closing leaves the deletion to the event loop, so the pointers in the list stay usable until the
// loop is done. FlushDeletes then deletes the windows without the loop running.
void CloseAll() {
    for (QWidget* t : QApplication::topLevelWidgets())
        t->close();
    FlushDeletes();
}

// Gives each test the started console and an empty folder of its own. The windows are closed first
// in TearDown, while the console they show still exists.
class RomWindowsTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // folder, and remove_all clears what an aborted run with the same id left.
        dir = fs::temp_directory_path() / ("vl_romwin_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        CloseAll();
        fs::remove_all(dir);
        ConsoleTest::TearDown();
    }
    fs::path dir;
};

TEST_F(RomWindowsTest, InformationShowsTheIconAndTitlesOfAVersionOneBanner) {
    const std::string path = std::string(VL_TESTROMS_DIR) + "/homebrew/bitmap-sprite-movement.nds";
    // The game is a file outside the test, so a tree without it skips the test instead of failing
    // it.
    if (access(path.c_str(), R_OK) != 0) GTEST_SKIP() << "no " << path;
    ToolTestApp();
    FakeToolHost host((dir / "vexlora.ini").string());
    ASSERT_GT(LoadRom(path.c_str()), 0);
    // Command 111 opens the information window, which is then found by its Japanese title.
    ASSERT_TRUE(OpenToolCommand(111));
    QWidget* w = TopLevelTitled("ROM情報");
    ASSERT_NE(w, nullptr);
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
        texts << l->text();
    // The English title as the banner holds it (its lines joined by the label).
    bool englishTitle = false;
    for (const QString& t : texts)
        if (t.contains("bitmap", Qt::CaseInsensitive) || t.contains("sprite", Qt::CaseInsensitive))
            englishTitle = true;
    EXPECT_TRUE(englishTitle) << texts.join(" | ").toStdString();
    // The icon box paints the icon, not "No icon": its picture has more than the white ground.
    QWidget* icon = nullptr;
    // The icon widget has no name to search for, so it is recognized by its 48 by 48 size. Labels
    // of that size are left out.
    for (QWidget* c : w->findChildren<QWidget*>())
        if (c->width() == 48 && c->height() == 48 && !qobject_cast<QLabel*>(c)) icon = c;
    ASSERT_NE(icon, nullptr);
    const QImage shot = icon->grab().toImage();
    int coloured = 0;
    // Looks only at the middle 32 by 32 pixels, 8 to 39 each way, which is the size of a banner
    // icon centred in the 48 pixel box.
    for (int y = 8; y < 40; y++)
        for (int x = 8; x < 40; x++) {
            const QColor c = shot.pixelColor(x, y);
            // White, black and grey have three equal components, so only a pixel with a real hue
            // counts.
            if (c.red() != c.green() || c.green() != c.blue()) coloured++;
        }
    EXPECT_GT(coloured, 0);
    // The binaries' box names both processors with a plain ampersand.
    QStringList titles;
    // In a group box title a single ampersand marks a shortcut key and a double one is drawn as
    // one. title() returns the undrawn text, hence the two in the expected string.
    for (QGroupBox* g : w->findChildren<QGroupBox*>())
        titles << g->title();
    EXPECT_TRUE(titles.contains("ARM9 && ARM7 binaries")) << titles.join(" | ").toStdString();
}

TEST_F(RomWindowsTest, FileSystemViewerListsTheFilesOfADsGbaImage) {
    ToolTestApp();
    FakeToolHost host((dir / "vexlora.ini").string());
    const std::string path = (dir / "game.ds.gba").string();
    // With the prefix the contents lie at 0x200 + 0x1200 = 0x1400 of the file, while the tables
    // still say 0x1200. The preview can show "hello" only if the reader accounts for the prefix.
    WriteNitroCard(path, "a.txt", "hello", 0x1200, true);
    ASSERT_GT(LoadRom(path.c_str()), 0);
    ASSERT_TRUE(OpenToolCommand(40108));
    QTreeWidget* tree = nullptr;
    // Takes the first visible window that has a tree. A window without one leaves tree null, and
    // the search goes on.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible() && !tree) tree = t->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* data = tree->topLevelItem(0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(0), "data");
    ASSERT_EQ(data->childCount(), 1);
    EXPECT_EQ(data->child(0)->text(0), "a.txt");
    // Selecting the item is what fills the preview. No events are processed before the check, so
    // the window has to do it within this call.
    tree->setCurrentItem(data->child(0));
    bool preview = false;
    for (QLabel* l : tree->window()->findChildren<QLabel*>())
        if (l->text().contains("hello")) preview = true;
    EXPECT_TRUE(preview);
}

// The file-system viewer and the information window follow every change of the game card: a
// second game shows its own tree and bytes, a refused one leaves nothing of the card before.
TEST_F(RomWindowsTest, FileSystemViewerAndInformationFollowTheGameCard) {
    ToolTestApp();
    FakeToolHost host((dir / "vexlora.ini").string());
    const std::string a = (dir / "a.nds").string(), b = (dir / "b.nds").string(),
                      bad = (dir / "bad.nds").string();
    WriteNitroCard(a, "first.txt", "from game A", 0x1200, false);
    // The contents sit at another offset than in game A, so a position left over from the first
    // card would show up.
    WriteNitroCard(b, "second.txt", "from game B", 0x1800, false);
    std::ofstream(bad, std::ios::binary) << "not a game";
    ASSERT_GT(LoadRom(a.c_str()), 0);
    ASSERT_TRUE(OpenToolCommand(40108));
    ASSERT_TRUE(OpenToolCommand(111));
    QTreeWidget* tree = nullptr;
    QWidget* info = TopLevelTitled("ROM情報");
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible() && !tree) tree = t->findChild<QTreeWidget*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    // Selects a file before the first change, so that there is a selection and a preview for the
    // change to clear.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    ASSERT_TRUE(LabelTexts(tree->window()).join("|").contains("from game A"));
    struct Step {
        const char* what;
        // A reference to one of the path strings above, which outlive the array.
        const std::string& path;
        const char* file; // the one file the tree lists; none when null
        // The end shown is exclusive: 11 bytes from 0x1800 give 0x1800 + 0xB = 0x180B.
        const char* position;
        const char* bytes;
    } steps[] = {
        {"replaced", b, "second.txt", "[00001800-0000180B] size 11", "from game B"},
        {"refused", bad, nullptr, nullptr, nullptr},
        {"opened again", a, "first.txt", "[00001200-0000120B] size 11", "from game A"},
    };
    // The steps build on each other: each starts with the windows as the step before left them, so
    // the last one also shows that they recover from a refused file.
    for (const Step& s : steps) {
        (void)LoadRom(s.path.c_str());
        // The test announces the change itself, for a refused file too. The checks follow without
        // an event loop, so the windows must be up to date when the hooks return.
        Tools_RunHooks(TOOL_HOOK_CARD_CHANGED);
        QTreeWidgetItem* data = tree->topLevelItem(0);
        ASSERT_NE(data, nullptr) << s.what;
        EXPECT_EQ(tree->topLevelItemCount(), 2) << s.what;
        EXPECT_EQ(tree->currentItem(), nullptr) << s.what << ": nothing selected";
        // Read before anything is selected again, as the new selection would bring back a preview
        // with the same words.
        const QString shown = LabelTexts(tree->window()).join("|");
        EXPECT_FALSE(shown.contains("from game")) << s.what << ": the old preview is gone";
        const QString infoTexts = LabelTexts(info).join("|");
        // Both games are built from the same default image and so share this text. It must be
        // there after a load and gone after a refusal.
        EXPECT_EQ(infoTexts.contains("VLTESTIMAGE"), s.file != nullptr)
            << s.what << ": " << infoTexts.toStdString();
        // The "data" item itself stays without a game. Only its children go, which leaves nothing
        // to select in this step.
        if (!s.file) {
            EXPECT_EQ(data->childCount(), 0) << s.what;
            continue;
        }
        ASSERT_EQ(data->childCount(), 1) << s.what;
        EXPECT_EQ(data->child(0)->text(0), s.file);
        tree->setCurrentItem(data->child(0));
        const QString selected = LabelTexts(tree->window()).join("|");
        EXPECT_TRUE(selected.contains(s.position)) << s.what << ": " << selected.toStdString();
        EXPECT_TRUE(selected.contains(s.bytes)) << s.what << ": " << selected.toStdString();
    }
}

} // namespace
