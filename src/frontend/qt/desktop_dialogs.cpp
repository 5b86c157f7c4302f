// The dialogs of the menus: opened with the emulation paused, their changes applied through the
// program's DialogHost.
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QSysInfo>

#include <cstdio>

#include "frontend/qt/desktop.h"
#include "frontend/qt/dialogs/device_dialogs.h"
#include "frontend/qt/dialogs/file_dialogs.h"
#include "frontend/qt/dialogs/file_logic.h"
#include "frontend/qt/dialogs/input_dialogs.h"
#include "frontend/qt/dialogs/key_names.h"
#include "frontend/qt/dialogs/settings_dialogs.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/main_window.h"
#include "osd/draw_target.h"
#include "system/console_settings.h"
#include "system/display.h"
#include "system/media.h"
#include "system/movies.h"
#include "system/renderer.h"
#include "system/slot_devices.h"
#include "system/sound_output.h"
#include "system/system.h"
#include "system/wifi_link.h"
#include "utils/paths.h"
#include "utils/threads.h"
#include "utils/version.h"

// Runs the dialogs of the menus and puts their settings into effect, both from the dialogs and
// from the ini at the start. DesktopDialogHost is the way from a dialog back into the program, and
// takes emulationLock around the calls that must not meet a running frame.
// ApplyDialogSettingsAtStart creates that host, so it has to run before a dialog that is given it
// or a RequestRenderer. RunPausedDialog pauses the run, shows a dialog, resumes and refreshes the
// menus; saves and release lists are imported or exported with a pause of their own.
class DesktopDialogHost final : public DialogHost {
  public:
    explicit DesktopDialogHost(Desktop& d) : desktop(d) {}
    IniFile& Ini() override { return desktop.session.ini; }
    bool RomLoaded() const override { return desktop.session.romLoaded; }
    bool AskResetNow() override {
        return QMessageBox::question(desktop.window, "VexLora",
                                     "The current ROM needs to be reset to apply changes.\nReset now ?") ==
               QMessageBox::Yes;
    }
    void ResetSystem() override {
        // The lock keeps the emulation from running while the machine is half reset. The call
        // below needs its leading colons, as the plain name would be this method calling itself.
        std::lock_guard<EmulationLock> hold(emulationLock);
        ::ResetSystem();
    }
    int SoundOutputId() const override { return SoundOutput_Current(); }
    int SoundBufferSize() const override { return SoundOutput_BufferSize(); }
    void ChangeSoundOutput(int id, int bufferSize) override {
        // Declared outside the locked block so that the failure can be told after the lock is
        // released; a message waiting for the user would otherwise hold up the emulation.
        int result;
        {
            std::lock_guard<EmulationLock> hold(emulationLock);
            result = SoundOutput_Change(id, bufferSize);
            // Any result but 0 is a failure. The dummy output is put in under the same lock, so
            // the emulation does not run in between with the output that failed.
            if (result != 0) SoundOutput_Change(SNDCORE_DUMMY, 0);
        }
        // The run goes on silently; the failure is said rather than passed over.
        if (result != 0) desktop.Notice("Error", "Unable to initialize SDL sound");
    }
    void SetVolume(int volume) override { SoundOutput_SetVolume(volume); }
    void SetSynchMode(int mode, int method) override {
        std::lock_guard<EmulationLock> hold(emulationLock);
        SoundOutput_SetSynch(mode, method);
    }
    void SetWifi(u32 level, int adapter) override {
        if (!WifiLink_Ready()) return;
        WifiLink_SetLevel(level);
        WifiLink_SetAdapter(adapter);
    }
    void ApplyMicrophone(u32 mode, const std::string& file) override {
        // ApplyMicMode takes no arguments, so both values have to be stored before it is called.
        desktop.micModeSetting = mode;
        desktop.micSampleFile = file;
        desktop.ApplyMicMode();
    }
    void RequestFramebufferScale(int factor) override {
        // Before the display is ready the request is dropped, not kept for later.
        if (!Display_Ready()) return;
        std::lock_guard<EmulationLock> hold(emulationLock);
        Display_SetResolutionFactor((u32)factor);
    }
    void RequestRenderer(int index) override {
        // The index has to be a valid row of RENDERER_NAMES, as it is used here unchecked.
        std::printf("Attempting change to 3d core to: %s\n", RENDERER_NAMES[index]);
        if (Display_Ready()) Renderer_Request(index);
        // The choice is stored even if the display is not ready and no change was requested.
        desktop.session.ini.Set(Setting::RENDERER, index);
    }
    void ApplyColourDepth(int bpp) override {
        // The presentation takes 16-bit or 32-bit pictures; 18-bit colour is shown through 32 bits.
        if (!Display_Ready()) return;
        std::lock_guard<EmulationLock> hold(emulationLock);
        Display_SetColorDepth(bpp);
    }
    void SetHudFont(int index) override { HudDrawTarget().setFont(osdFontNames[index]); }
    void RestoreMovieSettings() override { Movies_RestoreSettings(); }
    u8 SelectSlot1Device(u32 index) override {
        std::lock_guard<EmulationLock> hold(emulationLock);
        return SlotDevices_SelectSlot1(index);
    }
    u8 SelectSlot2Device(u32 index) override {
        std::lock_guard<EmulationLock> hold(emulationLock);
        return SlotDevices_SelectSlot2(index);
    }
    CoreSettings CoreSettingsNow() const override { return ConsoleSettings_Core(); }
    void ApplyCoreSettings(const CoreSettings& s) override { ConsoleSettings_ApplyCore(s); }
    Render3DSettings Render3DSettingsNow() const override { return ConsoleSettings_3D(); }
    void ApplyRender3DSettings(const Render3DSettings& s) override { ConsoleSettings_Apply3D(s); }
    GLRenderSettings OpenGLSettingsNow() const override { return ConsoleSettings_OpenGL(); }
    void ApplyOpenGLSettings(const GLRenderSettings& s) override { ConsoleSettings_ApplyOpenGL(s); }

