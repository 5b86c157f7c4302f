/*
 * Displays the geometry engine's matrices and its four lights in two separate windows. Each
 * constructor builds its read-only widgets and ends with a Redraw, which fetches the present
 * values, formats them with the free functions and writes to a widget only when its content
 * differs. The widgets are the only copy of the values the windows keep, so the text and colour
 * getters report what was shown at the last redraw.
 */
#include "frontend/qt/tools/matrix_viewer.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstdio>

#include "inspect/engine_view.h"

namespace {
QPointer<MatrixViewWindow> matrixWindow;
QPointer<LightViewWindow> lightWindow;
const ToolCommand
    open1200({.id = 1200, .name = "matrix_viewer", .text = QT_TRANSLATE_NOOP("Commands", "行列ビューア")},
             [] { Tools_OpenSingle(matrixWindow); });
const ToolCommand
    open1300({.id = 1300, .name = "light_viewer", .text = QT_TRANSLATE_NOOP("Commands", "ライトビューア")},
             [] { Tools_OpenSingle(lightWindow); });
} // namespace

// The 12 low bits are the fraction: 4096 gives "1.0000" and -2048 gives "-0.5000". The value
// passes through a float, so very large ones are rounded to 24 significant bits.
QString Matrix_ElementText(s32 v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.4f", (double)((float)v * (1.0f / 4096.0f)));
    return text;
}

// The precision is a minimum digit count: 0x1F prints as "001f", while a word above 0xFFFF prints
// in full.
QString Light_ColorText(u32 word) {
    char text[16];
    std::snprintf(text, sizeof(text), "%.4x", word);
    return text;
}
QString Light_DirectionText(u32 word) {
    char text[16];
    std::snprintf(text, sizeof(text), "%.8x", word);
    return text;
}
// Five bits per channel, red lowest. Multiplying by 8 makes the brightest channel 248, so 0x7FFF
// gives (248, 248, 248).
QColor Light_Swatch(u32 word) {
    return QColor((int)(word & 0x1F) * 8, (int)((word >> 5) & 0x1F) * 8, (int)((word >> 10) & 0x1F) * 8);
}

MatrixViewWindow::MatrixViewWindow() : GraphicsView(tr("行列ビューア")) {
    auto* grid = new QGridLayout;
    const char* names[4] = {"Position", "Direction", "Projection", "Texture"};
    for (int g = 0; g < 4; g++) {
        auto* box = new QGroupBox(names[g], this);
        auto* cellsGrid = new QGridLayout(box);
        for (int k = 0; k < 16; k++) {
            cells[g][k] = new QLineEdit(box);
            cells[g][k]->setReadOnly(true);
            cells[g][k]->setMaximumWidth(90);
            cellsGrid->addWidget(cells[g][k], k / 4, k % 4);
        }
        // Only position and direction get a stack list; the array has no slot for the other two
        // groups.
        if (g < 2) {
            lists[g] = new QComboBox(box);
            // "Current" takes index 0, so stack entry i sits at index i + 1.
            lists[g]->addItem("Current");
            for (int i = 0; i < 32; i++)
                lists[g]->addItem(QString::number(i));
            cellsGrid->addWidget(lists[g], 4, 3);
            // This signal fires for a user's choice only, not for setCurrentIndex, which is why
            // SelectStackEntry redraws by itself.
            connect(lists[g], &QComboBox::activated, this, [this] { Redraw(); });
        }
        grid->addWidget(box, g / 2, g % 2);
    }
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    AddBottomRow(all, "OK");
    Redraw();
}

// The group must be 0 or 1. The list entry is a list index: 0 for the current matrix, 1 to 32 for
// stack entries 0 to 31.
void MatrixViewWindow::SelectStackEntry(int group, int listEntry) {
    lists[group]->setCurrentIndex(listEntry);
    Redraw();
}

QString MatrixViewWindow::Element(int group, int k) const {
    return cells[group][k]->text();
}

void MatrixViewWindow::Redraw() {
    // Matrix modes: 0 projection, 1 position, 2 direction, 3 texture.
    static const int MODE_OF_GROUP[4] = {1, 2, 0, 3};
    for (int g = 0; g < 4; g++) {
        s32 m[16];
        const int entry = g < 2 ? lists[g]->currentIndex() : 0;
        // Undoes the shift made by the "Current" item: list index 5 reads stack entry 4.
        if (entry > 0)
            Inspect_StackMatrix((u32)MODE_OF_GROUP[g], (u32)(entry - 1), m);
        else
            Inspect_Matrix((u32)MODE_OF_GROUP[g], m);
        for (int k = 0; k < 16; k++) {
            const QString t = Matrix_ElementText(m[k]);
            // Setting a text drops the user's selection in the field, so unchanged cells are left
            // alone and can still be copied from.
            if (cells[g][k]->text() != t) cells[g][k]->setText(t);
        }
    }
}

LightViewWindow::LightViewWindow() : GraphicsView(tr("ライトビューア")) {
    auto* grid = new QGridLayout;
    for (int i = 0; i < 4; i++) {
        auto* box = new QGroupBox(QString("Light%1").arg(i), this);
        auto* row = new QHBoxLayout(box);
        swatches[i] = new QLabel(box);
        swatches[i]->setFixedSize(24, 24);
        // A plain label does not paint its background; without this the palette colour set in
        // Redraw would not show.
        swatches[i]->setAutoFillBackground(true);
        colors[i] = new QLabel(box);
        directions[i] = new QLabel(box);
        row->addWidget(swatches[i]);
        row->addWidget(colors[i]);
        row->addWidget(directions[i]);
        grid->addWidget(box, i / 2, i % 2);
    }
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    AddBottomRow(all, "OK");
    Redraw();
}

QString LightViewWindow::ColorText(int light) const {
    return colors[light]->text();
}
// Read back from the label's palette, the same place Redraw stores it.
QColor LightViewWindow::SwatchColor(int light) const {
    return swatches[light]->palette().color(QPalette::Window);
}

void LightViewWindow::Redraw() {
    for (int i = 0; i < 4; i++) {
        const u32 colour = Inspect_LightColor((u32)i), direction = Inspect_LightVector((u32)i);
        if (directions[i]->text() != Light_DirectionText(direction))
            directions[i]->setText(Light_DirectionText(direction));
        if (colors[i]->text() != Light_ColorText(colour)) colors[i]->setText(Light_ColorText(colour));
        // This is a copy, so the label changes only when setPalette hands it back.
        QPalette pal = swatches[i]->palette();
        if (pal.color(QPalette::Window) != Light_Swatch(colour)) {
            pal.setColor(QPalette::Window, Light_Swatch(colour));
            swatches[i]->setPalette(pal);
        }
    }
}
