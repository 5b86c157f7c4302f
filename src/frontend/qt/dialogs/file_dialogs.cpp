/*
 * Builds the path settings, movie recording, movie replay and about dialogs. The path dialog edits
 * the shared pathSettings, which it writes to the INI file on accept and reloads from it on
 * reject. The movie dialogs complete a typed path, test it to enable OK, and leave the real work
 * to a starter function whose returned text is empty on success. The start mode and the read-only
 * choice are static, so they carry over from one dialog to the next. Failure texts are kept in
 * lastError even when quietErrors holds back the message box.
 */
#include "frontend/qt/dialogs/file_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "frontend/qt/dialogs/settings_dialogs.h"
#include "frontend/qt/ini_file.h"
#include "frontend/qt/ini_settings.h"
#include "utils/paths.h"
#include "utils/version.h"

// 0 starts from power on, 1 from the SRAM file, and 2 is the state with both boxes clear.
int MovieRecordDialog::startMode = 0;
bool MovieReplayDialog::readOnlyChoice = true;

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Connects the box to the dialog's virtual accept() and reject(), so the overrides below run. The
// box is returned because some callers need its OK button.
QDialogButtonBox* Buttons(QDialog* d, QLayout* layout, const QString& cancel) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    box->button(QDialogButtonBox::Cancel)->setText(cancel);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    layout->addWidget(box);
    return box;
}

// kind is the index into pathSettings.pathStrings, and group is the untranslated label text.
struct FolderRow {
    int kind;
    const char* group;
};
// QT_TRANSLATE_NOOP only marks a text for the translation tools; tr() looks it up when the label
// is built. The context given here must therefore stay the class name, or the lookup finds
// nothing. The row order is also the order of the widgets and of the checks in accept().
constexpr FolderRow FOLDER_ROWS[PathSettingsDialog::FOLDERS] = {
    {PathSettings::Roms, "ROM"},
    {PathSettings::Battery, QT_TRANSLATE_NOOP("PathSettingsDialog", "セーブRAM: 自動保存")},
    {PathSettings::SramImportExport, QT_TRANSLATE_NOOP("PathSettingsDialog", "セーブRAM: 入出力")},
    {PathSettings::States, QT_TRANSLATE_NOOP("PathSettingsDialog", "ステートセーブ")},
    {PathSettings::StateSlots, QT_TRANSLATE_NOOP("PathSettingsDialog", "ステートセーブ: スロット")},
    {PathSettings::Screenshots, QT_TRANSLATE_NOOP("PathSettingsDialog", "スクリーンショット")},
    {PathSettings::AviFiles, QT_TRANSLATE_NOOP("PathSettingsDialog", "AVIファイル")},
    {PathSettings::Cheats, QT_TRANSLATE_NOOP("PathSettingsDialog", "チート")},
    {PathSettings::Lua, "Lua"}};

const char* const FORMAT_HELP = "The string format a screenshot should be saved with (google "
                                "strftime).\r\n%f\t\tFilename\r\n%r\t\tRandom: 0 ~ "
                                "RAND_MAX\r\n%t\t\tTick: Reset on startup\r\n%Y\t\tYear:Four "
                                "Digit\r\n%y\t\tYear:Two Digit\r\n%m\t\tMonth:Two "
                                "Digit\r\n%d\t\tDay:Two Digit\r\n%H\t\tHour (24):Two Digit\r\n%I\t\tHour "
                                "(12):Two Digit\r\n%p\t\tAM/PM\r\n%M\t\tMinute: "
                                "Two Digit\r\n%S\t\tSecond: Two Digit\r\n";

} // namespace

