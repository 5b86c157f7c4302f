/*
 * Keeps one watch list for the run and shows it in a table window that may come and go while the
 * list stays. The table model holds no rows of its own and reads the list whenever the view asks,
 * so code that adds or removes watches must call Reload (or ListChanged) afterwards. Menu entries,
 * buttons and double clicks all meet in Command by number, while recent files go straight to
 * LoadRecent. Loading a file in place of the list first passes the save question in ResetWatches,
 * and a Cancel there stops the action. Settings live in the list object and are copied to the ini
 * file by SaveSettings.
 */
#include "frontend/qt/tools/ram_watch_window.h"
#include "frontend/qt/dialogs/field_marks.h"
#include "frontend/qt/ini_settings.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "frontend/qt/ini_file.h"
#include "frontend/qt/tools/cheat_dialogs.h"
#include "frontend/qt/tools/tool_window.h"
#include "utils/paths.h"

namespace {
// Created by the first call of RamWatch() and kept from then on, so the watches outlive the
// window.
RamWatchList* watchList = nullptr;
// Becomes null by itself when the window is destroyed, which closing brings about through
// WA_DeleteOnClose. That is why the functions below can test it instead of being told about the
// close.
QPointer<RamWatchWindow> watchWindow;

// Null while there is no tool host, so callers check the result before reading or writing
// settings.
IniFile* Ini() {
    ToolHost* h = Tools_Host();
    return h ? &h->Ini() : nullptr;
}

QWidget* MainWidget() {
    ToolHost* h = Tools_Host();
    return h ? h->MainWidget() : nullptr;
}

// Message boxes and prompts sit over the watch window while it exists and over the main window
// otherwise. The result can be null when there is neither.
QWidget* BoxOwner() {
    return watchWindow ? (QWidget*)watchWindow : MainWidget();
}

// Does nothing when the list was never created, so a run that did not touch the watches leaves the
// stored settings as they were.
void SaveSettings() {
    IniFile* ini = Ini();
    if (!ini || !watchList) return;
    ini->Set(Setting::RAM_WATCH_SAVE_WINDOW_POS, watchList->saveWindowPosition);
    ini->Set(Setting::RAM_WATCH_POS_X, watchList->windowX);
    ini->Set(Setting::RAM_WATCH_POS_Y, watchList->windowY);
    ini->Set(Setting::RAM_WATCH_AUTO_LOAD, watchList->autoLoadWatches);
    // Slots count from 0 but the ini names count from 1: slot 0 is written as "Recent Watch 1".
    // RamWatch() reads them back with the same names, so the two loops must stay in step.
    for (int i = 0; i < RECENT_WATCH_COUNT; i++)
        ini->Set(Setting::RECENT_WATCH, watchList->recent[(size_t)i],
                 "Recent Watch " + std::to_string(i + 1));
}

// To be called after a change to the recent list: it stores the paths at once and rebuilds the
// menu, whose labels are copies of those paths.
void RecentChanged() {
    SaveSettings();
    if (watchWindow) watchWindow->RebuildRecentMenu();
}

void ListChanged() {
    if (watchWindow) watchWindow->Reload();
}

// True means the user pressed OK. LoadRecent offers Cancel as well and takes OK as consent to drop
// the entry; the other callers ignore the result.
bool ErrorOpening(const std::string& why, bool withCancel) {
    const auto answer =
        QMessageBox::critical(BoxOwner(), "ERROR", QString::fromStdString("Error opening file.\n" + why),
                              withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    return answer == QMessageBox::Ok;
}

bool SaveTo(const std::string& path) {
    std::string why;
    if (RamWatch().WriteFile(path, why)) return true;
    QMessageBox::critical(BoxOwner(), "ERROR",
                          QString::fromStdString("The watches could not be saved: " + why));
    return false;
}

std::string SuggestedName() {
    const std::string rom = pathSettings.GetRomName();
    return (rom.empty() ? std::string("default") : rom) + ".wch";
}

// False means nothing was saved, be it a cancelled chooser, a refused path or a failed write.
// QuickSave passes that on, so a pending New or Open stops instead of dropping the list.
bool SaveAs() {
    const QString chosen =
        QFileDialog::getSaveFileName(BoxOwner(), "Save Watches", QString::fromStdString(SuggestedName()),
                                     "VexLora Watchlist (*.wch);;All Files (*.*)");
    if (chosen.isEmpty()) return false;
    std::string path = chosen.toStdString();
    // A name with no suffix gets one: "boss" becomes "boss.wch", while "boss.txt" stays. This
    // comes before OutputAllowed so that the permission is asked for the path really written.
    if (QFileInfo(chosen).suffix().isEmpty()) path += ".wch";
    if (ToolHost* host = Tools_Host(); host && !host->OutputAllowed("the watch list", path)) return false;
    if (!SaveTo(path)) return false;
    // The file becomes the current one after a successful write, so a failed Save As leaves later
    // quick saves going to the earlier file.
    RamWatch().currentWatchFile = path;
    RamWatch().UpdateRecentWatches(path);
    RecentChanged();
    return true;
}

// An unchanged list counts as saved and returns true without touching the disk. A list that has no
// file yet goes through SaveAs, whose cancel comes back as false.
bool QuickSave() {
    RamWatchList& w = RamWatch();
    if (!w.watchesChanged) return true;
    if (w.currentWatchFile.empty()) return SaveAs();
    return SaveTo(w.currentWatchFile);
}

// Empties the list and forgets its file, but changes nothing and returns false when the save
// question is cancelled or the save fails. Callers must stop on false.
bool ResetWatches() {
    if (!RamWatch_AskSaveChanges()) return false;
    RamWatchList& w = RamWatch();
    w.Clear();
    // Set after Clear, so that the empty list counts as unchanged whatever Clear did to the flag.
    w.watchesChanged = false;
    w.currentWatchFile.clear();
    ListChanged();
    return true;
}

// Opens the recent file in slot index, counted from 0. The save question comes first, and refusing
// it leaves both the list and the recent order alone.
void LoadRecent(int index) {
    if (!ResetWatches()) return;
    RamWatchList& w = RamWatch();
    if (index < 0 || index >= RECENT_WATCH_COUNT || w.recent[(size_t)index].empty()) return;
    // The path is copied into a temporary because UpdateRecentWatches changes the very array the
    // reference points into. For index 2 the path is expected in slot 0 after the call, which is
    // where the next line reads it. Slot 0 needs no move.
    if (index != 0) w.UpdateRecentWatches(std::string(w.recent[(size_t)index]));
    const std::string path = w.recent[0];
    w.currentWatchFile = path;
    std::string why;
    if (!w.ReadFile(path, why)) {
        // OK takes the unreadable entry out of the recent list, Cancel keeps it for another try.
        // RecentChanged follows in both cases, as the order may have changed above.
        if (ErrorOpening(why, true)) w.DropMissingRecent();
        RecentChanged();
        return;
    }
    w.watchesChanged = false;
    RecentChanged();
    ListChanged();
}

// The notes prompt ("入力プロンプト").
bool AskNotes(QWidget* owner, QString& notes) {
    QDialog d(owner);
    d.setWindowTitle(QCoreApplication::translate("RamWatchWindow", "入力プロンプト"));
    auto* edit = new QLineEdit(&d);
    edit->setMaxLength((int)WATCH_NOTES_TYPED_MAX);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    if (QWidget* m = MainWidget()) d.move(m->frameGeometry().topLeft());
    if (d.exec() != QDialog::Accepted) return false;
    notes = edit->text();
    return true;
}

const ToolCommand open550({.id = 550,
                           .name = "ram_watch",
                           .text = QT_TRANSLATE_NOOP("Commands", "RAMウォッチ..."),
                           .needsGame = true},
                          [] { RamWatch_Open(); });
// Runs when a game is opened and does nothing unless auto-load is on. Slot 0 is the file used
// last. The window is opened whether or not LoadRecent could read it, since that function reports
// no result.
const ToolHook romOpened(TOOL_HOOK_ROM_OPENED, [] {
    if (!RamWatch().autoLoadWatches) return;
    LoadRecent(0);
    RamWatch_Open();
});
// Covers a program exit with the window still open: moveEvent has kept the position in the list,
// and it is written here.
const ToolHook shutdown(TOOL_HOOK_SHUTDOWN, [] { SaveSettings(); });
} // namespace

// A view onto the shared list with three columns: address, value, notes. Since rowCount and data
// read the list live, a change in the number of watches has to be followed by Reset before the
// view relies on its indexes again.
class RamWatchModel final : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : RamWatch().Count();
    }
    int columnCount(const QModelIndex& = {}) const override { return 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::TextAlignmentRole) return (int)Qt::AlignCenter;
        // The row check catches an index made before the list shrank, in the time between the
        // removal and the Reset.
        if (role != Qt::DisplayRole || index.row() >= RamWatch().Count()) return {};
        const WatchEntry& w = RamWatch().Watches()[(size_t)index.row()];
        switch (index.column()) {
        case 0:
            return QString::asprintf("%08X", w.address);
        case 1:
            return QString::fromStdString(RamWatchList::FormatValue(w));
        default:
            return QString::fromStdString(w.notes);
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const NAMES[3] = {"Address", "Value", "Notes"};
        // The remainder keeps the lookup inside the three names for any section number that is not
        // negative.
        return NAMES[section % 3];
    }
    // Tells the view to forget its indexes and read everything anew. The selection goes with them,
    // and Qt clears it without a selectionChanged signal.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // Reports the value column alone for rows first to last, both included. This suits the refresh
    // after a frame, where addresses and notes stay the same.
    void RowsChanged(int first, int last) { emit dataChanged(index(first, 1), index(last, 1)); }
};

