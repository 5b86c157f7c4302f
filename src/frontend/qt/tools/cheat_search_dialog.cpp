// The cheat search dialog: the options, value, wait and compare pages over the steps of the
// search (CheatSearchState), and the results list that turns a candidate into a cheat.
#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <vector>

#include "frontend/qt/hotkeys.h"
#include "frontend/qt/tools/cheat_dialogs.h"
#include "frontend/qt/tools/logic/cheat_forms.h"
#include "frontend/qt/tools/tool_window.h"
#include "system/cheats.h"

namespace {
// Every page reads and writes this state directly, and it outlives the dialog: closing the window
// to play on and opening it again finds the same size, method, value, comparison and result count.
// It goes back to defaults only when a ROM is opened.
CheatSearchState searchState;

// The candidates with their values at the moment the list opens; the view asks for the rows it
// paints.
class ResultsModel final : public QAbstractTableModel {
  public:
    // Copies all candidates up front by walking the cursor inside the search object. The rewind
    // before the loop makes the walk start at the first candidate wherever an earlier walk
    // stopped, and the one after leaves the cursor at the start for the next reader.
    explicit ResultsModel(QObject* parent) : QAbstractTableModel(parent) {
        u32 offset, value;
        Cheats_Search()->ResetResults();
        while (Cheats_Search()->NextResult(offset, value))
            rows.push_back({offset, value});
        Cheats_Search()->ResetResults();
    }
    // The table is flat, so a valid parent, meaning a cell, has no rows beneath it.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : (int)rows.size(); }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    // The first column puts the fixed prefix before a six-digit offset: 0x1234 shows as
    // 0x02001234. That matches the address handed on by the add button as long as offsets stay
    // below 0x1000000. The value is printed as a signed 32-bit number whatever sign is chosen in
    // the options, so 0xFF shows as 255 and 0xFFFFFFFF as -1.
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole) return {};
        const auto& r = rows[(size_t)i.row()];
        return i.column() == 0 ? QString::asprintf("0x02%06X", r.first) : QString::number((s32)r.second);
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return s == 0 ? "Address" : "Value";
    }
    // Offset and value pairs, filled only in the constructor. As they don't change once a view is
    // attached, the model never has to signal a change, and a row number in the view is directly
    // an index here.
    std::vector<std::pair<u32, u32>> rows;
};

