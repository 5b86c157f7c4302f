// The RAM search window: the candidates of the store (RamSearch) in a table whose model hands the
// view only the rows it paints, the comparison settings, Search, Reset, Undo, Eliminate, the
// hand-over of rows to RAM watch and to the cheat dialog, and the per-frame refresh with
// autosearch.
#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "debug/memory_view.h"
#include "frontend/qt/tools/cheat_dialogs.h"
#include "frontend/qt/tools/logic/ram_search.h"
#include "frontend/qt/tools/ram_watch_window.h"
#include "frontend/qt/tools/tool_window.h"

namespace {
// Lives outside the window, so the candidates, the settings and the undo state are still there
// when the window is closed and opened again.
std::unique_ptr<RamSearch> store;
bool autosearch = false;
// Set by the Ignore answer in FrameUpdate: later empty lists are reset without asking. A click on
// the Autosearch box clears it.
bool promptsOff = false;
RamSearchEntries entries;

// Builds the store at the first call and gives it the memories once. The DTCM base can move while
// the game runs, so the window passes it on separately, when it opens and at every frame.
RamSearch& Store() {
    if (!store) {
        store = std::make_unique<RamSearch>();
        const DebugMemory m = Debug_Memories();
        store->SetMemory(m.mainRam, m.itcm, m.dtcm);
    }
    return *store;
}

// Holds no results itself: each cell is read from the store when the view asks for it. The one
// thing kept here is the row count the view was last told, so whatever changes the number of
// candidates must be followed by Recount.
class RamSearchModel final : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& = {}) const override { return 4; }
    QVariant data(const QModelIndex& index, int role) const override {
        RamSearch& s = Store();
        const s32 row = index.row();
        // The store may have shrunk since the last Recount. A row past its end then gives an empty
        // cell instead of a read beyond the candidates.
        if (row >= s.ItemCount()) return {};
        if (role == Qt::TextAlignmentRole) return (int)Qt::AlignCenter;
        if (role == Qt::BackgroundRole) return row & 1 ? QVariant(QColor(248, 248, 255)) : QVariant();
        // Red marks a row the current comparison would drop, a preview of the next search.
        if (role == Qt::ForegroundRole) return s.WouldKeep(row) ? QVariant() : QVariant(QColor(192, 64, 64));
        if (role != Qt::DisplayRole) return {};
        switch (index.column()) {
        case 0:
            return QString::asprintf("%08X", s.ItemAddress(row));
        case 1:
            return Value(s.CurrentValue(row));
        case 2:
            return Value(s.PreviousValue(row));
        default:
            return QString::number(s.ChangeCount(row));
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const NAMES[4] = {"Address", "Value", "Previous", "Changes"};
        return NAMES[section & 3];
    }
    // Formats by the display type. In hexadecimal the width follows the data size: with 2 bytes,
    // 31 becomes "001F". Signed is a plain cast of all 32 bits, so FFFFFFFF prints as -1; a
    // narrower value is not sign extended here.
    static QString Value(u32 v) {
        const RamSearchSettings& st = Store().settings;
        if (st.type == 's') return QString::number((s32)v);
        if (st.type == 'u') return QString::number(v);
        const int digits = (int)st.Bytes() * 2;
        return QString("%1").arg(v, digits, 16, QChar('0')).toUpper();
    }
    // The store's row count, told to the view.
    void Recount() {
        const int n = Store().ItemCount();
        // With an unchanged count a repaint is enough, and the view keeps its selection and scroll
        // position. A model reset would drop the selection.
        if (n == rows) {
            RepaintAll();
            return;
        }
        beginResetModel();
        rows = n;
        endResetModel();
    }
    void RepaintAll() {
        // Without rows there is no valid index to report, hence the test.
        if (rows > 0) emit dataChanged(index(0, 0), index(rows - 1, 3));
    }
    void RepaintRows(int first, int last) { emit dataChanged(index(first, 0), index(last, 3)); }
    // The count as the view knows it, which can differ from the store's until Recount runs.
    int rows = 0;
};