// The first call creates the list and reads its settings. This is the one place that reads them,
// so a first call made without a host keeps the list's default settings for the run.
RamWatchList& RamWatch() {
    if (!watchList) {
        watchList = new RamWatchList();
        if (IniFile* ini = Ini()) {
            watchList->saveWindowPosition = ini->Get(Setting::RAM_WATCH_SAVE_WINDOW_POS);
            watchList->windowX = (s32)ini->Get(Setting::RAM_WATCH_POS_X);
            watchList->windowY = (s32)ini->Get(Setting::RAM_WATCH_POS_Y);
            watchList->autoLoadWatches = ini->Get(Setting::RAM_WATCH_AUTO_LOAD);
            for (int i = 0; i < RECENT_WATCH_COUNT; i++)
                watchList->recent[(size_t)i] =
                    ini->Get(Setting::RECENT_WATCH, "Recent Watch " + std::to_string(i + 1));
        }
    }
    return *watchList;
}

void RamWatch_Refresh() {
    if (watchWindow) watchWindow->Refresh();
}

void RamWatch_Open() {
    Tools_OpenSingle(watchWindow, MainWidget());
}

bool RamWatch_IsOpen() {
    return watchWindow != nullptr;
}

// Takes the notes from the entry itself. A watch already in the list is not added again; the
// window is raised instead and the result is false.
bool RamWatch_Insert(const WatchEntry& e) {
    if (!RamWatch().IsNewWatch(e)) {
        if (watchWindow) watchWindow->raise();
        return false;
    }
    const bool added = RamWatch().InsertWatch(e, e.notes);
    ListChanged();
    return added;
}

