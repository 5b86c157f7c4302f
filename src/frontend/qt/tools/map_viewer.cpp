/*
 * Shows one background layer as a picture with eight lines of settings beside it. The list's row
 * number is split into an engine and a layer, then a redraw is requested. The picture box's
 * callback is Picture, which takes the emulation lock, refreshes the labels and renders the layer
 * into a pixel buffer the window keeps. The labels are thus filled as part of making the picture,
 * not by the selection itself.
 */
#include "frontend/qt/tools/map_viewer.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QVBoxLayout>

#include <mutex>

#include "inspect/engine_view.h"
#include "utils/threads.h"

namespace {
// A QPointer goes null by itself when the window is destroyed, so the command below never holds a
// dangling pointer.
QPointer<MapViewWindow> window;
const ToolCommand
    open119({.id = 119, .name = "map_viewer", .text = QT_TRANSLATE_NOOP("Commands", "マップビューア(&A)")},
            [] { Tools_OpenSingle(window); });
constexpr int MAX_SIDE = 1024;
} // namespace

// Takes no lock itself; Picture calls it with the emulation lock held. Without an engine, all
// eight strings come back empty.
std::array<QString, 8> MapView_Texts(int engine, int layer) {
    std::array<QString, 8> t;
    const Engine2D* engine2d = Inspect_Engine2D(engine);
    if (!engine2d) return t;
    const Engine2D& e = *engine2d;
    const BgLayerState& bg = e.bgLayers[layer & 3];
    const u32 dispcnt = e.ReadIo32(0);
    // The layers' 16-bit control registers follow each other from offset 8, so layer 3 reads
    // offset 14.
    const u32 cnt = e.ReadIo16(8 + 2 * (u32)(layer & 3));
    auto hex8 = [](u32 v) { return QString("%1").arg(v, 8, 16, QChar('0')).toUpper(); };
    t[0] = QString("%1 %2, %3").arg(dispcnt & 7).arg(hex8(dispcnt), hex8(cnt));
    // Bit 7 clear means 16 colours, so the extended palette bit of the display control matters
    // only for 256-colour layers.
    if (!(cnt & 0x80))
        t[1] = "normal 16";
    else if (dispcnt & (1u << 30))
        t[1] = QString("extended slot %1").arg(bg.extPaletteSlot);
    else
        t[1] = "normal 256";
    t[2] = QString::number(bg.priority);
    t[3] = ((dispcnt >> (8 + (layer & 3))) & 1) ? "true" : "false";
    // Worked example: engine 1 with a layer control of 0x0184 and zero base fields in the display
    // control gives character base 0x06204000 (1 * 0x4000) and screen base 0x06200800 (1 * 0x800).
    const u32 base = 0x06000000 + (u32)engine * 0x200000;
    t[4] = "0x" + hex8(base + ((dispcnt >> 24) & 7) * 0x10000 + ((cnt >> 2) & 15) * 0x4000);
    t[5] = "0x" + hex8(base + ((dispcnt >> 27) & 7) * 0x10000 + ((cnt >> 8) & 31) * 0x800);
    t[6] = QString("%1 x %2").arg(bg.width).arg(bg.height);
    t[7] = "useless";
    return t;
}

MapViewWindow::MapViewWindow() : GraphicsView(tr("マップビューア")), image((size_t)MAX_SIDE * MAX_SIDE) {
    list = new QListWidget(this);
    const char* names[8] = {"Main BackGround 0", "Main BackGround 1", "Main BackGround 2",
                            "Main BackGround 3", "Sub BackGround 0",  "Sub BackGround 1",
                            "Sub BackGround 2",  "Sub BackGround 3"};
    for (const char* n : names)
        list->addItem(n);
    // Row 0 matches the initial engine 0 and layer 0. The signal is connected only at the end, so
    // this call starts no redraw of a half-built window.
    list->setCurrentRow(0);
    list->setFixedHeight(list->sizeHintForRow(0) * 8 + 6);
    auto* form = new QFormLayout;
    const char* labels[8] = {
        "Mode :", "Palette :", "Prio :", "Visible :", "Char base :", "Screen base :", "Size :", "Scroll :"};
    for (int i = 0; i < 8; i++) {
        texts[i] = new QLabel(this);
        form->addRow(labels[i], texts[i]);
    }
    auto* left = new QVBoxLayout;
    left->addWidget(list);
    left->addLayout(form);
    left->addStretch(1);
    auto* picture = new PictureBox(this, MAX_SIDE, MAX_SIDE, [this] { return Picture(); });
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(picture);
    scroll->setMinimumSize(560, 420);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(scroll, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(body, 1);
    AddBottomRow(all, "&Close");
    connect(list, &QListWidget::currentRowChanged, this, [this](int row) { SelectLayer(row); });
}

// Entry 5 becomes engine 1, layer 1. Qt reports row -1 when no item is current, and that is
// ignored here.
void MapViewWindow::SelectLayer(int entry) {
    if (entry < 0 || entry > 7) return;
    engine = entry / 4;
    layer = entry % 4;
    // Changing the row emits the signal that calls this method again; by then the row equals the
    // entry, so the recursion ends there.
    if (list->currentRow() != entry) list->setCurrentRow(entry);
    Redraw();
}

QString MapViewWindow::Text(int field) const {
    return texts[field]->text();
}

QImage MapViewWindow::Picture() {
    if (!Inspect_Engine2D(engine)) return QImage();
    // The texts and the picture from one state of the engine.
    std::lock_guard<EmulationLock> hold(emulationLock);
    const std::array<QString, 8> t = MapView_Texts(engine, layer);
    for (int i = 0; i < 8; i++)
        texts[i]->setText(t[(size_t)i]);
    const BgLayerState& bg = Inspect_Engine2D(engine)->bgLayers[layer];
    const int w = std::min<int>(bg.width, MAX_SIDE), h = std::min<int>(bg.height, MAX_SIDE);
    // Pixels the layer leaves transparent show black.
    std::fill(image.begin(), image.begin() + (size_t)w * h, 0);
    // The layer's full, unclamped size must fit the buffer before the engine may draw into it. A
    // layer that is too large stays black.
    if (w > 0 && h > 0 && (size_t)bg.width * bg.height <= image.size())
        Inspect_Engine2D(engine)->RenderLayerForViewer(layer, image.data());
    return w > 0 && h > 0 ? Graphics_Image(image.data(), w, h) : QImage();
}
