#pragma once
// The console: a window of the program's log messages as they come, taken from the log's ring
// on the window's thread so that the threads that log never wait for it.
#include <QWidget>
#include <functional>

class QPlainTextEdit;
class QTimer;

// From now on every log message also goes to the ring the console shows (earlier ones that
// still fit included when it opens). Once, at start-up; Remove at shut-down.
void ConsoleLog_Install();
void ConsoleLog_Remove();

class ConsoleWindow final : public QWidget {
    Q_OBJECT
  public:
    // closedByUser: the window's own close button (the command's off, as the menu's would be).
    explicit ConsoleWindow(std::function<void()> closedByUser);
    // Takes what the ring holds now (the timer does it every 100 ms).
    void Drain();
    void SetOnTop(bool on);

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    QPlainTextEdit* text;
    QTimer* timer;
    std::function<void()> closedByUser;
};