// The duplicate check comes before the prompt, so nobody types notes for a watch that would then
// be turned away. The typed notes replace any in the entry.
bool RamWatch_AddWithPrompt(const WatchEntry& e, QWidget* owner) {
    if (!RamWatch().IsNewWatch(e)) {
        if (watchWindow) watchWindow->raise();
        return false;
    }
    QString notes;
    if (!AskNotes(owner ? owner : BoxOwner(), notes)) return false;
    const bool added = RamWatch().InsertWatch(e, notes.toStdString());
    ListChanged();
    return added;
}

// With replace false the list is not cleared here and no save question is asked, which is how "add
// file" (987) uses it.
bool RamWatch_LoadFile(bool replace, const std::string& path) {
    RamWatchList& w = RamWatch();
    std::string why;
    // Checked before ResetWatches, so a path that cannot be opened does not cost the user the list
    // on screen.
    if (!QFileInfo(QString::fromStdString(path)).isReadable()) {
        ErrorOpening("cannot open '" + path + "'", false);
        return false;
    }
    if (replace && !ResetWatches()) return false;
    w.currentWatchFile = path;
    w.UpdateRecentWatches(path);
    int skipped = 0;
    const bool ok = w.ReadFile(path, why, &skipped);
    w.watchesChanged = false;
    RecentChanged();
    ListChanged();
    if (!ok) {
        ErrorOpening(why, false);
        return false;
    }
    // Left-out lines do not make the load fail: the watches that were read stay and the result is
    // still true.
    if (skipped > 0)
        QMessageBox::warning(BoxOwner(), "Ram Watch",
                             QString("%1 line(s) of '%2' held no watch and were left out.")
                                 .arg(skipped)
                                 .arg(QString::fromStdString(path)));
    return true;
}

