#pragma once
// The 3D matrix and light viewers: the geometry engine's current projection, position,
// direction and texture matrices (and any entry of the position and direction stacks), and the
// colour and direction words of the four lights with a swatch each.
#include <array>

#include "frontend/qt/tools/graphics_view.h"

class QComboBox;
class QLabel;
class QLineEdit;

// "%.4f" of a 20.12 value.
QString Matrix_ElementText(s32 v);
// A light's colour word as "%.4x", its direction word as "%.8x", and the swatch colour.
QString Light_ColorText(u32 word);
QString Light_DirectionText(u32 word);
QColor Light_Swatch(u32 word);

class MatrixViewWindow final : public GraphicsView {
    Q_OBJECT
  public:
    MatrixViewWindow();
    // group 0 position, 1 direction, 2 projection, 3 texture; element 0-15.
    QString Element(int group, int k) const;
    void SelectStackEntry(int group, int listEntry);
    void Redraw() override;

  private:
    QLineEdit* cells[4][16] = {};
    QComboBox* lists[2] = {};
};

class LightViewWindow final : public GraphicsView {
    Q_OBJECT
  public:
    LightViewWindow();
    QString ColorText(int light) const;
    QColor SwatchColor(int light) const;
    void Redraw() override;

  private:
    QLabel* swatches[4] = {};
    QLabel* colors[4] = {};
    QLabel* directions[4] = {};
};
