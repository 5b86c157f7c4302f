/*
 * Lets the user list, add, edit, reorder, delete and import cheats, working directly on the shared
 * list that Cheats_List() returns. OpenCheatList copies the entries, runs the list dialog and puts
 * the copy back when it is cancelled, so the dialogs opened from it may change the list at once
 * and leave saving to the list dialog. The two add functions fill addState and run the internal
 * cheat dialog alone, which then saves by itself. addState and unsavedAppend carry state into that
 * dialog, so they have to be set before it is constructed.
 */
#include "frontend/qt/tools/cheat_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "frontend/qt/hotkeys.h"
#include "frontend/qt/tools/logic/cheat_forms.h"
#include "frontend/qt/tools/tool_window.h"
#include "system/cheats.h"
#include "system/media.h"
#include "utils/paths.h"

namespace {

// The add dialog's values, kept for the whole run (its size is the one used last).
struct AddCheatState {
    // Starting address and value for modes 1 and 2; mode 0 opens with an empty address and a value
    // of 0.
    u32 address = 0;
    u32 value = 0;
    // Size in bytes minus one: 2 stands for 3 bytes.
    int sizeIndex = 0;
    int mode = 0; // 0 from the cheat list, 1 from the cheat search results, 2 from RAM search or watch
    bool enabled = true;
    // Used once: the add dialog's constructor copies it into the field and clears it, so the next
    // dialog doesn't inherit it.
    QString descriptionPreset;
} addState;
// The entry last appended by an add dialog whose save failed: OK again saves it, never adds it
// twice.
int unsavedAppend = -1;

// An edit field that filters typed characters as the address or value fields do.
class FilteredEdit final : public QLineEdit {
  public:
    FilteredEdit(bool hex, QWidget* parent) : QLineEdit(parent), hex(hex) {}

  protected:
    // Editing keys, Control shortcuts and keys without text go to QLineEdit unchanged; other
    // characters are inserted only if the filter for this field accepts them.
    void keyPressEvent(QKeyEvent* e) override {
        const QString t = e->text();
        const bool editing = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete ||
                             e->key() == Qt::Key_Left || e->key() == Qt::Key_Right ||
                             e->key() == Qt::Key_Home || e->key() == Qt::Key_End || e->key() == Qt::Key_Tab ||
                             e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
                             e->key() == Qt::Key_Escape || (e->modifiers() & Qt::ControlModifier);
        // Set before QLineEdit handles the key, because the paste emits textChanged and the
        // dialog's Update() reads the flag in that very call.
        if (e->matches(QKeySequence::Paste)) pasted = true;
        if (editing || t.isEmpty()) return QLineEdit::keyPressEvent(e);
        char c = t.at(0).toLatin1();
        // Where the character will land. insert() replaces a selection, so the selection's start
        // counts and not the cursor: with "123" selected and the cursor behind it at 3, the new
        // character goes to 0.
        const int start = hasSelectedText() ? selectionStart() : cursorPosition();
        if (!(hex ? CheatHexFilter(c) : CheatDecimalFilter(c, start))) return;
        insert(QString(QChar(c)));
    }

  public:
    // Set by a paste; the next check of the text looks at the pasted form.
    bool pasted = false;