// Yes is worth as much as the save that follows: if Save As is cancelled or the write fails, the
// answer is false and the caller stops. No returns true but leaves watchesChanged set; clearing it
// is up to ResetWatches.
bool RamWatch_AskSaveChanges() {
    if (!RamWatch().watchesChanged) return true;
    const auto answer = QMessageBox::question(MainWidget(), "Ram Watch", "Save Changes?",
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) return QuickSave();
    return answer == QMessageBox::No;
}

RamWatchWindow::RamWatchWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setWindowTitle(tr("RAMウォッチ"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(tr("ファイル"));
    // Binds the number by value, so a menu entry and a button with the same number run the same
    // branch of Command.
    auto add = [this](QMenu* m, int id, const QString& text, const QKeySequence& keys = {}) {
        QAction* a = m->addAction(text);
        if (!keys.isEmpty()) a->setShortcut(keys);
        connect(a, &QAction::triggered, this, [this, id] { Command(id); });
        return a;
    };
    add(file, 988, tr("新規リスト(&N)"), QKeySequence("Ctrl+N"));
    add(file, 986, tr("開く(&O)..."), QKeySequence("Ctrl+O"));
    add(file, 984, tr("保存(&S)"), QKeySequence("Ctrl+S"));
    add(file, 985, tr("名前を付けて保存(&V)..."), QKeySequence("Ctrl+Shift+S"));
    add(file, 987, tr("ファイル追加(&A)..."));
    recentMenu = file->addMenu(tr("最近のファイル"));
    file->addSeparator();
    QAction* autoLoad = add(file, 982, tr("自動読込(&L)"));
    autoLoad->setCheckable(true);
    QAction* savePos = add(file, 983, tr("ウィンドウ位置を保存"));
    savePos->setCheckable(true);
    // The ticks are set from the list each time the menu opens, because the flags in the list are
    // what counts; Command flips those and never looks at the actions.
    connect(file, &QMenu::aboutToShow, this, [autoLoad, savePos] {
        autoLoad->setChecked(RamWatch().autoLoadWatches);
        savePos->setChecked(RamWatch().saveWindowPosition);
    });
    file->addSeparator();
    add(file, 2, tr("閉じる(&C)"), QKeySequence("Alt+F4"));
    QMenu* watches = bar->addMenu(tr("ウォッチ"));
    add(watches, 963, tr("新規ウォッチ(&N)"), QKeySequence("N"));
    add(watches, 961, tr("ウォッチ編集(&E)"), QKeySequence("E"));
    add(watches, 962, tr("ウォッチ削除(&R)"), QKeySequence("R"));
    add(watches, 964, tr("ウォッチ複製"), QKeySequence("A"));
    watches->addSeparator();
    add(watches, 980, tr("上へ移動"), QKeySequence("U"));
    add(watches, 981, tr("下へ移動"), QKeySequence("D"));

    table = new QTableView(this);
    model = new RamWatchModel(table);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(18);
    // Eight hex digits and the cell's margins.
    table->setColumnWidth(0, table->fontMetrics().horizontalAdvance("DDDDDDDD") + 16);
    table->setColumnWidth(1, 64);
    table->setColumnWidth(2, 168);
    table->horizontalHeader()->setStretchLastSection(true);
    // Has to come after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateButtons(); });
    connect(table, &QTableView::doubleClicked, this, [this] { Command(961); });

    auto* buttons = new QGroupBox("Watches", this);
    auto* column = new QVBoxLayout(buttons);
    // Adds to the column in call order, so the calls below also set the order of the buttons from
    // top to bottom.
    auto button = [this, column](int id, const char* text) {
        auto* b = new QPushButton(text, this);
        column->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, id] { Command(id); });
        return b;
    };
    editButton = button(961, "Edit");
    removeButton = button(962, "Remove");
    button(963, "New");
    duplicateButton = button(964, "Duplicate");
    cheatButton = button(965, "Add Cheat");
    button(967, "Separator");
    upButton = button(980, "▲");
    downButton = button(981, "▼");
    column->addStretch();
    auto* row = new QHBoxLayout(this);
    row->setMenuBar(bar);
    row->addWidget(table, 1);
    row->addWidget(buttons);
    resize(420, 330);

    if (owner) {
        const QRect m = owner->frameGeometry();
        const QScreen* screen = owner->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
        // Uses width(), so the resize above must come first. The right edge is left() + width()
        // because QRect::right() is one less: for an area from 0 with width 1920 this passes 1920,
        // not 1919.
        int x = RamWatch_PlaceX(m.left(), m.width(), width() + 10, area.left(), area.left() + area.width());
        int y = m.top();
        // A stored position replaces both computed values; without that setting the window starts
        // level with the owner's top edge.
        if (RamWatch().saveWindowPosition) {
            x = RamWatch().windowX;
            y = RamWatch().windowY;
        }
        move(x, y);
    }
    RebuildRecentMenu();
    UpdateButtons();
}

