#pragma once
// The BG map viewer: one of the eight background layers of the two engines, its settings as text
// and the whole layer as the engine renders it (up to 1024 x 1024 pixels).
#include <array>
#include <vector>

#include "frontend/qt/tools/graphics_view.h"

class QLabel;
class QListWidget;

// The settings texts of a layer: mode, palette, priority, visible, character base, screen base,
// size, scroll.
std::array<QString, 8> MapView_Texts(int engine, int layer);

class MapViewWindow final : public GraphicsView {
    Q_OBJECT
  public:
    MapViewWindow();
    void SelectLayer(int entry);
    QString Text(int field) const;
    QImage Picture();

  private:
    int engine = 0, layer = 0;
    std::vector<u16> image;
    QListWidget* list = nullptr;
    QLabel* texts[8] = {};
};