  protected:
  private:
    // Fixed at construction: true for the address field, false for the decimal value field.
    bool hex;
};

// The internal cheat dialog; index < 0 adds (addState), else edits that entry.
class InternalCheatDialog final : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(InternalCheatDialog)
  public:
    // Fills the fields from addState for an add and from the list entry for an edit, whose index
    // has to be valid here. The signals are connected after the filling, so that alone doesn't run
    // Update(); the one call at the end sets the preview and the OK button.
    InternalCheatDialog(QWidget* parent, int index) : QDialog(parent), index(index) {
        setWindowTitle(tr("チート追加"));
        address = new FilteredEdit(true, this);
        // Seven hex digits are 28 bits, the same span the 0x0FFFFFFF masks keep. The "0x0" label
        // in front shows the fixed top digit.
        address->setMaxLength(7);
        value = new FilteredEdit(false, this);
        value->setMaxLength(index < 0 ? 11 : 10);
        description = new QLineEdit(this);
        description->setMaxLength(74);
        enabled = new QCheckBox(tr("有効"), this);
        preview = new QLineEdit(this);
        preview->setReadOnly(true);
        auto* sizeBox = new QGroupBox(tr(" サイズ選択 "), this);
        auto* sizeLayout = new QGridLayout(sizeBox);
        sizes = new QButtonGroup(this);
        static const char* const NAMES[4] = {QT_TRANSLATE_NOOP("InternalCheatDialog", "1バイト"),
                                             QT_TRANSLATE_NOOP("InternalCheatDialog", "2バイト"),
                                             QT_TRANSLATE_NOOP("InternalCheatDialog", "3バイト"),
                                             QT_TRANSLATE_NOOP("InternalCheatDialog", "4バイト")};
        static const char* const RANGES[4] = {"[0..255]", "[0..65535]", "[0..16777215]", "[0..4294967295]"};
        for (int k = 0; k < 4; k++) {
            auto* b = new QRadioButton(tr(NAMES[k]), sizeBox);
            // The button's id is the size index stored in the entry, so SizeIndex() can return
            // checkedId() as it is.
            sizes->addButton(b, k);
            sizeLayout->addWidget(b, k, 0);
            sizeLayout->addWidget(new QLabel(RANGES[k], sizeBox), k, 1);
        }
        buttons = new QDialogButtonBox(this);
        ok = buttons->addButton(index < 0 ? tr("追加") : "Update", QDialogButtonBox::AcceptRole);
        buttons->addButton(tr("キャンセル"), QDialogButtonBox::RejectRole);
        auto* grid = new QGridLayout(this);
        grid->addWidget(new QLabel(tr("アドレス:"), this), 0, 0);
        grid->addWidget(new QLabel("0x0", this), 0, 1);
        grid->addWidget(address, 0, 2);
        grid->addWidget(new QLabel(tr("値:"), this), 1, 0);
        grid->addWidget(value, 1, 2);
        grid->addWidget(sizeBox, 2, 0, 1, 3);
        grid->addWidget(new QLabel("AR:", this), 3, 0);
        grid->addWidget(preview, 3, 1, 1, 2);
        grid->addWidget(new QLabel(tr("説明:"), this), 4, 0);
        grid->addWidget(description, 4, 1, 1, 2);
        grid->addWidget(enabled, 5, 0, 1, 3);
        grid->addWidget(buttons, 6, 0, 1, 3);

        if (index < 0) {
            if (addState.mode != 0) {
                // 0x02001234 is shown as 2001234.
                address->setText(QString::asprintf("%07X", addState.address & 0x0FFFFFFF));
                // The cast shows the value signed: 0xFFFFFFFF reads -1.
                value->setText(QString::number((s32)addState.value));
            } else {
                value->setText("0");
            }
            // A search result fixes the address and the size. The disabled buttons still hold
            // their checked id, which SizeIndex() goes on reading.
            if (addState.mode == 1) {
                address->setEnabled(false);
                for (QAbstractButton* b : sizes->buttons())
                    b->setEnabled(false);
            }
            if (!addState.descriptionPreset.isEmpty())
                description->setText(addState.descriptionPreset.left(74));
            addState.descriptionPreset.clear();
            enabled->setChecked(true);
            addState.enabled = true;
            // The mask keeps the index in 0..3; button() returns null for an unknown id, and the
            // result is used without a test.
            sizes->button(addState.sizeIndex & 3)->setChecked(true);
            // The value is selected so that typing replaces it at once.
            if (addState.mode == 2) {
                value->setFocus();
                value->selectAll();
            }
        } else {
            const CheatEntry& e = Cheats_List()->At((size_t)index);
            // An internal cheat is one code pair, address first and value second. An entry without
            // codes shows zeros instead of reading an element that isn't there.
            address->setText(QString::asprintf("%07X", e.codes.empty() ? 0 : e.codes[0][0] & 0x0FFFFFFF));
            value->setText(QString::number(e.codes.empty() ? 0 : (s32)e.codes[0][1]));
            description->setText(QString::fromStdString(e.description));
            enabled->setChecked(e.enabled != 0);
            sizes->button(e.size & 3)->setChecked(true);
        }
        connect(sizes, &QButtonGroup::idClicked, this, [this] { Update(); });
        connect(address, &QLineEdit::textChanged, this, [this] { Update(); });
        connect(value, &QLineEdit::textChanged, this, [this] { Update(); });
        // The button box's accepted signal stays unconnected, so OK closes the dialog only when
        // Accept() gets through; after a failed save the input is still there.
        connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        Update();
    }