// Fills the controls from pathSettings and the INI file. pickFolder opens Qt's folder window by
// default, and the buttons call it through the member at click time, so a replacement assigned
// after construction takes effect.
PathSettingsDialog::PathSettingsDialog(IniFile& i, const FileAssociation& a, QWidget* parent)
    : QDialog(parent), pickFolder([](QWidget* p, const QString& title, const QString& start) {
          return QFileDialog::getExistingDirectory(p, title, start);
      }),
      ini(i), association(a) {
    setWindowTitle(tr("パス設定"));
    auto* grid = new QGridLayout;
    for (int r = 0; r < FOLDERS; r++) {
        const int kind = FOLDER_ROWS[r].kind;
        folders[r] = new QLineEdit(Q(pathSettings.pathStrings[kind]), this);
        folders[r]->setObjectName(QString("folder%1").arg(r));
        browse[r] = new QPushButton("...", this);
        grid->addWidget(new QLabel(tr(FOLDER_ROWS[r].group), this), r, 0);
        grid->addWidget(folders[r], r, 1);
        grid->addWidget(browse[r], r, 2);
        connect(browse[r], &QPushButton::clicked, this, [this, r] {
            const QString chosen = pickFolder(this, "Choose a Folder", folders[r]->text());
            // An empty answer means the choice was cancelled, and the old folder stays.
            if (!chosen.isEmpty()) folders[r]->setText(chosen);
        });
    }
    lastVisit = new QCheckBox(tr("最後に開いたフォルダを自動使用"), this);
    lastVisit->setChecked(pathSettings.lastVisit != 0);
    associate = new QCheckBox(tr("ndsファイルを関連付け"), this);
    associate->setChecked(ini.Get(Setting::PATH_ASSOCIATE) != 0);
    luaAutoLoad = new QCheckBox(tr("ROM読込時にLuaスクリプトを自動読込"), this);
    luaAutoLoad->setChecked(ini.Get(Setting::SCRIPT_AUTO_LOAD));
    png = new QRadioButton("PNG", this);
    bmp = new QRadioButton("BMP", this);
    (pathSettings.defaultFormat == 1 ? bmp : png)->setChecked(true);
    // All four radio buttons are children of the dialog, and Qt makes ungrouped siblings exclude
    // each other. Without the two groups, picking a cheat file name would clear the image format.
    // This pair is grouped before the cheat buttons are checked for the same reason.
    auto* imageGroup = new QButtonGroup(this);
    imageGroup->addButton(png);
    imageGroup->addButton(bmp);
    format = new QLineEdit(Q(pathSettings.format), this);
    format->setMaxLength((int)SCREENSHOT_FORMAT_MAX);
    format->setToolTip(FORMAT_HELP);
    // The template is taken when the field is left.
    connect(format, &QLineEdit::editingFinished, this,
            [this] { pathSettings.format = format->text().left((int)SCREENSHOT_FORMAT_MAX).toStdString(); });
    cheatDat = new QRadioButton("CHEAT.DAT", this);
    usrCheatDat = new QRadioButton("USRCHEAT.DAT", this);
    (pathSettings.R4format == 1 ? usrCheatDat : cheatDat)->setChecked(true);
    auto* cheatGroup = new QButtonGroup(this);
    cheatGroup->addButton(cheatDat);
    cheatGroup->addButton(usrCheatDat);
    auto* defaults = new QPushButton(tr("既定値"), this); // no action, as the dialog always had

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lastVisit);
    layout->addWidget(associate);
    auto* shots = new QHBoxLayout;
    shots->addWidget(png);
    shots->addWidget(bmp);
    shots->addWidget(new QLabel(tr("書式:"), this));
    shots->addWidget(format);
    layout->addLayout(shots);
    auto* cheats = new QHBoxLayout;
    cheats->addWidget(new QLabel(tr("R4チートDBファイル名"), this));
    cheats->addWidget(cheatDat);
    cheats->addWidget(usrCheatDat);
    layout->addLayout(cheats);
    layout->addWidget(luaAutoLoad);
    layout->addWidget(defaults);
    Buttons(this, layout, tr("キャンセル"));
}

