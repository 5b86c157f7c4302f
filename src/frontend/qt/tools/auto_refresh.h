#pragma once
// The "Auto-update" controls of the graphics views and the disassemblers: a check box, the
// period in frames of 20 ms (1 to 99, usable while auto-update is on) and the timer that asks
// the view to refresh itself. Closing the view stops the timer with the widget.
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QSpinBox;

class AutoRefreshControls final : public QWidget {
    Q_OBJECT
  public:
    explicit AutoRefreshControls(QWidget* parent = nullptr);
    bool AutoUpdate() const { return autoUpdate; }
    int RefreshFrames() const { return frames; }
    void SetAutoUpdate(bool on);
    void SetRefreshFrames(int n);
    // The timer's period in milliseconds (0 while auto-update is off).
    int PeriodMs() const { return timer.isActive() ? timer.interval() : 0; }
    QCheckBox* CheckBox() const { return check; }

  signals:
    void Refresh();
    void AutoUpdateChanged(bool on);

  private:
    QCheckBox* check = nullptr;
    QSpinBox* spin = nullptr;
    QTimer timer;
    bool autoUpdate = false;
    int frames = 1;
};
