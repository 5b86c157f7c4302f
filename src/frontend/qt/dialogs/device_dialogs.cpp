/*
 * Builds the dialogs for the size of an imported save, the firmware's user settings and the
 * devices in the two slots. The slot dialogs edit a working copy, which reaches the host only in
 * accept(), so cancelling leaves the settings alone. Their ShowPage() throws away the page of the
 * last device and builds one for the new device, whose handlers write to the working copy and
 * switch the OK button. The firmware dialog reads its fields only when accepted, and a refused
 * value there or in the second slot's dialog marks its field and keeps the dialog open.
 */
#include "frontend/qt/dialogs/device_dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "frontend/qt/dialogs/key_capture.h"
#include "frontend/qt/dialogs/key_names.h"
#include "frontend/qt/dialogs/key_text.h"
#include "frontend/qt/dialogs/settings_dialogs.h"
#include "system/console_settings.h"
#include "system/slot_devices.h"

namespace {

// The connections name QDialog's slots, but these are virtual: a dialog that overrides accept() or
// reject() has its own version called. The box goes at the end of the layout, so this is called
// after the other rows are added.
QDialogButtonBox* Buttons(QDialog* d, QLayout* layout,
                          const QString& cancel = QCoreApplication::translate("Dialogs", "キャンセル")) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    box->button(QDialogButtonBox::Ok)->setText("&OK");
    box->button(QDialogButtonBox::Cancel)->setText(cancel);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    layout->addWidget(box);
    return box;
}