class RamSearchWindow;
// Becomes null by itself when the closed window is deleted, which is how the command and the frame
// hook know whether a window exists.
QPointer<RamSearchWindow> searchWindow;

// The window turns clicks into changes of the store and then brings the table in line. Actions
// that change the candidates share one order: SaveUndo first, then the change, then Recount, then
// the selection, the undo button and the title. Changes of the settings go through Settle when the
// comparison is affected, and through Rebind when rows may come to stand for other addresses.
class RamSearchWindow final : public QWidget {
  public:
    explicit RamSearchWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
        setAttribute(Qt::WA_DeleteOnClose);
        // The builders must run before ConnectSettings, which connects the groups and boxes they
        // create, and before Settle, which reads all five edit boxes and repaints through the
        // model.
        BuildTable();
        QVBoxLayout* side = BuildButtons();
        const RamSearchSettings& st = Store().settings;
        QGroupBox* ops = BuildOperators(st);
        QGroupBox* to = BuildCompareTo(st);
        QGroupBox* typeBox = nullptr;
        QGroupBox* sizeBox = nullptr;
        BuildTypeAndSize(st, typeBox, sizeBox);
        auto* grid = new QGridLayout(this);
        grid->addWidget(table, 0, 0, 1, 3);
        grid->addLayout(side, 0, 3);
        grid->addWidget(ops, 1, 0, 2, 1);
        grid->addWidget(to, 1, 1, 1, 3);
        grid->addWidget(sizeBox, 2, 1);
        grid->addWidget(typeBox, 2, 2, 1, 2);
        ConnectSettings();

