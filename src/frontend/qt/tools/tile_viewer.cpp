/*
 * Draws a stretch of video memory as a sheet of tiles or as a 16-bit bitmap, with an enlarged view
 * of one chosen tile. The selectors store a palette, a memory address, a mode or a palette page
 * and then ask for a redraw; the picture boxes call back into Sheet and Zoom, which build their
 * images from that state. A click on the sheet sets the tile number and the cell that Zoom cuts
 * out.
 */
#include "frontend/qt/tools/tile_viewer.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {
QPointer<TileViewWindow> window;
const ToolCommand
    open118({.id = 118, .name = "tile_viewer", .text = QT_TRANSLATE_NOOP("Commands", "タイルビューア(&T)")},
            [] { Tools_OpenSingle(window); });

// Entries are 0x10000 bytes apart within five address ranges: entry 11 is the second of its range
// and gives 0x06410000. VramEntryName repeats the same limits, so the two must change together.
u32 VramEntryAddress(int e) {
    if (e < 8) return 0x06000000 + (u32)e * 0x10000;
    if (e < 10) return 0x06200000 + (u32)(e - 8) * 0x10000;
    if (e < 14) return 0x06400000 + (u32)(e - 10) * 0x10000;
    if (e < 16) return 0x06600000 + (u32)(e - 14) * 0x10000;
    return 0x06800000 + (u32)(e - 16) * 0x10000;
}
QString VramEntryName(int e) {
    const char* kind = e < 8    ? "A-BG - "
                       : e < 10 ? "B-BG - "
                       : e < 14 ? "A-OBJ- "
                       : e < 16 ? "B-OBJ- "
                                : "LCD - ";
    // toUpper applies to the digits alone, which keeps the "0x" in lower case.
    return QString(kind) + "0x" + QString::number(VramEntryAddress(e), 16).toUpper();
}
} // namespace

TileViewWindow::TileViewWindow() : GraphicsView(tr("タイルビューア")) {
    paletteList = new QComboBox(this);
    for (int i = 0; i < GRAPHICS_PALETTE_ENTRIES; i++)
        paletteList->addItem(Graphics_PaletteName(i, true));
    pageLabel = new QLabel("Pal : 0", this);
    pageBar = Graphics_StepBar(
        this, 15, true, [this](int by) { StepPage(by); }, [this] { return page; });
    pageBar->setFixedWidth(60);
    vramList = new QComboBox(this);
    for (int i = 0; i < 26; i++)
        vramList->addItem(VramEntryName(i));
    auto* group = new QButtonGroup(this);
    const char* names[3] = {"Bitmap", "256 colors", "16 colors"};
    auto* left = new QVBoxLayout;
    left->addWidget(paletteList);
    auto* pageRow = new QHBoxLayout;
    pageRow->addWidget(pageLabel);
    pageRow->addWidget(pageBar);
    left->addLayout(pageRow);
    left->addWidget(vramList);
    for (int i = 0; i < 3; i++) {
        modes[i] = new QRadioButton(names[i], this);
        // The button's id is its index in modes, so SetMode receives the mode directly.
        group->addButton(modes[i], i);
        left->addWidget(modes[i]);
    }
    modes[MODE_BITMAP]->setChecked(true);
    zoom = new PictureBox(this, 80, 80, [this] { return Zoom(); });
    left->addWidget(zoom);
    tileLabel = new QLabel("Tile num : 0", this);
    left->addWidget(tileLabel);
    left->addStretch(1);
    auto* sheet = new PictureBox(this, 512, 256, [this] { return Sheet(); });
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(sheet, 0, Qt::AlignTop);
    auto* all = new QVBoxLayout(this);
    all->addLayout(body);
    AddBottomRow(all, "&Close");
    // activated and idClicked answer to the user, not to setCurrentIndex or setChecked, so the
    // handlers can set their own widgets without being called again.
    connect(paletteList, &QComboBox::activated, this, [this](int i) { SelectPalette(i); });
    connect(vramList, &QComboBox::activated, this, [this](int i) { SelectVram(i); });
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { SetMode(id); });
    connect(static_cast<PictureBox*>(sheet), &PictureBox::Clicked, this,
            [this](int x, int y) { ClickSheet(x, y); });
    paletteList->setFocus();
}

void TileViewWindow::SelectPalette(int e) {
    if (e < 0 || e >= GRAPHICS_PALETTE_ENTRIES) return;
    paletteEntry = e;
    paletteList->setCurrentIndex(e);
    // The page counts within one palette entry, so a new entry starts at its first page.
    page = 0;
    pageLabel->setText("Pal : 0");
    const bool bgExt = e >= 4 && e < 12, objExt = e >= 12 && e < 16;
    if (!bgExt && !objExt) {
        modes[MODE_16]->setVisible(true);
        modes[MODE_16]->setEnabled(true);
    }
    if (bgExt) {
        modes[MODE_16]->setVisible(false);
        modes[MODE_16]->setEnabled(false);
    }
    // The extended slots hold 256-colour palettes only.
    if ((bgExt || objExt) && mode == MODE_16) {
        // Both the mode and the button are set, since checking the button from code does not call
        // SetMode.
        mode = MODE_256;
        modes[MODE_256]->setChecked(true);
    }
    Redraw();
}