  private:
    // checkedId() is -1 while no button is checked; that counts as one byte.
    int SizeIndex() const { return sizes->checkedId() < 0 ? 0 : sizes->checkedId(); }
    // Runs after each change of a field or of the size. Text is rewritten first and read again
    // afterwards, so the OK button and the preview follow what the fields finally show.
    void Update() {
        // A pasted or signed value is shown as the size's unsigned form.
        const std::string v = value->text().toStdString();
        if (!v.empty() && (value->pasted || (v.size() > 1 && v[1] == '-'))) {
            value->pasted = false;
            const std::string shown = NormalizedValueText(v, SizeIndex());
            if (!shown.empty()) {
                // Without the blocker setText() would emit textChanged and run Update() again from
                // within itself.
                const QSignalBlocker quiet(value);
                value->setText(QString::fromStdString(shown));
            }
        }
        if (address->pasted) {
            address->pasted = false;
            // The address comes back as seven upper-case digits: a pasted 1f0 becomes 00001F0, and
            // text that doesn't begin with a hex number becomes 0000000.
            const QString shown = QString::asprintf(
                "%07X", (u32)std::strtoul(address->text().toStdString().c_str(), nullptr, 16) & 0x0FFFFFFF);
            if (shown != address->text()) {
                const QSignalBlocker quiet(address);
                address->setText(shown.right(7));
            }
        }
        const std::string a = address->text().toStdString(), t = value->text().toStdString();
        // Accept() parses the fields without testing them again and relies on OK being disabled
        // for unacceptable text.
        ok->setEnabled(InternalCheatAcceptable(a, t, SizeIndex()));
        const u32 addr = (u32)std::strtoul(a.c_str(), nullptr, 16) & 0x0FFFFFFF;
        preview->setText(QString::fromStdString(FormatArPreview(addr, ReadCheatValueText(t), SizeIndex())));
    }
    // Writes the fields into the shared list: over the entry being edited, over the entry left by
    // a failed save, or as a new one. Edits and mode 0 adds stay in memory for the list dialog to
    // save; the other modes write the file before the dialog closes.
    void Accept() {
        const u32 addr = (u32)std::strtoul(address->text().toStdString().c_str(), nullptr, 16) & 0x0FFFFFFF;
        // Parsed in 64 bits and then cut to 32, so -1 and 4294967295 both give 0xFFFFFFFF.
        const u32 v = (u32)std::strtoll(value->text().toStdString().c_str(), nullptr, 10);
        const std::string desc = description->text().toStdString();
        const bool on = enabled->isChecked();
        if (index >= 0) {
            // An index past the end writes nothing and leaves the dialog open.
            if ((size_t)index >= Cheats_List()->Count()) return;
            CheatEntry& e = Cheats_List()->Entries()[(size_t)index];
            e.type = CHEAT_KIND_INTERNAL;
            e.size = (u8)SizeIndex();
            // The single pair replaces whatever codes the entry had, and count has to match it.
            e.codes = {{addr, v}};
            e.count = 1;
            e.description = desc;
            e.enabled = on;
            accept();
            return;
        }
        // A retry takes the fields as they stand now, so corrections made since the failed save
        // are kept.
        if (unsavedAppend >= 0 && (size_t)unsavedAppend < Cheats_List()->Count()) {
            CheatEntry& e = Cheats_List()->Entries()[(size_t)unsavedAppend];
            e.size = (u8)SizeIndex();
            e.codes = {{addr, v}};
            e.description = desc;
            e.enabled = on;
        } else {
            Cheats_List()->AddInternal((u8)SizeIndex(), addr, v, desc, on);
            // Noted before the save below: if that fails, OK finds the entry again through this
            // index and RunAddDialog can remove it on cancel.
            unsavedAppend = (int)Cheats_List()->Count() - 1;
        }
        // Mode 0 runs inside the list dialog, which saves or restores the whole list. Saving here
        // would put changes into the file that its Cancel is still meant to drop.
        if (addState.mode != 0) {
            std::string why;
            if (!Cheats_List()->Save(&why)) {
                QMessageBox::critical(this, "Error",
                                      QString::fromStdString("Can't save cheats to file.\n" + why +
                                                             "\nCheck your path (Menu->Config->Path "
                                                             "Settings->\"Cheats\")"));
                return;
            }
        }
        unsavedAppend = -1;
        // Of these values only the size lives on into the next add from the list. The callers set
        // address, value and enabled anew, but the list's button leaves sizeIndex alone.
        addState.address = addr;
        addState.value = ReadCheatValueText(value->text().toStdString());
        addState.sizeIndex = SizeIndex();
        addState.enabled = on;
        accept();
    }

