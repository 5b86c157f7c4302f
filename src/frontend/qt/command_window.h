#pragma once
// What the command table's handlers ask of the window: its dialogs, its frame (layout, size,
// styles, toolbar, full screen), the console window, the input it holds and its messages. The
// handlers change the session themselves; the window only shows. No Qt types, so that the rows
// are read and tested without a display.
#include <string>

#include "types.h"

class DesktopSession;
class HostInput;

class CommandWindow {
  public:
    virtual ~CommandWindow() = default;

    // Games and savestates.
    virtual void OpenRomDialog() = 0;
    virtual void CloseRom() = 0;
    virtual void OpenRecentRom(int index) = 0;
    virtual void NamedStateDialog(bool save) = 0;
    // A slot's state written or loaded, said in the status line (once per press).
    virtual void SaveToSlot(int slot, bool justPressed) = 0;
    virtual void LoadFromSlot(int slot, bool justPressed) = 0;
    virtual void RequestQuit() = 0;

    // The dialogs, each run with the emulation paused and the menus refreshed after it.
    virtual void ImportBackupDialog() = 0;
    virtual void ExportBackupDialog() = 0;
    virtual void ImportReleaseListDialog() = 0;
    virtual void PlayMovieDialog() = 0;
    virtual void RecordMovieDialog() = 0;
    virtual void EditEmulationSettings() = 0;
    virtual void Edit3DSettings() = 0;
    virtual void EditSoundSettings() = 0;
    virtual void EditFirmwareSettings() = 0;
    virtual void EditMicSettings() = 0;
    virtual void EditSlot1() = 0;
    virtual void EditSlot2() = 0;
    virtual void EditWifiSettings() = 0;
    virtual void EditPathSettings() = 0;
    virtual void EditPadSettings() = 0;
    virtual void EditHotkeys() = 0;
    virtual void ChooseHudFont() = 0;
    virtual void ShowAbout() = 0;
    virtual void ShowEditionInfo() = 0;

    // Recordings and screenshots.
    virtual void SaveScreenshotAs() = 0;
    virtual void QuickScreenshot() = 0;
    virtual void StartWavRecordingDialog(int mode) = 0;
    virtual void StartAviRecordingDialog() = 0;
    virtual void StopAviRecording() = 0;

    // The screens in the window.
    virtual void SetScreenLayout(int layout) = 0;
    virtual void SetScreenSwap(int mode) = 0;
    virtual void SetWindowRotation(int angle, bool storeAsSet) = 0;
    virtual void SetScreenGap(int gap) = 0;
    virtual void ApplyWindowSize(float factor) = 0;
    virtual void SetVideoFilter(u32 type) = 0;
    // The view laid out again for the session's layout.
    virtual void Relayout() = 0;
    // The view's size in device pixels; false while there is no view.
    virtual bool ViewPixels(double& w, double& h) = 0;
    // Sizes the window so that the view gets w x h device pixels.
    virtual void SetViewSize(int w, int h) = 0;
    virtual void ShowGapColor(u32 rgb) = 0;
    virtual void ShowTextureFilter(bool on) = 0;
    virtual void ToggleCursorShown() = 0;

    // The frame: styles (STYLE_ in desktop_session.h), full screen, toolbar.
    virtual void SetWindowStyleFlags(u32 flags) = 0;
    virtual bool IsFullscreenOrMaximized() const = 0;
    virtual bool IsMaximized() const = 0;
    virtual void ShowNormal() = 0;
    virtual void ShowMaximized() = 0;
    virtual void EnterFullscreen() = 0;
    virtual void LeaveFullscreen() = 0;
    virtual void ShowToolbar(bool on) = 0;

    // The console window.
    virtual void OpenConsole() = 0;
    virtual void CloseConsole() = 0;
    virtual bool ConsoleOpen() const = 0;
    virtual void ApplyConsoleOnTop() = 0;

    // The host's input the window reads, and the stylus it holds down.
    virtual HostInput& Input() = 0;
    virtual void ToggleStylusHold() = 0;
    virtual void ReleaseStylusHold() = 0;
    // The 3D renderer changed while the game runs ("3D Renderer" in the ini file).
    virtual void RequestRenderer(int index) = 0;

    // A message on the screens: a text of the "Commands" context, translated; a plain one.
    virtual void ShowCommandText(const char* text) = 0;
    virtual void ShowText(const std::string& text) = 0;
    // The menus' ticks, greying and texts, the title.
    virtual void UpdateMenuState() = 0;
};

// What a handler is given: the session it changes, the window that shows it, and whether this
// is the first press (false for a held hotkey's repeat).
struct CommandContext {
    DesktopSession& session;
    CommandWindow& window;
    bool justPressed = true;
};
