/*
 * Pad keys and hotkeys are edited in place by two modal dialogs made of rows of key-capture
 * controls. Both constructors copy the bindings before an edit can happen; after that a KeyChosen
 * signal writes the new code straight into the caller's table, redraws the rows, because one
 * change can alter another row's warning colour, and moves the focus on. accept() saves what is
 * already live, and reject() puts the copy back. QDialog::closeEvent() ends in reject() too, so
 * closeEvent() has to set closedByBox beforehand to keep the edits.
 */
#include "frontend/qt/dialogs/input_dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "frontend/qt/dialogs/key_capture.h"
#include "frontend/qt/dialogs/key_names.h"
#include "frontend/qt/dialogs/key_text.h"
#include "frontend/qt/ini_file.h"

// The order is fixed: a name's index is the combo box index that RefreshPage() compares with
// HotkeyEntry::page. The context "HotkeyDialog" has to match the class whose tr() looks the names
// up.
const char* const HOTKEY_PAGE_NAMES[7] = {
    QT_TRANSLATE_NOOP("HotkeyDialog", "メイン"),         QT_TRANSLATE_NOOP("HotkeyDialog", "ツール"),
    QT_TRANSLATE_NOOP("HotkeyDialog", "ムービー"),       QT_TRANSLATE_NOOP("HotkeyDialog", "ステートセーブ"),
    QT_TRANSLATE_NOOP("HotkeyDialog", "セーブスロット"), QT_TRANSLATE_NOOP("HotkeyDialog", "連射"),
    QT_TRANSLATE_NOOP("HotkeyDialog", "その他")};

namespace {
// The controller dialog's rows: slot and label, in the dialog's order.
struct PadRow {
    // Index into HostInput::pad, saved and controls, which share the PadSlot order; the row order
    // here is free.
    int slot;
    // Goes through tr() whether marked or not; a label without a translation, such as "A", comes
    // back unchanged.
    const char* label;
};
// The position in this table gives the place in the grid, nine rows to a column pair: row 8
// (START) ends the first pair and row 9 (SELECT) starts the second at grid row 0, column 2. Each
// slot has to appear exactly once, since RefreshAll() uses controls[slot] for the whole range and
// a slot left out would still be null.
constexpr PadRow PAD_ROWS[PAD_SLOT_COUNT] = {{PAD_UP, QT_TRANSLATE_NOOP("PadConfigDialog", "上")},
                                             {PAD_LEFT, QT_TRANSLATE_NOOP("PadConfigDialog", "左")},
                                             {PAD_DOWN, QT_TRANSLATE_NOOP("PadConfigDialog", "下")},
                                             {PAD_RIGHT, QT_TRANSLATE_NOOP("PadConfigDialog", "右")},
                                             {PAD_A, "A"},
                                             {PAD_B, "B"},
                                             {PAD_X, "X"},
                                             {PAD_Y, "Y"},
                                             {PAD_START, "START"},
                                             {PAD_SELECT, "SELECT"},
                                             {PAD_L, "L"},
                                             {PAD_R, "R"},
                                             {PAD_LEFT_UP, QT_TRANSLATE_NOOP("PadConfigDialog", "左上")},
                                             {PAD_RIGHT_UP, QT_TRANSLATE_NOOP("PadConfigDialog", "右上")},
                                             {PAD_RIGHT_DOWN, QT_TRANSLATE_NOOP("PadConfigDialog", "右下")},
                                             {PAD_LEFT_DOWN, QT_TRANSLATE_NOOP("PadConfigDialog", "左下")},
                                             {PAD_LID, QT_TRANSLATE_NOOP("PadConfigDialog", "フタ閉じ")},
                                             {PAD_DEBUG, QT_TRANSLATE_NOOP("PadConfigDialog", "デバッグ")}};

// The connections name QDialog's accept and reject, but both are virtual, so the overrides of the
// dialog passed in run. The box belongs to d and is deleted with it.
QDialogButtonBox* OkCancel(QDialog* d, const QString& cancelText) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    box->button(QDialogButtonBox::Ok)->setText("&OK");
    box->button(QDialogButtonBox::Cancel)->setText(cancelText);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}
} // namespace