// Works in two passes: every folder is tested before the first one is stored, so a refusal in the
// last row leaves pathSettings as it was. Both passes cut the text to 260 characters, so what is
// stored is exactly what was tested.
void PathSettingsDialog::accept() {
    for (int r = 0; r < FOLDERS; r++) {
        const std::string refusal = PathFolderRefusal(folders[r]->text().left(260).toStdString());
        if (!refusal.empty()) {
            lastError = Q(refusal);
            RefuseField(this, folders[r], lastError, EmulationSettingsDialog::quietErrors);
            return;
        }
    }
    for (int r = 0; r < FOLDERS; r++)
        pathSettings.pathStrings[FOLDER_ROWS[r].kind] = folders[r]->text().left(260).toStdString();
    pathSettings.lastVisit = lastVisit->isChecked() ? 1 : 0;
    pathSettings.defaultFormat = bmp->isChecked() ? 1 : 0;
    pathSettings.R4format = usrCheatDat->isChecked() ? 1 : 0;
    pathSettings.format = format->text().left((int)SCREENSHOT_FORMAT_MAX).toStdString();
    std::string why;
    // A failed association is said, not passed over: the paths are saved all the same.
    if (!ApplyFileAssociation(association, associate->isChecked(), why)) {
        lastError = Q(why);
        if (!EmulationSettingsDialog::quietErrors) QMessageBox::warning(this, "VexLora", lastError);
    }
    PathSettings_SaveIni(ini, associate->isChecked(), luaAutoLoad->isChecked());
    QDialog::accept();
}

// Dropping the dialog is not enough to cancel: the screenshot template goes into pathSettings as
// soon as its field is left. Reloading from the INI file undoes that.
void PathSettingsDialog::reject() {
    PathSettings_ReloadIni(ini);
    QDialog::reject();
}

MovieRecordDialog::MovieRecordDialog(const MovieRecordStarter& s, QWidget* parent)
    : QDialog(parent), start(s) {
    setWindowTitle(tr("ムービー録画"));
    file = new QLineEdit(this);
    file->setMaxLength(259);
    browseFile = new QPushButton("...", this);
    author = new QLineEdit(this);
    author->setMaxLength(499);
    date = new QDateEdit(QDate(2009, 1, 1), this);
    date->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
    date->setDisplayFormat("yyyy-MM-dd");
    time = new QTimeEdit(QTime(0, 0, 0), this);
    time->setDisplayFormat("HH:mm:ss");
    sram = new QLineEdit(this);
    sram->setObjectName("sram");
    browseSram = new QPushButton("...", this);
    fromSram = new QCheckBox("Start from SRAM", this);
    fromPowerOn = new QCheckBox("Start from power on", this);
    // The boxes are derived from the remembered mode. Mode 0 ticks power on only, mode 1 ticks
    // both and opens the SRAM field, and mode 2 leaves both clear with the SRAM box disabled.
    fromSram->setChecked(startMode == 1);
    fromPowerOn->setChecked(startMode != 2);
    fromSram->setEnabled(startMode != 2);
    sram->setEnabled(startMode == 1);
    browseSram->setEnabled(startMode == 1);
    connect(fromSram, &QCheckBox::clicked, this, [this](bool on) {
        startMode = on ? 1 : 0;
        sram->setEnabled(on);
        browseSram->setEnabled(on);
    });
    connect(fromPowerOn, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            startMode = 0;
            // Only the box becomes available again; the SRAM field and its button wait until the
            // box is ticked.
            fromSram->setEnabled(true);
        } else {
            startMode = 2;
            // The handlers listen to clicked, which a call from code does not emit. With toggled,
            // this line would run the SRAM handler and turn the mode just set to 2 back into 0.
            fromSram->setChecked(false);
            fromSram->setEnabled(false);
            sram->setEnabled(false);
            browseSram->setEnabled(false);
        }
    });
    connect(browseSram, &QPushButton::clicked, this, [this] {
        const QString n = QFileDialog::getOpenFileName(this, "Choose SRAM", QString(),
                                                       "Vexlora SRAM File (*.vlv);;All files(*.*) (*)");
        if (!n.isEmpty()) sram->setText(n);
    });
    connect(browseFile, &QPushButton::clicked, this, [this] {
        QFileDialog d(this, "Record a new movie", file->text(),
                      "Vexlora Movie File (*.vlm);;All files(*.*) (*)");
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix("vlm");
        // Takes the name from the dialog object, since the default suffix is applied to a name
        // typed without one.
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
            file->setText(d.selectedFiles().first());
    });
    // textEdited comes only from the user's typing. The setText() in Changed() emits textChanged
    // instead, so completion does not call itself.
    connect(file, &QLineEdit::textEdited, this, [this] { Changed(); });
    // Covers typed, completed and browsed names alike. The handler uses ok, which is assigned near
    // the end of the constructor, so the field's text must not be set before then.
    connect(file, &QLineEdit::textChanged, this,
            [this] { ok->setEnabled(IsPathWritable(file->text().toStdString())); });
    auto* form = new QFormLayout;
    auto fileRow = new QHBoxLayout;
    fileRow->addWidget(file);
    fileRow->addWidget(browseFile);
    form->addRow("File:", fileRow);
    form->addRow("Author:", author);
    auto* when = new QHBoxLayout;
    when->addWidget(date);
    when->addWidget(time);
    form->addRow("Date:", when);
    auto* sramRow = new QHBoxLayout;
    sramRow->addWidget(sram);
    sramRow->addWidget(browseSram);
    form->addRow("SRAM:", sramRow);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fromSram);
    layout->addWidget(fromPowerOn);
    ok = Buttons(this, layout, "Cancel")->button(QDialogButtonBox::Ok);
    // The file field starts empty and no change has been signalled yet, so OK has to be disabled
    // by hand.
    ok->setEnabled(false);
    file->setFocus();
}