  private:
    // The Desktop owns this host through dialogHost, so the reference is good for as long as the
    // host exists.
    Desktop& desktop;
};

// Brings the settings kept in the ini into the console, the hotkeys and the second slot's files
// and keys. It does not use the dialog host, so it may run before that is created.
void Desktop::ReadDialogSettings() {
    // The present settings go in and come back with the ini's read into them.
    ConsoleSettings_ApplyCore(ReadDialogSettingsIni(session.ini, ConsoleSettings_Core()));
    Render3DSettings r = ConsoleSettings_3D();
    GLRenderSettings gl = ConsoleSettings_OpenGL();
    // One reader fills both structs, which start as copies of the present settings; nothing takes
    // effect until the two calls that apply them.
    ReadRender3DSettingsIni(session.ini, r, gl);
    ConsoleSettings_Apply3D(r);
    ConsoleSettings_ApplyOpenGL(gl);
    LoadHotkeyConfig(session.ini, hotkeys);
    ReadSlot2FilesIni(session.ini, slot2Files);
    slot2Keys.Load(session.ini);
}

void Desktop::ApplyDialogSettingsAtStart() {
    // Created first, because the steps below already go through it.
    dialogHost = std::make_unique<DesktopDialogHost>(*this);
    if (WifiLink_Ready()) {
        // Both links, as the host offers them: ad-hoc play over sockets, the access point through
        // the capture library when it loads.
        WifiLink_UseSockets();
        WifiLink_UseAccessPoint();
        const bool on = session.ini.Get(Setting::WIFI_ENABLED);
        // Switched off wins over everything: the level is 0 whatever the compatibility setting
        // says. Switched on, it is 0xFFFF with compatibility and 10000 without.
        const u32 level = !on ? 0 : session.ini.Get(Setting::WIFI_COMPATIBILITY) ? 0xFFFF : 10000;
        dialogHost->SetWifi(level, (int)session.ini.Get(Setting::WIFI_BRIDGE_ADAPTER));
    }
    const s64 scale = session.ini.Get(Setting::PRESCALE_HD);
    // A scale of 1 needs no request, and values outside 2 to 16 are passed over: 4 is requested, 0
    // and 32 change nothing.
    if (scale > 1 && scale <= 16) dialogHost->RequestFramebufferScale((int)scale);
    const int bpp = (int)session.ini.Get(Setting::GPU_BPP);
    if (bpp != 15) dialogHost->ApplyColourDepth(bpp);
    dialogHost->SetHudFont(HudFontDialog_Read(session.ini));
    // Slot 1: the R4's folder and the device chosen in its dialog.
    if (session.ini.Has(Setting::SLOT1_FAT_PATH))
        SlotDevices_SetFatSource(session.ini.Get(Setting::SLOT1_FAT_PATH));
    SlotDevices_UseGameFolderForFat(session.ini.Get(Setting::SLOT1_FAT_PATH_TYPE));
    SlotDevices_SetDebugFolder(pathSettings.FolderOf(PathSettings::Slot1D));
    if (session.ini.Has(Setting::SLOT1_ID)) {
        u32 index = NDS_SLOT1_RETAIL_AUTO;
        // The ini keeps the device's id while selecting takes an index, so the id is looked up. An
        // id not found selects the automatic retail card; the index is set again because the
        // lookup may have written to it.
        if (!SlotDevices_Slot1FromId((u8)session.ini.Get(Setting::SLOT1_ID), index))
            index = NDS_SLOT1_RETAIL_AUTO;
        SlotDevices_SelectSlot1(index);
    }
}