        // The search resumes where it was, or starts.
        RamSearch& s = Store();
        s.copyPrevious = true;
        s.SetDtcmBase(Debug_Memories().dtcmBase);
        // Candidates left from an earlier window are kept and only brought up to date; an empty
        // store starts a full search.
        if (s.ItemCount() > 0) {
            s.UpdateValues();
            s.Recount();
        } else {
            s.ResetAll();
        }
        EnableEdits(false);
        Settle();
        model->Recount();
        // Starts from the present base, so the first frame does not take it for a move and repaint
        // everything.
        lastDtcm = Debug_Memories().dtcmBase;
        UpdateUndoButton();
        UpdateButtons();
        UpdateTitle(0);
        // For single bytes every address is aligned, so the switch has no effect there. Rebind
        // keeps this up when the size changes.
        misaligned->setEnabled(s.settings.size != 'b');
        // The box the chosen comparison needs takes the typing first.
        if (s.settings.compareTo == 's') value->setFocus();
        if (s.settings.compareTo == 'a') address->setFocus();
        if (s.settings.compareTo == 'n') changes->setFocus();
        resize(580, 620);
        // With an owner the window opens against the right edge of its frame; without one the
        // placement is left to the system.
        if (owner) {
            const QRect m = owner->frameGeometry();
            move(m.left() + m.width(), m.top());
        }
    }

    // The results: address, value, previous value and change count a row.
    void BuildTable() {
        table = new QTableView(this);
        model = new RamSearchModel(table);
        table->setModel(model);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::ExtendedSelection);
        table->verticalHeader()->hide();
        // Fixed row heights: the view works out the rows on screen without asking the model.
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table->verticalHeader()->setDefaultSectionSize(18);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        const int widths[4] = {84, 76, 76, 68};
        for (int c = 0; c < 4; c++)
            table->setColumnWidth(c, widths[c]);
        table->setMinimumWidth(300);
        // Must come after setModel, which gives the table a new selection model; a connection made
        // earlier would be to another object or to none.
        connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { UpdateButtons(); });
    }

    // The search's buttons down the side.
    QVBoxLayout* BuildButtons() {
        auto* side = new QVBoxLayout;
        // Makes a button, adds it below the earlier ones and returns it, so that those which are
        // enabled or relabelled later can be kept in a field.
        auto button = [this, side](const char* text, auto action) {
            auto* b = new QPushButton(text, this);
            side->addWidget(b);
            connect(b, &QPushButton::clicked, this, action);
            return b;
        };
        button("&Search", [this] { Search(); });
        button("&Reset", [this] { Reset(); });
        button("&Clear Change Counts", [this] {
            Store().ClearChangeCounts();
            // The number of rows is the same, so no Recount is needed.
            model->RepaintAll();
        });
        undoButton = button("&Undo", [this] { Undo(); });
        side->addSpacing(20);
        eliminateButton = button("&Eliminate", [this] { Eliminate(); });
        watchButton = button("&Watch", [this] { Watch(); });
        cheatButton = button("&Add Cheat", [this] { AddCheat(); });
        side->addStretch();

        return side;
    }

    QGroupBox* BuildOperators(const RamSearchSettings& st) {
        auto* ops = new QGroupBox("Comparison Operator", this);
        auto* opLayout = new QGridLayout(ops);
        operators = new QButtonGroup(this);
        const std::pair<const char*, char> opNames[] = {{"Less Than", '<'},
                                                        {"Greater Than", '>'},
                                                        {"Less Than or Equal To", 'l'},
                                                        {"Greater Than or Equal To", 'm'},
                                                        {"Equal To", '='},
                                                        {"Not Equal To", '!'},
                                                        {"Different By:", 'd'},
                                                        {"Modulo", '%'}};
        int r = 0;
        for (const auto& [text, code] : opNames) {
            auto* b = new QRadioButton(text, ops);
            // The button's id is the setting character itself. idClicked hands it back, and
            // ConnectSettings casts it to char and stores it without a table.
            operators->addButton(b, code);
            opLayout->addWidget(b, r++, 0);
            b->setChecked(st.op == code);
        }
        differentBy = new QLineEdit(ops);
        modulo = new QLineEdit(ops);
        // Rows 6 and 7 are those of "Different By:" and "Modulo" in opNames. If the list is
        // reordered, these numbers have to move with it.
        opLayout->addWidget(differentBy, 6, 1);
        opLayout->addWidget(modulo, 7, 1);

        return ops;
    }

    QGroupBox* BuildCompareTo(const RamSearchSettings& st) {
        auto* to = new QGroupBox("Compare To / By", this);
        auto* toLayout = new QGridLayout(to);
        compareTo = new QButtonGroup(this);
        value = new QLineEdit(to);
        address = new QLineEdit(to);
        changes = new QLineEdit(to);
        const std::pair<const char*, char> toNames[] = {{"Previous Value", 'r'},
                                                        {"Specific Value:", 's'},
                                                        {"Specific Address:", 'a'},
                                                        {"Number of Changes:", 'n'}};
        int r = 0;
        for (const auto& [text, code] : toNames) {
            auto* b = new QRadioButton(text, to);
            compareTo->addButton(b, code);
            toLayout->addWidget(b, r++, 0);
            b->setChecked(st.compareTo == code);
        }
        // Rows 1 to 3 match the places in toNames; "Previous Value" in row 0 needs no box.
        toLayout->addWidget(value, 1, 1);
        toLayout->addWidget(address, 2, 1);
        toLayout->addWidget(changes, 3, 1);

        return to;
    }

    // The data type with the autosearch switch, the data size with the misaligned one.
    void BuildTypeAndSize(const RamSearchSettings& st, QGroupBox*& typeBox, QGroupBox*& sizeBox) {
        // A box of radio buttons, one per setting character, and a check box below them.
        using Choice = std::pair<const char*, char>;
        // The group and the check box come back through the reference parameters, which are fields
        // of the window: types and autoBox in the first call, sizes and misaligned in the second.
        auto radioBox = [this](const char* title, std::initializer_list<Choice> choices, char current,
                               QButtonGroup*& group, QCheckBox*& extra, const char* extraText) {
            auto* box = new QGroupBox(title, this);
            auto* layout = new QVBoxLayout(box);
            group = new QButtonGroup(this);
            for (const auto& [text, code] : choices) {
                auto* b = new QRadioButton(text, box);
                group->addButton(b, code);
                layout->addWidget(b);
                b->setChecked(current == code);
            }
            extra = new QCheckBox(extraText, box);
            layout->addWidget(extra);
            return box;
        };
        typeBox = radioBox("Data Type / Display", {{"Signed", 's'}, {"Unsigned", 'u'}, {"Hexadecimal", 'h'}},
                           st.type, types, autoBox, "Autosearch");
        autoBox->setChecked(autosearch);
        sizeBox = radioBox("Data Size", {{"1 byte", 'b'}, {"2 bytes", 'w'}, {"4 bytes", 'd'}}, st.size, sizes,
                           misaligned, "Check Misaligned");
        // The box says the opposite of the setting: checked means aligned is false. The click
        // handler inverts it in the same way.
        misaligned->setChecked(!st.aligned);
    }

    // What the choices change: the store's settings, then the search settles or binds again.
    void ConnectSettings() {
        connect(operators, &QButtonGroup::idClicked, this, [this](int id) {
            Store().settings.op = (char)id;
            EnableEdits(true);
            Settle();
        });
        connect(compareTo, &QButtonGroup::idClicked, this, [this](int id) {
            Store().settings.compareTo = (char)id;
            EnableEdits(true);
            Settle();
        });
        // The type changes how values are compared as well as how they look, so the entries are
        // validated again before the rows are bound anew.
        connect(types, &QButtonGroup::idClicked, this, [this](int id) {
            Store().settings.type = (char)id;
            Settle();
            Rebind();
        });
        connect(sizes, &QButtonGroup::idClicked, this, [this](int id) {
            Store().settings.size = (char)id;
            Rebind();
        });
        connect(misaligned, &QCheckBox::clicked, this, [this](bool on) {
            Store().settings.aligned = !on;
            Rebind();
        });
        // Turning it on also brings the out-of-results question back and searches at once, without
        // waiting for a frame. If the entries are invalid, that search switches autosearch off
        // again.
        connect(autoBox, &QCheckBox::clicked, this, [this](bool on) {
            autosearch = on;
            promptsOff = false;
            if (on) Search();
        });
        // Validation follows each change of the text, so the red rows keep up with the typing.
        for (QLineEdit* e : {differentBy, modulo, value, address, changes})
            connect(e, &QLineEdit::textChanged, this, [this] { Settle(); });
    }

    // Runs after each frame. It refreshes the values, lets autosearch make a pass when the entries
    // are valid, and then repaints as little as it can: everything after a pass, a reset or a
    // moved DTCM base, otherwise just runs of rows whose change count differs. A pass that empties
    // the list does not ask at once; the question comes at the next call.
    void FrameUpdate() {
        RamSearch& s = Store();
        const bool copyBefore = s.copyPrevious;
        s.SetDtcmBase(Debug_Memories().dtcmBase);
        bool ran = false;
        // The other branch is for autosearch with nothing left. An empty list without autosearch
        // is not reset here.
        if (!autosearch || s.ItemCount() > 0) {
            s.UpdateValues();
            if (autosearch && s.ItemCount() > 0) {
                if (!s.paramsValid) Settle();
                if (s.paramsValid) {
                    s.RunPass();
                    ran = true;
                }
            }
        } else {
            if (!promptsOff) {
                QMessageBox box(QMessageBox::Information, "Autosearch - out of results.",
                                "Choosing Retry will reset the search once and continue autosearching.\n"
                                "Choose Ignore will reset the search whenever necessary and continue "
                                "autosearching.\n"
                                "Choosing Abort will reset the search once and stop autosearching.",
                                QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, this);
                box.setDefaultButton(QMessageBox::Retry);
                // Each answer leads to the reset below. Abort also ends autosearch, Ignore also
                // silences the question, and Retry changes neither, so the next empty list asks
                // again.
                const int answer = box.exec();
                if (answer == QMessageBox::Abort) {
                    autosearch = false;
                    autoBox->setChecked(false);
                } else if (answer == QMessageBox::Ignore) {
                    promptsOff = true;
                }
            }
            s.ResetAll();
            ran = true;
        }
        const bool dtcmMoved = lastDtcm != Debug_Memories().dtcmBase;
        lastDtcm = Debug_Memories().dtcmBase;
        if (ran) {
            model->Recount();
            UpdateTitle(0);
            return;
        }
        // The change counters do not tell of either event, so the comparison below could miss rows
        // that need painting.
        if (copyBefore != s.copyPrevious || dtcmMoved) {
            model->RepaintAll();
            return;
        }
        // Only the visible rows whose change counter moved are repainted.
        const int top = table->rowAt(0);
        if (top < 0) return;
        // The limit of 127 keeps k, which runs up to and including page, inside the 128 counters.
        // A viewport of 400 pixels with rows of 18 gives 400 / 18 = 22.
        const int page = std::min(127, table->viewport()->height() / std::max(1, table->rowHeight(top)));
        int runStart = -1;
        // Neighbouring rows are joined into one repaint. If the counts at k = 3, 4 and 5 moved,
        // the run starts at top + 3, and k = 6 closes it by repainting top + 3 to top + 5. The
        // round with k equal to page opens no run, so one still open is closed there.
        for (int k = 0; k <= page; k++) {
            const int row = top + k;
            // Positions below the last row count as 0 and do not touch the store.
            const u16 c = row < model->rows ? s.ChangeCount(row) : 0;
            const bool moved = counters[k] != c;
            counters[k] = c;
            if (moved && k < page && row < model->rows) {
                if (runStart < 0) runStart = row;
                continue;
            }
            if (runStart >= 0) model->RepaintRows(runStart, row - 1);
            runStart = -1;
        }
    }

  protected:
    void closeEvent(QCloseEvent* e) override { e->accept(); }

  private:
    void UpdateTitle(int percent) {
        RamSearch& s = Store();
        setWindowTitle(
            QString::fromStdString(RamSearch::Title(s.ItemCount(), (s32)s.RegionCount(), percent)));
    }
    // Enables the boxes the settings use. Operator and comparison are independent, so two boxes
    // can be enabled together; the focus then goes to the operator's box. With 'd' and 's', for
    // instance, differentBy and value are both open and differentBy takes the typing.
    void EnableEdits(bool focus) {
        const RamSearchSettings& st = Store().settings;
        differentBy->setEnabled(st.op == 'd');
        modulo->setEnabled(st.op == '%');
        value->setEnabled(st.compareTo == 's');
        address->setEnabled(st.compareTo == 'a');
        changes->setEnabled(st.compareTo == 'n');
        if (!focus) return;
        QLineEdit* target = st.op == 'd' ? differentBy : (st.op == '%' ? modulo : nullptr);
        if (!target)
            target = st.compareTo == 's'
                         ? value
                         : (st.compareTo == 'a' ? address : (st.compareTo == 'n' ? changes : nullptr));
        // sender() is null outside a signal, so the focus moves only in answer to a click.
        if (target && sender() != nullptr) {
            target->setFocus();
            target->selectAll();
        }
    }
    // Validates the numbers and repaints, so that the red rows follow the settings.
    void Settle() {
        // All five texts are handed over, including those of disabled boxes. Callers that depend
        // on the outcome read paramsValid afterwards.
        entries.value = value->text().toStdString();
        entries.address = address->text().toStdString();
        entries.changes = changes->text().toStdString();
        entries.differentBy = differentBy->text().toStdString();
        entries.modulo = modulo->text().toStdString();
        Store().ValidateParams(entries);
        model->RepaintAll();
    }
    // Label and enabling are decided separately: two states show "Redo", the others "&Undo", and a
    // state of zero or below disables the button whatever it says.
    void UpdateUndoButton() {
        const int st = Store().undoState;
        undoButton->setText(st == UNDO_CAN_REDO || st == UNDO_LOST ? "Redo" : "&Undo");
        undoButton->setEnabled(st > 0);
    }
    void UpdateButtons() {
        const int c = (int)table->selectionModel()->selectedRows().size();
        // Watching also needs room in the RAM watch list, while the other two need only a
        // selection.
        watchButton->setEnabled(c > 0 && !RamWatch().Full());
        cheatButton->setEnabled(c > 0);
        eliminateButton->setEnabled(c > 0);
    }
    // Expands the selected ranges into row numbers. The ranges come in the order they were
    // selected, so the sort is what gives callers ascending rows.
    std::vector<s32> SelectedRows() const {
        std::vector<s32> rows;
        for (const QItemSelectionRange& range : table->selectionModel()->selection())
            for (int r = range.top(); r <= range.bottom(); r++)
                rows.push_back(r);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    void ClearSelection() {
        table->selectionModel()->clearSelection();
        // Called directly because a model reset empties the selection without a signal;
        // clearSelection then finds nothing to clear and reports no change either.
        UpdateButtons();
    }
    void OutOfResults() {
        // The view repaints behind the message: it shows the empty list, not rows the store no
        // longer has.
        model->Recount();
        QMessageBox::information(this, "Out of results.", "Resetting search.");
        // Runs once the message is closed. The model still has the empty count at this point, and
        // Search recounts right after the call.
        Store().Reset();
    }
    // Makes one pass over the candidates. If none are left, or there were none to begin with,
    // OutOfResults tells the user and resets, so the list is filled again.
    void Search() {
        RamSearch& s = Store();
        if (!s.paramsValid) Settle();
        if (!s.paramsValid) {
            QMessageBox::critical(this, "Error", "Invalid or out-of-bound entered value.");
            if (autosearch) {
                // Invalid entries end autosearch too, and the check box is set to match.
                autosearch = false;
                autoBox->setChecked(false);
            }
            return;
        }
        if (s.ItemCount() > 0) {
            // Has to come before the pass, which discards the rows that undo brings back.
            s.SaveUndo();
            s.RunPass();
            if (s.ItemCount() == 0) OutOfResults();
        } else {
            OutOfResults();
        }
        model->Recount();
        // Row numbers now stand for other addresses. When the count happens to stay the same,
        // Recount keeps the selection, so it is cleared here.
        ClearSelection();
        UpdateUndoButton();
        UpdateTitle(0);
    }
    void Reset() {
        RamSearch& s = Store();
        const s32 before = s.ItemCount();
        s.SaveUndo();
        s.Reset();
        // A reset that leaves the count as it was, such as one on a list already full, has nothing
        // worth undoing, so the state SaveUndo left is dropped.
        if (s.ItemCount() == before) s.undoState = UNDO_NONE;
        model->Recount();
        ClearSelection();
        UpdateUndoButton();
        UpdateTitle(0);
    }
    void Undo() {
        // Serves as redo too: the store acts on its own undo state, and UpdateUndoButton then
        // picks the label for the new one.
        Store().Undo();
        model->Recount();
        ClearSelection();
        UpdateUndoButton();
        UpdateTitle(0);
    }
    void Eliminate() {
        RamSearch& s = Store();
        s.SaveUndo();
        // The rows must be read before Recount, as the model reset there loses the selection.
        s.Eliminate(SelectedRows());
        model->Recount();
        ClearSelection();
        UpdateUndoButton();
        UpdateTitle(0);
    }
    // The rows keep their addresses selected and the top row stays when the rows change meaning.
    void Rebind() {
        // Row numbers are useless across this change, so the top row and the selection are
        // remembered as addresses, the store recounts, and the addresses are looked up again. If
        // an address moves from row 8 to row 4, the selection and the scroll position follow it to
        // row 4.
        RamSearch& s = Store();
        // rowAt gives -1 for an empty table. It is raised to 0 here, and the test in the next line
        // keeps an empty list from being read.
        const int topRow = std::max(0, table->rowAt(0));
        const u32 topAddress = model->rows > 0 ? s.ItemAddress(topRow) : 0;
        std::vector<u32> selected;
        for (s32 r : SelectedRows())
            selected.push_back(s.ItemAddress(r));
        // A selection of more than 100000 rows is dropped whole rather than looked up address by
        // address; exactly 100000 is still restored.
        if (selected.size() > 100000) selected.clear();
        s.Recount();
        model->Recount();
        QItemSelection sel;
        for (u32 a : selected) {
            const s32 item = s.AddressToItem(a);
            // A negative item means the address is no longer a row under the new settings, so it
            // leaves the selection.
            if (item >= 0) sel.select(model->index(item, 0), model->index(item, 3));
        }
        table->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const s32 top = s.AddressToItem(topAddress);
        if (top >= 0) table->scrollTo(model->index(top, 0), QAbstractItemView::PositionAtTop);
        misaligned->setEnabled(s.settings.size != 'b');
        // The selection may have gone with the model reset, which sends no signal, so the buttons
        // are brought up to date here.
        UpdateButtons();
        UpdateTitle(0);
    }
    // A single row goes through the prompt, several are inserted without one. Only rows that were
    // really added count, and the watch window is opened only if at least one was and it is not
    // open yet. At the end this window comes back to the front.
    void Watch() {
        RamSearch& s = Store();
        const std::vector<s32> rows = SelectedRows();
        int added = 0;
        for (s32 r : rows) {
            WatchEntry e;
            e.address = s.ItemAddress(r);
            e.sizeCode = s.settings.size;
            e.typeCode = s.settings.type;
            if (rows.size() == 1) {
                if (!RamWatch().Full() && RamWatch_AddWithPrompt(e, this)) added++;
            } else if (RamWatch_Insert(e)) {
                added++;
            }
        }
        if (added > 0 && !RamWatch_IsOpen()) RamWatch_Open();
        raise();
        activateWindow();
    }
    void AddCheat() {
        RamSearch& s = Store();
        // One dialog per selected row, in ascending order, each filled with the row's address, its
        // current value and the data size in bytes.
        for (s32 r : SelectedRows())
            OpenAddCheatDialog(this, s.ItemAddress(r), s.CurrentValue(r), (int)s.settings.Bytes(), QString());
    }

    // The widgets, the model and the groups belong to Qt parents that lead up to this window and
    // go with it. The pointers have no value until the builders have run.
    QTableView* table;
    RamSearchModel* model;
    QPushButton *undoButton, *eliminateButton, *watchButton, *cheatButton;
    QButtonGroup *operators, *compareTo, *types, *sizes;
    QLineEdit *differentBy, *modulo, *value, *address, *changes;
    QCheckBox *autoBox, *misaligned;
    u32 lastDtcm = 0;
    // The change count last seen at each screen position, not for each row: scrolling by one
    // shifts the comparison, and the positions that then differ are repainted.
    u16 counters[128] = {};
};

// Null without a host; the search window then opens with no owner and skips its placement.
QWidget* MainWidget() {
    ToolHost* h = Tools_Host();
    return h ? h->MainWidget() : nullptr;
}

const ToolCommand open935(
    {.id = 935, .name = "ram_search", .text = QT_TRANSLATE_NOOP("Commands", "RAM検索..."), .needsGame = true},
    [] {
        // There is one window at most: an existing one is restored if minimised and brought to the
        // front, with its selection untouched.
        if (searchWindow) {
            searchWindow->showNormal();
            searchWindow->raise();
            searchWindow->activateWindow();
            return;
        }
        searchWindow = new RamSearchWindow(MainWidget());
        searchWindow->show();
    });
// After every frame (and at once after a load or reset): RAM watch first, then the search.
const ToolHook frameHook(TOOL_HOOK_RAM_SEARCH, [] {
    RamWatch_Refresh();
    if (searchWindow) searchWindow->FrameUpdate();
});
} // namespace