    int index;
    FilteredEdit *address, *value;
    QLineEdit *description, *preview;
    QCheckBox* enabled;
    QButtonGroup* sizes;
    QDialogButtonBox* buttons;
    QPushButton* ok;
};

// The Action Replay code dialog; index < 0 adds, else edits that entry (Action Replay or
// Codebreaker).
bool RunCodeDialog(QWidget* parent, int index) {
    const bool editing = index >= 0;
    // The dialog works on a copy, and the list entry is replaced only after the new text has
    // parsed. Cancel or a syntax error therefore leaves the entry untouched.
    CheatEntry working;
    if (editing) working = Cheats_List()->At((size_t)index);
    // Remembered so that an edited Codebreaker entry keeps its type; a new entry from this dialog
    // is Action Replay.
    const bool codebreaker = editing && working.type == CHEAT_KIND_CODEBREAKER;
    QDialog d(parent);
    d.setWindowTitle(!editing ? "Add Action Replay code"
                              : (codebreaker ? "Edit Codebreaker code" : "Edit Action Replay code"));
    auto* codes = new QPlainTextEdit(&d);
    auto* description = new QPlainTextEdit(&d);
    auto* enabled = new QCheckBox(QCoreApplication::translate("CheatDialogs", "コード有効化"), &d);
    auto* buttons = new QDialogButtonBox(&d);
    QPushButton* ok =
        buttons->addButton(editing ? "Update" : QCoreApplication::translate("CheatDialogs", "追加"),
                           QDialogButtonBox::AcceptRole);
    buttons->addButton(QCoreApplication::translate("CheatDialogs", "キャンセル"),
                       QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(QCoreApplication::translate("CheatDialogs", "コード:"), &d));
    layout->addWidget(codes);
    layout->addWidget(new QLabel(QCoreApplication::translate("CheatDialogs", "説明:"), &d));
    layout->addWidget(description);
    layout->addWidget(enabled);
    layout->addWidget(buttons);
    if (editing) {
        codes->setPlainText(QString::fromStdString(FormatCodeText(working)));
        description->setPlainText(QString::fromStdString(working.description));
        enabled->setChecked(working.enabled != 0);
    } else {
        enabled->setChecked(true);
    }
    auto check = [codes, ok] {
        // Lower case shows upper case; the limit keeps an entry within its 1024 codes.
        QString t = codes->toPlainText();
        // The text is replaced only if that changes it, since setPlainText() also clears the undo
        // history.
        if (t != t.toUpper() || t.size() > 16383) {
            const QSignalBlocker quiet(codes);
            // setPlainText() puts the cursor back at the start, which would disturb typing in the
            // middle. The old position is restored, limited to the end because the text may have
            // been cut.
            const int pos = codes->textCursor().position();
            codes->setPlainText(t.toUpper().left(16383));
            QTextCursor c = codes->textCursor();
            c.setPosition(std::min(pos, (int)codes->toPlainText().size()));
            codes->setTextCursor(c);
        }
        // One code is two halves of 8 digits with a separator, 17 characters. This is only a
        // minimum; the syntax is tested when OK is pressed.
        ok->setEnabled(codes->toPlainText().size() >= 17);
    };
    QObject::connect(codes, &QPlainTextEdit::textChanged, &d, check);
    // The signal reports later changes only, so the first state of OK, for an empty or a prefilled
    // text, is set by this call.
    check();
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Capturing the locals by reference works because exec() below returns only after the dialog
    // has ended, while they still exist.
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        const std::string text = codes->toPlainText().toStdString();
        const std::string desc = description->toPlainText().left(1023).toStdString();
        bool done;
        if (!editing) {
            done = Cheats_List()->AddActionReplay(text, desc, enabled->isChecked());
        } else {
            CheatEntry parsed = working;
            // The index is tested before the parse, and the parse fills a copy of the entry. If
            // either step fails, the message appears and the dialog stays open with the text as
            // typed.
            done = (size_t)index < Cheats_List()->Count() && CheatList::ParseCodeText(text, parsed);
            if (done) {
                parsed.description = desc;
                parsed.enabled = enabled->isChecked();
                parsed.type = codebreaker ? CHEAT_KIND_CODEBREAKER : CHEAT_KIND_ACTION_REPLAY;
                Cheats_List()->Entries()[(size_t)index] = parsed;
            }
        }
        if (!done) {
            QMessageBox::critical(&d, "VexLora",
                                  codebreaker ? "Syntax error in Codebreaker code.\nTry again"
                                              : "Syntax error in Action Replay code.\nTry again");
            return;
        }
        d.accept();
    });
    return d.exec() == QDialog::Accepted;
}

