/*
 * Holds the windows over the window-free rules of the device logic. The save-size dialog hands
 * back a single number, while the other three carry references to objects that their caller owns.
 * The slot dialogs keep their edits in a working copy and show one page of controls for the chosen
 * device, so a page control pointer must be tested for null before use. The pickers are
 * replaceable function members, which lets a folder or file choice be answered by other code.
 */
#pragma once
// The save-size choice of a save import, the firmware user settings, and the slot-1 and slot-2
// device dialogs.
#include <QDialog>
#include <functional>
#include "frontend/qt/dialogs/device_logic.h"

class KeyCaptureControl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
struct FirmwareUserSettings;

class SaveSizeDialog final : public QDialog {
    Q_OBJECT
  public:
    SaveSizeDialog(const SaveSizeInputs& in, QWidget* parent = nullptr);
    QRadioButton* choices[4];
    QComboBox* list;
    QLabel *current, *file, *database;
    // The save-type index chosen, SAVE_SIZE_CANCEL or SAVE_SIZE_NONE.
    int Result() const { return outcome; }
    void accept() override;
    void reject() override;

  private:
    SaveSizeInputs in;
    // Starts as cancel, so Result() has a defined answer even before accept() or reject() has run.
    int outcome = SAVE_SIZE_CANCEL;
};

class FirmwareSettingsDialog final : public QDialog {
    Q_OBJECT
  public:
    FirmwareSettingsDialog(IniFile& ini, FirmwareUserSettings& settings, QWidget* parent = nullptr);
    QLineEdit *nickname, *message, *mac;
    QComboBox *colour, *month, *day, *language;
    QString lastError;
    void accept() override;

  private:
    // Both are references: the settings file and the settings object must outlive the dialog.
    IniFile& ini;
    FirmwareUserSettings& settings;
};

// Folder choices of the device pages; tests answer them without a window.
using FolderPicker = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;
using FilePicker = std::function<QString(QWidget* parent, const QString& filter, const QString& start)>;

class Slot1Dialog final : public QDialog {
    Q_OBJECT
  public:
    Slot1Dialog(DialogHost& host, const Slot1Working& start, QWidget* parent = nullptr);
    QComboBox* devices;
    QPushButton* ok;
    // Page controls (null when the page does not have them).
    QRadioButton *scanFolder = nullptr, *romFolder = nullptr;
    QLineEdit* folder = nullptr;
    QPushButton* browse = nullptr;
    FolderPicker pickFolder;
    // Held by value: an edit here changes neither the device nor the settings file by itself.
    Slot1Working working;
    void accept() override;

  private:
    void ShowPage(u32 index);
    DialogHost& host;
    QWidget* page = nullptr;
    QVBoxLayout* pageLayout = nullptr;
    QLabel* description;
};

class Slot2Dialog final : public QDialog {
    Q_OBJECT
  public:
    Slot2Dialog(DialogHost& host, const Slot2Working& start, Slot2Files& files, Slot2PadKeys& keys,
                const std::function<u32(KeyCode)>& keyColour, QWidget* parent = nullptr);
    QComboBox* devices;
    QPushButton* ok;
    // Page controls (those of the page shown; others null).
    QRadioButton *cfFile = nullptr, *cfFolder = nullptr, *cfRom = nullptr;
    QLineEdit *cfImage = nullptr, *cfPath = nullptr, *gbaRom = nullptr, *barcode = nullptr;
    QPushButton *browseImage = nullptr, *browseFolder = nullptr, *browseGba = nullptr;
    std::vector<KeyCaptureControl*> keyControls;
    FolderPicker pickFolder;
    FilePicker pickFile;
    Slot2Working working;
    QString lastError;
    void accept() override;

  private:
    void ShowPage(u32 index);
    void UpdateOk();
    // Each pair carries a pointer to a KeyCode, not a copy, so the key it points at must outlive
    // the use of the page.
    void AddKeyPage(const std::vector<std::pair<const char*, KeyCode*>>& keys);
    DialogHost& host;
    Slot2Files& files;
    Slot2PadKeys& keys;
    // Copied from the constructor's reference, so the function object lives as long as the dialog;
    // whatever it captured by reference must do so too.
    std::function<u32(KeyCode)> keyColour;
    QWidget* page = nullptr;
    QVBoxLayout* pageLayout = nullptr;
    QLabel* description;
};
