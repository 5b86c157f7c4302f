#pragma once
// The desktop program's window side: start-up and shut-down, its widgets (the main window, the
// view, the dialogs and tool windows), the host's keys, pads and stylus, and every menu command
// and hotkey action, which it turns into commands to the session (desktop_session.h). The
// session holds the game, the run state, the recordings, the slots, the scripts' frame stages,
// the layout state and the settings, and runs the loop on the main thread, which pumps the Qt
// event loop between frames; this class is its SessionView.
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "frontend/qt/command_window.h"
#include "frontend/qt/desktop_session.h"
#include "frontend/qt/dialogs/device_logic.h"
#include "frontend/qt/display_hold.h"
#include "frontend/qt/frame_pages.h"
#include "frontend/qt/host_input.h"
#include "frontend/qt/hotkeys.h"
#include "frontend/qt/ini_file.h"
#include "frontend/qt/run_control.h"
#include "frontend/qt/screen_layout.h"
#include "utils/cmdline.h"

class MainWindow;
class ScreenView;
class DesktopFrameListener;
class QTimer;
class QDialog;
class ToolHost;
class DialogHost;
class ConsoleWindow;

class Desktop final : private SessionView, private CommandWindow {
  public:
    // The session the window shows and commands; first, so that the members below may refer to it.
    DesktopSession session{*this};
    Desktop();
    const u32* publishedOverlay = nullptr;
    ~Desktop() override;
    // The whole run; the exit code.
    int Run(CmdLineOptions& options);

    static void InstallQuitSignals();
    // The stop signal that came (SIGINT, SIGTERM, SIGHUP), or 0.
    static int QuitSignal();
    // Games.
    bool OpenRom(const std::string& path);
    // Why a game could not be opened, in a box (on standard error only in a --frames run that
    // has not started).
    void GameNotOpened(const std::string& text);
    void CloseRom() override;
    void OpenRomDialog() override;
    void OpenRecentRom(int index) override;

    // Commands and hotkeys, through the command table.
    void Command(int id);
    void HotkeyPress(int id, int param, bool justPressed);
    void HotkeyRelease(int id, int param);
    void KeyEvent(KeyCode key, Qt::KeyboardModifiers modifiers, bool down, bool autoRepeat);
    void FocusChanged(bool active);
    // A menu opened or closed: the keys held go up, as when the window loses the focus, since
    // their releases go to the menu.
    void MenuShownOrHidden() { input.ReleaseAllKeys(); }
    // The main window's events (desktop_window_events.cpp).
    void OpenDroppedFile(const std::string& path);
    // A savestate file chosen in a dialog, written or loaded.
    void NamedStateDialog(bool save) override;
    void WindowMinimized(bool minimized);
    void PointerMoved();
    void RequestQuit() override;
    void StylusAt(int x, int y, bool down);

    // Layout.
    void SetScreenLayout(int layout) override;
    void SetWindowRotation(int angle, bool storeAsSet) override;
    void SetScreenSwap(int mode) override;
    // The command of the toolbar's turn-left or turn-right button at the current rotation.
    int RotationButtonCommand(bool right) const;
    // The emulation stands still: paused by the user, a dialog, the focus or no game.
    bool EmulationHalted() { return !session.run.CoreRunningFlag(); }
    void SetScreenGap(int gap) override;
    void ApplyWindowSize(float factor) override;
    // The window size of a first start (no settings file): a "Video" "Window Size" value
    // (0 with the free size written).
    u16 FirstStartWindowSize();
    // The video filter of the presented screens; "Video" "Filter" (and its presented size).
    void SetVideoFilter(u32 type) override;

    // Window styles (STYLE_ in desktop_session.h).
    void SetWindowStyleFlags(u32 flags) override;
    u32 WindowStyleFlags() const { return session.windowStyle; }
    void EnterFullscreen() override;
    void LeaveFullscreen() override;
    void ToggleFullscreen();
    bool IsFullscreenOrMaximized() const override;
    // Position and view size into the ini file, unless full screen or maximised.
    void SaveWindowGeometry();
    void PlaceWindowInside(QPoint inside);
    // The view's new size in device pixels: a drag of the edge across the screens' line in the
    // vertical layout changes the gap instead of the screens (the split-border drag).
    void ViewResized(int w, int h);
    // The window moved or changed size; a drag of its border is then checked once both have
    // arrived: with "Window Force Ratio" on the window keeps the screens' ratio.
    void WindowGeometryChanged();
    void KeepWindowRatio();
    // inside (the window without its frame) with its screens shrunk in proportion until the
    // window fits the screen, and moved onto it; bars: what the window adds around the screens.
    QRect FitWithinScreen(const QRect& inside, const QSize& bars) const;

