// The ROM information window (the loaded game's header, titles and banner icon) and the cartridge
// file-system viewer (the tree of directories, files and overlays, a file's place and first bytes,
// the memory viewer at a file, extraction of one file or of all).
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "frontend/qt/tools/logic/tool_texts.h"
#include "frontend/qt/tools/memory_regions.h"
#include "frontend/qt/tools/memory_viewer.h"
#include "frontend/qt/tools/tool_window.h"
#include "system/console_settings.h"
#include "system/media.h"
#include "utils/paths.h"

namespace {

// Null without a host; the windows below are then created without an owner.
QWidget* MainWidget() {
    ToolHost* h = Tools_Host();
    return h ? h->MainWidget() : nullptr;
}

// The banner's icon, drawn from the BGR555 colours as they stand.
class IconBox final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // Decodes the icon anew on each repaint and keeps no copy, so an update() is enough to show
    // another card's icon.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        u16 px[32 * 32];
        const u32 iconOffset = Media_GameCard().IsOpen() ? Media_GameCard().header.bannerOffset : 0;
        // With no card open the decoder is not called at all; a banner it turns down ends in the
        // same "No icon" text.
        if (!Media_GameCard().IsOpen() ||
            !DecodeBannerIcon(Media_GameCard().banner, sizeof(Media_GameCard().banner), iconOffset,
                              Media_GameCard().size, px)) {
            p.drawText(rect(), Qt::AlignCenter, "No icon");
            return;
        }
        QImage image(32, 32, QImage::Format_RGB32);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                const u16 c = px[y * 32 + x];
                // Each colour has five bits, red lowest. They are shifted to the top of a byte
                // here, and the next line fills the low three bits from the high ones, so that 31
                // becomes 248 | 7 = 255 and full white stays white; 16 becomes 128 | 4 = 132.
                const int r = (c & 31) << 3, g = ((c >> 5) & 31) << 3, b = ((c >> 10) & 31) << 3;
                image.setPixel(x, y, qRgb(r | r >> 5, g | g >> 5, b | b >> 5));
            }
        // Centres the 32 pixel image: in the 48 pixel box this leaves 24 - 16 = 8 pixels on each
        // side.
        p.drawImage(width() / 2 - 16, height() / 2 - 16, image);
    }
};

