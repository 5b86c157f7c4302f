#include "frontend/qt/desktop.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include "frontend/qt/avi_recorder.h"
#include "frontend/qt/console_window.h"
#include "frontend/qt/desktop_archive.h"
#include "frontend/qt/desktop_files.h"
#include "frontend/qt/dialogs/settings_logic.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/screen_view.h"
#include "frontend/qt/tools/lua_script_window.h"
#include "frontend/qt/tools/tool_window.h"
#include "frontend/sdl_audio/sdl_mic.h"
#include "frontend/sdl_audio/sdl_sound.h"
#include "host/host_interface.h"
#include "host/microphone.h"
#include "osd/osd.h"
#include "system/cheats.h"
#include "system/console.h"
#include "system/console_settings.h"
#include "system/display.h"
#include "system/frame_step.h"
#include "system/game_info.h"
#include "system/renderer.h"
#include "system/sound_output.h"
#include "system/system.h"
#include "utils/paths.h"
#include "utils/stop_signals.h"
#include "utils/stop_watchdog.h"
#include "utils/threads.h"

class DesktopFrameListener final : public GpuFrameListener {
  public:
    explicit DesktopFrameListener(Desktop& owner) : owner(owner) {}
    void FrameEnd(bool skip, const DisplayInfo& info) override {
        if (skip || !info.masterFramebuffer) return;
        owner.pages.Publish(info.masterFramebuffer, info.customWidth, info.customHeight, info.pixelBytes,
                            info.colorFormat != PIXEL_FORMAT_RGBA5551, info.upperEngine,
                            owner.publishedOverlay, info.backlightIntensity);
        if (owner.view && owner.FramePresentable()) owner.view->RequestPresent();
    }
    // An OpenGL renderer that cannot be made when the frame starts (no context, a driver that
    // fails): the game goes on with the software renderer, and the user is told.
    void On3DRendererChangeFailed(int index) override {
        if (index == RENDERER3D_SOFT || index == RENDERER3D_NONE || !Display_Ready()) return;
        const char* name = Renderer_Name(index);
        if (!Renderer_ChangeNow(RENDERER3D_SOFT)) return;
        const QString text = QString("The 3D renderer \"%1\" could not be started; using the software "
                                     "renderer.")
                                 .arg(name);
        // The window as the call's context: gone with the window, the notice is dropped.
        if (!owner.window) return;
        QMetaObject::invokeMethod(
            owner.window, [o = &owner, text] { o->Notice("3D renderer", text); }, Qt::QueuedConnection);
    }

  private:
    Desktop& owner;
};

Desktop::Desktop() {
    InitHotkeyTable(hotkeys);
}

// Every port of the console in one record, installed once before the console starts: the
// session's (the host object, the frame step's stages), the message boxes, the frames to the
// screens, the breakpoints to the tool windows and the rumble pak to the game pads.
void Desktop::InstallPorts(const UserMessageCallbacks* messages) {
    ConsolePorts ports = session.Ports();
    ports.messages = messages;
    listener = std::make_unique<DesktopFrameListener>(*this);
    ports.frames = listener.get();
    ports.breakpoint = Tools_BreakpointPort();
    ports.rumble = HostInput::RumblePort();
    ConsolePorts_Install(ports);
}

void Desktop::SetCoreRunning(bool running) {
    session.SetCoreRunning(running);
}

Desktop::~Desktop() {
    if (window) window->DetachOwner();
    delete quitTimer;
}

void Desktop::ReadSettings(const CmdLineOptions& options) {
    session.ReadLayoutSettings();
    session.ReadRunSettings(options.disableLimiter, options.frameSkip);
    session.ReadGameSettings();
    input.LoadPadConfig(session.ini);
    ReadDialogSettings();
    session.ReadRecentGames();
    IniReadFn read = [this](const std::string&, const std::string& k, std::string& v) {
        if (!session.ini.Has(Setting::PATH_SETTING, k)) return false;
        v = session.ini.Get(Setting::PATH_SETTING, k);
        return true;
    };
    pathSettings.LoadIni(read);
    micModeSetting = (u32)session.ini.Get(Setting::MIC_MODE);
    micSampleFile = session.ini.Get(Setting::MIC_SAMPLE_FILE);
}

