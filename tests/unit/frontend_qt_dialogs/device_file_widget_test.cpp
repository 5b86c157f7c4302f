// The save-size, firmware, slot, path, movie and About dialogs as widgets (offscreen).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdlib>
#include <fstream>

#include "addons/slot1.h"
#include "addons/slot2.h"
#include "firmware/user_settings.h"
#include "frontend/qt/dialogs/device_dialogs.h"
#include "frontend/qt/dialogs/file_dialogs.h"
#include "frontend/qt/dialogs/key_capture.h"
#include "frontend/qt/dialogs/settings_dialogs.h"
#include "movie/movie_file.h"
#include "unit/frontend_qt/fake_dialog_host.h"
#include "utils/emufile.h"
#include "utils/paths.h"

namespace {

// Drives the save-size, firmware, slot, path, movie and About dialogs through their widget
// members, then looks at what came out: a result value, the structs passed in, the calls the fake
// host recorded, or the ini file read again through Reloaded(). File and folder pickers are
// replaced by lambdas, so no modal picker blocks a test. Several switches and settings are shared
// by the whole process, such as quietErrors, startMode, readOnlyChoice and pathSettings. A test
// that changes one sets it again itself, because later tests run in the same process.
void ClickOk(QDialog& d) {
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}
void ClickCancel(QDialog& d) {
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
}
// Gives an empty directory whose name holds the process id, so test programs running side by side
// do not share one; process 4711 asking for "movies" gets /tmp/vl_dlgw_4711_movies. The name goes
// into a shell command inside single quotes, so it must not contain one. The caller removes the
// directory.
std::string TempDir(const char* name) {
    const std::string d = "/tmp/vl_dlgw_" + std::to_string(getpid()) + "_" + name;
    std::system(("rm -rf '" + d + "' && mkdir -p '" + d + "'").c_str());
    return d;
}

TEST(SaveSizeDialogWidget, ChoicesAndCancel) {
    SaveSizeInputs in;
    // 512 bytes are 4096 bits, hence the "EEPROM 4kbit" expected below.
    in.currentSize = 512;
    in.importedSize = 1000; // no row: the imported choice is off
    {
        SaveSizeDialog d(in);
        EXPECT_FALSE(d.choices[1]->isEnabled());
        EXPECT_FALSE(d.choices[2]->isEnabled()); // not in the database
        EXPECT_EQ(d.file->text(), "1000 bytes - ERROR");
        EXPECT_EQ(d.current->text(), "EEPROM 4kbit");
        // setCurrentIndex() from code does not emit activated(), which Qt keeps for a choice made
        // by the user, so the signal is emitted by hand.
        d.list->setCurrentIndex(5);
        emit d.list->activated(5); // choosing an entry checks MANUAL
        EXPECT_TRUE(d.choices[3]->isChecked());
        ClickOk(d);
        // With MANUAL checked the result is the row chosen in the list, here 5.
        EXPECT_EQ(d.Result(), 5);
    }
    {
        SaveSizeDialog d(in);
        ClickCancel(d);
        EXPECT_EQ(d.Result(), SAVE_SIZE_CANCEL);
    }
}

TEST(FirmwareDialogWidget, EditOkAndCancel) {
    FakeDialogHost host;
    FirmwareUserSettings s;
    Firmware_DefaultUserSettings(&s);
    {
        FirmwareSettingsDialog d(host.ini, s);
        EXPECT_EQ(d.mac->text(), "0009BF123456");
        EXPECT_EQ(d.nickname->maxLength(), 10);
        d.nickname->setText("Rin");
        ClickCancel(d);
    }
    // The dialog had "Rin" in its field when it was cancelled, yet both the settings passed in and
    // the ini file are as before.
    EXPECT_EQ(FirmwareText(s.nickname, s.nicknameLength), "VexLora");
    EXPECT_FALSE(host.Reloaded().Has("Firmware", "nickName"));
    {
        // A MAC address of 3 digits is refused in its field, the focus on it, nothing written;
        // the 12 digits are taken.
        EmulationSettingsDialog::quietErrors = true;
        FirmwareSettingsDialog d(host.ini, s);
        // The dialog has to be shown first: isVisible() is false for one that never was, and the
        // checks below use it to tell that OK left the dialog open.
        d.show();
        d.nickname->setText("Rin");
        d.month->setCurrentIndex(1);
        d.mac->setText("123");
        ClickOk(d);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.mac->property("refused").toBool());
        // The offscreen platform may not activate the window, in which case no widget has the
        // focus; that outcome is accepted too.
        EXPECT_TRUE(d.mac->hasFocus() || !QApplication::focusWidget());
        EXPECT_EQ(d.mac->toolTip(), "The MAC address should be 12 hexadecimal digits (0-9, A-F)");
        // The nickname was valid, but one refused field holds back the whole dialog, not just its
        // own value.
        EXPECT_FALSE(host.Reloaded().Has("Firmware", "nickName"));
        // The lists count from 0: month index 1 is February and day index 29 is the 30th. With the
        // MAC address now valid, the refusal moves on to the day.
        d.day->setCurrentIndex(29); // 30 February
        d.mac->setText("000000000123");
        ClickOk(d);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.day->property("refused").toBool());
        EXPECT_FALSE(host.Reloaded().Has("Firmware", "nickName"));
        // Index 27 is the 28th, a day February has in every year.
        d.day->setCurrentIndex(27);
        ClickOk(d);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EmulationSettingsDialog::quietErrors = false;
    }
    // Start from fresh defaults and lay the file over them, so "Rin" can come only from what OK
    // wrote.
    FirmwareUserSettings next;
    Firmware_DefaultUserSettings(&next);
    ReadFirmwareSettingsIni(host.Reloaded(), next);
    EXPECT_EQ(FirmwareText(next.nickname, next.nicknameLength), "Rin");
    EXPECT_EQ(next.birthdayMonth, 2);
    // The address is kept as text, so its leading zeros survive.
    EXPECT_EQ(host.Reloaded().ReadString("Firmware", "macAddress"), "000000000123");
}

