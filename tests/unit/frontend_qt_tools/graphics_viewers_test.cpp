// The graphics viewers on the console's memories: palette squares and tile sheets computed from
// the hardware's colour and tile layouts, the BG map and OAM texts, the matrix and light texts.
#include <gtest/gtest.h>

#include <QComboBox>

#include "core/MMU.h"
#include "core/spi.h"
#include "frontend/qt/tools/map_viewer.h"
#include "frontend/qt/tools/matrix_viewer.h"
#include "frontend/qt/tools/oam_viewer.h"
#include "frontend/qt/tools/palette_viewer.h"
#include "frontend/qt/tools/tile_viewer.h"
#include "gfx3d/gfx3d.h"
#include "unit/frontend_qt_tools/console_fixture.h"
#include "unit/frontend_qt_tools/qt_app.h"

namespace {
QRgb Widened(u16 c) {
    auto w = [](u32 v) { return (int)((v << 3) | (v >> 2)); };
    return qRgb(w(c & 31), w((c >> 5) & 31), w((c >> 10) & 31));
}
} // namespace

class GraphicsViewTest : public ConsoleTest {};

TEST_F(GraphicsViewTest, PaletteSquaresShowTheColoursOfThePalette) {
    ToolTestApp();
    Mmu_Write16_Arm9(0x05000000, 0x7FFF);           // engine A BG colour 0: white
    Mmu_Write16_Arm9(0x05000000 + 17 * 2, 0x001F);  // colour 17: pure red
    Mmu_Write16_Arm9(0x05000600 + 255 * 2, 0x03E0); // engine B OBJ colour 255: green
    PaletteViewWindow w;
    QImage grid = w.Grid();
    EXPECT_EQ(grid.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(grid.pixel(11 * 1 + 5, 11 * 1 + 5), qRgb(255, 0, 0)); // row 1, column 1
    EXPECT_NE(grid.pixel(10, 0), qRgb(255, 255, 255));              // the gap between squares
    EXPECT_FALSE(w.PageBarShown());
    w.SelectPalette(3);
    EXPECT_EQ(w.Grid().pixel(11 * 15 + 9, 11 * 15 + 9), Widened(0x03E0));
    // An extended slot without VRAM: no squares, the page label as it was.
    w.SelectPalette(4);
    EXPECT_TRUE(w.PageBarShown());
    w.StepPage(20);
    EXPECT_EQ(w.Page(), 15);
    const QString before = w.PageText();
    grid = w.Grid();
    EXPECT_NE(grid.pixel(5, 30), Widened(0)); // no black squares of colour 0
    EXPECT_EQ(w.PageText(), before);
}

TEST_F(GraphicsViewTest, TileSheetsFollowTheTileLayoutAndClicksPickTiles) {
    ToolTestApp();
    Mmu_Write8_Arm9(0x04000240, 0x80); // bank A in the LCDC window at 0x06800000
    // Direct colour: pixel (5, 1) of the 256 x 256 sheet.
    Mmu_Write16_Arm9(0x06800000 + (1 * 256 + 5) * 2, 0x001F);
    TileViewWindow w;
    QStringList names;
    for (QComboBox* list : w.findChildren<QComboBox*>())
        for (int i = 0; i < list->count(); i++)
            names << list->itemText(i);
    EXPECT_TRUE(names.contains("A-BG - 0x6000000"));
    EXPECT_TRUE(names.contains("B-OBJ- 0x6610000"));
    w.SelectVram(16);
    EXPECT_EQ(names.indexOf("LCD - 0x6800000") >= 0, true);
    EXPECT_EQ(w.VramAddress(), 0x06800000u);
    EXPECT_EQ(w.Sheet().pixel(5, 1), qRgb(255, 0, 0));
    // 16 colours: tile 65 (row 1, column 1 of 64), its line 2, texel 3 = the high nibble of byte 1.
    for (u32 i = 0; i < 16; i++)
        Mmu_Write16_Arm9(0x05000000 + i * 2, (u16)(i * 0x0421));
    Mmu_Write16_Arm9(0x05000000 + (2 * 16 + 9) * 2, 0x7C00); // palette 2, colour 9: blue
    Mmu_Write16_Arm9(0x06800000 + 65 * 32 + 2 * 4, 0x9000);  // byte 1 = 0x90: texel 3 is 9
    w.SetMode(TileViewWindow::MODE_16);
    w.StepPage(2);
    EXPECT_EQ(w.Sheet().pixel(8 + 3, 8 + 2), Widened(0x7C00));
    EXPECT_EQ(w.Sheet().pixel(8 + 2, 8 + 2), Widened(0)); // texel 2: colour 0 of palette 2 (0x0000)
    w.ClickSheet(300, 20);
    EXPECT_EQ(w.TileLabel(), "Tile num : 0xA5");
    // A BG extended slot: 256 colours only, the 16-colour button hidden.
    w.SelectPalette(5);
    EXPECT_EQ(w.Mode(), TileViewWindow::MODE_256);
    EXPECT_FALSE(w.SixteenShown());
    w.ClickSheet(300, 20); // past the 256-colour sheet: nothing picked
    EXPECT_EQ(w.TileLabel(), "Tile num : 0xA5");
    w.SelectPalette(12); // a sprite slot leaves the button as it is
    EXPECT_FALSE(w.SixteenShown());
    w.SelectPalette(0);
    EXPECT_TRUE(w.SixteenShown());
    Mmu_Write8_Arm9(0x04000240, 0);
}

TEST_F(GraphicsViewTest, MapTextsFromTheEnginesRegisters) {
    spi.power.engineBEnable = 1;                           // engine B's registers take writes
    Mmu_Write32_Arm9(0x04001000, 0x01010400 | 5);          // engine B: BG mode 5, BG2 on, "character base 1"
    Mmu_Write16_Arm9(0x0400100C, (2 << 2) | (3 << 8) | 2); // BG2: character base 2, screen base 3, prio 2
    const auto t = MapView_Texts(1, 2);
    EXPECT_EQ(t[0], "5 01010405, 0000030A");
    EXPECT_EQ(t[1], "normal 16");
    EXPECT_EQ(t[2], "2");
    EXPECT_EQ(t[3], "true");
    EXPECT_EQ(t[4], "0x06218000");
    EXPECT_EQ(t[5], "0x06201800");
    EXPECT_EQ(t[7], "useless");
    Mmu_Write16_Arm9(0x0400100C, 0x80);
    EXPECT_EQ(MapView_Texts(1, 2)[1], "normal 256");
    Mmu_Write32_Arm9(0x04001000, 0x40000405);
    EXPECT_EQ(MapView_Texts(1, 2)[1], "extended slot 2");
    Mmu_Write32_Arm9(0x04001000, 0);
}

TEST(OamViewTexts, AttributesAsText) {
    OamViewTexts t = OamView_Texts(7, (1 << 13) | (2 << 10) | 30, 500 | (3u << 14), (2 << 10) | 0x123);
    EXPECT_EQ(t.field[0], "OAM : 7");
    EXPECT_EQ(t.field[1], "OBJ Window");
    EXPECT_EQ(t.field[2], "0123");
    EXPECT_EQ(t.field[3], "256 colors");
    EXPECT_EQ(t.field[4], "2");
    EXPECT_EQ(t.field[5], "-12 x 30");
    EXPECT_EQ(t.field[6], "64 x 64");
    EXPECT_EQ(t.maxZoom, 2);
    t = OamView_Texts(0, 1 << 9, 0, 3 << 12);
    EXPECT_EQ(t.field[9], "INVISIBLE");
    EXPECT_EQ(t.field[3], "16 colors: 3");
    EXPECT_EQ(OamView_Texts(0, 0, (1 << 12) | (1 << 13), 0).field[9], "H FLIP V FLIP");
    t = OamView_Texts(0, (1 << 8) | (1 << 9) | (3u << 14), 5 << 9, 0);
    EXPECT_EQ(t.field[9], "Rot param : 5");
    EXPECT_EQ(t.field[10], "Double size");
    EXPECT_EQ(t.field[6], "- x -");
    EXPECT_EQ(t.width, 0);
}

TEST(MatrixAndLightTexts, Values) {
    EXPECT_EQ(Matrix_ElementText(4096), "1.0000");
    EXPECT_EQ(Matrix_ElementText(0), "0.0000");
    EXPECT_EQ(Matrix_ElementText(-2048), "-0.5000");
    EXPECT_EQ(Light_ColorText(0x8000001F), "8000001f");
    EXPECT_EQ(Light_ColorText(0x001F), "001f");
    EXPECT_EQ(Light_DirectionText(0x1FF), "000001ff");
    EXPECT_EQ(Light_Swatch(0x8000001F), QColor(248, 0, 0));
}

TEST_F(GraphicsViewTest, MatrixViewerShowsTheCurrentMatricesAndStackEntries) {
    ToolTestApp();
    s32 identity[16] = {};
    for (int i = 0; i < 4; i++)
        identity[i * 5] = 4096;
    Gfx3D_SetStackMatrix(1, 5, identity);
    MatrixViewWindow w;
    w.show();
    w.SelectStackEntry(0, 6); // "5"
    EXPECT_EQ(w.Element(0, 0), "1.0000");
    EXPECT_EQ(w.Element(0, 1), "0.0000");
    EXPECT_EQ(w.Element(0, 15), "1.0000");
    Gfx3D_CmdLightColor(0x8000001F | (2u << 30));
    LightViewWindow l;
    EXPECT_EQ(l.ColorText(2), "8000001f");
    EXPECT_EQ(l.SwatchColor(2), QColor(248, 0, 0));
}

TEST_F(GraphicsViewTest, OamViewerDrawsTheSpriteLayerFramesTheSpriteAndZoomsIt) {
    ToolTestApp();
    Mmu_Write8_Arm9(0x04000241, 0x82); // bank B: engine A sprites at 0x06400000
    for (int i = 0; i < 128; i++)
        Mmu_Write16_Arm9(0x07000000 + i * 8, 0x0200); // hidden
    Mmu_Write16_Arm9(0x05000200 + 1 * 2, 0x7C00);     // sprite colour 1: blue
    for (u32 i = 0; i < 16; i++)
        Mmu_Write16_Arm9(0x06400000 + i * 2, 0x1111); // tile 0: colour 1 everywhere
    Mmu_Write16_Arm9(0x07000000, 30);                 // sprite 0: 8 x 8 at (40, 30)
    Mmu_Write16_Arm9(0x07000002, 40);
    Mmu_Write16_Arm9(0x07000004, 0);
    OamViewWindow w;
    const QImage layer = w.Layer();
    const QRgb blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0), background = qRgb(123, 198, 255);
    EXPECT_EQ(layer.pixel(43, 33), blue);
    EXPECT_EQ(layer.pixel(40, 30), red); // the frame, over the sprite's corner
    EXPECT_EQ(layer.pixel(47, 37), red);
    EXPECT_EQ(layer.pixel(39, 30), background);
    EXPECT_EQ(layer.pixel(48, 33), background);
    EXPECT_EQ(w.Text(5), "40 x 30");
    EXPECT_EQ(w.Text(6), "8 x 8");
    // 2x: 16 x 16 in the middle of the 128 x 128 box, without the frame; 16x fills the box.
    QImage zoom = w.Zoom();
    EXPECT_EQ(zoom.pixel(56, 56), blue);
    EXPECT_EQ(zoom.pixel(71, 71), blue);
    EXPECT_EQ(zoom.pixel(55, 56), background);
    w.SetScale(16);
    zoom = w.Zoom();
    EXPECT_EQ(zoom.pixel(0, 0), blue);
    EXPECT_EQ(zoom.pixel(127, 127), blue);
    Mmu_Write8_Arm9(0x04000241, 0);
}
