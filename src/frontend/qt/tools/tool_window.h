#pragma once
// The tool windows of the desktop program: the debugging, hacking and inspection windows that run
// beside the emulated machine. Every one lives on the GUI thread, which is also the thread that
// runs the frames, so a window reads the console between frames without a lock (the sound unit,
// which the sound output thread mixes under the emulation lock, is read under that lock).
//
// A window file plugs itself in with a ToolCommand (the command table's row that opens it) and, where it
// follows the frames in a set order, a ToolHook. The program calls Tools_AfterFrame after every
// emulated frame and Tools_RefreshNow after a savestate load or a reset.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "frontend/qt/commands.h"
#include "host/host_state.h"
#include "types.h"

class IniFile;

// What the tool windows ask of the program; the desktop program supplies it, tests a fake.
class ToolHost {
  public:
    virtual ~ToolHost() = default;
    virtual IniFile& Ini() = 0;
    virtual QWidget* MainWidget() = 0;
    virtual bool RomLoaded() = 0;
    // Stops the core for a command that must not run in the middle of a frame; true when it ran.
    virtual bool CorePause() = 0;
    virtual void CoreUnpause() = 0;
    // The core's run flag: frames run while it is set, whatever the user's pause.
    virtual void SetCoreRunning(bool running) = 0;
    virtual void ClearCorePaused() = 0;
    // A processor reached a breakpoint: the program shows itself paused.
    virtual void BreakpointPaused() = 0;
    // Runs a menu command of the main window (a tool that opens another one).
    virtual void Command(int id) = 0;
    virtual void ShowMessage(const QString& text) = 0;
    // The one check of a file a save dialog chose: false, after a notice saying why, when it is
    // a file the program keeps or reads (the game's image and saves, an open script).
    virtual bool OutputAllowed(const char* what, const std::string& path) {
        (void)what, (void)path;
        return true;
    }
};

// Also routes the core's breakpoint reports to Tools_BreakpointHit while a host is set.
void Tools_SetHost(ToolHost* host);
// The console's breakpoint reports, for its ports: they reach the tool windows (and pause the
// program while a host is set).
BreakpointCallback Tools_BreakpointPort();
ToolHost* Tools_Host(); // null before the program installs one

// A window of the list of open tool windows. It is a top-level window without owner that deletes
// itself when closed. Windows made with EACH_FRAME are repainted after every emulated frame (the
// memory and register views); the others refresh themselves (timers, hooks).
class ToolWindow : public QWidget {
    Q_OBJECT
  public:
    enum Refresh { EACH_FRAME, OWN_REFRESH };
    explicit ToolWindow(const QString& title, Refresh refresh = EACH_FRAME);
    ~ToolWindow() override;
    // After a frame: schedules a repaint (no erase, no paint at once). Table views override it.
    virtual void FrameRefresh() { update(); }
    bool RefreshesEachFrame() const { return refresh == EACH_FRAME; }

  protected:
    // A closed window leaves the list at once (it is deleted later, by the event loop).
    // Windows that handle closing themselves call this one when they accept it.
    void closeEvent(QCloseEvent* e) override;

  private:
    void Unlink();
    Refresh refresh;
};

// The open tool windows, newest first.
const std::vector<ToolWindow*>& Tools_OpenWindows();
// Deletes every open tool window (at shut-down).
void Tools_CloseAll();

// Shows the one window kept in slot, making it first when there is none; the window comes to
// the front either way. For the windows that exist once (disassemblers, viewers).
template <class T, class... Args> T* Tools_OpenSingle(QPointer<T>& slot, Args&&... args) {
    if (!slot) slot = new T(std::forward<Args>(args)...);
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

// A menu command that opens a tool window: its row of the command table, contributed by the
// window's own file (the row's run calls open):
//   static const ToolCommand open109({.id = 109, .name = "memory_viewer", .text = ...}, [] { ... });
struct ToolCommand {
    ToolCommand(CommandRow row, void (*open)());
};

// Points where tools follow the program, in the order the program runs them.
enum ToolHookKind {
    TOOL_HOOK_SOUND_VIEW, // after a frame, before the list is repainted
    TOOL_HOOK_RAM_SEARCH, // after a frame, after the list; first in Tools_RefreshNow
    TOOL_HOOK_ROM_OPENED, // a game was loaded
    TOOL_HOOK_ROM_CLOSED, // the game was closed
    // The game card was opened, replaced or closed, or a replacement was refused: a window that
    // holds the card's reader or shows its header follows it (runs before ROM_OPENED/ROM_CLOSED).
    TOOL_HOOK_CARD_CHANGED,
    TOOL_HOOK_SHUTDOWN, // before the tool windows are deleted at the end of the run
    TOOL_HOOK_KINDS
};
struct ToolHook {
    ToolHook(ToolHookKind kind, std::function<void()> run);
};
void Tools_RunHooks(ToolHookKind kind);

// After every emulated frame: the sound view, the per-frame windows, RAM search (with RAM watch).
void Tools_AfterFrame();
// After a savestate load, a reset and the like: RAM search first, then the sound view and the
// per-frame windows, painted at once.
void Tools_RefreshNow();
// The per-frame windows repainted at the next pass of the events (no paint at once).
void Tools_Invalidate();

// Breakpoint hits, reported on the emulation thread in the middle of a frame; listeners are
// called later on the GUI thread's event loop (a listener never runs inside the frame).
using BreakpointListener = std::function<void(int procNum, u32 address)>;
struct ToolBreakpointListener {
    explicit ToolBreakpointListener(BreakpointListener listener);
};
void Tools_BreakpointHit(int procNum, u32 address);
