/*
 * Shows the sprites of one 2D engine: the attributes of a chosen entry as text, the whole sprite
 * layer, and that sprite enlarged. The controls set the engine, entry or scale and call Redraw();
 * the two picture boxes get their images from Layer() and Zoom(). OamView_Texts() decodes the
 * attributes for both, and Layer() also fills the labels, so the text follows the picture.
 */
#include "frontend/qt/tools/oam_viewer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <mutex>
#include <vector>

#include "debug/memory_view.h"
#include "inspect/engine_view.h"
#include "utils/threads.h"

namespace {
// A QPointer turns null by itself when its window is destroyed, so it does not dangle after a
// close.
QPointer<OamViewWindow> window;
const ToolCommand
    open128({.id = 128, .name = "oam_viewer", .text = QT_TRANSLATE_NOOP("Commands", "OAMビューア(&O)")},
            [] { Tools_OpenSingle(window); });
const QColor BACKGROUND(123, 198, 255);
// The same colour as BACKGROUND in 15 bits, red lowest: the parts 15, 24 and 31 widen to 123, 198
// and 255. Change both together, or the two pictures get different backgrounds.
constexpr u16 BACKGROUND_15 = 0x7F0F;

struct SizeCell {
    const char* text;
    int w, h, zoom;
};
// Row is the size field, column the shape field. zoom is the largest factor that fits the
// 128-pixel box: 128 divided by the longer side, so 32 x 8 gets 4. Shape 3 has no dimensions, and
// its zero width is what Layer() and Zoom() test for.
constexpr SizeCell SIZES[4][4] = {
    {{"8 x 8", 8, 8, 16}, {"16 x 8", 16, 8, 8}, {"8 x 16", 8, 16, 8}, {"- x -", 0, 0, 0}},
    {{"16 x 16", 16, 16, 8}, {"32 x 8", 32, 8, 4}, {"8 x 32", 8, 32, 4}, {"- x -", 0, 0, 0}},
    {{"32 x 32", 32, 32, 4}, {"32 x 16", 32, 16, 4}, {"16 x 32", 16, 32, 4}, {"- x -", 0, 0, 0}},
    {{"64 x 64", 64, 64, 2}, {"64 x 32", 64, 32, 2}, {"32 x 64", 32, 64, 2}, {"- x -", 0, 0, 0}},
};
} // namespace

// Works on the three attribute values alone and reads no memory, so it can be called with any
// values.
OamViewTexts OamView_Texts(int sprite, u16 a0, u16 a1, u16 a2) {
    OamViewTexts t;
    static const char* const MODES[4] = {"Normal", "Smi-transp", "OBJ Window", "Bitmap"};
    // Shifting a 16-bit value by 14 leaves 0 to 3, so both indexes stay in the table: a1 = 0x8000
    // with a0 = 0x4000 picks row 2, column 1, which is 32 x 16.
    const SizeCell& size = SIZES[a1 >> 14][a0 >> 14];
    // X is a signed 9-bit number: 0x1F0 is 496 and becomes -16, partly or wholly left of the
    // screen.
    t.x = (a1 & 0x1FF) >= 256 ? (int)(a1 & 0x1FF) - 512 : (int)(a1 & 0x1FF);
    t.y = a0 & 0xFF;
    t.width = size.w;
    t.height = size.h;
    t.maxZoom = size.zoom;
    t.field[0] = QString("OAM : %1").arg(sprite);
    t.field[1] = MODES[(a0 >> 10) & 3];
    t.field[2] = QString("%1").arg(a2 & 0x3FF, 4, 16, QChar('0')).toUpper();
    t.field[3] = (a0 & (1 << 13)) ? QString("256 colors") : QString::asprintf("16 colors:%2i", a2 >> 12);
    t.field[4] = QString::number((a2 >> 10) & 3);
    t.field[5] = QString("%1 x %2").arg(t.x).arg(t.y);
    t.field[6] = size.text;
    t.field[7] = (a0 & (1 << 8)) ? "ON" : "OFF";
    t.field[8] = (a0 & (1 << 12)) ? "ON" : "OFF";
    // Bit 8 changes the meaning of other bits: with it set, bit 9 is double size and a1 holds a
    // parameter number; without it, bit 9 hides the sprite and a1 holds the flips.
    if (a0 & (1 << 8)) {
        t.field[9] = QString("Rot param : %1").arg((a1 >> 9) & 31);
        t.field[10] = (a0 & (1 << 9)) ? "Double size" : "";
    } else {
        t.field[9] = (a0 & (1 << 9)) ? QString("INVISIBLE")
                                     : QString("%1 %2").arg((a1 & (1 << 12)) ? "H FLIP" : "",
                                                            (a1 & (1 << 13)) ? "V FLIP" : "");
        t.field[10] = "";
    }
    return t;
}