void Desktop::StartSound(const CmdLineOptions& options) {
    SdlSound_Register();
    const int id = options.disableSound ? SNDCORE_DUMMY : (int)session.ini.Get(Setting::SOUND_CORE);
    const int mode =
        options.spuSynchMode >= 0 ? options.spuSynchMode : (int)session.ini.Get(Setting::SYNCH_MODE);
    const int method =
        options.spuSynchMethod >= 0 ? options.spuSynchMethod : (int)session.ini.Get(Setting::SYNCH_METHOD);
    SoundOutput_SetSynch(mode, method);
    CoreSettings s = ConsoleSettings_Core();
    s.spuSyncMode = mode; // a reset sets the mode again from these
    s.spuSyncMethod = method;
    ConsoleSettings_ApplyCore(s);
    int result;
    {
        std::lock_guard<EmulationLock> hold(emulationLock);
        result = SoundOutput_Change(id, (int)session.ini.Get(Setting::SOUND_BUFFER_SIZE));
    }
    if (result != 0) {
        // The game starts anyway, silently; the notice does not wait for an answer.
        Notice("Error", "Unable to initialize SDL sound");
        std::lock_guard<EmulationLock> hold(emulationLock);
        SoundOutput_Change(SNDCORE_DUMMY, 0);
    }
    session.SetVolume((int)session.ini.Get(Setting::VOLUME));
    soundStarted = true;
}

void Desktop::ShowMessage(const QString& text) {
    // On the screens as the on-screen display's message lines, and in the status line.
    Osd_AddText(text.toUtf8().constData());
    if (window) window->statusBar()->showMessage(text, 3000);
}

