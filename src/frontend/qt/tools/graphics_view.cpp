/*
 * Supplies the common parts of the graphics viewers: a window that redraws on request, a box that
 * paints a generated picture, a stepping scroll bar, and conversion from palette entries to screen
 * colours. A refresh signal leads to Redraw, which schedules a repaint of each PictureBox, and the
 * box then calls its picture function. Nothing is cached between repaints, so a picture function
 * has to produce a complete image each time.
 */
#include "frontend/qt/tools/graphics_view.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include "debug/memory_view.h"
#include "frontend/qt/tools/auto_refresh.h"

GraphicsView::GraphicsView(const QString& title) : ToolWindow(title, OWN_REFRESH) {
    refresh = new AutoRefreshControls(this);
    // Goes through the virtual Redraw, so a derived viewer's override runs on each refresh.
    connect(refresh, &AutoRefreshControls::Refresh, this, [this] { Redraw(); });
}

void GraphicsView::Redraw() {
    update();
    // The pictures paint their whole area: they are repainted themselves.
    for (PictureBox* box : findChildren<PictureBox*>())
        box->update();
}

// The refresh controls exist since construction; this only places them, so a viewer needs to call
// it once for its layout.
void GraphicsView::AddBottomRow(QBoxLayout* layout, const QString& closeText) {
    auto* row = new QHBoxLayout;
    row->addWidget(refresh);
    row->addStretch(1);
    auto* close = new QPushButton(closeText, this);
    row->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addLayout(row);
}

PictureBox::PictureBox(QWidget* parent, int width, int height, std::function<QImage()> picture)
    : QWidget(parent), picture(std::move(picture)) {
    setFixedSize(width, height);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // With WA_OpaquePaintEvent set Qt clears nothing, so areas a smaller picture leaves open must
    // be filled here.
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.drawImage(0, 0, picture());
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit Clicked(e->position().toPoint().x(), e->position().toPoint().y());
}

// Without pageSteps a page request moves nothing, yet the bar is still put back to position().
QScrollBar* Graphics_StepBar(QWidget* parent, int max, bool pageSteps, std::function<void(int)> step,
                             std::function<int()> position) {
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setRange(0, max);
    QObject::connect(bar, &QScrollBar::actionTriggered, parent, [=](int action) {
        if (action == QAbstractSlider::SliderSingleStepSub ||
            (pageSteps && action == QAbstractSlider::SliderPageStepSub))
            step(-1);
        else if (action == QAbstractSlider::SliderSingleStepAdd ||
                 (pageSteps && action == QAbstractSlider::SliderPageStepAdd))
            step(1);
        // Queued so that it runs after the bar has applied its own value, which would otherwise
        // replace the view's position.
        QMetaObject::invokeMethod(
            bar, [=] { bar->setValue(position()); }, Qt::QueuedConnection);
    });
    return bar;
}

u16 PaletteSource::Colour(u32 n) const {
    if (!bytes || n >= colours) return 0;
    return (u16)(ReadLE16(bytes, n * 2) & 0x7FFF);
}

PaletteSource Graphics_Palette(int entry) {
    PaletteSource p;
    p.bytes = Debug_Palette(entry, p.colours);
    return p;
}

// The tests run in ascending order, each relying on the ones before: entry 13 gives "Main spr
// ExtPAL 1", 17 gives "Texture PAL 1" or "Texture pal 1". Entry must not be negative, as it
// indexes FIXED directly.
QString Graphics_PaletteName(int entry, bool texturePalUpper) {
    static const char* const FIXED[4] = {"Main screen BG PAL", "Sub screen BG PAL", "Main screen SPR PAL",
                                         "Sub screen SPR PAL"};
    if (entry < 4) return FIXED[entry];
    if (entry < 8) return QString("Main screen ExtPAL %1").arg(entry - 4);
    if (entry < 12) return QString("Sub screen ExtPAL %1").arg(entry - 8);
    if (entry < 14) return QString("Main spr ExtPAL %1").arg(entry - 12);
    if (entry < 16) return QString("Sub spr ExtPAL %1").arg(entry - 14);
    return QString(texturePalUpper ? "Texture PAL %1" : "Texture pal %1").arg(entry - 16);
}

u8 Graphics_VramStoreByte(u32 offset) {
    return Debug_VramByte(offset);
}

u32 Graphics_VramStoreOffset(u32 address) {
    return Debug_VramOffset(address);
}

QRgb Graphics_Rgb(u16 c) {
    // Repeating the top three bits at the bottom stretches 0-31 over the full 0-255: 31 becomes
    // 248 | 7 = 255, 16 becomes 132.
    auto widen = [](u32 v) { return (int)((v << 3) | (v >> 2)); };
    return qRgb(widen(c & 0x1F), widen((c >> 5) & 0x1F), widen((c >> 10) & 0x1F));
}

// pixels must hold width * height colours, row after row without gaps. Bit 15 of each has no
// effect.
QImage Graphics_Image(const u16* pixels, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; y++) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; x++)
            row[x] = Graphics_Rgb(pixels[y * width + x]);
    }
    return image;
}
