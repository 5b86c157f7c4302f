#include "frontend/qt/tools/tool_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <algorithm>

#include "host/host_state.h"

namespace {
ToolHost* toolHost = nullptr;
std::vector<ToolWindow*> openWindows;

// Function-local, so that the registrations of other files' static objects find them built.
std::vector<std::function<void()>>& Hooks(ToolHookKind kind) {
    static std::vector<std::function<void()>> hooks[TOOL_HOOK_KINDS];
    return hooks[kind];
}
std::vector<BreakpointListener>& BreakpointListeners() {
    static std::vector<BreakpointListener> listeners;
    return listeners;
}

// The frames' refreshes come at most 30 times a second of wall time, and further apart when a
// refresh costs more than a tenth of that: the windows paint on the thread that runs the game, and
// a window's repaint (the memory viewer draws some 560 texts; text is slow to draw on some
// displays) once a frame held the game at a few frames a second. In fast forward the frames
// come twenty times as often as anyone can read them.
constexpr qint64 FRAME_REFRESH_NS = 33'000'000;
constexpr qint64 REFRESH_COST_SHARE = 10; // a refresh's cost at most a tenth of the time
QElapsedTimer lastFrameRefresh;
qint64 refreshSpacingNs = FRAME_REFRESH_NS;

void RepaintWindows(bool now) {
    if (!now) {
        if (lastFrameRefresh.isValid() && lastFrameRefresh.nsecsElapsed() < refreshSpacingNs) return;
        lastFrameRefresh.start();
    }
    // A copy: a repaint may close a window (and so change the list).
    const std::vector<ToolWindow*> windows = openWindows;
    bool any = false;
    for (ToolWindow* w : windows) {
        if (!w->RefreshesEachFrame()) continue;
        any = true;
        if (now)
            w->repaint();
        else
            w->FrameRefresh();
    }
    if (now || !any) return;
    // The repaints now, timed, rather than at the next pass of the events among others.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    refreshSpacingNs = std::max(FRAME_REFRESH_NS, lastFrameRefresh.nsecsElapsed() * REFRESH_COST_SHARE);
}

void OnBreakpoint(int procNum, u32 address, void*) {
    Tools_BreakpointHit(procNum, address);
}
} // namespace

void Tools_SetHost(ToolHost* host) {
    toolHost = host;
}

BreakpointCallback Tools_BreakpointPort() {
    return OnBreakpoint;
}
ToolHost* Tools_Host() {
    return toolHost;
}

ToolWindow::ToolWindow(const QString& title, Refresh refresh)
    : QWidget(nullptr, Qt::Window), refresh(refresh) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    openWindows.insert(openWindows.begin(), this);
}

ToolWindow::~ToolWindow() {
    Unlink();
}

void ToolWindow::Unlink() {
    openWindows.erase(std::remove(openWindows.begin(), openWindows.end(), this), openWindows.end());
}

void ToolWindow::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    if (e->isAccepted()) Unlink();
}

const std::vector<ToolWindow*>& Tools_OpenWindows() {
    return openWindows;
}

void Tools_CloseAll() {
    Tools_RunHooks(TOOL_HOOK_SHUTDOWN);
    while (!openWindows.empty())
        delete openWindows.front(); // the destructor takes it off the list
    // Windows closed before and not yet deleted by the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ToolCommand::ToolCommand(CommandRow row, void (*open)()) {
    row.open = open;
    row.run = [](CommandContext&, const CommandRow& r) { r.open(); };
    CommandContribution{row};
}

ToolHook::ToolHook(ToolHookKind kind, std::function<void()> run) {
    Hooks(kind).push_back(std::move(run));
}

void Tools_RunHooks(ToolHookKind kind) {
    for (const auto& hook : Hooks(kind))
        hook();
}

void Tools_AfterFrame() {
    Tools_RunHooks(TOOL_HOOK_SOUND_VIEW);
    RepaintWindows(false);
    Tools_RunHooks(TOOL_HOOK_RAM_SEARCH);
}

void Tools_Invalidate() {
    for (ToolWindow* w : std::vector<ToolWindow*>(openWindows))
        if (w->RefreshesEachFrame()) w->FrameRefresh();
}

void Tools_RefreshNow() {
    Tools_RunHooks(TOOL_HOOK_RAM_SEARCH);
    Tools_RunHooks(TOOL_HOOK_SOUND_VIEW);
    RepaintWindows(true);
}

ToolBreakpointListener::ToolBreakpointListener(BreakpointListener listener) {
    BreakpointListeners().push_back(std::move(listener));
}

void Tools_BreakpointHit(int procNum, u32 address) {
    if (toolHost) toolHost->BreakpointPaused();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [procNum, address] {
            for (const auto& listener : BreakpointListeners())
                listener(procNum, address);
        },
        Qt::QueuedConnection);
}