RamWatchWindow::~RamWatchWindow() = default;

// Needed after watches were added, removed or replaced. The model reset empties the selection
// silently, so the buttons are updated by hand, and lastSelected = -1 keeps UpdateButtons from
// taking its early return.
void RamWatchWindow::Reload() {
    model->Reset();
    lastSelected = -1;
    UpdateButtons();
}

// The list reports the rows whose values changed, and just those are repainted.
void RamWatchWindow::Refresh() {
    const std::vector<int> changed = RamWatch().Refresh();
    if (changed.empty()) return;
    // Runs of changed rows are repainted together; the view paints only what it shows.
    size_t i = 0;
    // Joins neighbouring rows, given in rising order, into one signal. For changed = {2, 3, 4, 7}
    // the first pass stops at j = 2 and reports rows 2 to 4, the second reports row 7 alone.
    while (i < changed.size()) {
        size_t j = i;
        while (j + 1 < changed.size() && changed[j + 1] == changed[j] + 1)
            j++;
        model->RowsChanged(changed[i], changed[j]);
        i = j + 1;
    }
}

// The row that single-watch commands work on, or -1. A view can have a current row that is not
// selected, for example after Ctrl+click took it out, and such a row does not count.
int RamWatchWindow::Anchor() const {
    const QModelIndex current = table->selectionModel()->currentIndex();
    if (!current.isValid() || !table->selectionModel()->isRowSelected(current.row(), {})) return -1;
    return current.row() < RamWatch().Count() ? current.row() : -1;
}

