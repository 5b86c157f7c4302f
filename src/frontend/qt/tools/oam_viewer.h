#pragma once
// The OAM sprite viewer: one of the 128 sprite entries of either engine, its attributes as text,
// the engine's whole sprite layer as a 256 x 192 picture with the chosen sprite framed, and the
// sprite enlarged in a zoom box.
#include <array>

#include "frontend/qt/tools/graphics_view.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollBar;

struct OamViewTexts {
    // OAM number, mode, tile, palette, priority, coordinates, dimensions, rotation, mosaic, two free lines
    std::array<QString, 11> field;
    int x, y, width, height, maxZoom;
};
OamViewTexts OamView_Texts(int sprite, u16 attr0, u16 attr1, u16 attr2);

class OamViewWindow final : public GraphicsView {
    Q_OBJECT
  public:
    OamViewWindow();
    void SelectEngine(int engine);
    void StepSprite(int by);
    void SetScale(int scale);
    int Sprite() const { return sprite; }
    QString Text(int field) const;
    // The sprite layer with the frame, and the zoom box, as painted.
    QImage Layer();
    QImage Zoom();

  private:
    int engine = 0;
    int sprite = 0;
    int scale = 2;
    QComboBox* engineList = nullptr;
    QScrollBar* spriteBar = nullptr;
    QCheckBox* border = nullptr;
    QLabel* texts[11] = {};
};
