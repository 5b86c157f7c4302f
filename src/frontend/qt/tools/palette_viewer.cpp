/*
 * Draws the chosen palette as 16 x 16 squares of colour. The list and the step bar set the entry
 * and the page and then ask for a redraw; the picture box holds Grid as its callback, and Grid
 * fetches the palette anew from those two fields at each call. Choosing a palette goes back to
 * page 0, and entries below 4 hide the page bar.
 */
#include "frontend/qt/tools/palette_viewer.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QPointer<PaletteViewWindow> window;
const ToolCommand open117({.id = 117,
                           .name = "palette_viewer",
                           .text = QT_TRANSLATE_NOOP("Commands", "パレットビューア(&P)")},
                          [] { Tools_OpenSingle(window); });
constexpr int PITCH = 11, SQUARE = 10;
} // namespace

PaletteViewWindow::PaletteViewWindow() : GraphicsView(tr("パレットビューア")) {
    list = new QComboBox(this);
    for (int i = 0; i < GRAPHICS_PALETTE_ENTRIES; i++)
        list->addItem(Graphics_PaletteName(i, false));
    pageLabel = new QLabel("Pal : 0", this);
    pageBar = Graphics_StepBar(
        this, 15, true, [this](int by) { StepPage(by); }, [this] { return page; });
    pageBar->setFixedWidth(60);
    auto* all = new QVBoxLayout(this);
    all->addWidget(list);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(pageLabel);
    pageRow->addWidget(pageBar);
    pageRow->addStretch(1);
    all->addLayout(pageRow);
    all->addWidget(new PictureBox(this, 16 * PITCH, 16 * PITCH, [this] { return Grid(); }));
    AddBottomRow(all, "&Close");
    connect(list, &QComboBox::activated, this, [this](int i) { SelectPalette(i); });
    SelectPalette(0);
    list->setFocus();
}

void PaletteViewWindow::SelectPalette(int e) {
    if (e < 0 || e >= GRAPHICS_PALETTE_ENTRIES) return;
    entry = e;
    list->setCurrentIndex(e);
    page = 0;
    pageBar->setValue(0);
    pageBar->setVisible(e >= 4);
    pageBar->setEnabled(e >= 4);
    Redraw();
}

void PaletteViewWindow::StepPage(int by) {
    // A step past either end stays there, so the colour index in Grid reaches at most 15 * 256 +
    // 255 = 4095.
    page = std::clamp(page + by, 0, 15);
    Redraw();
}

QString PaletteViewWindow::PageText() const {
    return pageLabel->text();
}
bool PaletteViewWindow::PageBarShown() const {
    // isHidden reads the bar's own state, so the answer holds even before the window is shown.
    return !pageBar->isHidden();
}

QImage PaletteViewWindow::Grid() const {
    QImage image(16 * PITCH, 16 * PITCH, QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Window));
    QPainter p(&image);
    const PaletteSource source = Graphics_Palette(entry);
    if (source.colours == 0) {
        // The page label keeps its text.
        p.drawText(0, p.fontMetrics().ascent(), "Pas de palette");
        return image;
    }
    // Page 2, row 3, column 5 is colour 2 * 256 + 3 * 16 + 5 = 565, drawn at pixel (55, 33).
    for (int i = 0; i < 16; i++)
        for (int j = 0; j < 16; j++)
            p.fillRect(PITCH * j, PITCH * i, SQUARE, SQUARE,
                       QColor(Graphics_Rgb(source.Colour((u32)(page * 256 + i * 16 + j)))));
    const_cast<QLabel*>(pageLabel)->setText(QString("Pal : %1").arg(page));
    return image;
}