void Desktop::EnableSlot2PadKeys() {
    // Goes by the device in use, which need not be the one last chosen.
    slot2Keys.EnableFor(SlotDevices_Slot2InUse());
}

// Returns false only for a failure, with the reason in importFailure. Leaving either dialog
// without a choice returns true, so that the caller reports no error.
bool Desktop::ImportBackupMemory() {
    const QString folder = QString::fromStdString(pathSettings.GetPathString(PathSettings::SramImportExport));
    QFileDialog files(
        window, QString(), folder,
        "All supported types (*.sav *.duc *.dss);;Raw/No$GBA Save format (*.sav) (*.sav);;Action Replay "
        "DS Save (*.duc,*.dss) (*.duc *.dss)");
    files.setFileMode(QFileDialog::ExistingFile);
    files.setDefaultSuffix("sav");
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) return true;
    const std::string name = files.selectedFiles().first().toStdString();
    // ImportSizeOfFile and ImportFile take no path, so the name has to be in importExportName
    // before either is called. snprintf cuts a name too long for the buffer and still ends it with
    // a zero.
    std::snprintf(Media_SaveMemory().importExportName, sizeof(Media_SaveMemory().importExportName), "%s",
                  name.c_str());
    SaveSizeInputs in;
    in.currentSize = (u32)Media_SaveMemory().Data().size();
    const int current = SaveSize_IndexForSize(in.currentSize);
    // A current size that matches no save type starts the dialog at entry 0.
    in.currentIndex = current == SAVE_SIZE_NONE ? 0 : current;
    in.dbFound = Media_DatabaseSaveType(in.dbType);
    in.importedSize = Media_SaveMemory().ImportSizeOfFile();
    SaveSizeDialog size(in, window);
    size.exec();
    const int k = size.Result();
    if (k == SAVE_SIZE_CANCEL) return true;
    // Choices above 12 have no row in saveTypes to go with them, so they end here, before the
    // table is read.
    if (k > 12) {
        importFailure = "the save memory's current size matches no save type";
        return false;
    }
    // Remembered before the file is checked, so the next dialog opens in this folder even if the
    // import is refused.
    const std::string dir = Path_GetDirectory(name);
    pathSettings.SetPathString(PathSettings::SramImportExport, dir);
    session.ini.Set(Setting::PATH_SETTING, dir, PathSettings::KindIniKey(PathSettings::SramImportExport));
    importFailure = SaveImport_Refusal(name);
    if (!importFailure.empty()) return false;
    bool ok;
    {
        // Import and reset share one lock, so that the game cannot run on with its save memory
        // replaced under it. A failed import does not reset.
        std::lock_guard<EmulationLock> hold(emulationLock);
        // The dialog's choices start one row into saveTypes: choice 0 takes row 1, and choice 12,
        // the last let through, row 13.
        ok = Media_SaveMemory().ImportFile(saveTypes[k + 1].size);
        if (ok) ::ResetSystem();
    }
    std::printf(ok ? "Save was successfully imported\n" : "Save was not successfully imported\n");
    if (!ok) importFailure = "it is no save file of the chosen size or of a known form";
    return ok;
}