// The constructor builds empty labels once, and Fill writes their texts from the card as often as
// needed. Nothing about the card is kept here besides those texts.
class RomInfoWindow final : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(RomInfoWindow)

  public:
    explicit RomInfoWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
        setWindowTitle(tr("ROM情報"));
        setAttribute(Qt::WA_DeleteOnClose);
        icon = new IconBox(this);
        icon->setFixedSize(48, 48);
        shownTitle = new QLabel(this);
        auto* top = new QHBoxLayout;
        top->addWidget(icon);
        top->addWidget(shownTitle, 1);
        auto* general = new QGroupBox("General info", this);
        auto* gForm = new QFormLayout(general);
        // Creates a value label and enters it in values, the list that Fill clears when no card is
        // open. A value label made in another way would keep showing the old game.
        auto field = [this](QFormLayout* form, const QString& label) {
            auto* l = new QLabel(this);
            l->setTextInteractionFlags(Qt::TextSelectableByMouse);
            form->addRow(label, l);
            values.push_back(l);
            return l;
        };
        title = field(gForm, tr("ゲームタイトル:"));
        code = field(gForm, tr("ゲームコード:"));
        maker = field(gForm, "Maker code :");
        publisher = field(gForm, "");
        chip = field(gForm, "Chip size :");
        auto* binaries = new QGroupBox(tr("ARM9 && ARM7 binaries"), this);
        auto* bForm = new QFormLayout(binaries);
        auto* fsBox = new QGroupBox("Filesystem", this);
        auto* fForm = new QFormLayout(fsBox);
        auto* misc = new QGroupBox("Misc", this);
        auto* mForm = new QFormLayout(misc);
        // Spreads the table of 14 fields over three boxes by position: 0 to 7 binaries, 8 to 11
        // file system, 12 and 13 misc. Reordering ROM_INFO_FIELDS therefore moves fields between
        // the boxes.
        for (int i = 0; i < 14; i++)
            headerFields[i] = field(i < 8 ? bForm : (i < 12 ? fForm : mForm), ROM_INFO_FIELDS[i].label);
        auto* titles = new QGroupBox("Titles", this);
        auto* tForm = new QFormLayout(titles);
        static const char* const LANGUAGES[6] = {"Japanese title :", "English title :", "French title :",
                                                 "German title :",   "Italian title :", "Spanish title :"};
        // The order of the names must match the title numbers passed to BannerTitle in Fill, which
        // uses the same index for both.
        for (int i = 0; i < 6; i++)
            titleFields[i] = field(tForm, LANGUAGES[i]);
        auto* close = new QPushButton(tr("閉じる"), this);
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        auto* grid = new QGridLayout(this);
        grid->addLayout(top, 0, 0, 1, 2);
        grid->addWidget(general, 1, 0);
        grid->addWidget(binaries, 1, 1);
        grid->addWidget(fsBox, 2, 0);
        grid->addWidget(misc, 2, 1);
        grid->addWidget(titles, 3, 0, 1, 2);
        grid->addWidget(close, 4, 1, Qt::AlignRight);
        // The fields follow the game loaded at the moment.
        auto* timer = new QTimer(this);
        // The timer belongs to the window and ends with it, so Fill is not called on a destroyed
        // window. The direct call below spares the user half a second of empty fields.
        connect(timer, &QTimer::timeout, this, [this] { Fill(); });
        timer->start(500);
        Fill();
    }

    // Runs from the constructor, from the timer and from the card hook, so it must work at any
    // moment, with or without a card.
    void Fill() {
        // The header kept without a card is a closed or refused card's: nothing is shown then.
        if (!Media_GameCard().IsOpen()) {
            for (QLabel* l : values)
                l->clear();
            shownTitle->clear();
            icon->update();
            return;
        }
        const u8* h = Media_GameCard().HeaderBytes();
        // The title takes up to 12 bytes and has no closing zero when it uses them all, so the
        // length is bounded instead of trusting a terminator.
        title->setText(QString::fromLatin1((const char*)h, (int)strnlen((const char*)h, 12)));
        code->setText(QString::fromStdString(Media_GameCard().serial));
        maker->setText(QString::fromLatin1((const char*)h + 0x10, 2));
        // The two maker bytes form a number with the low byte first: the characters "01" (0x30,
        // 0x31) are looked up as 0x3130. An unknown code gives null, shown as "Unknown".
        const char* name = LookupMakerName((u16)(h[0x10] | (h[0x11] << 8)));
        publisher->setText(name ? name : "Unknown");
        chip->setText(QString::fromStdString(FormatChipSize(h[0x14])));
        for (int i = 0; i < 14; i++)
            headerFields[i]->setText(QString::fromStdString(FormatRomInfoField(ROM_INFO_FIELDS[i], h)));
        for (int i = 0; i < 6; i++) {
            const std::u16string t = BannerTitle(Media_GameCard().banner, sizeof(Media_GameCard().banner), i);
            titleFields[i]->setText(QString::fromUtf16(t.data(), (qsizetype)t.size()));
        }
        // The remainder keeps the index within the six titles; a language value of 7 would pick
        // title 1. The label is read, so this has to follow the loop that fills it.
        const int language = ConsoleSettings_Core().firmwareUserSettings.language % 6;
        shownTitle->setText(titleFields[language]->text());
        icon->update();
    }

  private:
    IconBox* icon;
    std::vector<QLabel*> values; // every field's value
    QLabel *shownTitle, *title, *code, *maker, *publisher, *chip;
    QLabel* headerFields[14];
    QLabel* titleFields[6];
};

// Tree items carry one number that also tells their kind: files have their own id up to 0xEFFF,
// directories 0xF000 plus their number, and the two root items these values. A test against 0xEFFF
// is thus enough to tell a file from the rest.
constexpr int ROOT_DATA = 0xFFFF, ROOT_OVERLAY = 0xFFFE;