// The import from the R4 cheat database; true when cheats were appended.
bool ImportFromDatabase(QWidget* owner) {
    // The folder and the file name are joined without a separator, so the folder string has to end
    // in one.
    const std::string path = pathSettings.GetPathString(PathSettings::Cheats) +
                             (pathSettings.R4format ? "usrcheat.dat" : "cheat.dat");
    CheatDatabase db;
    if (!db.LoadForGame(path)) {
        QString text;
        // Each failure ends with a message and false before the picker opens, so the cheat list is
        // unchanged.
        switch (db.GetError()) {
        case CHEATDB_CANNOT_OPEN:
            text = QString("Error loading cheats database. File not found\n\"%1\"\nCheck your path "
                           "(Menu->Config->Path Settings->\"Cheats\")\n\nYou can download it from "
                           "https://gbatemp.net/threads/usrcheat-dat-cheat-database.432585/")
                       .arg(QString::fromStdString(path));
            break;
        case CHEATDB_BAD_HEADER:
            text = QString("File \"%1\" is not R4 cheats database.\nWrong file format!")
                       .arg(QString::fromStdString(path));
            break;
        case CHEATDB_GAME_NOT_FOUND:
            text = QString::asprintf("CRC %8X not found in database.", Media_GameCard().headerCrcComplement);
            break;
        case CHEATDB_READ_FAILED:
            text = "Error export from database";
            break;
        default:
            text = "Unknown error!!!";
            break;
        }
        QMessageBox::critical(owner, "VexLora", text);
        return false;
    }
    // The game can be in the database with no cheats under it; without this test the picker would
    // open empty.
    if (db.GetCheatCount() == 0) {
        QMessageBox::critical(owner, "VexLora", "Cheats for this game in database not founded.");
        return false;
    }
    QDialog d(owner);
    QString caption = QCoreApplication::translate("CheatDialogs", "データベースからチートを出力");
    if (!db.GetGameTitle().empty()) caption += ": " + QString::fromStdString(db.GetGameTitle());
    d.setWindowTitle(caption);
    auto* title = new QLabel(QString::fromStdString(db.GetDescription()), &d);
    auto* list = new QListWidget(&d);
    // Row i is entry i of the database. The Add handler uses the row number as the index into
    // GetEntries(), so this list must not be sorted or filtered.
    for (const CheatEntry& e : db.GetEntries()) {
        auto* item = new QListWidgetItem(QString::fromStdString(e.description), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(&d);
    QPushButton* add = buttons->addButton("Add", QDialogButtonBox::AcceptRole);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(title);
    layout->addWidget(list);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(add, &QPushButton::clicked, &d, [&] {
        int appended = 0;
        for (int i = 0; i < list->count(); i++) {
            if (list->item(i)->checkState() != Qt::Checked) continue;
            CheatEntry e = db.GetEntries()[(size_t)i];
            e.type = CHEAT_KIND_ACTION_REPLAY;
            // Imported cheats arrive switched off, whatever state the database entry had.
            e.enabled = 0;
            // Appended in memory only. The caller's Changed() enables Save, and cancelling the
            // list dialog drops them again.
            Cheats_List()->Entries().push_back(e);
            appended++;
        }
        // With nothing ticked, Add does nothing and the picker stays open.
        if (appended > 0) d.accept();
    });
    return d.exec() == QDialog::Accepted;
}

// Shows the shared cheat list as a table and edits it in place. Row i is entry i, so a change of
// order or count has to be followed by Rebuild(). The enabled state of the Save button doubles as
// the mark for unsaved changes. The dialog's result is 1 after a successful save and 0 otherwise,
// and OpenCheatList takes 0 as the order to restore its copy.
class CheatListDialog final : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(CheatListDialog)
  public:
    explicit CheatListDialog(QWidget* parent) : QDialog(parent) {
        setWindowTitle(tr("チート一覧"));
        table = new QTableWidget(0, 4, this);
        table->setHorizontalHeaderLabels({"", "Address", "Value", "Description"});
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->hide();
        table->setColumnWidth(0, 20);
        table->setColumnWidth(1, 84);
        table->setColumnWidth(2, 100);
        table->setColumnWidth(3, 467);
        // An item view gets its mouse events through the viewport, so the filter has to sit there
        // and not on the table.
        table->viewport()->installEventFilter(this);
        auto* group = new QGroupBox(tr(" チートコード追加方式 "), this);
        auto* addRow = new QHBoxLayout(group);
        auto* internal = new QPushButton(tr("内部"), group);
        auto* ar = new QPushButton(tr("アクションリプレイ"), group);
        addRow->addWidget(internal);
        addRow->addWidget(ar);
        edit = new QPushButton(tr("編集"), this);
        remove = new QPushButton(tr("削除"), this);
        save = new QPushButton(tr("保存"), this);
        auto* cancel = new QPushButton(tr("キャンセル"), this);
        auto* database = new QPushButton(tr("チートDB"), this);
        save->setDefault(true);
        auto* row = new QHBoxLayout;
        row->addWidget(group);
        row->addWidget(edit);
        row->addWidget(remove);
        row->addWidget(database);
        row->addStretch();
        row->addWidget(save);
        row->addWidget(cancel);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(table);
        layout->addLayout(row);
        resize(720, 440);
        Rebuild();
        save->setEnabled(false);
        connect(save, &QPushButton::clicked, this, [this] { SaveAndClose(); });
        // Drops the changes without the question that reject() asks.
        connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
        connect(database, &QPushButton::clicked, this, [this] {
            if (ImportFromDatabase(this)) Changed();
        });
        connect(ar, &QPushButton::clicked, this, [this] {
            if (RunCodeDialog(this, -1)) Changed();
        });
        // Starts from a blank mode 0 state, apart from the size, which is kept from the last add.
        // Without the reset of unsavedAppend, OK could overwrite an earlier entry instead of
        // appending.
        connect(internal, &QPushButton::clicked, this, [this] {
            addState.enabled = true;
            addState.address = 0;
            addState.value = 0;
            addState.mode = 0;
            unsavedAppend = -1;
            InternalCheatDialog dialog(this, -1);
            if (dialog.exec()) Changed();
        });
        connect(edit, &QPushButton::clicked, this, [this] { Edit(); });
        connect(table, &QTableWidget::itemActivated, this, [this] { Edit(); });
        connect(remove, &QPushButton::clicked, this, [this] { Delete(); });
        connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { Toggled(item); });
        connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this] { UpdateButtons(); });
        UpdateButtons();
    }

    // Reached by Escape and by closing the window. Answering Cancel, or Yes with a save that
    // fails, leaves the dialog open.
    void reject() override {
        if (!save->isEnabled()) return done(0);
        const auto answer = QMessageBox::question(this, "Save?", "Do you wish to save your changes?",
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) SaveAndClose();
        if (answer == QMessageBox::No) done(0);
    }

  protected:
    // Only watches the press and the release; both still go on to the table, so clicking and
    // selecting work as usual.
    bool eventFilter(QObject* o, QEvent* e) override {
        // A row dragged onto another lands there; the rows between shift by one.
        if (o == table->viewport() && e->type() == QEvent::MouseButtonPress) {
            // A drag starts on a row that was selected before the press.
            const int row = table->rowAt(static_cast<QMouseEvent*>(e)->position().toPoint().y());
            // A press on an unselected row, or below the last one where rowAt() gives -1, starts
            // no drag.
            dragSource = row >= 0 && table->selectionModel()->isRowSelected(row, {}) ? row : -1;
        } else if (o == table->viewport() && e->type() == QEvent::MouseButtonRelease && dragSource >= 0) {
            const int target = table->rowAt(static_cast<QMouseEvent*>(e)->position().toPoint().y());
            const int source = dragSource;
            dragSource = -1;
            // With the cheats A B C D, row 0 released on row 2 gives B C A D. A release below the
            // last row or on the source row moves nothing.
            if (target >= 0 && target != source && MoveCheat(Cheats_List()->Entries(), source, target)) {
                Rebuild();
                // Selected before Changed(), which rebuilds the table once more and reselects the
                // current row, so the moved cheat stays selected.
                table->selectRow(target);
                Changed();
            }
        }
        return QDialog::eventFilter(o, e);
    }

  private:
    void Rebuild() {
        // Filling the cells emits itemChanged, which Toggled() would take for ticks by the user.
        const QSignalBlocker quiet(table);
        table->setRowCount((int)Cheats_List()->Count());
        for (size_t i = 0; i < Cheats_List()->Count(); i++) {
            const CheatRowTexts t = CheatRow(Cheats_List()->At(i));
            auto* check = new QTableWidgetItem;
            check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            check->setCheckState(Cheats_List()->At(i).enabled ? Qt::Checked : Qt::Unchecked);
            // The table owns the items and deletes the ones replaced here, so no item pointer may
            // be kept across a rebuild.
            table->setItem((int)i, 0, check);
            table->setItem((int)i, 1, new QTableWidgetItem(QString::fromStdString(t.address)));
            table->setItem((int)i, 2, new QTableWidgetItem(QString::fromStdString(t.value)));
            table->setItem((int)i, 3, new QTableWidgetItem(QString::fromStdString(t.description)));
        }
    }
    // Follows each change made through a dialog, a drag or a deletion. The row number is
    // reselected, not the cheat: after a deletion another cheat may be on that row, and a row past
    // the new end is not selected again.
    void Changed() {
        const int current = table->currentRow();
        Rebuild();
        if (current >= 0 && current < table->rowCount()) table->selectRow(current);
        save->setEnabled(true);
        UpdateButtons();
    }
    void UpdateButtons() {
        const int n = (int)table->selectionModel()->selectedRows().size();
        // Editing works on a single cheat, deletion on the whole selection.
        edit->setEnabled(n == 1);
        remove->setEnabled(n >= 1);
    }
    // A failed save returns with the dialog open and Save still enabled, so nothing is lost and
    // the user can try again.
    void SaveAndClose() {
        std::string why;
        if (Cheats_List()->Save(&why)) return done(1);
        QMessageBox::critical(
            this, "Error",
            "Can't save cheats to file.\nCheck your path (Menu->Config->Path Settings->\"Cheats\")");
    }
    void Edit() {
        const int row = table->currentRow();
        // Only a row that is both focused and selected, and within the list.
        if (row < 0 || !table->selectionModel()->isRowSelected(row, {}) ||
            (size_t)row >= Cheats_List()->Count())
            return;
        const CheatEntry& e = Cheats_List()->At((size_t)row);
        bool changed = false;
        // The kind of the entry chooses the dialog; an entry of another kind opens none and counts
        // as unchanged.
        if (e.type == CHEAT_KIND_INTERNAL) {
            InternalCheatDialog dialog(this, row);
            changed = dialog.exec() != 0;
        } else if (e.type == CHEAT_KIND_ACTION_REPLAY || e.type == CHEAT_KIND_CODEBREAKER) {
            changed = RunCodeDialog(this, row);
        }
        if (changed) Changed();
    }
    void Delete() {
        if (QMessageBox::question(this, "VexLora", "Are you sure you want to delete?") != QMessageBox::Yes)
            return;
        // The row numbers are collected before anything is erased, as the table still shows the
        // old list until Changed() runs.
        std::vector<int> rows;
        for (const QModelIndex& i : table->selectionModel()->selectedRows())
            rows.push_back(i.row());
        // Sorting through reverse iterators gives descending order. Each erase shifts the entries
        // behind it: with rows 1 and 3 selected, erasing 1 first would move the second cheat to
        // row 2, and the erase at 3 would hit a different one.
        std::sort(rows.rbegin(), rows.rend());
        for (int r : rows)
            if ((size_t)r < Cheats_List()->Count())
                Cheats_List()->Entries().erase(Cheats_List()->Entries().begin() + r);
        Changed();
    }
    void Toggled(QTableWidgetItem* item) {
        if (item->column() != 0 || (size_t)item->row() >= Cheats_List()->Count()) return;
        const bool on = item->checkState() == Qt::Checked;
        CheatEntry& e = Cheats_List()->Entries()[(size_t)item->row()];
        // A notification that doesn't alter the state ends here, without marking the list as
        // changed.
        if ((e.enabled != 0) == on) return;
        e.enabled = on;
        // Only the button is updated. Changed() would rebuild the table and delete this item while
        // its own signal is still being handled.
        save->setEnabled(true);
        // Ticking one of several selected rows ticks them all.
        if (propagating || !table->selectionModel()->isRowSelected(item->row(), {})) return;
        // Each setCheckState() below comes back into Toggled() through itemChanged, which stores
        // the state of that row. The flag stops these inner calls from spreading the tick again.
        propagating = true;
        for (const QModelIndex& i : table->selectionModel()->selectedRows())
            if (i.row() != item->row()) table->item(i.row(), 0)->setCheckState(item->checkState());
        propagating = false;
    }

    QTableWidget* table;
    QPushButton *edit, *remove, *save;
    // The row where a drag began, or -1 when none is under way.
    int dragSource = -1;
    bool propagating = false;
};