// The slot dialogs call this through their pickFolder member, so another picker can be put in its
// place. An empty result means that the user cancelled.
QString DefaultFolderPicker(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

// The counterpart for pickFile. The filter comes before the starting path here, while the folder
// picker takes a title in that position.
QString DefaultFilePicker(QWidget* parent, const QString& filter, const QString& start) {
    return QFileDialog::getOpenFileName(parent, QString(), start, filter);
}

// Reads the bytes as UTF-8.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// The texts and the choices on offer come from SaveSize_Describe. The result is left in outcome,
// which accept() and reject() set.
SaveSizeDialog::SaveSizeDialog(const SaveSizeInputs& i, QWidget* parent) : QDialog(parent), in(i) {
    setWindowTitle(tr("バックアップメモリ読込"));
    const SaveSizeView v = SaveSize_Describe(in);
    choices[0] = new QRadioButton("AUTO (from current save data size)", this);
    choices[1] = new QRadioButton("AUTO (from imported save data size)", this);
    choices[2] = new QRadioButton("AUTO (from Trovix database)", this);
    choices[3] = new QRadioButton("MANUAL", this);
    // The dialog always opens on this choice, the only automatic one that is never disabled.
    choices[0]->setChecked(true);
    choices[1]->setEnabled(v.importedEnabled);
    choices[2]->setEnabled(v.databaseEnabled);
    list = new QComboBox(this);
    // Row 0 of saveTypes is left out, so an index in the list is one less than its row: index 0 is
    // row 1 and index 12 is row 13.
    for (int row = 1; row <= 13; row++)
        list->addItem(saveTypes[row].name);
    // A current index outside 0 to 12 selects the first entry.
    list->setCurrentIndex(in.currentIndex >= 0 && in.currentIndex <= 12 ? in.currentIndex : 0);
    // Picking a size implies MANUAL. The activated signal comes only from the user, so the
    // preselection above doesn't change the choice.
    connect(list, &QComboBox::activated, this, [this] { choices[3]->setChecked(true); });
    current = new QLabel(Q(v.current), this);
    file = new QLabel(Q(v.file), this);
    database = new QLabel(Q(v.database), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel("Save data size cannot be reliably determined from the file you're importing.", this));
    auto* group = new QGroupBox(" Choose one of these save sizes* ", this);
    auto* g = new QGridLayout(group);
    g->addWidget(choices[0], 0, 0);
    g->addWidget(choices[1], 1, 0);
    g->addWidget(choices[2], 2, 0);
    g->addWidget(choices[3], 3, 0);
    g->addWidget(list, 3, 1);
    layout->addWidget(group);
    auto* info = new QGroupBox(" Info ", this);
    auto* f = new QFormLayout(info);
    f->addRow("Current", current);
    f->addRow("Selected file", file);
    f->addRow("Trovix", database);
    layout->addWidget(info);
    layout->addWidget(new QLabel("* If you're not sure, then don't worry and stick with the defaults", this));
    Buttons(this, layout, "Cancel");
    choices[0]->setFocus();
}

// The position of the checked button is cast to SaveSizeChoice, so the order of choices has to
// match that enumeration.
void SaveSizeDialog::accept() {
    int choice = 0;
    for (int c = 0; c < 4; c++)
        if (choices[c]->isChecked()) choice = c;
    const int r = SaveSize_Decide(in, (SaveSizeChoice)choice, list->currentIndex());
    // The dialog stays open and outcome is not touched.
    if (r == SAVE_SIZE_STAY) return;
    outcome = r;
    QDialog::accept();
}

// The Escape key ends here as well as the Cancel button, so outcome is set for both.
void SaveSizeDialog::reject() {
    outcome = SAVE_SIZE_CANCEL;
    QDialog::reject();
}

// The fields are filled from the settings, but the settings are not written until accept() has
// checked the entries.
FirmwareSettingsDialog::FirmwareSettingsDialog(IniFile& i, FirmwareUserSettings& s, QWidget* parent)
    : QDialog(parent), ini(i), settings(s) {
    setWindowTitle(tr("ファームウェア設定"));
    // A selection outside the list falls back to the first entry, so a damaged record still gives
    // a usable dialog.
    auto list = [this](const char* const* names, int n, int selected) {
        auto* c = new QComboBox(this);
        for (int k = 0; k < n; k++)
            c->addItem(names[k]);
        c->setCurrentIndex(selected >= 0 && selected < n ? selected : 0);
        return c;
    };
    colour = list(FIRMWARE_COLOUR_NAMES, 16, s.favouriteColour);
    // The record counts months from 1 and the list from 0: month 3 selects index 2. A month of 0
    // gives -1, which the helper turns into the first entry.
    month = list(FIRMWARE_MONTH_NAMES, 12, s.birthdayMonth - 1);
    day = new QComboBox(this);
    for (int d = 1; d <= 31; d++)
        day->addItem(QString::number(d));
    // Days are shifted in the same way: 31 selects index 30, while 0 or 32 selects the first day.
    day->setCurrentIndex(s.birthdayDay >= 1 && s.birthdayDay <= 31 ? s.birthdayDay - 1 : 0);
    language = list(FIRMWARE_LANGUAGE_NAMES, 6, s.language);
    // The record holds 8-bit characters: the edits show them as Latin-1.
    nickname = new QLineEdit(QString::fromLatin1(FirmwareText(s.nickname, s.nicknameLength)), this);
    nickname->setMaxLength(10);
    message = new QLineEdit(QString::fromLatin1(FirmwareText(s.message, s.messageLength)), this);
    message->setMaxLength(26);
    // Twelve characters and the terminating zero, the same twelve that the edit accepts.
    char text[13];
    Firmware_FormatMacText(&s, text);
    mac = new QLineEdit(text, this);
    mac->setMaxLength(12);
    // The object names let findChild() reach these fields from outside the dialog.
    nickname->setObjectName("nickname");
    message->setObjectName("message");
    mac->setObjectName("mac");
    day->setObjectName("day");
    for (QLineEdit* e : {nickname, message, mac})
        e->selectAll();
    auto* form = new QFormLayout;
    form->addRow(tr("ニックネーム:"), nickname);
    form->addRow(tr("メッセージ:"), message);
    form->addRow(tr("好きな色:"), colour);
    form->addRow(tr("誕生月:"), month);
    form->addRow(tr("誕生日:"), day);
    form->addRow(tr("言語:"), language);
    form->addRow(tr("MACアドレス:"), mac);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    Buttons(this, layout);
    nickname->setFocus();
}

// Checks all the fields before anything is applied, so a refused entry leaves the settings as they
// were.
void FirmwareSettingsDialog::accept() {
    // Marks left by an earlier refusal are removed first; otherwise a corrected field would still
    // look wrong.
    for (QWidget* f : std::initializer_list<QWidget*>{nickname, message, day, mac})
        ClearFieldMark(f);
    if (const FieldError e =
            FirmwareDialog_Check(nickname->text().toStdString(), message->text().toStdString(),
                                 month->currentIndex(), day->currentIndex(), mac->text().toStdString())) {
        lastError = QString::fromStdString(e.text);
        // The order must follow the field constants that start at FIRMWARE_FIELD_NICKNAME: an
        // error two past it picks the day.
        QWidget* const fields[] = {nickname, message, day, mac};
        RefuseField(this, fields[e.field - FIRMWARE_FIELD_NICKNAME], lastError,
                    EmulationSettingsDialog::quietErrors);
        return;
    }
    // The two texts go back as Latin-1, one byte per character, as the constructor read them. The
    // month and the day are passed as list indexes, counted from 0.
    FirmwareDialog_Apply(ini, settings, nickname->text().toLatin1().toStdString(),
                         message->text().toLatin1().toStdString(), colour->currentIndex(),
                         month->currentIndex(), day->currentIndex(), language->currentIndex(),
                         mac->text().toStdString());
    QDialog::accept();
}

// Changes go to working, a copy of the start values. The host is used only in accept().
Slot1Dialog::Slot1Dialog(DialogHost& h, const Slot1Working& start, QWidget* parent)
    : QDialog(parent), pickFolder(DefaultFolderPicker), working(start), host(h) {
    setWindowTitle(tr("スロット1"));
    devices = new QComboBox(this);
    for (u32 i = 0; i < NDS_SLOT1_COUNT; i++)
        devices->addItem(Slot1_DeviceName(i));
    description = new QLabel(this);
    description->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(devices);
    layout->addWidget(description);
    pageLayout = new QVBoxLayout;
    layout->addLayout(pageLayout);
    layout->addWidget(new QLabel("A card eject IRQ will always fire when changing game card types.", this));
    auto* reboot =
        new QLabel("You will probably want to reboot the game after changing this, as very few games are "
                   "prepared to do anything but crash when changing it.",
                   this);
    reboot->setWordWrap(true);
    layout->addWidget(reboot);
    // The button has to be known before ShowPage() runs, because every page ends by enabling or
    // disabling it.
    ok = Buttons(this, layout)->button(QDialogButtonBox::Ok);
    // A selection past the known devices falls back to device 1, both in the list and for the
    // page.
    devices->setCurrentIndex((int)(working.selection < NDS_SLOT1_COUNT ? working.selection : 1));
    ShowPage(working.selection < NDS_SLOT1_COUNT ? working.selection : 1);
    // Picking the device already shown changes nothing; a rebuild would only replace its page with
    // the same one.
    connect(devices, &QComboBox::activated, this, [this](int i) {
        if ((u32)i != working.selection) ShowPage((u32)i);
    });
}

// Builds the page of one device and makes that device the working selection. Paths entered for
// another device stay in working, so they are there again when the user returns to it.
void Slot1Dialog::ShowPage(u32 index) {
    working.selection = index;
    delete page;
    // These widgets were children of the deleted page and are gone with it. Cleared pointers show
    // which fields the current page has.
    scanFolder = romFolder = nullptr;
    folder = nullptr;
    browse = nullptr;
    page = new QWidget(this);
    pageLayout->addWidget(page);
    description->setText(SlotDevices_Slot1Description(index));
    auto* l = new QVBoxLayout(page);
    // Device 0 can always be accepted, the others only when their page is ready. The lambda
    // captures nothing but this, so the handlers can keep copies of it after ShowPage() has
    // returned.
    auto update = [this] { ok->setEnabled(working.selection == 0 || Slot1Dialog_PageReady(working)); };
    if (index == NDS_SLOT1_R4) {
        scanFolder = new QRadioButton("Directory to scan:", page);
        romFolder = new QRadioButton(
            "use path of the loaded ROM (not the same as \"ROM path\" in path configuration)", page);
        folder = new QLineEdit(Q(working.fatFolder), page);
        folder->setReadOnly(true);
        browse = new QPushButton("Browse...", page);
        (working.useRomFolder ? romFolder : scanFolder)->setChecked(true);
        // The folder and its button can be used only while the folder is the chosen source. The
        // two click handlers below keep this true.
        folder->setEnabled(!working.useRomFolder);
        browse->setEnabled(!working.useRomFolder);
        // The clicked signal comes from the user and not from setChecked(), so setting up the page
        // doesn't run these handlers.
        connect(scanFolder, &QRadioButton::clicked, this, [this, update] {
            folder->setEnabled(true);
            browse->setEnabled(true);
            working.useRomFolder = false;
            update();
        });
        connect(romFolder, &QRadioButton::clicked, this, [this, update] {
            folder->setEnabled(false);
            browse->setEnabled(false);
            working.useRomFolder = true;
            update();
        });
        connect(browse, &QPushButton::clicked, this, [this, update] {
            const QString chosen =
                pickFolder(this, "Select directory for FAT image building", Q(working.fatFolder));
            // A cancelled picker returns an empty string, and the folder chosen before is kept.
            if (!chosen.isEmpty()) {
                working.fatFolder = FolderWithSlash(chosen.toStdString());
                folder->setText(Q(working.fatFolder));
            }
            update();
        });
        l->addWidget(scanFolder);
        auto* row = new QHBoxLayout;
        row->addWidget(folder);
        row->addWidget(browse);
        l->addLayout(row);
        l->addWidget(romFolder);
    } else if (index == NDS_SLOT1_RETAIL_DEBUG) {
        // This device has a folder of its own, gameFolder, separate from the fatFolder of the page
        // above.
        folder = new QLineEdit(Q(working.gameFolder), page);
        folder->setReadOnly(true);
        browse = new QPushButton("...", page);
        connect(browse, &QPushButton::clicked, this, [this] {
            const QString chosen = pickFolder(this, "Select directory for game files", Q(working.gameFolder));
            if (!chosen.isEmpty()) {
                working.gameFolder = FolderWithSlash(chosen.toStdString());
                folder->setText(Q(working.gameFolder));
            }
            // Runs after a cancelled picker too: OK then depends on whether an earlier folder is
            // still there.
            ok->setEnabled(!working.gameFolder.empty());
        });
        l->addWidget(new QLabel("Directory to scan", page));
        auto* row = new QHBoxLayout;
        row->addWidget(folder);
        row->addWidget(browse);
        l->addLayout(row);
    }
    // Reached for devices without any settings as well, whose page stays empty.
    update();
}

// Has no check of its own and relies on ShowPage() and its handlers to keep OK disabled while
// something is missing.
void Slot1Dialog::accept() {
    Slot1Dialog_Apply(host, working);
    QDialog::accept();
}

// The pages edit working, which starts as a copy. The caller's files and keys are held by
// reference and used only when accept() passes them to Slot2Dialog_Apply.
Slot2Dialog::Slot2Dialog(DialogHost& h, const Slot2Working& start, Slot2Files& f, Slot2PadKeys& k,
                         const std::function<u32(KeyCode)>& colourOf, QWidget* parent)
    : QDialog(parent), pickFolder(DefaultFolderPicker), pickFile(DefaultFilePicker), working(start), host(h),
      files(f), keys(k), keyColour(colourOf) {
    setWindowTitle(tr("GBAスロット"));
    devices = new QComboBox(this);
    for (u32 i = 0; i < NDS_SLOT2_COUNT; i++)
        devices->addItem(Slot2_DeviceName(i));
    description = new QLabel("Info", this);
    description->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(devices);
    layout->addWidget(description);
    pageLayout = new QVBoxLayout;
    layout->addLayout(pageLayout);
    // Set before ShowPage(), which ends in UpdateOk() and needs the button.
    ok = Buttons(this, layout)->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    // An unknown device falls back to 0, which UpdateOk() always lets through.
    const u32 index = working.device < NDS_SLOT2_COUNT ? working.device : 0;
    devices->setCurrentIndex((int)index);
    ShowPage(index);
    connect(devices, &QComboBox::activated, this, [this](int i) {
        if ((u32)i != working.device) ShowPage((u32)i);
    });
}

// Gives OK its first state on a new page; the browse handlers set the button themselves
// afterwards.
void Slot2Dialog::UpdateOk() {
    ok->setEnabled(working.device == 0 || Slot2Dialog_PageReady(working));
}

// Adds one capture control for each label and key. The key pointers must lead into something that
// outlives the page, as working.keys does, because the handlers write through them later.
void Slot2Dialog::AddKeyPage(const std::vector<std::pair<const char*, KeyCode*>>& list) {
    auto* grid = new QGridLayout;
    int r = 0;
    for (const auto& [label, slot] : list) {
        auto* c = new KeyCaptureControl(KeyCaptureControl::PAD, page);
        keyControls.push_back(c);
        // A plain copy of the pointer for the lambdas: before C++20 a structured binding can't be
        // captured.
        KeyCode* code = slot;
        // Captured by value, since the handler below calls it long after this loop has ended.
        // Without a colour function the normal colour is used.
        auto show = [this, c, code] {
            c->ShowBinding(KeyCodeName(*code), keyColour ? keyColour(*code) : KEY_COLOUR_NORMAL);
        };
        show();
        connect(c, &KeyCaptureControl::KeyChosen, this,
                [this, code, show](KeyCode chosen, Qt::KeyboardModifiers) {
                    *code = chosen;
                    show();
                    // Moves on to the next control, so the keys of a page can be set one after
                    // another without the mouse.
                    focusNextPrevChild(true);
                });
        // Seven rows to a column, each column being a label and its control. Of the 13 piano keys,
        // the eighth (r = 7, "G") starts the second pair at row 0, columns 2 and 3.
        grid->addWidget(new QLabel(QString::fromUtf8(label), page), r % 7, (r / 7) * 2, Qt::AlignRight);
        grid->addWidget(c, r % 7, (r / 7) * 2 + 1);
        r++;
    }
    // The cast relies on ShowPage() having given the page a QVBoxLayout before it adds any keys.
    static_cast<QVBoxLayout*>(page->layout())->addLayout(grid);
}

// Replaces the page with that of another device. What was entered stays in working, so changing
// devices back and forth loses nothing.
void Slot2Dialog::ShowPage(u32 index) {
    working.device = index;
    delete page;
    // The deleted page took these widgets with it. Because accept() passes some of these pointers
    // to RefuseField, they must not be left pointing at destroyed widgets.
    cfFile = cfFolder = cfRom = nullptr;
    cfImage = cfPath = gbaRom = barcode = nullptr;
    browseImage = browseFolder = browseGba = nullptr;
    // The list holds plain pointers to controls of the old page, so it has to be emptied before
    // AddKeyPage() fills it again.
    keyControls.clear();
    page = new QWidget(this);
    pageLayout->addWidget(page);
    auto* l = new QVBoxLayout(page);
    const char* about = SlotDevices_Slot2Description(index);
    description->setText(*about ? about : "Info");
    // A reference into the working copy, so the key pages below don't touch the caller's keys.
    Slot2PadKeys& k = working.keys;
    switch (index) {
    case NDS_SLOT2_CFLASH: {
        l->addWidget(new QLabel("Select file name or folder for FAT image:", page));
        cfFile = new QRadioButton("file", page);
        cfFolder = new QRadioButton("folder", page);
        cfRom = new QRadioButton(
            "use path of the loaded ROM (not the same as \"ROM path\" in path configuration)", page);
        cfImage = new QLineEdit(Q(working.files.cfImage), page);
        cfPath = new QLineEdit(Q(working.files.cfFolder), page);
        cfImage->setReadOnly(true);
        cfPath->setReadOnly(true);
        browseImage = new QPushButton("Browse...", page);
        browseFolder = new QPushButton("Browse...", page);
        // cfMode is 0 for a folder, 1 for an image file and 2 for the loaded ROM's path. Each path
        // can be edited only in its own mode, and in mode 2 both rows are disabled.
        auto enable = [this] {
            const u32 m = working.files.cfMode;
            cfImage->setEnabled(m == 1);
            browseImage->setEnabled(m == 1);
            cfPath->setEnabled(m == 0);
            browseFolder->setEnabled(m == 0);
        };
        (working.files.cfMode == 0 ? cfFolder : working.files.cfMode == 1 ? cfFile : cfRom)->setChecked(true);
        enable();
        connect(cfFile, &QRadioButton::clicked, this, [this, enable] {
            working.files.cfMode = 1;
            enable();
            if (working.files.cfImage.empty()) ok->setEnabled(false);
        });
        connect(cfFolder, &QRadioButton::clicked, this, [this, enable] {
            working.files.cfMode = 0;
            enable();
            if (working.files.cfFolder.empty()) ok->setEnabled(false);
        });
        // This mode needs no path, so OK is available at once.
        connect(cfRom, &QRadioButton::clicked, this, [this, enable] {
            working.files.cfMode = 2;
            enable();
            ok->setEnabled(true);
        });
        connect(browseImage, &QPushButton::clicked, this, [this] {
            const QString chosen =
                pickFile(this, "FAT image (*.img);;Any file (*)", Q(working.files.cfImage));
            if (chosen.isEmpty()) return;
            working.files.cfImage = chosen.toStdString();
            cfImage->setText(chosen);
            ok->setEnabled(!working.files.cfImage.empty());
        });
        connect(browseFolder, &QPushButton::clicked, this, [this] {
            const QString chosen =
                pickFolder(this, "Select directory for FAT image building", Q(working.files.cfFolder));
            if (!chosen.isEmpty()) {
                // The folder is stored with its slash, and the field shows this stored form
                // instead of the picker's text.
                working.files.cfFolder = FolderWithSlash(chosen.toStdString());
                cfPath->setText(Q(working.files.cfFolder));
            }
            ok->setEnabled(!working.files.cfFolder.empty());
        });
        // Lays out both pairs alike: the radio button, then a row with its path and its browse
        // button. The third choice has no path and follows alone.
        for (auto [radio, edit, button] :
             {std::tuple{cfFile, cfImage, browseImage}, std::tuple{cfFolder, cfPath, browseFolder}}) {
            l->addWidget(radio);
            auto* row = new QHBoxLayout;
            row->addWidget(edit);
            row->addWidget(button);
            l->addLayout(row);
        }
        l->addWidget(cfRom);
        break;
    }
    case NDS_SLOT2_GBACART: {
        l->addWidget(new QLabel(
            "Select file name for GBA game rom:\n(Please make save file matching name with extension .sav)",
            page));
        gbaRom = new QLineEdit(Q(working.files.gbaRom), page);
        gbaRom->setReadOnly(true);
        browseGba = new QPushButton("Browse...", page);
        connect(browseGba, &QPushButton::clicked, this, [this] {
            const QString chosen = pickFile(
                this, "GameBoy Advance ROM (*.gba);;NDS ROM (for nitroFS roms) (*.nds *.srl);;Any file (*)",
                Q(working.files.gbaRom));
            if (chosen.isEmpty()) return;
            working.files.gbaRom = chosen.toStdString();
            gbaRom->setText(chosen);
            // Takes away the mark that a refused accept() may have left on the field.
            ClearFieldMark(gbaRom);
            ok->setEnabled(!working.files.gbaRom.empty());
        });
        auto* row = new QHBoxLayout;
        row->addWidget(gbaRom);
        row->addWidget(browseGba);
        l->addLayout(row);
        break;
    }
    case NDS_SLOT2_GUITARGRIP:
        l->addWidget(new QLabel("Guitar grip pads:", page));
        AddKeyPage({{"GREEN", &k.guitar.green},
                    {"RED", &k.guitar.red},
                    {"YELLOW", &k.guitar.yellow},
                    {"BLUE", &k.guitar.blue}});
        break;
    case NDS_SLOT2_EASYPIANO: {
        // The names run parallel to k.piano.keys: the label at index i belongs to the key at index
        // i, from "C" at 0 to "High C" at 12.
        static const char* const NOTES[13] = {"C", "C#", "D", "D#", "E", "F",     "F#",
                                              "G", "G#", "A", "A#", "B", "High C"};
        std::vector<std::pair<const char*, KeyCode*>> list;
        for (int i = 0; i < 13; i++)
            list.push_back({NOTES[i], &k.piano.keys[i]});
        AddKeyPage(list);
        break;
    }
    case NDS_SLOT2_PADDLE:
        l->addWidget(new QLabel("Paddle", page));
        AddKeyPage({{"Increase", &k.paddle.inc}, {"Decrease", &k.paddle.dec}});
        break;
    case NDS_SLOT2_HCV1000: {
        l->addWidget(new QLabel("Card reader", page));
        AddKeyPage({{"Scan key", &k.cardReader.scan}});
        barcode = new QLineEdit(Q(working.files.barcode), page);
        barcode->setMaxLength(16);
        // The working copy follows every edit, so accept() doesn't have to read the field. The cut
        // to 16 characters equals the field's own limit.
        connect(barcode, &QLineEdit::textChanged, this,
                [this](const QString& t) { working.files.barcode = t.left(16).toStdString(); });
        auto* form = new QFormLayout;
        form->addRow("Barcode", barcode);
        l->addLayout(form);
        break;
    }
    // The remaining devices have nothing to set and get an empty page.
    default:
        break;
    }
    UpdateOk();
}

// An error from Slot2Dialog_Apply keeps the dialog open, with its text in lastError.
void Slot2Dialog::accept() {
    if (const FieldError e = Slot2Dialog_Apply(host, working, files, keys)) {
        lastError = Q(e.text);
        // The mark goes to the field the error names, which exists only on its own device's page.
        // Any other error is reported without a field.
        RefuseField(this,
                    e.field == SLOT2_FIELD_GBA        ? gbaRom
                    : e.field == SLOT2_FIELD_CF_IMAGE ? cfImage
                                                      : nullptr,
                    lastError, EmulationSettingsDialog::quietErrors);
        return;
    }
    QDialog::accept();
}
