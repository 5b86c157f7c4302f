#pragma once
// The six settings dialogs: sound, wireless, microphone, emulation, 3D and the HUD font. Each
// shows the current settings, takes and writes them on OK (a field that cannot be taken keeps the
// dialog open, marked, with nothing applied) and changes nothing on Cancel.
#include <QDialog>
#include "frontend/qt/dialogs/field_marks.h"
#include "frontend/qt/dialogs/settings_logic.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTimer;

class SoundSettingsDialog final : public QDialog {
    Q_OBJECT
  public:
    SoundSettingsDialog(DialogHost& host, int& volume, QWidget* parent = nullptr);
    QComboBox* outputs;
    QLineEdit* buffer;
    QComboBox* interpolation;
    QSlider* volumeBar;
    QLabel* volumeLabel;
    QRadioButton* modeDual;
    QRadioButton* modeSync;
    QRadioButton* methods[3];
    QCheckBox* advanced;
    void accept() override;

  private:
    void UpdateMethodGroup();
    DialogHost& host;
    int& volume;
    QTimer* preview;
};

class WifiSettingsDialog final : public QDialog {
    Q_OBJECT
  public:
    WifiSettingsDialog(DialogHost& host, u32 level, int adapter, QWidget* parent = nullptr);
    QCheckBox* enabled;
    QCheckBox* compatibility;
    QComboBox* adapters;
    void accept() override;

  private:
    DialogHost& host;
};

class MicSettingsDialog final : public QDialog {
    Q_OBJECT
  public:
    MicSettingsDialog(DialogHost& host, QWidget* parent = nullptr);
    QRadioButton* physical;
    QRadioButton* internalNoise;
    QRadioButton* whiteNoise;
    QRadioButton* samples;
    QLineEdit* file;
    QPushButton* browse;
    void accept() override;

  private:
    DialogHost& host;
};

class EmulationSettingsDialog final : public QDialog {
    Q_OBJECT
  public:
    EmulationSettingsDialog(DialogHost& host, QWidget* parent = nullptr);
    QCheckBox *advancedTiming, *gameHacks, *jit, *debugConsole, *ensata, *useBios, *swiFromBios, *patchSwi3,
        *useFirmware, *bootFromFirmware, *firmwareSettings;
    QLineEdit *jitSize, *arm9, *arm7, *firmware;
    QPushButton *browse9, *browse7, *browseFirmware;
    void accept() override;
    // The last refusal (for tests: no message box is shown while this is set).
    static bool quietErrors;
    QString lastError;

  private:
    void UpdateEnabling();
    DialogHost& host;
};

class Render3DSettingsDialog final : public QDialog {
    Q_OBJECT
  public:
    Render3DSettingsDialog(DialogHost& host, int renderer, int prescale, int largestMultisample,
                           QWidget* parent = nullptr);
    QComboBox* renderer;
    QPushButton* defaults;
    QCheckBox *hiResColor, *txtHack, *lineHack, *deposterize, *edgeMark, *fog, *texture, *smooth, *shadow,
        *zeroAlpha, *ndsDepth, *depthLEqual;
    QSpinBox* prescale;
    QComboBox *colourDepth, *textureScale, *multisample;
    void accept() override;

  private:
    DialogHost& host;
    std::vector<int> multisampleValues;
};
// GL_MAX_SAMPLES of an OpenGL context made for the question (0 when none can be made).
int LargestMultisampleCount();

class HudFontDialog final : public QDialog {
    Q_OBJECT
  public:
    HudFontDialog(DialogHost& host, QWidget* parent = nullptr);
    QListWidget* fonts;
    void accept() override;

  private:
    DialogHost& host;
};