void RamWatchWindow::UpdateButtons() {
    const int c = (int)table->selectionModel()->selectedRows().size();
    // Enabled states depend on whether none, one or several rows are selected, so going from 2 to
    // 5 changes nothing. The start value -1 matches no count and forces the first update.
    if (c == lastSelected || (c >= 2 && lastSelected >= 2)) {
        lastSelected = c;
        return;
    }
    for (QPushButton* b : {editButton, duplicateButton, cheatButton, upButton, downButton})
        b->setEnabled(c == 1);
    removeButton->setEnabled(c >= 1);
    lastSelected = c;
}

void RamWatchWindow::RebuildRecentMenu() {
    recentMenu->clear();
    const RamWatchList& w = RamWatch();
    // Looks at slot 0 alone, so it relies on the recent list being filled from the front.
    recentMenu->setEnabled(!w.recent[0].empty());
    for (int k = 1; k <= RECENT_WATCH_COUNT; k++) {
        const std::string& p = w.recent[(size_t)k - 1];
        if (p.empty()) continue;
        // Long paths keep their end, where the file name is: of 200 bytes the first 73 are cut and
        // 127 shown. The menu text alone is shortened; the stored path stays whole.
        const std::string shown = p.size() >= 128 ? p.substr(p.size() - 127) : p;
        QAction* a = recentMenu->addAction(QString("&%1. %2").arg(k).arg(QString::fromStdString(shown)));
        // Keeps the slot number rather than the path, so the click loads what the slot holds at
        // that moment. Entry "1." is slot 0.
        connect(a, &QAction::triggered, this, [k] { LoadRecent(k - 1); });
    }
}

