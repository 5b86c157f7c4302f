#pragma once
// The palette viewer: one palette (standard, extended slot or texture slot) as 16 x 16 squares,
// a page of 256 colours at a time.
#include "frontend/qt/tools/graphics_view.h"

class QComboBox;
class QLabel;
class QScrollBar;

class PaletteViewWindow final : public GraphicsView {
    Q_OBJECT
  public:
    PaletteViewWindow();
    void SelectPalette(int entry);
    void StepPage(int by);
    int Page() const { return page; }
    QString PageText() const;
    bool PageBarShown() const;
    // The grid as painted: square (i, j) of 10 pixels at (11 j, 11 i).
    QImage Grid() const;

  private:
    int entry = 0;
    int page = 0;
    QComboBox* list = nullptr;
    QLabel* pageLabel = nullptr;
    QScrollBar* pageBar = nullptr;
};
