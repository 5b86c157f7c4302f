#include "frontend/qt/console_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "frontend/qt/desktop.h"
#include "frontend/qt/ini_settings.h"
#include "frontend/qt/output_capture.h"
#include "frontend/qt/window_fit.h"
#include "utils/log.h"
#include "utils/log_ring.h"

namespace {
LogRing ring;
void ToRing(const char* text) {
    ring.Push(text);
}
// After the ring: it is stopped (at the latest at exit) while the ring still takes its last lines.
OutputCapture capture;
// Lines beyond these go from the top: the window is for what happens now.
constexpr int KEPT_LINES = 20000;
} // namespace

void ConsoleLog_Install() {
    if (capture.Active()) return;
    // The log's own messages go to standard output as well, and so come through the capture.
    if (!capture.Start(ToRing)) Log_SetSink(ToRing);
}

void ConsoleLog_Remove() {
    capture.Stop();
    Log_SetSink(nullptr);
}

ConsoleWindow::ConsoleWindow(std::function<void()> closed, std::function<void()> pause)
    : closedByUser(std::move(closed)), pauseKey(std::move(pause)) {
    setWindowTitle(QCoreApplication::translate("Console", "コンソール"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text = new QPlainTextEdit(this);
    text->setReadOnly(true);
    text->setMaximumBlockCount(KEPT_LINES);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(text);
    // The text takes the keys first.
    text->installEventFilter(this);
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { Drain(); });
    timer->start(100);
    Drain();
}

void ConsoleWindow::Drain() {
    QString added;
    char line[LOG_BUFFER_SIZE];
    // A bounded share per tick, so that a flood cannot hold the main thread either.
    for (u32 n = 0; n < LogRing::SLOTS && ring.Pop(line); n++)
        added += QString::fromUtf8(line);
    added.remove('\r');
    if (const u64 lost = ring.TakeDropped())
        added += QCoreApplication::translate("Console", "(%1 行が失われました)\n").arg(lost);
    if (added.isEmpty()) return;
    QScrollBar* bar = text->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor end(text->document());
    end.movePosition(QTextCursor::End);
    end.insertText(added);
    if (atEnd) bar->setValue(bar->maximum());
}

void ConsoleWindow::SetOnTop(bool on) {
    if (on == ((windowFlags() & Qt::WindowStaysOnTopHint) != 0)) return;
    // Changing the flags hides the window; it comes back where it was.
    const QRect place = geometry();
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) {
        setGeometry(place);
        show();
    }
}

bool ConsoleWindow::eventFilter(QObject*, QEvent* e) {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_Pause) return false;
    if (pauseKey) pauseKey();
    return true;
}

void ConsoleWindow::closeEvent(QCloseEvent* e) {
    e->ignore();
    // Later: the callback ends this window.
    if (closedByUser) QTimer::singleShot(0, this, closedByUser);
}

void Desktop::OpenConsole() {
    if (console) return;
    console = std::make_unique<ConsoleWindow>(
        [this] {
            session.ini.Set(Setting::CONSOLE_SHOW, false);
            CloseConsole();
            UpdateMenuState();
        },
        [this] {
            // The main window's pause, so that its button and menu agree, without the log lines.
            if (!session.romLoaded) return;
            session.run.TogglePause(false);
            UpdateMenuState();
        });
    // Never too small to be found again, no larger than the screen (it is fitted on it once shown).
    QSize size(std::max(200, (int)session.ini.Get(Setting::CONSOLE_WIDTH)),
               std::max(100, (int)session.ini.Get(Setting::CONSOLE_HEIGHT)));
    if (const QRect area = WindowFit_Area(console.get()); !area.isEmpty()) size = size.boundedTo(area.size());
    console->resize(size);
    if (session.ini.Has(Setting::CONSOLE_POS_X) && session.ini.Has(Setting::CONSOLE_POS_Y)) {
        int x = std::max(0, (int)session.ini.Get(Setting::CONSOLE_POS_X)),
            y = std::max(0, (int)session.ini.Get(Setting::CONSOLE_POS_Y));
        // A place off the desktop (a screen since removed) starts at its edge instead.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desk = screen->virtualGeometry();
            if (x >= desk.right()) x = 0;
            if (y >= desk.bottom()) y = 0;
        }
        console->move(x, y);
    }
    console->setWindowFlag(Qt::WindowStaysOnTopHint, session.ini.Get(Setting::CONSOLE_ON_TOP));
    console->setAttribute(Qt::WA_ShowWithoutActivating);
    console->show();
}

void Desktop::CloseConsole() {
    if (!console) return;
    const QRect frame = console->frameGeometry();
    const QSize size = console->size();
    session.ini.Set(Setting::CONSOLE_POS_X, std::max(0, frame.x()));
    session.ini.Set(Setting::CONSOLE_POS_Y, std::max(0, frame.y()));
    session.ini.Set(Setting::CONSOLE_WIDTH, std::max(0, size.width()));
    session.ini.Set(Setting::CONSOLE_HEIGHT, std::max(0, size.height()));
    console->hide();
    console.reset();
}

void Desktop::ApplyConsoleOnTop() {
    if (console) console->SetOnTop(session.ini.Get(Setting::CONSOLE_ON_TOP));
}