// Serves three commands: (row, false) edits, (row, true) duplicates and (-1, true) starts a blank
// watch. A duplicate takes over address, size and type but not the notes.
void RamWatchWindow::EditWatch(int index, bool asNew) {
    RamWatchList& w = RamWatch();
    WatchEntry e;
    if (index >= 0 && index < w.Count()) e = w.Watches()[(size_t)index];
    if (asNew) {
        e.notes.clear();
        if (index < 0) e = WatchEntry{};
    }
    QDialog d(this);
    d.setWindowTitle(tr("ウォッチ編集"));
    auto* address = new QLineEdit(QString::asprintf("%08X", e.address), &d);
    // Longer than an address needs, so too many digits can be typed or pasted and are then refused
    // with a message on OK instead of being cut off silently.
    address->setMaxLength(1023);
    // textEdited fires for the user's typing but not for setText, so the handler does not call
    // itself. setText moves the cursor to the end, hence the saved position, without which typing
    // in the middle would jump.
    connect(address, &QLineEdit::textEdited, address, [address](const QString& t) {
        const int pos = address->cursorPosition();
        address->setText(t.toUpper());
        address->setCursorPosition(pos);
    });
    auto* notes = new QLineEdit(QString::fromStdString(asNew ? std::string() : e.notes), &d);
    notes->setMaxLength((int)WATCH_NOTES_TYPED_MAX);
    auto* types = new QButtonGroup(&d);
    auto* sizes = new QButtonGroup(&d);
    auto* typeBox = new QGroupBox("Data Type", &d);
    auto* sizeBox = new QGroupBox("Data Size", &d);
    auto* typeLayout = new QVBoxLayout(typeBox);
    auto* sizeLayout = new QVBoxLayout(sizeBox);
    const std::pair<const char*, char> typeNames[] = {
        {"&Signed", 's'}, {"&Unsigned", 'u'}, {"&Hexadecimal", 'h'}, {"&Fixed Point 20.12", 'f'}};
    const std::pair<const char*, char> sizeNames[] = {{"&1 byte", 'b'}, {"&2 bytes", 'w'}, {"&4 bytes", 'd'}};
    // The code letter is also the button's id, so checkedId() can be cast straight back to a code.
    // An entry whose code is in neither list, such as a separator's 'S', leaves both groups
    // unchecked, and the user has to choose.
    for (const auto& [text, code] : typeNames) {
        auto* r = new QRadioButton(text, typeBox);
        types->addButton(r, code);
        typeLayout->addWidget(r);
        r->setChecked(e.typeCode == code);
    }
    for (const auto& [text, code] : sizeNames) {
        auto* r = new QRadioButton(text, sizeBox);
        sizes->addButton(r, code);
        sizeLayout->addWidget(r);
        r->setChecked(e.sizeCode == code);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    auto* form = new QFormLayout(&d);
    form->addRow("Address:", address);
    form->addRow("Notes:", notes);
    auto* radios = new QHBoxLayout;
    radios->addWidget(typeBox);
    radios->addWidget(sizeBox);
    form->addRow(radios);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    address->setObjectName("address");
    // OK goes through this check instead of straight to accept, so the dialog stays open with its
    // input until the address and both choices are valid. Capturing by reference works because
    // exec() below runs while these locals exist.
    connect(buttons, &QDialogButtonBox::accepted, &d, [&] {
        if (!RamWatchList::AddressTextValid(address->text().toStdString())) {
            RefuseField(&d, address,
                        "The address should be a hexadecimal number (up to 8 digits, 0-9 and A-F)", false);
            return;
        }
        // checkedId() is -1 while nothing is chosen in a group. Both groups are tested so that one
        // message can name both gaps.
        if (sizes->checkedId() < 0 || types->checkedId() < 0) {
            QString text = "Error:";
            if (sizes->checkedId() < 0) text += " Size must be specified.";
            if (types->checkedId() < 0) text += " Type must be specified.";
            QMessageBox::critical(&d, "ERROR", text);
            return;
        }
        d.accept();
    });
    if (QWidget* m = MainWidget()) d.move(m->frameGeometry().topLeft());
    if (d.exec() != QDialog::Accepted) return;
    WatchEntry n;
    n.address = RamWatchList::ParseAddressText(address->text().toStdString());
    n.sizeCode = (char)sizes->checkedId();
    n.typeCode = (char)types->checkedId();
    const std::string typed = notes->text().toStdString();
    // The index is tested again because exec() runs an event loop, during which the list may have
    // become shorter.
    if (!asNew && index >= 0 && index < w.Count()) {
        // An edit that would equal another watch keeps the edited one as it was.
        const WatchEntry old = w.Watches()[(size_t)index];
        // The old entry is removed before the insert so that it cannot count as a duplicate of the
        // new one, for instance when only the notes change. That is also why old is a copy: it
        // must survive the removal to be put back in the same row.
        w.RemoveWatch(index);
        if (!w.InsertWatch(n, typed, index)) {
            w.InsertWatch(old, old.notes, index);
            raise();
        }
    } else if (!w.InsertWatch(n, typed, -1)) {
        raise();
    }
    Reload();
}

// Swaps the anchor with its neighbour. From row 3, delta -1 gives b = 2. The test of a is needed
// besides that of b, since without an anchor (-1) a move down would give b = 0, a valid row.
void RamWatchWindow::MoveAnchor(int delta) {
    const int a = Anchor(), b = a + delta;
    if (a < 0 || b < 0 || b >= RamWatch().Count()) return;
    RamWatch().Swap(a, b);
    RamWatch().watchesChanged = true;
    model->RowsChanged(std::min(a, b), std::max(a, b));
    // Whole rows changed places, so address and notes are reported too; RowsChanged covers the
    // value column alone. No reset is needed because the row count is the same.
    emit model->dataChanged(model->index(std::min(a, b), 0), model->index(std::max(a, b), 2));
    // The selection follows the watch, so pressing the command again moves the same watch further.
    table->selectionModel()->setCurrentIndex(model->index(b, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void RamWatchWindow::Command(int id) {
    RamWatchList& w = RamWatch();
    const int anchor = Anchor();
    switch (id) {
    case 961:
        if (anchor >= 0) EditWatch(anchor, false);
        break;
    case 962: {
        QModelIndexList rows = table->selectionModel()->selectedRows();
        std::vector<int> indices;
        for (const QModelIndex& i : rows)
            indices.push_back(i.row());
        // Highest row first: with rows 1 and 3 selected, removing 1 first would shift row 3 to 2
        // and the next removal would hit the wrong watch.
        std::sort(indices.rbegin(), indices.rend());
        for (int i : indices)
            w.RemoveWatch(i);
        if (!indices.empty()) w.watchesChanged = true;
        Reload();
        break;
    }
    case 963:
        EditWatch(-1, true);
        break;
    case 964:
        if (anchor >= 0) EditWatch(anchor, true);
        break;
    case 965:
        if (anchor >= 0) {
            const WatchEntry& e = w.Watches()[(size_t)anchor];
            // The byte count comes from the size code: 'b' gives 1, 'w' gives 2 and anything else
            // 4.
            OpenAddCheatDialog(this, e.address, (u32)e.cachedValue,
                               e.sizeCode == 'b' ? 1 : (e.sizeCode == 'w' ? 2 : 4),
                               QString::fromStdString(e.notes));
        }
        break;
    case 967:
        if (!w.Full()) {
            WatchEntry s;
            s.address = 0;
            // 'S' for both size and type marks an entry as a separator; its address carries no
            // meaning and is set to 0.
            s.sizeCode = 'S';
            s.typeCode = 'S';
            w.InsertWatch(s, WATCH_SEPARATOR_NOTES);
            Reload();
        }
        break;
    case 980:
        MoveAnchor(-1);
        break;
    case 981:
        MoveAnchor(1);
        break;
    case 982:
        w.autoLoadWatches = !w.autoLoadWatches;
        SaveSettings();
        break;
    case 983:
        w.saveWindowPosition = !w.saveWindowPosition;
        SaveSettings();
        break;
    case 984:
        QuickSave();
        break;
    case 985:
        SaveAs();
        break;
    case 986:
    // Both share the chooser; 986 replaces the list after the save question, 987 adds to it.
    case 987: {
        const QString chosen =
            QFileDialog::getOpenFileName(this, "Load Watches", QString::fromStdString(SuggestedName()),
                                         "VexLora Watchlist (*.wch);;All Files (*.*)");
        if (!chosen.isEmpty()) RamWatch_LoadFile(id == 986, chosen.toStdString());
        break;
    }
    case 988:
        ResetWatches();
        break;
    case 2:
        close();
        break;
    default:
        break;
    }
    // Clicking a button moves the focus to it, so commands that work on the rows give it back to
    // the table.
    if (id == 961 || id == 962 || id == 963 || id == 964 || id == 967) table->setFocus();
}

void RamWatchWindow::closeEvent(QCloseEvent* e) {
    SaveSettings();
    e->accept();
}

// Records the position on every move, whether or not it is to be restored. The frame's corner is
// used because move() in the constructor places a window by its frame too; the inner corner would
// shift the window by its title bar at each opening.
void RamWatchWindow::moveEvent(QMoveEvent*) {
    const QPoint p = frameGeometry().topLeft();
    RamWatch().windowX = p.x();
    RamWatch().windowY = p.y();
}

void RamWatchWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

// Takes the first dropped file and replaces the list, save question included. A URL that is not a
// local file gives an empty path, which RamWatch_LoadFile reports as one it cannot open.
void RamWatchWindow::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    if (!urls.isEmpty()) RamWatch_LoadFile(true, urls.first().toLocalFile().toStdString());
}
