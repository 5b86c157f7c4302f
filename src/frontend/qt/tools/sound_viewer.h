#pragma once
// The sound channel viewer: eight of the sixteen channels at a time (volume and pan bars, hold,
// busy, repeat mode, format, source, loop start, timer and rate, position and length), the
// master control and both capture units, and the channels' mute switches. Refreshed after every
// emulated frame; a row is rewritten only when what it shows changed.
#include <QWidget>

#include "frontend/qt/tools/sound_view_text.h"
#include "frontend/qt/tools/tool_window.h"

class QCheckBox;
class QLabel;
class QPushButton;

class SoundViewWindow final : public ToolWindow {
    Q_OBJECT
  public:
    SoundViewWindow();
    static SoundViewWindow* Open();
    static SoundViewWindow* Current();
    // force rewrites every row of the page.
    void UpdateView(bool force);
    void SwitchPage();
    void AnalyzeCapture();
    void UnmuteAll();
    void SetVolumeMode(bool raw);
    int FirstChannel() const { return firstChannel; }
    QString RowText(int row, int field) const;
    int Level(int row) const;
    bool MuteBox(int row) const;
    void ClickMuteBox(int row);
    QString MasterText(int field) const;

    enum Field {
        F_LABEL,
        F_VOLUME,
        F_PAN,
        F_HOLD,
        F_BUSY,
        F_REPEAT,
        F_FORMAT,
        F_SOURCE,
        F_LOOP,
        F_TIMER,
        F_POSITION,
        F_COUNT
    };

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void WritePageControls();
    void ReadMuteBoxes();
    int firstChannel = 0;
    bool rawVolume = false;
    QLabel* fields[8][F_COUNT] = {};
    QWidget* volumeBars[8] = {};
    QWidget* panBoxes[8] = {};
    QCheckBox* muteBoxes[8] = {};
    QPushButton* pageButton = nullptr;
    QCheckBox* captureMuted = nullptr;
    QCheckBox* masterChecks[3] = {};
    QLabel* masterLabels[7] = {};
    QCheckBox* captureChecks[2][6] = {};
    QLabel* captureLabels[2][6] = {};
};