// Returns true when the save was written, when the dialog was left, and when the name was refused;
// false makes the caller show its warning.
bool Desktop::ExportBackupMemory() {
    // The same strings fill the dialog and are compared with the filter picked, so the offered
    // text and the tested one cannot drift apart.
    static const QString RAW = "Raw Save format (*.sav) (*.sav)",
                         NO_GBA = "No$GBA Save format (*.sav) (*.sav)";
    const QString folder = QString::fromStdString(pathSettings.GetPathString(PathSettings::SramImportExport));
    QFileDialog files(window, QString(), folder, RAW + ";;" + NO_GBA);
    files.setAcceptMode(QFileDialog::AcceptSave);
    files.setDefaultSuffix("sav");
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) return true;
    const std::string name = files.selectedFiles().first().toStdString();
    const std::string dir = Path_GetDirectory(name);
    pathSettings.SetPathString(PathSettings::SramImportExport, dir);
    session.ini.Set(Setting::PATH_SETTING, dir, PathSettings::KindIniKey(PathSettings::SramImportExport));
    // The refusal has already been shown as a notice; false here would bring up a second message
    // for it.
    if (!OutputAllowed("the exported save", name)) return true;
    // Held until the method returns, so the game cannot change the save memory while it is being
    // written.
    std::lock_guard<EmulationLock> hold(emulationLock);
    switch (SaveExport_Kind(name, files.selectedNameFilter() == NO_GBA)) {
    case SAVE_EXPORT_RAW:
        // ExportRaw takes no path, so the name is left in importExportName for it; the padded
        // export is given its path directly.
        std::snprintf(Media_SaveMemory().importExportName, sizeof(Media_SaveMemory().importExportName), "%s",
                      name.c_str());
        return Media_SaveMemory().ExportRaw();
    case SAVE_EXPORT_PADDED:
        return Media_SaveMemory().ExportRawPadded(name);
    default:
        return false;
    }
}

void Desktop::ImportReleaseListDialog() {
    const bool paused = session.run.CorePause(true);
    // The name chosen last is proposed again; the first time, the program's folder.
    static QString lastList;
    QFileDialog files(window, QString(),
                      lastList.isEmpty() ? QString::fromStdString(Path_GetProgramFolder()) : lastList,
                      "Trovix database (XML) (*.xml)");
    files.setFileMode(QFileDialog::ExistingFile);
    files.setDefaultSuffix("xml");
    if (files.exec() == QDialog::Accepted && !files.selectedFiles().isEmpty()) {
        // Kept even if the import then fails, but only until the program ends, as it is not stored
        // in the ini.
        lastList = files.selectedFiles().first();
        std::string why;
        const u32 records = session.ImportReleaseList(lastList.toStdString(), why);
        // A count of 0 is the failure. The reason may be empty, so it gets a box of its own only
        // when there is one.
        if (records > 0) {
            QMessageBox::information(
                window, "VexLora",
                QString("Trovix database was successfully imported\n(%1 records)").arg(records));
        } else {
            QMessageBox::critical(window, "VexLora", "Trovix database was not successfully imported.");
            if (!why.empty()) QMessageBox::critical(window, "VexLora", QString::fromStdString(why));
        }
    }
    if (paused && session.romLoaded) session.run.CoreUnpause(true);
}