// Shows the card's directory tree, with the id stored in each item as the link back to the
// reader's tables. Select keeps the id of the current item in selected, and the preview, the menu
// and the extraction work from that. Ids hold for one reader only, so reader, tree and selected
// are always replaced together in Reload.
class RomFsViewer final : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(RomFsViewer)

  public:
    explicit RomFsViewer(QWidget* owner) : QWidget(owner, Qt::Window) {
        setWindowTitle(tr("NITROファイルシステム"));
        setAttribute(Qt::WA_DeleteOnClose);
        tree = new QTreeWidget(this);
        tree->setHeaderHidden(true);
        tree->setContextMenuPolicy(Qt::CustomContextMenu);
        position = new QLabel(this);
        position->setTextInteractionFlags(Qt::TextSelectableByMouse);
        preview = new QLabel(this);
        preview->setWordWrap(true);
        preview->setFont(QFont("monospace"));
        auto* close = new QPushButton(tr("閉じる"), this);
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(tree, 1);
        layout->addWidget(position);
        layout->addWidget(preview);
        layout->addWidget(close, 0, Qt::AlignRight);
        resize(480, 520);
        // Comes before the connections, so building the first tree does not set off Select.
        Reload();
        connect(tree, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* item) { Select(item); });
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
            if (Id(item) <= 0xEFFF) OpenInMemoryViewer();
        });
        connect(tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) { Menu(at); });
    }

    // The tree of the card there is now, nothing selected: the reader of the card before (closed,
    // replaced, or released by a refused replacement) is never used again.
    void Reload() {
        // The reader goes first: if clearing the tree sends a change of the current item, Select
        // finds no reader and merely empties the labels.
        reader.reset();
        selected = -1;
        tree->clear();
        position->clear();
        preview->clear();
        if (Media_GameCard().IsOpen())
            reader = std::make_unique<NitroFsReader>(Media_GameCard().reader, Media_GameCard().handle,
                                                     Media_GameCardBase());
        Build();
    }

  private:
    // Gives -1 when there is no item, which the range checks treat as "no file".
    static int Id(QTreeWidgetItem* item) { return item ? item->data(0, Qt::UserRole).toInt() : -1; }
    void Build() {
        auto* data = new QTreeWidgetItem(tree, {"data"});
        data->setData(0, Qt::UserRole, ROOT_DATA);
        auto* overlay = new QTreeWidgetItem(tree, {"overlay"});
        overlay->setData(0, Qt::UserRole, ROOT_OVERLAY);
        // Without a readable file system the two root items remain, with nothing under them.
        if (!reader || !reader->loaded) return;
        std::map<u32, QTreeWidgetItem*> dirs;
        // Starts at 1 because directory 0 is the root, shown by the "data" item.
        for (u32 n = 1; n < reader->dirCount; n++) {
            // The low 12 bits are the directory's number: 0xF003 means directory 3. A parent not
            // entered in the map yet, for instance one with a higher number, gives null, and the
            // item is then placed at the top level.
            const u32 parent = reader->dirs[n].parentId & 0xFFF;
            QTreeWidgetItem* under = parent == 0 ? data : (dirs.count(parent) ? dirs[parent] : nullptr);
            const QString name = QString::fromStdString(reader->dirs[n].name);
            auto* item = under ? new QTreeWidgetItem(under, {name}) : new QTreeWidgetItem(tree, {name});
            item->setData(0, Qt::UserRole, (int)(0xF000 + n));
            dirs[n] = item;
        }
        // The bound 0xF000 keeps file ids apart from the directory ids that begin there.
        for (u32 n = 0; n < reader->fileCount && n < 0xF000; n++) {
            const NitroFsReader::File& f = reader->files[n];
            // A parent of 0xFFFF marks an entry that gets no place in the tree.
            if (f.parentId == 0xFFFF) continue;
            const u32 parent = f.parentId & 0xFFF;
            // Overlay files go under their own root whatever their parent says. A file whose
            // directory is not in the map is shown under "data", so it can still be found and
            // extracted.
            QTreeWidgetItem* under =
                f.isOverlay ? overlay : (parent == 0 || !dirs.count(parent) ? data : dirs[parent]);
            auto* item = new QTreeWidgetItem(under, {QString::fromStdString(f.name)});
            item->setData(0, Qt::UserRole, (int)n);
        }
    }
    // Stores the id for directories and roots as well, so users of selected must check the range
    // themselves. For a file it shows the position and up to 256 first bytes.
    void Select(QTreeWidgetItem* item) {
        const int id = Id(item);
        selected = id;
        if (id < 0 || id > 0xEFFF || !reader || (u32)id >= reader->fileCount) {
            position->clear();
            preview->clear();
            return;
        }
        const NitroFsReader::File& f = reader->files[(size_t)id];
        position->setText(QString::fromStdString(FilePositionText(f.start, f.end)));
        u8 bytes[256] = {};
        // Files shorter than the buffer limit the read: one of 100 bytes is previewed with 100,
        // not with bytes of whatever follows it on the card.
        const u32 length = std::min<u32>(f.size, 256);
        u32 got = 0;
        // File positions count from the card's base, which has to be added to reach the place in
        // the opened image. If the seek fails, got stays 0 and the preview is made from no bytes.
        if (Media_GameCard().reader->Seek(Media_GameCard().handle, (s64)Media_GameCardBase() + f.start,
                                          SEEK_SET) == 0)
            got = Media_GameCard().reader->Read(Media_GameCard().handle, bytes, length);
        preview->setText(QString::fromLatin1(FilePreviewText(bytes, got).c_str()));
    }
    // Checks selected itself, since double click and menu both lead here. The memory viewer gets
    // the start without the base, as the cartridge region's own address.
    void OpenInMemoryViewer() {
        if (selected < 0 || selected > 0xEFFF || !reader || (u32)selected >= reader->fileCount) return;
        OpenMemoryViewer(MEMREGION_CARTROM, reader->files[(size_t)selected].start);
    }
    void Menu(const QPoint& at) {
        QTreeWidgetItem* item = tree->itemAt(at);
        // A right click does not have to select, so the item under the pointer is made current
        // first. Select then updates selected before the next line reads it. A click on empty
        // space keeps the earlier selection.
        if (item) tree->setCurrentItem(item);
        const bool file = selected >= 0 && selected <= 0xEFFF;
        QMenu menu(this);
        QAction* show = menu.addAction(tr("表示(&V)"));
        QAction* extract = menu.addAction(tr("ファイル抽出(&F)..."));
        QAction* all = menu.addAction(tr("全て抽出(&A)..."));
        QAction* close = menu.addAction(tr("閉じる(&C)"));
        show->setEnabled(file);
        extract->setEnabled(file);
        menu.setDefaultAction(show);
        // Null when the menu is dismissed, which matches none of the actions below.
        QAction* chosen = menu.exec(tree->viewport()->mapToGlobal(at));
        if (chosen == show) OpenInMemoryViewer();
        // Needs this-> because the local action named close hides the member function.
        if (chosen == close) this->close();
        if (chosen == extract || chosen == all) Extract(chosen == all);
    }
    // A single file goes straight into the chosen folder; extracting all makes a subfolder named
    // after the game, so the card's own directories do not mix with what is there.
    void Extract(bool everything) {
        if (!reader || !reader->loaded) return;
        const QString folder = QFileDialog::getExistingDirectory(
            this, "Select destination directory",
            QString::fromStdString(pathSettings.GetPathString(PathSettings::Slot1D)));
        // The card may have changed while the chooser was open.
        if (folder.isEmpty() || !reader || !reader->loaded) return;
        if (!everything) {
            // The range is tested again because a card change during the chooser resets selected
            // to -1.
            if (selected >= 0 && selected <= 0xEFFF) reader->ExtractFile((u16)selected, folder.toStdString());
            return;
        }
        // The folder named after the game: only its file name, never a path of its own.
        std::string game = pathSettings.GetRomNameWithoutExtension();
        if (game.empty() || !NitroFsReader::IsSafeName(game)) game = "extracted";
        const QString dest = QDir(folder).filePath(QString::fromStdString(game));
        QDir().mkpath(dest);
        // The null label leaves out the cancel button, as the extraction has no way to be stopped.
        QProgressDialog progress("Please, wait...", QString(), 0, (int)reader->fileCount, this);
        progress.setWindowTitle("Extracting...");
        progress.setWindowModality(Qt::WindowModal);
        progress.show();
        // The extraction runs on this thread, and it is setValue on a modal progress dialog that
        // processes events and lets the bar repaint meanwhile.
        reader->ExtractAll(dest.toStdString(), [&progress](u32 index) { progress.setValue((int)index); });
    }

    QTreeWidget* tree;
    QLabel *position, *preview;
    std::unique_ptr<NitroFsReader> reader;
    int selected = -1;
};

