#pragma once
// The I/O register viewer: the registers of the ARM9 or the ARM7 as the description tables list
// them; a heading shows its registers' values, a register its value and bit fields. Values are
// read through the processor's bus at every repaint, after every emulated frame.
#include <QWidget>

#include "frontend/qt/tools/io_register_tables.h"
#include "frontend/qt/tools/tool_window.h"

class QComboBox;
class QScrollBar;

class IoRegPanel final : public QWidget {
    Q_OBJECT
  public:
    explicit IoRegPanel(QWidget* parent);
    void Show(int cpu, int entry);
    void SetScrollOffset(int pixels);
    int LineHeight() const { return lineHeight; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    int cpu = 0, entry = 0, scrollOffset = 0, lineHeight = 19;
};

class IoRegViewWindow final : public ToolWindow {
    Q_OBJECT
  public:
    IoRegViewWindow();
    void SelectCpu(int cpu);
    void SelectEntry(int index);
    int Cpu() const { return cpu; }
    int Entry() const { return entry; }
    QStringList EntryTexts() const;
    bool ScrollBarEnabled() const;
    void FrameRefresh() override;

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    void UpdateScrollBar();
    int cpu = 0, entry = 0;
    QComboBox* cpuList = nullptr;
    QComboBox* entryList = nullptr;
    QScrollBar* scroll = nullptr;
    IoRegPanel* panel = nullptr;
};