// An add dialog cancelled after its save failed takes its entry back out.
int RunAddDialog(QWidget* owner) {
    // An index left from an earlier dialog would make OK overwrite that entry instead of
    // appending.
    unsavedAppend = -1;
    InternalCheatDialog dialog(owner, -1);
    const int result = dialog.exec();
    if (result == 0 && unsavedAppend >= 0 && (size_t)unsavedAppend < Cheats_List()->Count())
        Cheats_List()->Entries().erase(Cheats_List()->Entries().begin() + unsavedAppend);
    unsavedAppend = -1;
    return result;
}

// Null without a tool host; the list dialog then opens without a parent.
QWidget* MainWidget() {
    ToolHost* h = Tools_Host();
    return h ? h->MainWidget() : nullptr;
}

bool RomLoaded() {
    ToolHost* h = Tools_Host();
    return h && h->RomLoaded() && Cheats_List();
}

// The handler tests for a loaded game itself and doesn't rely on needsGame alone.
const ToolCommand open40050({.id = 40050,
                             .name = "cheat_list",
                             .text = QT_TRANSLATE_NOOP("Commands", "一覧(&L)"),
                             .needsGame = true,
                             .hotkey = HK_LIST_CHEATS},
                            [] {
                                if (RomLoaded()) OpenCheatList(MainWidget());
                            });
} // namespace