// Hands the text, the caret and the current directory to CompleteMoviePath, and touches the field
// only when that reports a completion.
void MovieRecordDialog::Changed() {
    std::string text = file->text().toStdString();
    int caret = file->cursorPosition();
    if (CompleteMoviePath(text, caret, QDir::currentPath().toStdString())) {
        file->setText(Q(text));
        // setText() moves the cursor to the end, so the caret has to be placed after it for typing
        // to go on at the right spot.
        file->setCursorPosition(caret);
    }
}

// Closes the dialog only after the movie has started. An empty path, a refused SRAM file or a
// failed start returns early and leaves the entries in place for another try.
void MovieRecordDialog::accept() {
    const std::string path = file->text().toStdString();
    if (path.empty()) return;
    // Starting from a save memory needs its file.
    if (startMode == 1) {
        const std::string why = DialogFileRefusal(sram->text().toStdString());
        if (!why.empty()) {
            lastError = Q("The SRAM file should be a save file that can be read (" + why + ")");
            RefuseField(this, sram, lastError, EmulationSettingsDialog::quietErrors);
            return;
        }
    }
    const QDate d = date->date();
    const QTime t = time->time();
    // The date and time are read as plain calendar numbers; no time zone is applied here. The date
    // field limits the year to 2000 through 2099.
    const s64 ticks = MovieClockTicks(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
    // The SRAM name is passed in every mode, so it may be a leftover when startMode is not 1; the
    // mode decides whether it counts.
    const std::string why =
        start(path, startMode, sram->text().toStdString(), author->text().toStdString(), ticks);
    if (!why.empty()) {
        // The movie did not start: the dialog stays, the reason shown.
        lastError = Q(why);
        if (!EmulationSettingsDialog::quietErrors) QMessageBox::warning(this, "VexLora", lastError);
        return;
    }
    QDialog::accept();
}

// Starts with the given movie path, cut to the 259 characters the field accepts, and selects it so
// that typing replaces it at once.
MovieReplayDialog::MovieReplayDialog(const std::string& current, const MoviePlayStarter& p, QWidget* parent)
    : QDialog(parent), play(p) {
    setWindowTitle(tr("ムービー再生"));
    file = new QLineEdit(Q(current.substr(0, 259)), this);
    file->setMaxLength(259);
    browse = new QPushButton(tr("参照..."), this);
    readOnly = new QCheckBox(tr("読取専用で開く(&R)"), this);
    readOnly->setChecked(readOnlyChoice);
    // Follows the user's clicks only; a change made by code has to update readOnlyChoice itself,
    // as Changed() does.
    connect(readOnly, &QCheckBox::clicked, this, [](bool on) { readOnlyChoice = on; });
    length = new QLabel(this);
    frames = new QLabel(this);
    rerecords = new QLabel(this);
    rom = new QLabel(this);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString n = QFileDialog::getOpenFileName(this, "Replay Movie from File", QString(),
                                                       "Vexlora Movie File (*.vlm);;All files(*.*) (*)");
        if (!n.isEmpty()) file->setText(n);
    });
    // The same completion as in the record dialog: it reacts to typing only, and its setText()
    // then triggers the textChanged handler below.
    connect(file, &QLineEdit::textEdited, this, [this] {
        std::string text = file->text().toStdString();
        int caret = file->cursorPosition();
        if (CompleteMoviePath(text, caret, QDir::currentPath().toStdString())) {
            file->setText(Q(text));
            file->setCursorPosition(caret);
        }
    });
    connect(file, &QLineEdit::textChanged, this, [this] { Changed(); });
    auto* form = new QFormLayout;
    auto* row = new QHBoxLayout;
    row->addWidget(file);
    row->addWidget(browse);
    form->addRow(tr("ファイル:"), row);
    form->addRow(tr("長さ:"), length);
    form->addRow(tr("フレーム:"), frames);
    form->addRow(tr("再記録回数:"), rerecords);
    form->addRow(tr("使用ROM:"), rom);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(readOnly);
    ok = Buttons(this, layout, tr("キャンセル"))->button(QDialogButtonBox::Ok);
    // The initial text was set before the signals were connected, so the first update is called
    // directly. It needs ok and the labels, hence its place after Buttons().
    Changed();
    file->setFocus();
    file->selectAll();
}

