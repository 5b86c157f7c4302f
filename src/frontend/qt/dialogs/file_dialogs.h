#pragma once
// The path settings (with the file association), the movie record and replay dialogs, and the
// About box with its scrolling credits.
#include <QDialog>
#include <functional>
#include "frontend/qt/dialogs/device_dialogs.h"
#include "frontend/qt/dialogs/file_logic.h"

class QCheckBox;
class QDateEdit;
class QTimeEdit;
class QTimer;

class PathSettingsDialog final : public QDialog {
    Q_OBJECT
  public:
    PathSettingsDialog(IniFile& ini, const FileAssociation& association, QWidget* parent = nullptr);
    static constexpr int FOLDERS = 9;
    QLineEdit* folders[FOLDERS];
    QPushButton* browse[FOLDERS];
    QCheckBox *lastVisit, *associate, *luaAutoLoad;
    QRadioButton *png, *bmp, *cheatDat, *usrCheatDat;
    QLineEdit* format;
    FolderPicker pickFolder;
    QString lastError;
    void accept() override;
    void reject() override;

  private:
    IniFile& ini;
    FileAssociation association;
};

// Start recording: (path, start mode 0-2, save-memory file, author, clock start) -> error text.
using MovieRecordStarter =
    std::function<std::string(const std::string&, int, const std::string&, const std::string&, s64)>;
// Start playback: (path, read-only) -> error text.
using MoviePlayStarter = std::function<std::string(const std::string&, bool)>;

class MovieRecordDialog final : public QDialog {
    Q_OBJECT
  public:
    MovieRecordDialog(const MovieRecordStarter& start, QWidget* parent = nullptr);
    QLineEdit *file, *author, *sram;
    QPushButton *browseFile, *browseSram, *ok;
    QDateEdit* date;
    QTimeEdit* time;
    QCheckBox *fromSram, *fromPowerOn;
    static int startMode; // kept between uses: 0 power on, 1 with a save-memory file, 2 current state
    QString lastError;
    void accept() override;

  private:
    void Changed();
    MovieRecordStarter start;
};

class MovieReplayDialog final : public QDialog {
    Q_OBJECT
  public:
    MovieReplayDialog(const std::string& currentMovie, const MoviePlayStarter& play,
                      QWidget* parent = nullptr);
    QLineEdit* file;
    QPushButton *browse, *ok;
    QCheckBox* readOnly;
    QLabel *length, *frames, *rerecords, *rom;
    static bool readOnlyChoice; // kept between uses, on at start
    QString lastError;
    void accept() override;

  private:
    void Changed();
    MoviePlayStarter play;
};

// The credits, 46 lines 20 pixels apart, scrolling up one pixel every 20 ms.
extern const char* const ABOUT_CREDITS[46];
class CreditsView final : public QWidget {
    Q_OBJECT
  public:
    explicit CreditsView(QWidget* parent = nullptr);
    int Offset() const { return offset; }
    // One timer step: up by a pixel, from the bottom again once the last line has gone.
    void Step();
    QTimer* Timer() const { return timer; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    int offset = 0;
    bool started = false;
    QTimer* timer;
};

class AboutDialog final : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* parent = nullptr);
    CreditsView* credits;
    QLabel *version, *build;
};
