// The desktop program's side of the tool windows: the services they ask of it.
#include <QTimer>

#include "frontend/qt/desktop.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/tools/tool_window.h"

namespace {
// Keeps a plain pointer to the Desktop and owns nothing, so it is usable only as long as that
// object lives.
class DesktopToolHost final : public ToolHost {
  public:
    explicit DesktopToolHost(Desktop& owner) : desktop(&owner) {}
    IniFile& Ini() override { return desktop->session.ini; }
    QWidget* MainWidget() override { return desktop->window; }
    bool RomLoaded() override { return desktop->session.romLoaded; }
    bool CorePause() override { return desktop->Run().CorePause(false); }
    void CoreUnpause() override { desktop->Run().CoreUnpause(false); }
    void SetCoreRunning(bool running) override { desktop->SetCoreRunning(running); }
    void ClearCorePaused() override { desktop->Run().corePaused = false; }
    // Both pause flags are set at once, even without a window. Only the update of the title and
    // the menu waits.
    void BreakpointPaused() override {
        desktop->Run().userPaused = true;
        desktop->Run().corePaused = true;
        // The title and the pause button once the frame has stopped (while the window lives).
        if (!desktop->window) return;
        // A zero timer runs from the event loop, after the current call has returned. With the
        // window as its context it is dropped if the window is destroyed first.
        QTimer::singleShot(0, desktop->window, [owner = desktop] {
            owner->UpdateWindowTitle();
            owner->UpdateMenuState();
        });
    }
    void Command(int id) override { desktop->Command(id); }
    void ShowMessage(const QString& text) override { desktop->ShowMessage(text); }
    bool OutputAllowed(const char* what, const std::string& path) override {
        return desktop->OutputAllowed(what, path);
    }

  private:
    Desktop* const desktop;
};
} // namespace

void Desktop::InstallToolHost() {
    toolHost = std::make_unique<DesktopToolHost>(*this);
    Tools_SetHost(toolHost.get());
}

// The order matters: the tool windows close while their host still answers, then the pointer to it
// is withdrawn, and only then is the object destroyed.
void Desktop::RemoveToolHost() {
    Tools_CloseAll();
    Tools_SetHost(nullptr);
    toolHost.reset();
}
