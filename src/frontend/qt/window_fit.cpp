#include "frontend/qt/window_fit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QRect WindowFit_Frame(const QRect& frame, const QRect& area) {
    if (area.isEmpty()) return frame;
    const int w = std::min(frame.width(), area.width()), h = std::min(frame.height(), area.height());
    const int x = std::clamp(frame.x(), area.left(), area.left() + area.width() - w);
    const int y = std::clamp(frame.y(), area.top(), area.top() + area.height() - h);
    return QRect(x, y, w, h);
}

QSize WindowFit_Size(const QSize& want, const QSize& room) {
    if (want.width() <= 0 || want.height() <= 0 || room.width() <= 0 || room.height() <= 0) return want;
    if (want.width() <= room.width() && want.height() <= room.height()) return want;
    // The smaller of the two scales, in integers: no side past its room.
    if ((qint64)want.width() * room.height() >= (qint64)want.height() * room.width())
        return QSize(room.width(),
                     std::max<int>(1, (int)((qint64)want.height() * room.width() / want.width())));
    return QSize(std::max<int>(1, (int)((qint64)want.width() * room.height() / want.height())),
                 room.height());
}

QRect WindowFit_Area(const QWidget* w) {
    const QScreen* screen = w ? w->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize WindowFit_FrameExtra(const QWidget* w) {
    return w->frameGeometry().size() - w->geometry().size();
}

void WindowFit_OnScreen(QWidget* w) {
    if (!w || !w->isWindow() || !w->isVisible()) return;
    if (w->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized)) return;
    const QRect frame = w->frameGeometry();
    const QRect fitted = WindowFit_Frame(frame, WindowFit_Area(w));
    if (fitted == frame) return;
    // Only what does not fit changes: a size asked for just before and not yet applied is kept.
    if (fitted.size() != frame.size())
        w->resize((fitted.size() - WindowFit_FrameExtra(w)).expandedTo(QSize(1, 1)));
    if (fitted.topLeft() != frame.topLeft()) w->move(fitted.topLeft()); // the frame's place
}

namespace {
// The window manager frames and places a window a moment after it is shown: until then each of
// its moves and sizes is checked again; later ones are the user's.
constexpr qint64 PLACING_MS = 1500;

class WindowFitter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        const QEvent::Type type = e->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) return false;
        if (!target->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(target);
        if (!w->isWindow() || (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog)) return false;
        QVariant shown = w->property("vl_fit_shown");
        if (type == QEvent::Show) {
            w->setProperty("vl_fit_shown", QVariant::fromValue(Clock()));
        } else if (!shown.isValid() || Clock() - shown.toLongLong() > PLACING_MS) {
            return false;
        }
        // Larger than the screen by itself (Qt's -geometry 100000x100000): shrunk at once, before
        // it is laid out or drawn at that size (gigabytes). Its frame, not known for sure while
        // the window manager frames it, is fitted afterwards.
        if (type == QEvent::Resize) ShrinkToArea(w);
        if (!w->property("vl_fit_pending").toBool()) Later(w, 0);
        return false;
    }

  private:
    static void ShrinkToArea(QWidget* w) {
        const QSize room = WindowFit_Area(w).size();
        if (room.isEmpty() || (w->width() <= room.width() && w->height() <= room.height())) return;
        if (w->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized)) return;
        w->resize(w->size().boundedTo(room));
    }
    // Once the code that showed it has placed it, and once it is on the screen: before that a
    // size it asked for may not have come back yet, and a move would send the old one again.
    static void Later(QWidget* w, int ms) {
        w->setProperty("vl_fit_pending", true);
        QTimer::singleShot(ms, w, [window = QPointer<QWidget>(w)] {
            if (!window) return;
            const QWindow* native = window->windowHandle();
            if (native && !native->isExposed() && window->isVisible() &&
                Clock() - window->property("vl_fit_shown").toLongLong() <= PLACING_MS)
                return Later(window, 50);
            window->setProperty("vl_fit_pending", false);
            WindowFit_OnScreen(window);
        });
    }
    static qint64 Clock() {
        static QElapsedTimer clock;
        if (!clock.isValid()) clock.start();
        return clock.elapsed();
    }
};
} // namespace

void WindowFit_Install() {
    QCoreApplication* app = QCoreApplication::instance();
    static QPointer<WindowFitter> installed;
    if (!app || installed) return;
    installed = new WindowFitter(app);
    app->installEventFilter(installed);
}
