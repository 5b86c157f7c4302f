#pragma once
// What the graphics viewers (palette, tile, BG map, OAM, 3D matrix and light) share: the window
// with its "Auto-update" controls that repaint it every N frames of 20 ms, the palettes they
// offer, bounded reads of palette memory and VRAM, and pictures of the hardware's 15-bit colours.
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

#include "frontend/qt/tools/tool_window.h"

class AutoRefreshControls;
class QBoxLayout;

class GraphicsView : public ToolWindow {
    Q_OBJECT
  public:
    explicit GraphicsView(const QString& title);
    AutoRefreshControls* Refresh() const { return refresh; }
    // Reads the emulated state anew and repaints (the timer and the refresh commands).
    virtual void Redraw();

  protected:
    // The refresh controls and the close button (closeText) at the bottom of layout.
    void AddBottomRow(QBoxLayout* layout, const QString& closeText);

  private:
    AutoRefreshControls* refresh = nullptr;
};

// A box that paints the picture a function makes, at every repaint of its window.
class PictureBox final : public QWidget {
    Q_OBJECT
  public:
    PictureBox(QWidget* parent, int width, int height, std::function<QImage()> picture);

  signals:
    void Clicked(int x, int y);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    std::function<QImage()> picture;
};

// A horizontal bar from 0 to max that steps the view by one (a line or, with pageSteps, a page
// request) and then shows the position the view took; dragging changes nothing.
class QScrollBar;
QScrollBar* Graphics_StepBar(QWidget* parent, int max, bool pageSteps, std::function<void(int)> step,
                             std::function<int()> position);

// A palette the viewers show: bytes of 16-bit colours, and how many colours it holds (0 when the
// extended slot it names has no VRAM mapped).
struct PaletteSource {
    const u8* bytes = nullptr;
    u32 colours = 0;
    // Colour n (bit 15 cleared); 0 past the palette's end.
    u16 Colour(u32 n) const;
};
// Entries 0-3: the standard palettes (engine A BG, engine B BG, engine A OBJ, engine B OBJ);
// 4-11 the engines' BG extended slots, 12-15 their OBJ extended slots, 16-19 the texture
// palette slots.
PaletteSource Graphics_Palette(int entry);
// "Main screen BG PAL" ... (texturePalUpper: "Texture PAL n" as the tile viewer writes it).
QString Graphics_PaletteName(int entry, bool texturePalUpper);
constexpr int GRAPHICS_PALETTE_ENTRIES = 20;

// A byte of the VRAM store, 0 past its end.
u8 Graphics_VramStoreByte(u32 offset);
// The store offset an engine address starts at (through the page map below 0x6800000).
u32 Graphics_VramStoreOffset(u32 address);

// A hardware colour (red in bits 0-4) as 8-bit channels: (c << 3) | (c >> 2).
QRgb Graphics_Rgb(u16 colour);
QImage Graphics_Image(const u16* pixels, int width, int height);