OamViewWindow::OamViewWindow() : GraphicsView(tr("OAMビューア")) {
    engineList = new QComboBox(this);
    engineList->addItems({"Main screen sprite", "Sub screen sprite"});
    spriteBar = Graphics_StepBar(
        this, 127, false, [this](int by) { StepSprite(by); }, [this] { return sprite; });
    auto* form = new QFormLayout;
    const char* labels[11] = {
        "",           "Mode :",   "Tile :", "Palette :", "Prio :", "Coordinates :", "Dimensions :",
        "Rotation :", "Mosaic :", "",       ""};
    // The first row differs: its text label is the row's caption and the step bar its field.
    for (int i = 0; i < 11; i++) {
        texts[i] = new QLabel(this);
        if (i == 0)
            form->addRow(texts[0], spriteBar);
        else
            form->addRow(labels[i], texts[i]);
    }
    texts[0]->setText("OAM : 0");
    border = new QCheckBox("border", this);
    border->setChecked(true);
    auto* scaleGroup = new QButtonGroup(this);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(new QLabel("Scale by", this));
    const int scales[4] = {2, 4, 8, 16};
    for (int i = 0; i < 4; i++) {
        auto* b = new QRadioButton(QString("%1x").arg(scales[i]), this);
        // The button's id is the factor itself, so idClicked hands SetScale() the value directly.
        scaleGroup->addButton(b, scales[i]);
        scaleRow->addWidget(b);
        if (i == 0) b->setChecked(true);
    }
    auto* refreshButton = new QPushButton("Refresh", this);
    auto* left = new QVBoxLayout;
    left->addWidget(engineList);
    left->addLayout(form);
    left->addWidget(border);
    left->addLayout(scaleRow);
    left->addWidget(refreshButton);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(new PictureBox(this, 256, 192, [this] { return Layer(); }));
    right->addWidget(new PictureBox(this, 128, 128, [this] { return Zoom(); }), 0, Qt::AlignHCenter);
    right->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right);
    auto* all = new QVBoxLayout(this);
    all->addLayout(body, 1);
    AddBottomRow(all, "&Close");
    connect(engineList, &QComboBox::activated, this, [this](int i) { SelectEngine(i); });
    connect(border, &QCheckBox::toggled, this, [this] { Redraw(); });
    connect(scaleGroup, &QButtonGroup::idClicked, this, [this](int s) { SetScale(s); });
    connect(refreshButton, &QPushButton::clicked, this, [this] { Redraw(); });
}

void OamViewWindow::SelectEngine(int e) {
    engine = e ? 1 : 0;
    engineList->setCurrentIndex(engine);
    // The choice starts over at entry 0 for the new engine, and the bar has to be set to match.
    sprite = 0;
    spriteBar->setValue(0);
    Redraw();
}

void OamViewWindow::StepSprite(int by) {
    // Steps stop at both ends: +1 at 127 stays at 127.
    sprite = std::clamp(sprite + by, 0, 127);
    Redraw();
}

void OamViewWindow::SetScale(int s) {
    scale = s;
    Redraw();
}

QString OamViewWindow::Text(int field) const {
    return texts[field]->text();
}

QImage OamViewWindow::Layer() {
    if (!Inspect_Engine2D(engine)) return QImage();
    // Held until the return, so that the attributes and all 192 lines are read under the same
    // lock.
    std::lock_guard<EmulationLock> hold(emulationLock);
    // Entries are 8 bytes apart, so entry 5 starts at byte 40; its three attributes are at offsets
    // 0, 2 and 4.
    const u8* oam = Debug_Oam(engine) + sprite * 8;
    const OamViewTexts t = OamView_Texts(sprite, ReadLE16(oam, 0), ReadLE16(oam, 2), ReadLE16(oam, 4));
    for (int i = 0; i < 11; i++)
        texts[i]->setText(t.field[(size_t)i]);
    // Filled beforehand so that pixels no sprite covers show the background.
    std::vector<u16> pixels(256 * 192, BACKGROUND_15);
    u8 priority[256];
    Engine2D& e = *Inspect_Engine2D(engine);
    for (u32 line = 0; line < 192; line++) {
        // The buffer is reused, so each line has to start from the same value and not from the
        // line before.
        std::fill(std::begin(priority), std::end(priority), 0x7F);
        e.RenderSpritesForViewer(line, pixels.data() + line * 256, priority);
    }
    QImage image = Graphics_Image(pixels.data(), 256, 192);
    if (border->isChecked() && t.width > 0) {
        QPainter p(&image);
        p.setPen(QColor(255, 0, 0));
        // An outline drawn with a one-pixel pen covers one pixel more than the given size, hence
        // the -1: 8 pixels wide at x = 10 covers 10 to 17.
        p.drawRect(t.x, t.y, t.width - 1, t.height - 1);
    }
    return image;
}

QImage OamViewWindow::Zoom() {
    QImage box(128, 128, QImage::Format_RGB32);
    box.fill(BACKGROUND);
    const u8* oam = Debug_Oam(engine) + sprite * 8;
    const OamViewTexts t = OamView_Texts(sprite, ReadLE16(oam, 0), ReadLE16(oam, 2), ReadLE16(oam, 4));
    if (t.width == 0) return box; // shape 3: the box is only cleared
    // The factor chosen may be too large for the sprite: 16 with a 32 x 32 sprite becomes 4, which
    // just fills the box.
    const int zoom = std::min(scale, t.maxZoom);
    // The sprite as the layer shows it (without the frame), enlarged about the box's centre.
    const bool framed = border->isChecked();
    // Layer() draws the frame when the box is ticked, so the tick is taken out for this call. With
    // signals on, each change would call Redraw() from within the drawing.
    if (framed) border->blockSignals(true), border->setChecked(false);
    const QImage layer = Layer();
    if (framed) border->setChecked(true), border->blockSignals(false);
    // scaled() uses its fast mode by default, which repeats pixels and does not blur them.
    const QImage part = layer.copy(t.x, t.y, t.width, t.height).scaled(zoom * t.width, zoom * t.height);
    QPainter p(&box);
    // Centred in the box: 8 pixels at zoom 2 are 16 wide and start at 64 - 8 = 56.
    p.drawImage(64 - zoom * t.width / 2, 64 - zoom * t.height / 2, part);
    return box;
}