TEST(SlotDialogWidgets, Slot1PagesAndOk) {
    FakeDialogHost host;
    Slot1Working w;
    w.selection = NDS_SLOT1_NONE;
    Slot1Dialog d(host, w);
    EXPECT_TRUE(d.ok->isEnabled()); // "None" at once
    d.devices->setCurrentIndex(NDS_SLOT1_R4);
    emit d.devices->activated(NDS_SLOT1_R4);
    // The clicks below go through this pointer, so the test stops here if the R4 page has no
    // browse button.
    ASSERT_NE(d.browse, nullptr);
    EXPECT_TRUE(d.scanFolder->isChecked());
    // A cancelled picker with no folder keeps OK off; a folder chosen gets its slash.
    d.pickFolder = [](QWidget*, const QString&, const QString&) { return QString(); };
    d.browse->click();
    EXPECT_FALSE(d.ok->isEnabled());
    d.pickFolder = [](QWidget*, const QString&, const QString&) { return QString("/cards/r4"); };
    d.browse->click();
    EXPECT_TRUE(d.ok->isEnabled());
    EXPECT_EQ(d.folder->text(), "/cards/r4/");
    ClickOk(d);
    // Exactly one call is expected: changing the page and picking a folder must not reach the host
    // before OK does.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"slot1 2"}));
    EXPECT_EQ(host.Reloaded().ReadString("Slot1", "FAT_path"), "/cards/r4/");
    // The folder is a global of the slot-1 code; emptied so that a later test does not start with
    // this one.
    fatImageSourceFolder.clear();
}

TEST(SlotDialogWidgets, Slot2PagesKeepTheirValues) {
    FakeDialogHost host;
    Slot2Files files;
    Slot2PadKeys keys;
    Slot2Working w;
    {
        Slot2Dialog d(host, w, files, keys, nullptr);
        d.devices->setCurrentIndex(NDS_SLOT2_GBACART);
        emit d.devices->activated(NDS_SLOT2_GBACART);
        EXPECT_FALSE(d.ok->isEnabled()); // no ROM yet
        d.pickFile = [](QWidget*, const QString&, const QString&) { return QString("/gba/game.gba"); };
        d.browseGba->click();
        EXPECT_TRUE(d.ok->isEnabled());
        // To the guitar grip and back: the chosen ROM is still there.
        emit d.devices->activated(NDS_SLOT2_GUITARGRIP);
        // Checked with ASSERT because keyControls[0] is used next.
        ASSERT_EQ(d.keyControls.size(), 4u);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_U, Qt::NoModifier, "u");
        // sendEvent() hands the key straight to the control, so neither a shown window nor the
        // focus is needed.
        QApplication::sendEvent(d.keyControls[0], &key);
        // The binding sits in the dialog's working copy for now; the caller's keys are checked
        // once OK has gone through.
        EXPECT_EQ(d.working.keys.guitar.green, KeyCode::Key(Qt::Key_U));
        emit d.devices->activated(NDS_SLOT2_GBACART);
        EXPECT_EQ(d.gbaRom->text(), "/gba/game.gba");
        // A file that does not exist is refused: the dialog stays, the field marked.
        EmulationSettingsDialog::quietErrors = true;
        ClickOk(d);
        EmulationSettingsDialog::quietErrors = false;
        EXPECT_TRUE(d.gbaRom->property("refused").toBool());
        EXPECT_TRUE(host.calls.empty());
        // The grip page does not depend on the ROM file, so OK is accepted here although the
        // cartridge page was just refused.
        emit d.devices->activated(NDS_SLOT2_GUITARGRIP);
        ClickOk(d);
    }
    EXPECT_EQ(keys.guitar.green, KeyCode::Key(Qt::Key_U));
    EXPECT_TRUE(keys.guitar.enabled);
    // The fallback of -1 tells a key that was not written from any real value; 'U' is stored as
    // its character code, 85.
    EXPECT_EQ(host.Reloaded().ReadInt("Slot2.GuitarGrip", "green", -1), 'U');
    {
        // Cancel discards what was changed.
        Slot2Dialog d(host, w, files, keys, nullptr);
        emit d.devices->activated(NDS_SLOT2_PADDLE);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, "9");
        QApplication::sendEvent(d.keyControls[0], &key);
        ClickCancel(d);
    }
    // The paddle key was changed to 9 in the cancelled dialog; L is the value the struct started
    // with.
    EXPECT_EQ(keys.paddle.inc, KeyCode::Key(Qt::Key_L));
}