// Blocks until the list is closed. The dialog owns the table and the table owns the model, so the
// button handlers can hold references to these locals: they run only inside exec.
void ShowResults(QWidget* parent) {
    QDialog d(parent);
    d.setWindowTitle(QCoreApplication::translate("CheatSearchDialog", "チート検索 - 結果"));
    auto* table = new QTableView(&d);
    auto* model = new ResultsModel(table);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setColumnWidth(0, 94);
    table->setColumnWidth(1, 130);
    // With the first row selected, the default button works at once; an empty list has nothing to
    // select and relies on the check in the add handler.
    if (!model->rows.empty()) table->selectRow(0);
    auto* back = new QPushButton(QCoreApplication::translate("CheatSearchDialog", "戻る"), &d);
    auto* add = new QPushButton(QCoreApplication::translate("CheatSearchDialog", "追加"), &d);
    add->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(back);
    row->addWidget(add);
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(table);
    layout->addLayout(row);
    QObject::connect(back, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(add, &QPushButton::clicked, &d, [&] {
        const QModelIndex i = table->selectionModel()->currentIndex();
        // The current index alone is not enough: Ctrl+click can deselect a row and still leave it
        // current.
        if (!i.isValid() || !table->selectionModel()->isRowSelected(i.row(), {})) return;
        const auto& r = model->rows[(size_t)i.row()];
        // The size passed is the index 0 to 3, not a byte count: 2 means 3 bytes. The list stays
        // open afterwards, so several candidates can be added in turn.
        OpenSearchResultCheat(&d, 0x02000000 | r.first, r.second, searchState.size);
    });
    d.resize(280, 360);
    d.exec();
}

// Shows one page at a time and rebuilds it from searchState on each change. Which page comes next
// is decided by the step functions, not here. The translation context declared below has to match
// the one spelled out in the marked comparison texts.
class CheatSearchDialog final : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(CheatSearchDialog)
  public:
    // Needs live search data, since the pointer is dereferenced without a check; OpenCheatSearch
    // makes sure of it. The state is checked against that data before the first page is chosen
    // from it, so a reopened dialog can resume a search in progress.
    explicit CheatSearchDialog(QWidget* parent) : QDialog(parent) {
        setWindowTitle(tr("チート検索"));
        CheatSearchCheckData(searchState, *Cheats_Search());
        pages = new QStackedWidget(this);
        restart = new QPushButton(tr("再開"), this);
        view = new QPushButton(tr("表示"), this);
        search = new QPushButton(tr("検索"), this);
        search->setDefault(true);
        auto* row = new QHBoxLayout;
        row->addWidget(restart);
        row->addWidget(view);
        row->addWidget(search);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(pages);
        layout->addLayout(row);
        // The step updates searchState and returns the next page, so the rebuild that follows
        // already shows the new result count.
        connect(search, &QPushButton::clicked, this,
                [this] { ShowPage(CheatSearchStep(searchState, *Cheats_Search())); });
        connect(restart, &QPushButton::clicked, this, [this] {
            CheatSearchRestart(searchState, *Cheats_Search());
            ShowPage(PAGE_OPTIONS);
        });
        connect(view, &QPushButton::clicked, this, [this] { ShowResults(this); });
        ShowPage(CheatSearchPageFor(searchState));
        resize(360, 380);
    }

  private:
    // The count is read once, when the page is built. It stays right because each step builds a
    // new page.
    QWidget* CountLine(QWidget* page, QVBoxLayout* layout) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(tr("結果数: "), page));
        line->addWidget(new QLabel(QString::number(searchState.resultCount), page));
        line->addStretch();
        layout->addLayout(line);
        return page;
    }
    // Replaces the current page. Taking a widget out of the stack does not delete it, so without
    // deleteLater old pages would pile up as children until the dialog closes. Handlers for page
    // controls use the page as their context and are disconnected along with it.
    void ShowPage(CheatSearchPage kind) {
        while (pages->count() > 0) {
            QWidget* old = pages->widget(0);
            pages->removeWidget(old);
            old->deleteLater();
        }
        auto* page = new QWidget(pages);
        auto* layout = new QVBoxLayout(page);
        const bool results = searchState.resultCount != 0;
        restart->setEnabled(kind != PAGE_OPTIONS);
        view->setEnabled(kind != PAGE_OPTIONS && results);
        // On the value page the button starts disabled and the text handler enables it. On the
        // wait page it stays disabled: the only ways on are restarting, or closing the dialog and
        // opening it again, when the page is chosen anew.
        search->setEnabled(kind == PAGE_OPTIONS || kind == PAGE_COMPARE);
        if (kind == PAGE_OPTIONS) {
            auto* sizeBox = new QGroupBox(tr(" サイズ選択 "), page);
            auto* sizeGrid = new QGridLayout(sizeBox);
            auto* sizeGroup = new QButtonGroup(page);
            std::vector<QLabel*> ranges;
            static const char* const NAMES[4] = {"1 byte", "2 bytes", "3 bytes", "4 bytes"};
            for (int k = 0; k < 4; k++) {
                auto* b = new QRadioButton(NAMES[k], sizeBox);
                // The button id is the size index itself, so the click handler can store it
                // unchanged.
                sizeGroup->addButton(b, k);
                b->setChecked(searchState.size == k);
                sizeGrid->addWidget(b, k, 0);
                ranges.push_back(new QLabel(
                    QString::fromStdString(CheatSearchRangeText(searchState.sign, (u8)k)), sizeBox));
                sizeGrid->addWidget(ranges.back(), k, 1);
            }
            auto* signBox = new QGroupBox(tr(" 符号 "), page);
            auto* signRow = new QHBoxLayout(signBox);
            auto* unsignedButton = new QRadioButton(tr("符号なし"), signBox);
            auto* signedButton = new QRadioButton(tr("符号あり"), signBox);
            signedButton->setEnabled(false);
            unsignedButton->setChecked(searchState.sign == 0);
            signedButton->setChecked(searchState.sign != 0);
            signRow->addWidget(unsignedButton);
            signRow->addWidget(signedButton);
            // Radio buttons with the same parent exclude each other, so sign and method need
            // separate boxes to be chosen independently.
            auto* methodBox = new QGroupBox(tr(" 検索方法 "), page);
            auto* methodRow = new QHBoxLayout(methodBox);
            auto* exact = new QRadioButton(tr("完全一致検索"), methodBox);
            auto* compare = new QRadioButton(tr("比較検索"), methodBox);
            exact->setChecked(searchState.method == 0);
            compare->setChecked(searchState.method == 1);
            methodRow->addWidget(exact);
            methodRow->addWidget(compare);
            layout->addWidget(sizeBox);
            layout->addWidget(signBox);
            layout->addWidget(methodBox);
            connect(sizeGroup, &QButtonGroup::idClicked, page, [](int id) { searchState.size = (u8)id; });
            // The label list is captured by copy because this function has returned by the time a
            // button is clicked. The labels themselves live as long as the page, and so do the
            // connections using them.
            auto setSign = [ranges](u8 sign) {
                searchState.sign = sign;
                for (int k = 0; k < 4; k++)
                    ranges[(size_t)k]->setText(QString::fromStdString(CheatSearchRangeText(sign, (u8)k)));
            };
            connect(unsignedButton, &QRadioButton::clicked, page, [setSign] { setSign(0); });
            connect(signedButton, &QRadioButton::clicked, page, [setSign] { setSign(1); });
            connect(exact, &QRadioButton::clicked, page, [] { searchState.method = 0; });
            connect(compare, &QRadioButton::clicked, page, [] { searchState.method = 1; });
        } else if (kind == PAGE_VALUE) {
            auto* line = new QHBoxLayout;
            line->addWidget(new QLabel(tr("値を入力:"), page));
            auto* value = new QLineEdit(page);
            // Ten characters are just enough for the largest unsigned 32-bit value, 4294967295.
            value->setMaxLength(10);
            line->addWidget(value);
            layout->addLayout(line);
            auto* range = new QHBoxLayout;
            range->addWidget(new QLabel(tr("値の範囲:"), page));
            range->addWidget(new QLabel(
                QString::fromStdString(CheatSearchRangeText(searchState.sign, searchState.size)), page));
            layout->addLayout(range);
            CountLine(page, layout);
            // Only text that reads as a value for the chosen size reaches the state. After bad
            // input exactValue keeps the last good number, but the search button is disabled, so
            // it can't be searched for by mistake.
            connect(value, &QLineEdit::textChanged, page, [this](const QString& t) {
                u32 v = 0;
                const bool ok = CheatSearchReadValue(t.toStdString(), searchState.size, v);
                if (ok) searchState.exactValue = v;
                search->setEnabled(ok);
            });
            value->setFocus();
        } else if (kind == PAGE_WAIT) {
            layout->addWidget(
                new QLabel(tr("ゲームに戻り、次の検索を行う準備ができたら戻ってください"), page));
            CountLine(page, layout);
        } else if (kind == PAGE_COMPARE) {
            auto* box = new QGroupBox(tr(" 比較方法を選択 "), page);
            auto* col = new QVBoxLayout(box);
            auto* group = new QButtonGroup(page);
            // The macro only marks the texts for translation; tr looks them up when the buttons
            // are made. The array position becomes the button id and the stored comparison, so
            // reordering the texts would change what each choice means.
            static const char* const NAMES[4] = {
                QT_TRANSLATE_NOOP("CheatSearchDialog", "新しい値 > 古い値"),
                QT_TRANSLATE_NOOP("CheatSearchDialog", "新しい値 < 古い値"),
                QT_TRANSLATE_NOOP("CheatSearchDialog", "新しい値 = 古い値"),
                QT_TRANSLATE_NOOP("CheatSearchDialog", "新しい値 != 古い値")};
            for (int k = 0; k < 4; k++) {
                auto* b = new QRadioButton(tr(NAMES[k]), box);
                group->addButton(b, k);
                b->setChecked(searchState.comparison == k);
                col->addWidget(b);
            }
            layout->addWidget(box);
            CountLine(page, layout);
            connect(group, &QButtonGroup::idClicked, page, [](int id) { searchState.comparison = (u8)id; });
        }
        layout->addStretch();
        pages->addWidget(page);
        pages->setCurrentWidget(page);
    }

    // Holds a single page between rebuilds. The three buttons sit outside it and so survive page
    // changes, which only switch them on or off.
    QStackedWidget* pages;
    QPushButton *restart, *view, *search;
};

const ToolCommand open40063({.id = 40063,
                             .name = "cheat_search",
                             .text = QT_TRANSLATE_NOOP("Commands", "検索(&S)"),
                             .needsGame = true,
                             .hotkey = HK_SEARCH_CHEATS},
                            [] {
                                ToolHost* h = Tools_Host();
                                // The host is tested first because the next test calls through it.
                                if (h && h->RomLoaded() && Cheats_Search()) OpenCheatSearch(h->MainWidget());
                            });
// A game loaded meanwhile released the search data: the search starts over.
const ToolHook romOpened(TOOL_HOOK_ROM_OPENED, [] { searchState = CheatSearchState{}; });
} // namespace

// Checks the search data itself, as callers other than the menu command can reach it and the
// constructor dereferences the pointer. Returns once the dialog is closed.
void OpenCheatSearch(QWidget* parent) {
    if (!Cheats_Search()) return;
    CheatSearchDialog d(parent);
    d.exec();
}