// Resumes only if CorePause returned true and a ROM is still loaded after the dialog. The dialog
// belongs to the caller, which can still read its result afterwards, as EditFirmwareSettings does.
void Desktop::RunPausedDialog(QDialog& d) {
    const bool paused = session.run.CorePause(true);
    d.exec();
    if (paused && session.romLoaded) session.run.CoreUnpause(true);
    UpdateMenuState();
}

void Desktop::EditSoundSettings() {
    SoundSettingsDialog d(*dialogHost, session.volume, window);
    RunPausedDialog(d);
}

void Desktop::EditWifiSettings() {
    WifiSettingsDialog d(*dialogHost, WifiLink_Level(), WifiLink_Adapter(), window);
    RunPausedDialog(d);
}

void Desktop::EditMicSettings() {
    MicSettingsDialog d(*dialogHost, window);
    RunPausedDialog(d);
}

void Desktop::EditEmulationSettings() {
    EmulationSettingsDialog d(*dialogHost, window);
    RunPausedDialog(d);
}

void Desktop::Edit3DSettings() {
    const int renderer = Render3D_ConfiguredIndex(session.ini);
    // A screen is 256 pixels wide at scale 1, so a display width of 768 gives 3.
    const int scale = (int)(Display_Width() / 256);
    Render3DSettingsDialog d(*dialogHost, renderer, scale, LargestMultisampleCount(), window);
    d.exec(); // the 3D settings leave the emulation running
    UpdateMenuState();
}

void Desktop::ChooseHudFont() {
    HudFontDialog d(*dialogHost, window);
    // Runs without a pause and without a menu refresh, unlike the dialogs that go through
    // RunPausedDialog.
    d.exec();
}

void Desktop::EditPadSettings() {
    PadConfigDialog d(input, hotkeys, session.ini, window);
    // The dialog is handed a function to call when it wants pad input; each call passes on the
    // time elapsed at that moment. Capturing this is fine because the dialog ends before the
    // method does.
    d.SetPadCapture([this] { return input.CaptureJoystickInput((u32)upTime.elapsed()); });
    RunPausedDialog(d);
}

void Desktop::EditHotkeys() {
    HotkeyDialog d(hotkeys, input, session.ini, window);
    d.SetPadCapture([this] { return input.CaptureJoystickInput((u32)upTime.elapsed()); });
    RunPausedDialog(d);
}

void Desktop::ImportBackupDialog() {
    if (!session.romLoaded) return;
    const bool paused = session.run.CorePause(true);
    // Cleared first, so that the reason of an earlier import cannot turn up in this one's message.
    importFailure.clear();
    if (!ImportBackupMemory())
        QMessageBox::critical(window, "Error",
                              QString::fromStdString("Save was not successfully imported" +
                                                     (importFailure.empty() ? "" : ": " + importFailure)));
    if (paused && session.romLoaded) session.run.CoreUnpause(true);
}

void Desktop::ExportBackupDialog() {
    if (!session.romLoaded) return;
    const bool paused = session.run.CorePause(true);
    importFailure.clear();
    if (!ExportBackupMemory()) QMessageBox::warning(window, "Error", "Save was not successfully exported");
    if (paused && session.romLoaded) session.run.CoreUnpause(true);
}