// Runs on each change of the path: it enables OK for a readable file, shows the movie's details
// when they could be read, and decides whether the read-only box is free. When a writable path
// follows one that is not, the box is enabled again but stays ticked.
void MovieReplayDialog::Changed() {
    const std::string path = file->text().toStdString();
    ok->setEnabled(IsPathReadable(path));
    const MovieInfo info = ReadMovieInfo(path);
    if (info.read) {
        length->setText(Q(info.length));
        frames->setText(Q(info.frames));
        rerecords->setText(Q(info.rerecords));
        rom->setText(Q(info.rom));
    }
    if (IsPathWritable(path)) {
        readOnly->setEnabled(true);
    } else {
        // A movie that cannot be written plays read-only.
        readOnly->setChecked(true);
        readOnly->setEnabled(false);
        // Needed because setChecked() emits no clicked signal, and accept() passes this variable
        // on rather than the state of the box.
        readOnlyChoice = true;
    }
}

void MovieReplayDialog::accept() {
    // readOnlyChoice equals the box here: the constructor sets the box from it, and both clicks
    // and Changed() keep the two in step.
    const std::string why = play(file->text().toStdString(), readOnlyChoice);
    if (!why.empty()) {
        lastError = Q(why);
        if (!EmulationSettingsDialog::quietErrors)
            QMessageBox::warning(this, "Failed to load movie", lastError);
    }
    QDialog::accept();
}