TEST(PathDialogWidget, CancelForgetsPickedFolders) {
    FakeDialogHost host;
    // pathSettings is shared by the process, so the old folder is kept for the comparison after
    // Cancel and for putting it back at the end.
    const std::string before = pathSettings.pathStrings[PathSettings::States];
    FileAssociation a;
    a.dataFolder = TempDir("pathdata");
    a.configFolder = a.dataFolder;
    a.program = "/usr/bin/vexlora";
    {
        PathSettingsDialog d(host.ini, a);
        d.pickFolder = [](QWidget*, const QString&, const QString&) { return QString("/picked"); };
        // Entry 3 is the States folder, as the ini key read below shows.
        d.browse[3]->click();
        EXPECT_EQ(d.folders[3]->text(), "/picked");
        ClickCancel(d);
    }
    EXPECT_EQ(pathSettings.pathStrings[PathSettings::States], before);
    EXPECT_FALSE(host.Reloaded().Has("PathSettings", "States"));
    {
        PathSettingsDialog d(host.ini, a);
        d.folders[3]->setText("/states");
        d.bmp->click();
        // The text has 23 characters; the field's length limit cuts text set from code as well,
        // leaving 20.
        d.format->setText("%f_%Y%m%d_long_template"); // more than 20 cannot be typed
        EXPECT_EQ(d.format->text().size(), 20);
        ClickOk(d);
    }
    EXPECT_EQ(host.Reloaded().ReadString("PathSettings", "States"), "/states");
    EXPECT_EQ(host.Reloaded().ReadInt("PathSettings", "defaultFormat", -1), 1);
    // Read with -1 as fallback, so 0 means the unticked choice was really written.
    EXPECT_EQ(host.Reloaded().ReadInt("PathSettings", "Associate", -1), 0);
    pathSettings.pathStrings[PathSettings::States] = before;
    pathSettings.defaultFormat = 0;
    std::system(("rm -rf '" + a.dataFolder + "'").c_str());
}