// Both windows delete themselves on close, and these pointers then turn null, so the commands and
// the hook can test them.
QPointer<RomInfoWindow> infoWindow;
QPointer<RomFsViewer> fsViewer;

const ToolCommand open111(
    {.id = 111, .name = "rom_info", .text = QT_TRANSLATE_NOOP("Commands", "ROM情報(&I)"), .needsGame = true},
    [] {
        // Opens a fresh window each time and closes the one before. Its deletion may come later,
        // but the pointer is moved to the new window at once.
        if (infoWindow) infoWindow->close();
        infoWindow = new RomInfoWindow(MainWidget());
        infoWindow->show();
    });
const ToolCommand open40108({.id = 40108,
                             .name = "rom_filesystem",
                             .text = QT_TRANSLATE_NOOP("Commands", "NitroFS表示(&F)"),
                             .needsGame = true},
                            [] {
                                // An open viewer is brought forward rather than rebuilt, which
                                // keeps the expanded directories and the selection.
                                if (fsViewer) {
                                    fsViewer->raise();
                                    fsViewer->activateWindow();
                                    return;
                                }
                                fsViewer = new RomFsViewer(MainWidget());
                                fsViewer->show();
                            });
// The viewer must drop its reader as soon as the card changes, as it works on the old card's
// handle. The information window would catch up with its timer anyway; this saves the wait.
const ToolHook cardChanged(TOOL_HOOK_CARD_CHANGED, [] {
    if (fsViewer) fsViewer->Reload();
    if (infoWindow) infoWindow->Fill();
});
} // namespace
