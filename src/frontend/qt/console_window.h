#pragma once
// The console: a window of every line the program writes to its standard output and standard
// error as it comes (which still reach their own places too), shown as a terminal shows them
// (ConsoleLines), taken from a ring on the window's thread so that the threads that write never
// wait for it; while the window is open the ring keeps as many lines as the window. Pause
// pressed in it pauses or resumes the game.
#include <QWidget>
#include <functional>

#include "frontend/qt/console_lines.h"

class QPlainTextEdit;
class QTimer;

// From now on every line written to standard output and standard error (the log's messages
// among them) also goes to the ring the console shows (earlier ones that still fit included when
// it opens). At start-up, before Qt's own messages (again later does nothing); Remove at
// shut-down, which passes every line on before it returns (at the latest at exit).
void ConsoleLog_Install();
void ConsoleLog_Remove();
// A line as the capture hands it on (the benchmark's and the tests' way in).
void ConsoleLog_Push(const char* text);

class ConsoleWindow final : public QWidget {
    Q_OBJECT
  public:
    // closedByUser: the window's own close button (the command's off, as the menu's would be);
    // pauseKey: Pause pressed in the window.
    ConsoleWindow(std::function<void()> closedByUser, std::function<void()> pauseKey);
    ~ConsoleWindow() override;
    // Takes what the ring holds now (the timer does it every 100 ms).
    void Drain();
    void SetOnTop(bool on);

  protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* target, QEvent* e) override;

  private:
    QPlainTextEdit* text;
    QTimer* timer;
    ConsoleLines lines;
    std::function<void()> closedByUser, pauseKey;
};