PadConfigDialog::PadConfigDialog(HostInput& in, const HotkeyTable& hk, IniFile& i, QWidget* parent)
    : QDialog(parent), input(in), hotkeys(hk), ini(i) {
    setWindowTitle(tr("コントローラ設定"));
    setModal(true);
    // This copy is what reject() restores, so it is taken before a control exists that could
    // change a binding.
    for (int s = 0; s < PAD_SLOT_COUNT; s++)
        saved[s] = input.pad[s];
    auto* grid = new QGridLayout;
    for (int r = 0; r < PAD_SLOT_COUNT; r++) {
        const int slot = PAD_ROWS[r].slot;
        // The controls are created in row order, which is also the order the focus takes when a
        // binding has been chosen.
        auto* c = new KeyCaptureControl(KeyCaptureControl::PAD, this);
        c->setObjectName(QString("pad%1").arg(PadSlotIniKeys[slot]));
        controls[slot] = c;
        grid->addWidget(new QLabel(tr(PAD_ROWS[r].label), this), r % 9, (r / 9) * 2, Qt::AlignRight);
        grid->addWidget(c, r % 9, (r / 9) * 2 + 1);
        // The slot is captured by value because the loop variable is gone when the signal arrives.
        // A key that another slot already holds is accepted too; the colours merely warn about it.
        connect(c, &KeyCaptureControl::KeyChosen, this, [this, slot](KeyCode code, Qt::KeyboardModifiers) {
            input.pad[slot] = code;
            RefreshAll();
            // Moving on lets the user bind the slots one after another without the mouse. The
            // control that loses the focus emits FocusLost, which refreshes the rows once more.
            focusNextPrevChild(true);
        });
        connect(c, &KeyCaptureControl::FocusLost, this, [this] { RefreshAll(); });
    }
    allowUpDown = new QCheckBox(tr("左+右/上+下を許可"), this);
    killTop = new QCheckBox(tr("上画面のタッチペン無効"), this);
    killOff = new QCheckBox(tr("画面外のタッチペン無効"), this);
    allowUpDown->setChecked(input.allowUpAndDown);
    killTop->setChecked(input.killStylusTopScreen);
    killOff->setChecked(input.killStylusOffScreen);
    auto* legend = new QLabel(
        tr("青=既にマッピング済\n桃=ホットキーと競合\n赤=Windows予約済\nEscキーで無効化可能"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(allowUpDown);
    layout->addWidget(killTop);
    layout->addWidget(killOff);
    layout->addWidget(legend);
    layout->addWidget(OkCancel(this, QCoreApplication::translate("Dialogs", "キャンセル")));
    // Has to wait until the loop has filled controls, as it goes through every slot.
    RefreshAll();
}

void PadConfigDialog::SetPadCapture(const std::function<KeyCode()>& capture) {
    for (KeyCaptureControl* c : controls)
        c->SetPadCapture(capture);
}

// Recolours the whole pad, not just the changed slot. If A and B share a key, both show the double
// colour, and rebinding A must also turn B back to normal.
void PadConfigDialog::RefreshAll() {
    for (int s = 0; s < PAD_SLOT_COUNT; s++)
        controls[s]->ShowBinding(KeyCodeName(input.pad[s]),
                                 PadKeyColour(input.pad[s], input.pad, PAD_SLOT_COUNT, hotkeys));
}

// The keys are live already, but the three options reach HostInput only here. They are copied
// before SavePadConfig(), which reads them from input.
void PadConfigDialog::accept() {
    input.allowUpAndDown = allowUpDown->isChecked();
    input.killStylusTopScreen = killTop->isChecked();
    input.killStylusOffScreen = killOff->isChecked();
    SavePadConfig(ini, input);
    QDialog::accept();
}

// Restoring the keys is enough for Cancel: the check boxes have not touched input, because
// accept() alone copies them.
void PadConfigDialog::reject() {
    if (!closedByBox)
        for (int s = 0; s < PAD_SLOT_COUNT; s++)
            input.pad[s] = saved[s];
    QDialog::reject();
}

void PadConfigDialog::closeEvent(QCloseEvent* e) {
    // The close box ends the dialog with the edited bindings in force, unsaved.
    closedByBox = true;
    // A visible QDialog answers a close event by calling reject(), which is why the flag is set
    // first. Changed check boxes are dropped on this way out, unlike the keys.
    QDialog::closeEvent(e);
}

// The initialiser list copies the whole table into backup before the controls exist, so Cancel
// also undoes edits made on pages that are no longer shown.
HotkeyDialog::HotkeyDialog(HotkeyTable& t, const HostInput& in, IniFile& i, QWidget* parent)
    : QDialog(parent), table(t), input(in), ini(i), backup(t) {
    setWindowTitle(tr("ホットキー設定"));
    setModal(true);
    auto* grid = new QGridLayout;
    for (int r = 0; r < ROWS; r++) {
        // A placeholder ("Item #01" for row 0) that the RefreshPage() call at the end of the
        // constructor replaces.
        labels[r] = new QLabel(QString("Item #%1").arg(r + 1, 2, 10, QChar('0')), this);
        labels[r]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        controls[r] = new KeyCaptureControl(KeyCaptureControl::HOTKEY, this);
        controls[r]->setObjectName(QString("hotkey%1").arg(r));
        // Ten rows to a column pair: row 13 goes to grid row 3, with its label in column 2 and its
        // control in column 3.
        grid->addWidget(labels[r], r % 10, (r / 10) * 2);
        grid->addWidget(controls[r], r % 10, (r / 10) * 2 + 1);
        connect(controls[r], &KeyCaptureControl::KeyChosen, this,
                [this, r](KeyCode code, Qt::KeyboardModifiers mods) { Chosen(r, code, mods); });
        connect(controls[r], &KeyCaptureControl::FocusLost, this, [this] { RefreshPage(); });
    }
    pages = new QComboBox(this);
    for (const char* name : HOTKEY_PAGE_NAMES)
        pages->addItem(tr(name));
    // Connected after the names are added, because the first addItem() moves the index from -1 to
    // 0 and would already trigger a refresh.
    connect(pages, &QComboBox::currentIndexChanged, this, [this] { RefreshPage(); });
    auto* legend = new QLabel(
        tr("青=既にマッピング済\n桃=ゲームボタンと競合\n赤=Windows予約済\nEscキーで無効化可能"), this);
    auto* bottom = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(pages);
    left->addWidget(OkCancel(this, tr("キャンセル")));
    bottom->addLayout(left);
    bottom->addWidget(legend);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);
    // Gives rowEntry its first values; Chosen() must not run before this.
    RefreshPage();
    // Starting on the page list keeps the first key pressed from being captured as a binding.
    pages->setFocus();
}

void HotkeyDialog::SetPadCapture(const std::function<KeyCode()>& capture) {
    for (KeyCaptureControl* c : controls)
        c->SetPadCapture(capture);
}

// Shows the entries of the selected page in table order and records in rowEntry which entry each
// row stands for. Entries beyond ROWS on one page are not shown.
void HotkeyDialog::RefreshPage() {
    const int page = pages->currentIndex();
    int row = 0;
    for (size_t e = 0; e < table.size() && row < ROWS; e++) {
        // Entries below HK_QUICK_SAVE come in families of ten: an index of 13 there gives family
        // name 1 followed by the digit 3.
        const HotkeyEntry& entry = table[e];
        if (entry.page != page) continue;
        rowEntry[row] = (int)e;
        // The names are the translation's source texts; a slot's name ends in its digit.
        labels[row]->setText(e < HK_QUICK_SAVE
                                 ? QCoreApplication::translate("Hotkeys", HOTKEY_SLOT_FAMILY_NAMES[e / 10]) +
                                       QString(" %1").arg(e % 10)
                                 : QCoreApplication::translate("Hotkeys", entry.name.c_str()));
        // The colour is worked out against the whole table, so a clash with a hotkey on another
        // page shows here as well.
        controls[row]->ShowBinding(
            HotkeyName(entry.key, entry.modifiers),
            HotkeyColour(entry.key, entry.modifiers, input.pad, PAD_SLOT_COUNT, table));
        controls[row]->show();
        row++;
    }
    // Rows the page does not fill get -1, which makes Chosen() ignore them, and are hidden, which
    // also takes them out of the focus order.
    for (; row < ROWS; row++) {
        rowEntry[row] = -1;
        labels[row]->setText(QString());
        controls[row]->ShowBinding(QString(), KEY_COLOUR_NORMAL);
        controls[row]->hide();
    }
}

void HotkeyDialog::Chosen(int row, KeyCode code, Qt::KeyboardModifiers modifiers) {
    if (rowEntry[row] < 0) return;
    // Shift, Ctrl and Alt bound alone carry no modifiers.
    if (code.IsModifierKey()) modifiers = {};
    HotkeyEntry& e = table[(size_t)rowEntry[row]];
    e.key = code;
    e.modifiers = modifiers;
    // The new combination is fully known, so bits kept from the settings file have to go. Left in
    // place, they would be saved again with the new key and would keep HotkeyConflicts() from
    // seeing the entry as an exact match.
    e.unknownModifiers = 0;
    RefreshPage();
    focusNextPrevChild(true);
}

// The table has been changed key by key already, so OK has nothing to copy and just writes it out.
void HotkeyDialog::accept() {
    SaveHotkeyConfig(ini, table);
    QDialog::accept();
}

// Puts back the whole table as it was at the opening, unless closeEvent() has marked the close box
// as the cause.
void HotkeyDialog::reject() {
    if (!closedByBox) table = backup;
    QDialog::reject();
}

void HotkeyDialog::closeEvent(QCloseEvent* e) {
    closedByBox = true;
    QDialog::closeEvent(e);
}