// A trailing \x01 marks a heading and is removed before drawing; an empty string makes a blank
// line. The length 46 is repeated in the loop of paintEvent(), and the last index 45 in Step(), so
// a change in the number of lines has to be made in all three places.
const char* const ABOUT_CREDITS[46] = {"Original author\x01",
                                       "The VexLora author",
                                       "",
                                       "Current Team\x01",
                                       "Emulation core",
                                       "Desktop program",
                                       "Tests and tools",
                                       "Documentation",
                                       "",
                                       "Contributors\x01",
                                       "Processors",
                                       "Recompiler",
                                       "BIOS services",
                                       "Memory map",
                                       "Timers and DMA",
                                       "2D engines",
                                       "Display capture",
                                       "3D geometry",
                                       "Software rasterizer",
                                       "OpenGL renderer",
                                       "Texture cache",
                                       "Sound unit",
                                       "Sound output",
                                       "Microphone",
                                       "Firmware",
                                       "Real-time clock",
                                       "Wireless",
                                       "Game cards",
                                       "Save memory",
                                       "Slot-2 devices",
                                       "Savestates",
                                       "Movies",
                                       "Cheats",
                                       "ROM database",
                                       "Archives",
                                       "Video filters",
                                       "xBRZ scaler",
                                       "Lua scripting",
                                       "On-screen display",
                                       "Debugger",
                                       "GDB stub",
                                       "Tool windows",
                                       "Dialogs",
                                       "Headless runner",
                                       "Frame hashes",
                                       "Fuzzing"};

// Scrolls one pixel per timer tick of 20 ms, about 50 pixels a second. The timer is a child of the
// widget, so it ends with it.
CreditsView::CreditsView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(390, 228);
    timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, [this] { Step(); });
    timer->start();
}

// The height is known only once the layout has sized the widget, so the first resize puts the text
// just below the visible area. Later resizes keep the scroll position.
void CreditsView::resizeEvent(QResizeEvent*) {
    if (!started) offset = height();
    started = true;
}

void CreditsView::Step() {
    // At a height of 228 the offset runs from 228 down to -921, where -921 + 900 = -21 is the
    // first value below -20. That is 1149 steps, or about 23 seconds for a round.
    offset--;
    // The last line more than 20 pixels above the top: from the bottom again.
    if (offset + 20 * 45 < -20) offset = height();
    update();
}

// Repaints everything on each step: first the background, then each line in its own 20-pixel
// strip.
void CreditsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    for (int i = 0; i < 46; i++) {
        const int y = offset + 20 * i;
        // Lines are placed from top to bottom, so once one starts below the widget the rest do
        // too. Lines above the top are still drawn, and Qt clips them.
        if (y > height()) break;
        QString line = QString::fromUtf8(ABOUT_CREDITS[i]);
        const bool heading = line.endsWith(QChar(1));
        if (heading) line.chop(1);
        p.setPen(heading ? QColor(255, 0, 0) : QColor(0, 0, 0));
        p.drawText(QRect(0, y, width(), 20), Qt::AlignHCenter | Qt::AlignTop, line);
    }
}

// Puts together the version and build texts, the moving credits and a Close button.
AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("VexLora について..."));
    std::string v = Version_GetVersionString();
    // Removes a leading program name of 7 characters, because the label adds it again: "VexLora
    // abc" becomes " abc" and is shown as "VexLora abc", with the name only once.
    if (v.rfind("VexLora", 0) == 0) v = v.substr(7);
    version = new QLabel(Q("VexLora" + v), this);
    version->setAlignment(Qt::AlignCenter);
    std::string revision = Version_GetRevisionString();
    // Drops a single leading space, which would otherwise show in front of the revision; the empty
    // test must come first, as there may be no first character.
    if (!revision.empty() && revision[0] == ' ') revision.erase(0, 1);
    build = new QLabel(Q(revision + " - " + Version_GetCompilerString()), this);
    build->setAlignment(Qt::AlignRight);
    credits = new CreditsView(this);
    auto* close = new QPushButton("Close", this);
    connect(close, &QPushButton::clicked, this, [this] {
        // Stops the scrolling before the dialog closes, so a dialog object that is kept afterwards
        // does not go on ticking.
        credits->Timer()->stop();
        accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(version);
    layout->addWidget(build);
    layout->addWidget(credits);
    layout->addWidget(close, 0, Qt::AlignCenter);
}