    // Recording and screenshots.
    void SaveScreenshotAs() override;
    void QuickScreenshot() override;
    bool WriteScreenshot(const std::string& path, int format);
    // Both screens of the last frame shown, the upper first, as 8-bit RGB; false before any.
    bool LatestScreensRgb(std::vector<u8>& rgb, u32& w, u32& h);
    // Both screens on the clipboard, with a block of the program's and the game's state below.
    void CopyScreensToClipboard(bool withInformation);
    void StartWavRecordingDialog(int mode) override;
    void StartAviRecordingDialog() override;
    // A recording's folder, proposed for the next one of either kind.
    void RememberRecordingFolder(const std::string& path);
    void StopAviRecording() override;

    // The console: the window of the program's log messages ("Console" in the ini file).
    void OpenConsole() override;
    // Its geometry into the ini file, and the window gone.
    void CloseConsole() override;
    bool ConsoleOpen() const override { return console != nullptr; }
    void ApplyConsoleOnTop() override;

    void ShowMessage(const QString& text);
    // A box the user answers (the button chosen), or its text on standard error with no answer
    // (NoButton) where no one is to answer: in a --frames run and after a stop signal. A stop
    // signal that comes while it is open closes it (CheckQuitSignal), also at the shut-down.
    QMessageBox::StandardButton AskBox(QMessageBox::Icon icon, const QString& text,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // A notice that does not stop the program: a box without modality and the status line.
    void Notice(const QString& caption, const QString& text);
    // The one check of a file a save dialog chose (what: "the screenshot", ...): empty when it may
    // be written, else why not (a file the program keeps or reads for the running game, or an
    // open script, a recording running). OutputAllowed says the refusal in a notice. savestate: a
    // savestate, which may be written over a slot's file.
    std::string OutputRefusal(const char* what, const std::string& path, bool savestate = false);
    bool OutputAllowed(const char* what, const std::string& path, bool savestate = false);
    // The microphone as "MicSettings" asks; a device that fails is a notice.
    void ApplyMicMode();
    void UpdateWindowTitle();
    void UpdateMenuState() override;
    void RefreshSaveSlotMenu();
    // The core's run flag (the tool windows set it to step and continue).
    void SetCoreRunning(bool running);

    RunControl& Run() { return session.run; }
    HostInput input;
    HotkeyTable hotkeys;
    Slot2Files slot2Files;
    Slot2PadKeys slot2Keys;
    std::string importFailure;
    FramePages pages;
    // Whether a finished frame is presented (not while a script holds the picture).
    bool FramePresentable() { return hold.Present((u64)upTime.elapsed()); }
    MainWindow* window = nullptr;
    ScreenView* view = nullptr;
    bool windowActive = true;
    QPoint windowedPlace; // the window's inside before full screen, restored on leaving it
    int expectedViewWidth = -1, expectedViewHeight = -1; // the size ApplyWindowSize asked for
    int lastViewWidth = 0, lastViewHeight = 0;           // the size of the last resize
    QRect lastWindowGeometry; // the window as the last border-drag check saw or set it
    QRect lastCorrectedFrom;  // the size it corrected last, not corrected twice
    bool lastWindowDraggable = false;
    QElapsedTimer shownFor; // since the window was shown
    bool ratioCheckPending = false;
    u32 micModeSetting = 0;
    std::string micSampleFile;

  private:
    // The session's view: the window's events, input and picture, its counters and messages.
    void PumpMessages() override;
    void FrameCounted() override;
    void IdlePass() override;
    void PauseStateChanged() override { UpdateWindowTitle(); }
    void FpsChanged() override { UpdateWindowTitle(); }
    void RequestRedraw() override;
    void SetDisplayHold(int ms, bool force) override;
    void RefreshTools() override;
    void ShowStatus(const std::string& text) override { ShowMessage(QString::fromStdString(text)); }
    void ShowNotice(const std::string& caption, const std::string& text) override {
        Notice(QString::fromStdString(caption), QString::fromStdString(text));
    }
    void PollInput() override;
    void Publish() override;
    void Republish() override;
    // The frame's picture and overlay to the display; onlyChanged: not when the newest page
    // already holds them.
    void PublishPicture(bool onlyChanged);
    void RecentGamesChanged() override;
    void GameCardChanged() override;
    // The command table's window (the rest of CommandWindow is public above).
    CommandContext CommandCall() { return {session, *this}; }
    void ImportBackupDialog() override;
    void ExportBackupDialog() override;
    void PlayMovieDialog() override;
    void RecordMovieDialog() override;
    void EditEmulationSettings() override;
    void Edit3DSettings() override;
    void EditSoundSettings() override;
    void EditFirmwareSettings() override;
    void EditMicSettings() override;
    void EditSlot1() override;
    void EditSlot2() override;
    void EditWifiSettings() override;
    void EditPathSettings() override;
    void EditPadSettings() override;
    void EditHotkeys() override;
    void ChooseHudFont() override;
    void ShowAbout() override;
    void ShowEditionInfo() override;
    // A dialog run between two frames with the emulation paused; the run goes on after it.
    void RunPausedDialog(QDialog& dialog);
    bool IsMaximized() const override;
    void ShowNormal() override;
    void ShowMaximized() override;
    void Relayout() override;
    bool ViewPixels(double& w, double& h) override;
    void SetViewSize(int w, int h) override;
    void ShowGapColor(u32 rgb) override;
    void ShowTextureFilter(bool on) override;
    void ToggleCursorShown() override;
    void ShowToolbar(bool on) override;
    HostInput& Input() override { return input; }
    void ToggleStylusHold() override { stylusHold = !stylusHold; }
    void ReleaseStylusHold() override { stylusHold = false; }
    void RequestRenderer(int index) override;
    void ShowCommandText(const char* text) override;
    void ShowText(const std::string& text) override { ShowMessage(QString::fromStdString(text)); }
    void CheckQuitSignal();
    // A stop signal the main thread did not meet in time (a script held where no stop reaches
    // it): the recordings and the saves finished from the watchdog's thread; the exit code.
    int FinishHeldRun(int sig);
    // The tool windows' services (desktop_tools.cpp).
    void InstallToolHost();
    void RemoveToolHost();
    void ReadSettings(const CmdLineOptions& options);
    void ReadDialogSettings();
    void ApplyDialogSettingsAtStart();
    void EnableSlot2PadKeys();
    // Save memory from and to files; false when it failed (importFailure says why).
    bool ImportBackupMemory();
    bool ExportBackupMemory();
    // The release list chosen in a dialog, imported into the ROM database; its result in a box.
    void ImportReleaseListDialog() override;
    void SelectRenderer3D(const CmdLineOptions& options);
    void SelectSlot2Device();
    void InstallPorts(const UserMessageCallbacks* messages);
    void StartSound(const CmdLineOptions& options);
    void ApplyInputToCore();
    void Shutdown();
    void HotkeyPoll();
    void SaveToSlot(int slot, bool justPressed) override;
    void HideRestingCursor();
    void LoadFromSlot(int slot, bool justPressed) override;

    std::unique_ptr<DesktopFrameListener> listener;
    std::unique_ptr<ToolHost> toolHost;
    std::unique_ptr<DialogHost> dialogHost;
    HotkeyRepeatScanner scanner;
    QTimer* hotkeyTimer = nullptr;
    QTimer* quitTimer = nullptr;
    QElapsedTimer upTime;
    DisplayHold hold; // on the main thread, as the frames end there
    std::vector<HotkeyEvent> hotkeyEvents;
    Qt::KeyboardModifiers heldModifiers;
    Qt::KeyboardModifiers printModifiers; // held when Print Screen went down
    bool dispatching = false;
    bool stylusDown = false;
    QTimer* cursorTimer = nullptr;
    bool cursorHidden = false; // by the resting pointer in full screen
    // The touch stays pressed at the last stylus position after the mouse lets go.
    bool stylusHold = false;
    bool stylusReleasePending = false;
    u64 stylusPressFrame = 0;
    s32 stylusX = 0, stylusY = 0;
    bool soundStarted = false;
    std::unique_ptr<ConsoleWindow> console;
    // The owner behind window (which owns the view); last, so the first member to go.
    std::unique_ptr<MainWindow> windowOwner;
};
