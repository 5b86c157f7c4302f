#pragma once
// The two disassembler windows (ARM7 and ARM9): the listing, the registers and flags, the
// processor's breakpoints, and the buttons that step, continue, step over and run to the next
// return. They never run instructions themselves; the processor runners act on their requests.
#include <QWidget>

#include "frontend/qt/tools/disassembler_model.h"
#include "frontend/qt/tools/tool_window.h"

class AutoRefreshControls;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QVBoxLayout;

class DisassemblyListing final : public QWidget {
    Q_OBJECT
  public:
    explicit DisassemblyListing(DisassemblerModel& model, QWidget* parent);
    int VisibleRows() const;
    int RowHeight() const { return rowHeight; }
    const std::vector<DisassemblerModel::Row>& LastRows() const { return lastRows; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    DisassemblerModel& model;
    int rowHeight = 16;
    std::vector<DisassemblerModel::Row> lastRows;
};

class DisassemblerWindow final : public ToolWindow {
    Q_OBJECT
  public:
    // Where a breakpoint hit is reported: the window (moves the listing there), nowhere, or the
    // listing alone ("Autoupd asm").
    enum Notify { NOTIFY_WINDOW, NOTIFY_NONE, NOTIFY_LISTING };
    explicit DisassemblerWindow(int procNum);
    static DisassemblerWindow* Open(int procNum);
    static DisassemblerWindow* Find(int procNum);

    DisassemblerModel& Model() { return model; }
    DisassemblyListing* Listing() const { return listing; }
    // Rewrites the register and breakpoint panels and repaints the listing.
    void Refresh();
    void OnBreakpoint(u32 address);
    Notify NotifyTarget() const { return notify; }
    QString RegisterField(int r) const;
    QString FlagsHtml() const;

    // The buttons, by their captions.
    void Step();
    void Continue();
    void StepOver();
    void RunToReturn();
    void UpdateRegisters();
    void GoTo(const QString& text);
    void AddBreakpoint(const QString& text);
    void DeleteBreakpoint();
    void ToggleListingNotify();

  protected:
    void wheelEvent(QWheelEvent* e) override;

  private:
    QVBoxLayout* BuildListingControls();
    void BuildRegisterControls(QGridLayout* right);
    void BuildBreakpointControls(QGridLayout* right);
    void SyncScrollBar();
    DisassemblerModel model;
    Notify notify = NOTIFY_WINDOW;
    DisassemblyListing* listing = nullptr;
    QScrollBar* scroll = nullptr;
    QLineEdit* regs[16] = {};
    QLabel* flags = nullptr;
    QLabel* modeLabel = nullptr;
    QLabel* spsrLabel = nullptr;
    QLabel* bpLabels[8] = {};
    QLabel* bpIndex = nullptr;
    QLineEdit* goEdit = nullptr;
    QLineEdit* bpEdit = nullptr;
    QRadioButton* modes[3] = {};
    QCheckBox* listingNotify = nullptr;
    AutoRefreshControls* refresh = nullptr;
};