void Desktop::Notice(const QString& caption, const QString& text) {
    std::fprintf(stderr, "vexlora: %s\n", text.toUtf8().constData());
    if (!window) return;
    window->statusBar()->showMessage(text, 10000);
    auto* box = new QMessageBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void Desktop::ApplyMicMode() {
    const MicApplyResult r = Mic_ApplyMode(micModeSetting, micSampleFile);
    if (r.text.empty()) return;
    if (r.ok)
        ShowMessage(QString::fromStdString(r.text));
    else
        Notice(micMode == MIC_MODE_SAMPLES ? "VexLora" : "Microphone", QString::fromStdString(r.text));
}

void Desktop::UpdateWindowTitle() {
    if (!window) return;
    // The game by its banner's title in the firmware's language (by its file name when it has no
    // banner); the program's name first, by which the window is found.
    QString title = "VexLora";
    if (session.romLoaded) {
        const SystemGameInfo game = System_GameInfo();
        title += " - " + (game.title.empty() ? QString::fromStdString(pathSettings.GetRomName())
                                             : QString::fromStdU16String(game.title));
    }
    window->setWindowTitle(title);
    // The speed, in the status line, when it is off the normal by more than 5 %.
    const double speed = session.FramesLastSecond() / 60.0;
    window->SetSpeedText(session.romLoaded && speed > 0 && (speed < 0.95 || speed > 1.05)
                             ? QString::asprintf("x%.1f", speed)
                             : QString());
    if (QAction* a = window->Action(113)) {
        a->setChecked(session.run.userPaused);
        // Resume whenever the game does not run: paused, held by a tool window, powered off.
        a->setIcon(window->style()->standardIcon(
            !session.romLoaded || EmulationHalted() ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
    }
}

bool Desktop::OpenRom(const std::string& given) {
    // A member of an archive is loaded from its extracted copy and listed as "archive|member".
    std::string path, logical, why;
    if (!DesktopArchive_Resolve(window, given, logical, path, why,
                                [this] { return session.run.quitRequested; })) {
        if (why.empty() || session.run.quitRequested) return false; // cancelled, or given up at a quit
        GameNotOpened("Could not open " + given + ": " + why);
        return false;
    }
    if (!CheckGameImage(path, why)) {
        // The running game (if any) goes on. Named as the user named it ("archive|member"), not
        // by the extracted copy.
        GameNotOpened("Could not open " + logical + ": it " + why);
        return false;
    }
    // Opened, the game would read a recording as its save and write over it: both go on instead.
    if (!session.CheckRecordingsForGame(logical, why)) {
        GameNotOpened(why);
        return false;
    }
    std::string loadWhy;
    if (!session.OpenGame(path, path != given ? path : std::string(), logical, loadWhy)) {
        GameNotOpened("Could not open " + logical + ": it " + loadWhy);
        UpdateWindowTitle();
        if (view) view->RequestPresent();
        return false;
    }
    std::printf("Loading %s was successful\n", logical.c_str());
    if (const std::string& fault = Cheats_GameFileFault(); !fault.empty())
        Notice("VexLora",
               QString::fromStdString("Cannot use " + fault +
                                      ". The file is kept as it is; the game runs without cheats."));
    Tools_RunHooks(TOOL_HOOK_ROM_OPENED);
    session.AddRecentGame(logical);
    // "AutoLoad": the script named after the game in the scripts' folder starts with it.
    if (session.ini.Get(Setting::SCRIPT_AUTO_LOAD)) {
        const std::string script = pathSettings.GetPathString(PathSettings::Lua) +
                                   pathSettings.GetRomNameWithoutExtension() + ".lua";
        if (std::FILE* f = std::fopen(script.c_str(), "rb")) {
            std::fclose(f);
            if (!ScriptWindows_FindByPath(script)) ScriptWindows_Open(QString::fromStdString(script));
        }
    }
    if (const std::string save = System_BatteryPath(); !save.empty() && !CheckBatteryFileAccess(save))
        Notice(
            "VexLora",
            "Could not get read/write access to the battery save file! The file will not be saved in this "
            "current session.\n\nChoose Config > Path Settings and ensure that the SaveRam directory exists "
            "and is available for read/write access.");
    UpdateWindowTitle();
    UpdateMenuState();
    return true;
}

void Desktop::GameNotOpened(const std::string& text) {
    // A run that is to end by itself (--frames) waits on no one: the reason is said on standard
    // error (before the first frame the run ends with it).
    if (!session.exitAfterFrames) std::fprintf(stderr, "vexlora: %s\n", text.c_str());
    AskBox(QMessageBox::Warning, QString::fromStdString(text));
}

void Desktop::CloseRom() {
    if (!session.romLoaded) return;
    session.CloseGame();
    Tools_RunHooks(TOOL_HOOK_ROM_CLOSED);
    UpdateWindowTitle();
    // The screens show what they show without a game, not the closed game's last picture.
    pages.Clear();
    if (view) view->RequestPresent();
}

void Desktop::OpenRomDialog() {
    const bool paused = session.run.CorePause(true);
    const QString folder = QString::fromStdString(pathSettings.GetPathString(PathSettings::Roms));
    const QString name = QFileDialog::getOpenFileName(
        window, QCoreApplication::translate("Desktop", "ROMを開く"), folder,
        "All Usable Files (*.nds *.ds.gba *.srl *.zip *.7z *.rar *.gz);;NDS ROM file (*.nds *.srl);;"
        "NDS/GBA ROM File (*.ds.gba);;Zipped NDS ROM file (*.zip);;7Zipped NDS ROM file (*.7z);;"
        "RARed NDS ROM file (*.rar);;GZipped NDS ROM file (*.gz);;Any file (*)");
    if (name.isEmpty()) {
        if (paused) session.run.CoreUnpause(true);
        return;
    }
    const std::string chosen = name.toStdString();
    // "lastVisit" off: the dialog opens in the same folder next time.
    if (pathSettings.lastVisit) {
        pathSettings.SetPathString(PathSettings::Roms, Path_GetDirectory(chosen));
        session.ini.Set(Setting::PATH_SETTING, Path_GetDirectory(chosen),
                        PathSettings::KindIniKey(PathSettings::Roms));
    }
    if (!OpenRom(chosen) && paused && session.romLoaded) session.run.CoreUnpause(true);
}

void Desktop::OpenRecentRom(int index) {
    const std::vector<std::string>& recent = session.RecentGames();
    if (index < 0 || index >= (int)recent.size()) return;
    const std::string path = recent[(size_t)index];
    if (OpenRom(path)) return;
    if (QMessageBox::question(window, "File error",
                              QString::fromStdString("Could not open " + path + "\n\nRemove from list?")) ==
        QMessageBox::Yes)
        session.RemoveRecentGame(path);
}

void Desktop::RecentGamesChanged() {
    if (window) window->RebuildRecentMenu();
}

void Desktop::GameCardChanged() {
    Tools_RunHooks(TOOL_HOOK_CARD_CHANGED);
}

void Desktop::ApplyInputToCore() {
    const bool active = input.allowBackgroundInput || windowActive;
    input.PollJoysticks();
    u8 b[14];
    input.ProcessHostInput(active, b);
    slot2Keys.Apply(input, active);
    input.ApplyOppositeDirectionRule(b);
    HostInput_SendToCore(b, (stylusDown || stylusHold) && active, (u16)stylusX, (u16)stylusY);
}

void Desktop::PollInput() {
    ApplyInputToCore();
    input.AdvanceTurboPhases();
    if (micMode == MIC_MODE_PHYSICAL) {
        std::lock_guard<EmulationLock> hold(emulationLock);
        Mic_PumpCapture();
    }
}

void Desktop::PublishPicture(bool onlyChanged) {
    const u32* frameOverlay = session.FrameOverlay();
    std::lock_guard<EmulationLock> hold(emulationLock);
    // The core raises its frame end only when it stops, and waiting for that here would also
    // wait for the 3D renderer, which works on the next frame's picture meanwhile.
    if (Display_FrameSkipped()) return;
    const DisplayInfo& info = Display_Info();
    if (!info.masterFramebuffer) return;
    publishedOverlay = frameOverlay;
    const bool rgba8888 = info.colorFormat != PIXEL_FORMAT_RGBA5551;
    // Paused, the picture is looked at 20 times a second: drawn again only when it changed.
    if (onlyChanged &&
        pages.SameAsLatest(info.masterFramebuffer, info.customWidth, info.customHeight, info.pixelBytes,
                           rgba8888, info.upperEngine, frameOverlay, info.backlightIntensity))
        return;
    pages.Publish(info.masterFramebuffer, info.customWidth, info.customHeight, info.pixelBytes, rgba8888,
                  info.upperEngine, frameOverlay, info.backlightIntensity);
    if (view) view->RequestPresent();
}

void Desktop::Republish() {
    PublishPicture(true);
}

void Desktop::Publish() {
    PublishPicture(false);
    // A tap shorter than a frame was held for this one.
    if (stylusReleasePending) {
        stylusDown = false;
        stylusReleasePending = false;
    }
}

void Desktop::RequestRedraw() {
    hold.Redraw((u64)upTime.elapsed());
    if (view) view->RequestPresent();
}

void Desktop::SetDisplayHold(int ms, bool force) {
    hold.Set(ms, force, (u64)upTime.elapsed());
}

void Desktop::RefreshTools() {
    // The core asks at every DMA start (for the register views): while the game runs the capped
    // refresh after the frame shows them, and a repaint of every tool window at each of a frame's
    // DMAs held the game at a few frames a second. Otherwise a repaint is scheduled.
    if (!session.run.CoreRunningFlag()) Tools_Invalidate();
}

void Desktop::FrameCounted() {
    Tools_AfterFrame();
}

namespace {
volatile std::sig_atomic_t quitSignal = 0;
void OnQuitSignal(int sig) {
    quitSignal = sig;
    StopWatchdog_Signal(sig);
}
} // namespace

void Desktop::InstallQuitSignals() {
    // Ctrl+C, a terminating signal or the terminal closed ends the run through the normal
    // shut-down.
    StopSignals_Catch(OnQuitSignal, SA_RESTART);
}

int Desktop::QuitSignal() {
    return quitSignal;
}

void Desktop::CheckQuitSignal() {
    if (!quitSignal) return;
    if (!session.run.quitRequested) RequestQuit();
    // A dialog open at that moment is closed, so that its own loop returns to the main loop (a
    // box whose buttons have no escape would ignore a close).
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
}

void Desktop::PumpMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (quitSignal && !session.run.quitRequested) RequestQuit();
}

void Desktop::IdlePass() {
    ApplyInputToCore();
    if (micMode == MIC_MODE_PHYSICAL) {
        // The live sound goes on while paused; the game hears it from the resume on.
        std::lock_guard<EmulationLock> hold(emulationLock);
        Mic_PumpCapture();
    }
}

void Desktop::RequestQuit() {
    session.RequestQuit();
}

void Desktop::FocusChanged(bool active) {
    windowActive = active;
    if (!active) input.ReleaseAllKeys();
    session.FocusChanged(active);
}

void Desktop::StylusAt(int x, int y, bool down) {
    if (!down || !view) {
        // A tap shorter than a frame still reaches the game: the release waits for one frame.
        if (stylusDown && stylusPressFrame == session.framesRun)
            stylusReleasePending = true;
        else
            stylusDown = false;
        return;
    }
    s32 tx = x, ty = y;
    if (!ViewPointToTouch(session.layout, view->Rects(), view->MainOnUpper(), input.killStylusTopScreen,
                          input.killStylusOffScreen, tx, ty)) {
        stylusDown = false;
        return;
    }
    stylusX = tx;
    stylusY = ty;
    if (!stylusDown) stylusPressFrame = session.framesRun;
    stylusDown = true;
    stylusReleasePending = false;
}

void Desktop::KeyEvent(KeyCode key, Qt::KeyboardModifiers modifiers, bool down, bool autoRepeat) {
    if (key.IsNone() || autoRepeat) return;
    // Keys reach only the window with the focus, whatever the activation events said so far.
    if (down) windowActive = true;
    input.SetKey(key, down, modifiers);
    heldModifiers = modifiers;
    // Alt+Enter: full screen, or back to the window.
    if (down && key.Is(Qt::Key_Return) && (modifiers & Qt::AltModifier)) {
        if (window && window->isMaximized() && !(session.windowStyle & STYLE_FULLSCREEN))
            window->showNormal();
        ToggleFullscreen();
    }
    // Print Screen on its release: the screens to the clipboard, with Ctrl their information too.
    // The modifier counts when held at the press (it may be let go first).
    if (key.Is(Qt::Key_Print)) {
        if (down) {
            printModifiers = modifiers;
            return;
        }
        const Qt::KeyboardModifiers held = modifiers | printModifiers;
        printModifiers = {};
        if (held & (Qt::ControlModifier | Qt::ShiftModifier))
            return CopyScreensToClipboard((held & Qt::ControlModifier) != 0);
    }
    // The Pause key is never seen by the key scan; its own events dispatch it.
    if (key.Is(Qt::Key_Pause)) {
        if (down)
            DispatchHotkeyDown(hotkeys, key, modifiers, true,
                               [this](int id, int param, bool jp) { HotkeyPress(id, param, jp); });
        else
            DispatchHotkeyUp(hotkeys, key, [this](int id, int param) { HotkeyRelease(id, param); });
    }
}

void Desktop::HotkeyPoll() {
    // Not behind a dialog: hotkeys run between frames, never inside another command.
    // Keys typed into the dialog are no taps for the hotkeys afterwards.
    if (QApplication::activeModalWidget()) return input.ClearTaps();
    hotkeyEvents.clear();
    const u32 now = (u32)upTime.elapsed();
    const bool active = input.allowBackgroundInput || windowActive;
    scanner.Scan(
        now, active, hotkeys, [this](KeyCode code) { return input.IsHotkeyDown(code); }, hotkeyEvents);
    input.ClearTaps();
    for (const HotkeyEvent& ev : hotkeyEvents) {
        if (dispatching) break;
        dispatching = true;
        if (ev.down) {
            // The modifier keys themselves carry no modifiers; a key's press those held when it
            // went down (Ctrl and Shift may be let go before the scan sees the key), its repeats
            // those held now.
            const bool pressOrTap = !ev.repeat || input.IsHostKeyUp(ev.code);
            const Qt::KeyboardModifiers modifiers = ev.code.IsModifierKey() ? Qt::KeyboardModifiers()
                                                    : ev.code.IsKey() && pressOrTap
                                                        ? input.TapModifiers(ev.code)
                                                        : heldModifiers;
            DispatchHotkeyDown(hotkeys, ev.code, modifiers, !ev.repeat,
                               [this](int id, int param, bool jp) { HotkeyPress(id, param, jp); });
        } else {
            DispatchHotkeyUp(hotkeys, ev.code, [this](int id, int param) { HotkeyRelease(id, param); });
        }
        dispatching = false;
    }
}
