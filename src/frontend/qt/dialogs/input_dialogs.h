#pragma once
// The controller dialog (the console pad's eighteen bindings and three options) and the hotkey
// dialog (every hotkey, a page of at most twenty at a time). Both change the live bindings at
// once; OK writes them, Cancel puts back those of the opening, the close box keeps them unsaved.
#include <QDialog>
#include <functional>
#include <vector>
#include "frontend/qt/host_input.h"
#include "frontend/qt/hotkeys.h"

class IniFile;
class KeyCaptureControl;
class QCheckBox;
class QComboBox;
class QLabel;

class PadConfigDialog final : public QDialog {
    Q_OBJECT
  public:
    PadConfigDialog(HostInput& input, const HotkeyTable& hotkeys, IniFile& ini, QWidget* parent = nullptr);
    // The control bound to a pad slot (PadSlot order), for tests.
    KeyCaptureControl* Control(int slot) const { return controls[slot]; }
    QCheckBox* AllowUpAndDownBox() const { return allowUpDown; }
    void SetPadCapture(const std::function<KeyCode()>& capture);
    void accept() override;
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void RefreshAll();
    HostInput& input;
    const HotkeyTable& hotkeys;
    IniFile& ini;
    KeyCode saved[PAD_SLOT_COUNT];
    KeyCaptureControl* controls[PAD_SLOT_COUNT] = {};
    QCheckBox* allowUpDown;
    QCheckBox* killTop;
    QCheckBox* killOff;
    bool closedByBox = false;
};

extern const char* const HOTKEY_PAGE_NAMES[7];

class HotkeyDialog final : public QDialog {
    Q_OBJECT
  public:
    HotkeyDialog(HotkeyTable& table, const HostInput& input, IniFile& ini, QWidget* parent = nullptr);
    static constexpr int ROWS = 20;
    QComboBox* PageList() const { return pages; }
    KeyCaptureControl* Control(int row) const { return controls[row]; }
    QLabel* Label(int row) const { return labels[row]; }
    void SetPadCapture(const std::function<KeyCode()>& capture);
    void RefreshPage();
    void accept() override;
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void Chosen(int row, KeyCode code, Qt::KeyboardModifiers modifiers);
    HotkeyTable& table;
    const HostInput& input;
    IniFile& ini;
    HotkeyTable backup;
    QComboBox* pages;
    KeyCaptureControl* controls[ROWS] = {};
    QLabel* labels[ROWS] = {};
    int rowEntry[ROWS];
    bool closedByBox = false;
};