void OpenCheatList(QWidget* parent) {
    if (!Cheats_List()) return;
    // The dialogs write into the shared list at once, so this full copy is what makes cancelling
    // possible.
    const std::vector<CheatEntry> backup = Cheats_List()->Entries();
    const std::string path = Cheats_List()->FilePath();
    CheatListDialog dialog(parent);
    // A result of 0 also comes from closing with nothing changed, where the restore puts back
    // equal entries.
    if (dialog.exec() == 0) {
        Cheats_List()->Entries() = backup;
        Cheats_List()->SetFilePath(path);
    }
}

// The size comes in bytes and is clamped: 4 becomes index 3, while 0 becomes index 0 and 9 becomes
// index 3. Returns 0 without a cheat list or after a cancel, and 1 once the cheat is added and
// saved.
int OpenAddCheatDialog(QWidget* owner, u32 address, u32 value, int sizeBytes, const QString& description) {
    if (!Cheats_List()) return 0;
    addState.address = address;
    addState.value = value;
    addState.sizeIndex = std::clamp(sizeBytes, 1, 4) - 1;
    addState.mode = 2;
    addState.enabled = true;
    addState.descriptionPreset = description;
    return RunAddDialog(owner);
}

// Here the size is already an index, and the mask wraps instead of clamping: 4 would become 0, one
// byte. No description is preset, and an earlier one can't show up, since the dialog it was meant
// for has cleared it.
int OpenSearchResultCheat(QWidget* owner, u32 address, u32 value, int sizeIndex) {
    if (!Cheats_List()) return 0;
    addState.address = address;
    addState.value = value;
    addState.sizeIndex = sizeIndex & 3;
    addState.mode = 1;
    addState.enabled = true;
    return RunAddDialog(owner);
}