void Desktop::EditFirmwareSettings() {
    CoreSettings core = ConsoleSettings_Core();
    FirmwareSettingsDialog d(session.ini, core.firmwareUserSettings, window);
    RunPausedDialog(d);
    // core is a copy, so what was changed in the dialog reaches the console only here, and leaving
    // the dialog without accepting drops it.
    if (d.result() == QDialog::Accepted) ConsoleSettings_ApplyCore(core);
}

void Desktop::EditSlot1() {
    // Filled with the present choice and folders, so that the dialog opens on what is set now.
    Slot1Working w;
    w.selection = SlotDevices_Slot1Chosen();
    w.fatFolder = SlotDevices_FatSource();
    w.useRomFolder = SlotDevices_FatFromGameFolder();
    w.gameFolder = pathSettings.pathStrings[PathSettings::Slot1D];
    Slot1Dialog d(*dialogHost, w, window);
    RunPausedDialog(d);
}

void Desktop::EditSlot2() {
    Slot2Working w;
    w.device = SlotDevices_Slot2Chosen();
    // The working set holds copies of the files and keys; the program's own are passed to the
    // dialog beside it.
    w.files = slot2Files;
    w.keys = slot2Keys;
    Slot2Dialog d(
        *dialogHost, w, slot2Files, slot2Keys,
        [this](KeyCode code) { return PadKeyColour(code, input.pad, PAD_SLOT_COUNT, hotkeys); }, window);
    RunPausedDialog(d);
    // Done however the dialog was closed, since the device in use or its keys may be different
    // now.
    EnableSlot2PadKeys();
}

void Desktop::EditPathSettings() {
    FileAssociation a;
    a.program = QCoreApplication::applicationFilePath().toStdString();
    PathSettingsDialog d(session.ini, a, window);
    RunPausedDialog(d);
}

void Desktop::RecordMovieDialog() {
    MovieRecordDialog d(
        [this](const std::string& path, int mode, const std::string& sram, const std::string& author,
               s64 ticks) {
            // OutputRefusal and not OutputAllowed, because the text goes back to the dialog as
            // this function's result instead of into a notice. A refused path never reaches
            // RecordMovie.
            const std::string refused = OutputRefusal("the movie recording", path);
            return refused.empty() ? session.RecordMovie(path, mode, sram, author, ticks) : refused;
        },
        window);
    RunPausedDialog(d);
}

void Desktop::PlayMovieDialog() {
    MovieReplayDialog d(
        Movies_Path(),
        [this](const std::string& path, bool readOnly) { return session.PlayMovie(path, readOnly); }, window);
    RunPausedDialog(d);
}

void Desktop::ShowAbout() {
    AboutDialog d(window);
    RunPausedDialog(d);
}

void Desktop::ShowEditionInfo() {
    // The edition's own box: its name and platform, when it was built and what it is based on.
    std::string version = Version_GetVersionString();
    // Searching backwards from position 0 can match only at the very start. The 8 characters are
    // the name and its space, so "VexLora 1.2" becomes "1.2" and the name is not doubled in the
    // text below.
    if (version.rfind("VexLora ", 0) == 0) version.erase(0, 8);
    // The three values go in with a single arg call, so a percent sign inside one of them is not
    // taken for another marker.
    const QString text =
        QString("VexLora++ZK %1 %2 %3\n\n")
            .arg(QSysInfo::kernelType(), QSysInfo::buildCpuArchitecture(), QString::fromStdString(version)) +
        QCoreApplication::translate("Desktop", "ビルド日時: ") + BuildDateTime() + "\n" +
        QCoreApplication::translate("Desktop", "ベース: ") + "VexLora " + QString::fromStdString(version) +
        "\n\n" + QCoreApplication::translate("Desktop", "日本語UI / 倍速固定追加");
    QMessageBox::information(window, QCoreApplication::translate("Desktop", "VexLora++ZK バージョン情報"),
                             text);
}

void Desktop::RequestRenderer(int index) {
    // Goes through the host so that the choice is stored in the ini as well as requested.
    dialogHost->RequestRenderer(index);
}
