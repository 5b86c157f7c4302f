#include "frontend/qt/console_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "frontend/qt/output_capture.h"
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
// What one tick takes from the ring at most (characters, and a little for each piece).
constexpr size_t SHARE_BYTES = 64 * 1024;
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

void ConsoleLog_Push(const char* text) {
    ring.Push(text);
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
    // While the window is open a frame may write all the lines it keeps before the next tick.
    ring.SetCapacity(KEPT_LINES);
    Drain();
}

ConsoleWindow::~ConsoleWindow() {
    ring.SetCapacity(LogRing::SLOTS);
}

void ConsoleWindow::Drain() {
    char piece[LOG_BUFFER_SIZE];
    u64 lost = 0;
    // A bounded share per tick, so that a flood cannot hold the thread that runs the game either
    // (the ring keeps the rest, up to the window's own lines).
    for (size_t taken = 0; taken < SHARE_BYTES && ring.Pop(piece, lost);) {
        if (lost) {
            QString note = QCoreApplication::translate("Console", "(%1 行が失われました)\n").arg(lost);
            note.chop(1);
            lines.AddNote(note);
        }
        const QString added = QString::fromUtf8(piece);
        lines.Add(added);
        taken += (size_t)added.size() + 16;
    }
    if (!lines.TakeChanged()) return;
    // The document's last line is the one not yet ended: it is written again with the lines that
    // ended since.
    const QStringList ended = lines.TakeEnded(KEPT_LINES);
    QString shown = ended.join('\n');
    if (!ended.isEmpty()) shown += '\n';
    shown += lines.Current();
    QScrollBar* bar = text->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor last(text->document());
    last.movePosition(QTextCursor::End);
    last.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    last.insertText(shown);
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
