#pragma once
// The tile viewer: 64 KB of VRAM as 8 x 8 tiles of 16 or 256 colours, or 128 KB as a 256 x 256
// direct-colour bitmap, under a palette chosen as in the palette viewer; a click picks a tile
// that the zoom box shows ten times larger.
#include "frontend/qt/tools/graphics_view.h"

class QComboBox;
class QLabel;
class QRadioButton;
class QScrollBar;

class TileViewWindow final : public GraphicsView {
    Q_OBJECT
  public:
    enum Mode { MODE_BITMAP = 0, MODE_256 = 1, MODE_16 = 2 };
    TileViewWindow();
    void SelectPalette(int entry);
    void SelectVram(int entry);
    void SetMode(int mode);
    void StepPage(int by);
    void ClickSheet(int x, int y);
    int Mode() const { return mode; }
    int Page() const { return page; }
    u32 VramAddress() const { return vramAddress; }
    bool SixteenShown() const;
    QString TileLabel() const;
    QImage Sheet() const;
    QImage Zoom() const;

  private:
    u32 vramAddress = 0x06000000;
    int paletteEntry = 0;
    int mode = MODE_BITMAP;
    int page = 0;
    int selX = 0, selY = 0;
    u32 tileNumber = 0;
    QComboBox* paletteList = nullptr;
    QComboBox* vramList = nullptr;
    QLabel* pageLabel = nullptr;
    QLabel* tileLabel = nullptr;
    QScrollBar* pageBar = nullptr;
    QRadioButton* modes[3] = {};
    QWidget* zoom = nullptr;
};