TEST(MovieDialogWidgets, RecordAndReplay) {
    const std::string dir = TempDir("movies");
    std::string startedPath, startedSram;
    int startedMode = -1;
    s64 startedTicks = 0;
    {
        // The starting mode is a static member that outlives each dialog, so it is set before the
        // dialog reads it and again after the test.
        MovieRecordDialog::startMode = 0;
        MovieRecordDialog d(
            [&](const std::string& p, int mode, const std::string& sram, const std::string&, s64 t) {
                startedPath = p;
                startedMode = mode;
                startedSram = sram;
                startedTicks = t;
                return std::string();
            });
        EXPECT_FALSE(d.ok->isEnabled());
        EXPECT_FALSE(d.sram->isEnabled());
        d.file->setText(QString::fromStdString(dir + "/take.vlm"));
        EXPECT_TRUE(d.ok->isEnabled());
        d.fromPowerOn->click(); // cleared: from the current state, SRAM off
        EXPECT_FALSE(d.fromSram->isEnabled());
        d.fromPowerOn->click(); // again: SRAM enabled but not ticked
        EXPECT_TRUE(d.fromSram->isEnabled());
        EXPECT_FALSE(d.fromSram->isChecked());
        d.fromSram->click();
        EXPECT_TRUE(d.sram->isEnabled());
        // A save file that is not there is refused in its field before anything starts.
        EmulationSettingsDialog::quietErrors = true;
        d.show();
        d.sram->setText("/saves/start.vlv");
        ClickOk(d);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.sram->property("refused").toBool());
        // The callback fills startedPath, so an empty string proves that the refused OK did not
        // call it.
        EXPECT_TRUE(startedPath.empty());
        // The unnamed stream is destroyed at the end of the statement, which closes the file
        // before OK looks for it.
        std::ofstream(dir + "/start.vlv") << "save";
        d.sram->setText(QString::fromStdString(dir + "/start.vlv"));
        ClickOk(d);
        EmulationSettingsDialog::quietErrors = false;
    }
    EXPECT_EQ(startedPath, dir + "/take.vlm");
    EXPECT_EQ(startedMode, 1);
    EXPECT_EQ(startedSram, dir + "/start.vlv");
    // The start time was left untouched, so this is the dialog's initial value: midnight on 1
    // January 2009.
    EXPECT_EQ(startedTicks, MovieClockTicks(2009, 1, 1, 0, 0, 0));
    MovieRecordDialog::startMode = 0;

    // A movie of 3600 frames and 4 rerecords.
    MovieFile m;
    m.records.resize(3600);
    m.rerecordCount = 4;
    m.romFilename = "game.nds";
    std::vector<u8> bytes;
    EMUFILE_MEMORY os(&bytes);
    m.Write(os, false);
    const std::string moviePath = dir + "/run.vlm";
    // Also an unnamed stream, so all bytes are on disk before the mode changes and the dialog
    // opens the movie.
    std::ofstream(moviePath, std::ios::binary)
        .write((const char*)bytes.data(), (std::streamsize)bytes.size());
    chmod(moviePath.c_str(), 0444); // read-only: it plays read-only
    std::string played;
    bool playedReadOnly = false;
    {
        // With the remembered choice off, a ticked read-only box can come only from the file's
        // permissions.
        MovieReplayDialog::readOnlyChoice = false;
        MovieReplayDialog d(moviePath, [&](const std::string& p, bool ro) {
            played = p;
            playedReadOnly = ro;
            return std::string();
        });
        EXPECT_TRUE(d.ok->isEnabled());
        // 3600 frames take 60.17 seconds, not 60, because the frame rate is about 59.83 a second.
        EXPECT_EQ(d.length->text(), "00:01:00.17");
        EXPECT_EQ(d.frames->text(), "3600");
        EXPECT_EQ(d.rerecords->text(), "4");
        EXPECT_EQ(d.rom->text(), "game.nds");
        if (geteuid() != 0) { // root writes any file
            EXPECT_FALSE(d.readOnly->isEnabled());
            EXPECT_TRUE(d.readOnly->isChecked());
        }
        ClickOk(d);
    }
    EXPECT_EQ(played, moviePath);
    if (geteuid() != 0) {
        EXPECT_TRUE(playedReadOnly);
    }
    MovieReplayDialog::readOnlyChoice = true;
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(AboutDialogWidget, CreditsScrollAndStartAgain) {
    int headings = 0;
    for (const char* line : ABOUT_CREDITS) {
        const std::string s = line;
        // A trailing byte 1 marks a heading. The empty test comes first because back() on an empty
        // string is undefined.
        headings += !s.empty() && s.back() == '\x01';
    }
    EXPECT_EQ(headings, 3);
    AboutDialog d;
    d.resize(420, 320);
    d.show();
    CreditsView* c = d.credits;
    const int bottom = c->Offset();
    EXPECT_EQ(bottom, c->height());
    // Steps are made by direct calls; no event loop runs in this test, so the timer adds none of
    // its own.
    c->Step();
    EXPECT_EQ(c->Offset(), bottom - 1);
    // The last line (45) more than 20 pixels above the top: from the bottom again.
    int steps = 1, last = c->Offset();
    // The offset falls with each step, so the first rise marks the restart. The bound of 10000
    // ends the loop if that never comes.
    for (; steps < 10000; steps++) {
        c->Step();
        if (c->Offset() > last) break;
        last = c->Offset();
    }
    EXPECT_EQ(c->Offset(), bottom);
    EXPECT_EQ(last, -20 * 45 - 20); // the step after the last line passed 20 pixels above the top
    // With a view 200 pixels high, the offset goes from 200 to -920 in 1120 steps and step 1121
    // puts it back at 200: 200 + 900 + 21.
    EXPECT_EQ(steps + 1, bottom + 20 * 45 + 21); // one pixel a step, the first step above included
    EXPECT_TRUE(c->Timer()->isActive());
    d.findChild<QPushButton*>()->click();
    EXPECT_FALSE(c->Timer()->isActive());
}

} // namespace
