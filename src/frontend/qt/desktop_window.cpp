// The window styles of the desktop program: always on top, the locked size, full screen (a
// borderless window over the monitor) with or without the menu bar, and the
// split-border drag that turns a drag of the lower edge into a larger gap between the screens.
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "frontend/qt/desktop.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/main_window.h"
#include "frontend/qt/screen_view.h"
#include "frontend/qt/window_fit.h"

void Desktop::SetWindowStyleFlags(u32 flags) {
    session.windowStyle = flags;
    if (!window) return;
    const bool full = (flags & STYLE_FULLSCREEN) != 0;
    window->menuBar()->setVisible(!full || (flags & STYLE_MENU_IN_FULLSCREEN));
    // The toolbar and the message line give their room to the screens.
    window->Toolbar()->setVisible(!full && session.showToolbar);
    window->statusBar()->setVisible(!full);
    const bool onTop = (flags & STYLE_ON_TOP) != 0;
    // On the native window once it exists: the widget's own flag change would make a new one,
    // and the view's OpenGL surface inside it would not follow.
    if (QWindow* native = window->windowHandle())
        native->setFlag(Qt::WindowStaysOnTopHint, onTop);
    else
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if ((flags & STYLE_LOCKDOWN) && !full) {
        window->setFixedSize(window->size());
    } else {
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void Desktop::EnterFullscreen() {
    if (!window || (session.windowStyle & STYLE_FULLSCREEN)) return;
    // What leaving restores.
    session.ini.SetAutoSave(false);
    SaveWindowGeometry();
    session.ini.Set(Setting::WINDOW_SIZE, session.windowSizeFactor);
    session.ini.SetAutoSave(true);
    session.ini.Save();
    // Where the window's inside stood, to come back to.
    windowedPlace = window->geometry().topLeft();
    SetWindowStyleFlags(session.windowStyle | STYLE_FULLSCREEN);
    // Both kinds are a window over the whole monitor without a frame here: a maximised window
    // would keep the window manager's title bar.
    session.windowSizeFactor = 0;
    window->showFullScreen();
    // Without a window manager nobody places the window over the monitor: done here when it still
    // is not a moment later. (Set at once it would take the full-screen state off the window
    // under a window manager.)
    QTimer::singleShot(400, window, [this] {
        if (!window || !(session.windowStyle & STYLE_FULLSCREEN)) return;
        if (QScreen* s = window->screen(); s && window->geometry() != s->geometry())
            window->setGeometry(s->geometry());
    });
    UpdateMenuState();
}

void Desktop::LeaveFullscreen() {
    if (!window || !(session.windowStyle & STYLE_FULLSCREEN)) return;
    SetWindowStyleFlags(session.windowStyle & ~STYLE_FULLSCREEN);
    window->showNormal();
    session.windowSizeFactor = (u16)session.ini.Get(Setting::WINDOW_SIZE);
    const s32 x = (s32)session.ini.Get(Setting::WINDOW_POS_X);
    const s32 y = (s32)session.ini.Get(Setting::WINDOW_POS_Y);
    if (x != WINDOW_POSITION_DEFAULT && y != WINDOW_POSITION_DEFAULT) PlaceWindowInside(QPoint(x, y));
    ApplyWindowSize(WindowSizeScale(session.windowSizeFactor));
    UpdateMenuState();
    // A window manager puts its frame back only after the window is shown again, and the place
    // given before counted without it: the inside is moved back to where it stood once it has.
    QTimer::singleShot(150, window, [this, place = windowedPlace] {
        if (!window || (session.windowStyle & STYLE_FULLSCREEN)) return;
        const QPoint off = place - window->geometry().topLeft();
        if (!off.isNull()) window->move(window->pos() + off);
    });
}

void Desktop::ToggleFullscreen() {
    if (session.windowStyle & STYLE_FULLSCREEN)
        LeaveFullscreen();
    else
        EnterFullscreen();
}

void Desktop::PlaceWindowInside(QPoint inside) {
    // The inside's geometry, not move(): the window manager puts the window's inside there
    // whatever frame it adds.
    window->setGeometry(QRect(inside, window->size()));
}

bool Desktop::IsFullscreenOrMaximized() const {
    return (session.windowStyle & STYLE_FULLSCREEN) || (window && window->isMaximized());
}

void Desktop::SaveWindowGeometry() {
    if (!window || IsFullscreenOrMaximized()) return;
    // The inside's place, as start-up and leaving full screen restore it: the frame's would move
    // the window by the title bar at every start.
    const QPoint p = window->geometry().topLeft();
    session.ini.Set(Setting::WINDOW_POS_X, p.x());
    session.ini.Set(Setting::WINDOW_POS_Y, p.y());
    if (view) {
        const qreal dpr = view->devicePixelRatio();
        session.ini.Set(Setting::WINDOW_WIDTH, (s64)(view->width() * dpr));
        session.ini.Set(Setting::WINDOW_HEIGHT, (s64)(view->height() * dpr));
    }
}

void Desktop::ViewResized(int w, int h) {
    const int oldW = lastViewWidth, oldH = lastViewHeight;
    lastViewWidth = w;
    lastViewHeight = h;
    // Sizes the program set itself, full screen and other layouts keep the gap.
    if (w == expectedViewWidth && h == expectedViewHeight) return;
    if (!session.splitBorderDrag || IsFullscreenOrMaximized() || session.layout.layout != LAYOUT_VERTICAL)
        return;
    const bool side = session.layout.rotation == 90 || session.layout.rotation == 270;
    // Only the edge across the screens' line moves: the other one keeps its length.
    if (oldW <= 0 || oldH <= 0 || (side ? (h != oldH || w == oldW) : (w != oldW || h == oldH))) return;
    ScreenRects before;
    ComputeScreenRects(session.layout, {0, 0, oldW, oldH}, before);
    const s32 gap = GapForDraggedSize(session.layout, before, w, h);
    if (gap == session.layout.gap) return;
    session.SetScreenGap(gap);
    UpdateMenuState();
}

void Desktop::WindowGeometryChanged() {
    // A drag of the left or top edge arrives as a move and a resize: both are in when the
    // check runs.
    if (ratioCheckPending || !window) return;
    ratioCheckPending = true;
    QTimer::singleShot(0, window, [this] {
        ratioCheckPending = false;
        KeepWindowRatio();
    });
}

QRect Desktop::FitWithinScreen(const QRect& inside, const QSize& bars) const {
    // The screens shrunk in proportion until the window, frame included, fits the screen's
    // room, and the window moved onto it: a width dragged to the screen's own would ask for
    // a height far past it.
    const QRect area = WindowFit_Area(window);
    const QSize extra = WindowFit_FrameExtra(window);
    const QPoint inset = window->geometry().topLeft() - window->frameGeometry().topLeft();
    const QSize screens = WindowFit_Size(inside.size() - bars, area.size() - extra - bars);
    const QRect frame = WindowFit_Frame(QRect(inside.topLeft() - inset, screens + bars + extra), area);
    return QRect(frame.topLeft() + inset, frame.size() - extra);
}

void Desktop::KeepWindowRatio() {
    if (!window || !view) return;
    const QRect g = window->geometry();
    const QRect before = lastWindowGeometry;
    const bool wasDraggable = lastWindowDraggable;
    lastWindowGeometry = g;
    // The window manager's first placement settles a moment after the window is shown.
    if (!window->isVisible())
        shownFor.invalidate();
    else if (!shownFor.isValid())
        shownFor.start();
    lastWindowDraggable = !IsFullscreenOrMaximized() && !window->isMinimized();
    // Coming back from full screen, maximised or minimised is the window manager's size, not a drag.
    if (before.isEmpty() || g.size() == before.size() || !wasDraggable || shownFor.elapsed() < 1000) return;
    // Sizes the program set itself, the states without a border to drag, a size the window
    // manager gave back after a correction (it would be corrected again and again).
    const QSize viewSize = window->ViewSize();
    const qreal dpr = view->devicePixelRatio();
    if ((int)(viewSize.width() * dpr) == expectedViewWidth &&
        (int)(viewSize.height() * dpr) == expectedViewHeight)
        return;
    if (!session.layout.windowForceRatio || IsFullscreenOrMaximized() || window->isMinimized() ||
        (session.windowStyle & STYLE_LOCKDOWN) || g == lastCorrectedFrom)
        return;
    const int edge = DraggedEdge(g.left() != before.left(), g.right() != before.right(),
                                 g.top() != before.top(), g.bottom() != before.bottom());
    if (edge == 0) return;
    u32 flags = SIZING_RATIO_ACROSS | SIZING_RATIO_ALONG;
    // The split-border drag: the edge across the screens' line changes the gap instead.
    const bool along = edge == 3 || edge == 6, across = edge == 1 || edge == 2;
    const bool side = session.layout.rotation == 90 || session.layout.rotation == 270;
    if (session.splitBorderDrag && session.layout.layout == LAYOUT_VERTICAL) {
        if (!side && along) flags = SIZING_RATIO_ACROSS;
        if (side && across) flags = SIZING_RATIO_ALONG;
    }
    s32 bw, bh;
    BaseSizeForLayout(session.layout, bw, bh);
    const s32 baseW = (s32)(bw / dpr), baseH = (s32)(bh / dpr);
    // What the window adds around the screens: the menu bar, the toolbar, the message line.
    const s32 dx = g.width() - viewSize.width(), dy = g.height() - viewSize.height();
    const s32 title = g.top() - window->frameGeometry().top();
    const QScreen* screen = window->screen();
    const s32 minTop = (screen ? screen->availableGeometry().top() : 0) + title;
    LayoutRect r{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    ComputeWindowSizeForLayout(edge, r, flags, baseW, baseH, dx, dy, minTop);
    if (r.Width() <= 0 || r.Height() <= 0) return;
    const QRect want = FitWithinScreen(QRect(r.left, r.top, r.Width(), r.Height()), QSize(dx, dy));
    if (want == g) return;
    lastCorrectedFrom = g;
    lastWindowGeometry = want;
    // The program's own size: no split-border drag of the gap either.
    expectedViewWidth = (int)((want.width() - dx) * dpr);
    expectedViewHeight = (int)((want.height() - dy) * dpr);
    window->setGeometry(want);
}