void TileViewWindow::SelectVram(int e) {
    if (e < 0 || e >= 26) return;
    vramAddress = VramEntryAddress(e);
    vramList->setCurrentIndex(e);
    Redraw();
}

void TileViewWindow::SetMode(int m) {
    // The clamp keeps the index within the three buttons.
    mode = std::clamp(m, 0, 2);
    modes[mode]->setChecked(true);
    Redraw();
}

void TileViewWindow::StepPage(int by) {
    // The step may be negative. Page 15 reaches colour 4095 in 256-colour mode and colour 255 in
    // 16-colour mode.
    page = std::clamp(page + by, 0, 15);
    pageLabel->setText(QString("Pal : %1").arg(page));
    Redraw();
}

bool TileViewWindow::SixteenShown() const {
    // isHidden looks at the button's own state, so a button left showing in a closed window still
    // counts, where isVisible would say no.
    return !modes[MODE_16]->isHidden();
}

QString TileViewWindow::TileLabel() const {
    return tileLabel->text();
}

void TileViewWindow::ClickSheet(int x, int y) {
    if (x < 0 || y < 0 || y >= 256) return;
    if (mode == MODE_16) {
        if (x >= 512) return;
        tileNumber = (u32)((y / 8) * 64 + x / 8);
    } else {
        if (x >= 256) return;
        tileNumber = (u32)((y / 8) * 32 + x / 8);
    }
    // Clearing the low three bits gives the tile's top left corner: x 20 becomes 16.
    selX = x & ~7;
    selY = y & ~7;
    tileLabel->setText(QString("Tile num : 0x%1").arg(QString::number(tileNumber, 16).toUpper()));
    zoom->update();
}

QImage TileViewWindow::Sheet() const {
    const u32 source = Graphics_VramStoreOffset(vramAddress);
    auto byte = [source](u32 i) { return Graphics_VramStoreByte(source + i); };
    const PaletteSource pal = Graphics_Palette(paletteEntry);
    QImage image(512, 256, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Bitmap pixels carry their own colours, so a missing palette matters to the tile modes alone.
    if (mode != MODE_BITMAP && pal.colours == 0) {
        QPainter p(&image);
        p.setPen(Qt::black);
        p.drawText(3, 3 + p.fontMetrics().ascent(), "Il n'y a pas de palette");
        return image;
    }
    std::vector<u16> pixels;
    int width = 256;
    if (mode == MODE_BITMAP) {
        // Two bytes per pixel, low byte first, so this mode reads 128 KiB, twice the step between
        // list entries.
        pixels.resize(256 * 256);
        for (u32 i = 0; i < 256 * 256; i++)
            pixels[i] = (u16)(byte(2 * i) | byte(2 * i + 1) << 8);
    } else if (mode == MODE_256) {
        pixels.resize(256 * 256);
        // A tile is 64 bytes in a row, but its lines lie 256 pixels apart in the picture. Tile 33,
        // x 5, y 2 reads byte 2133 and writes pixel 10 * 256 + 13.
        for (u32 t = 0; t < 32 * 32; t++)
            for (u32 y = 0; y < 8; y++)
                for (u32 x = 0; x < 8; x++)
                    pixels[((t / 32) * 8 + y) * 256 + (t % 32) * 8 + x] =
                        pal.Colour((u32)page * 256 + byte(t * 64 + y * 8 + x));
    } else {
        width = 512;
        pixels.resize(512 * 256);
        for (u32 t = 0; t < 64 * 32; t++)
            for (u32 y = 0; y < 8; y++)
                for (u32 x = 0; x < 8; x++) {
                    const u8 b = byte(t * 32 + y * 4 + x / 2);
                    // The low half of a byte is the left pixel: 0xA3 gives 3, then 10. On page 2
                    // the latter is colour 42.
                    const u32 nibble = (x & 1) ? b >> 4 : b & 0xF;
                    pixels[((t / 64) * 8 + y) * 512 + (t % 64) * 8 + x] = pal.Colour((u32)page * 16 + nibble);
                }
    }
    QPainter p(&image);
    p.drawImage(0, 0, Graphics_Image(pixels.data(), width, 256));
    return image;
}

QImage TileViewWindow::Zoom() const {
    // The sheet is built anew, so the zoom follows the current memory and palette. A pixel becomes
    // a 10 by 10 square.
    return Sheet().copy(selX, selY, 8, 8).scaled(80, 80);
}
