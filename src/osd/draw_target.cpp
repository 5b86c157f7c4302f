// The draw targets' own part (the clean flag, outlined text), the embedded fonts by name and the
// targets the system makes before start-up.
#include "osd/draw_target.h"

#include <agg_basics.h>
#include <agg_embedded_raster_fonts.h>
#include <agg_glyph_raster_bin.h>

#include <map>
#include <mutex>
#include <string>

// Two tables of 34 entries, the names here and the AGG font data below, are joined by index into a
// map that is filled once and only read after that. The text helpers measure a string glyph by
// glyph and pick a smaller font when it is too wide. Three targets are static objects; a one-time
// initialization chooses the screen target by pixel size, sets the pointers and gives the overlay
// its font. HudDrawTarget runs that initialization itself, so it may come first. Outlined text is
// nine plain text calls with changes of line colour between them.
const char* const osdFontNames[34] = {"gse4x6",
                                      "gse4x8",
                                      "gse5x7",
                                      "gse5x9",
                                      "gse6x9",
                                      "gse6x12",
                                      "gse7x11",
                                      "gse7x11_bold",
                                      "gse7x15",
                                      "gse7x15_bold",
                                      "gse8x16",
                                      "gse8x16_bold",
                                      "mcs11_prop",
                                      "mcs11_prop_condensed",
                                      "mcs12_prop",
                                      "mcs13_prop",
                                      "mcs5x10_mono",
                                      "mcs5x11_mono",
                                      "mcs6x10_mono",
                                      "mcs6x11_mono",
                                      "mcs7x12_mono_high",
                                      "mcs7x12_mono_low",
                                      "verdana12",
                                      "verdana12_bold",
                                      "verdana13",
                                      "verdana13_bold",
                                      "verdana14",
                                      "verdana14_bold",
                                      "verdana16",
                                      "verdana16_bold",
                                      "verdana17",
                                      "verdana17_bold",
                                      "verdana18",
                                      "verdana18_bold"};

namespace {

// Entry i must be the font that osdFontNames[i] names, as the map is filled by index. The order
// also decides between equal heights in Osd_FitFont. A new font needs an entry in both tables, and
// the bounds 34 and 33 in the loops move with them.
const agg::int8u* const FONT_DATA[34] = {agg::gse4x6,
                                         agg::gse4x8,
                                         agg::gse5x7,
                                         agg::gse5x9,
                                         agg::gse6x9,
                                         agg::gse6x12,
                                         agg::gse7x11,
                                         agg::gse7x11_bold,
                                         agg::gse7x15,
                                         agg::gse7x15_bold,
                                         agg::gse8x16,
                                         agg::gse8x16_bold,
                                         agg::mcs11_prop,
                                         agg::mcs11_prop_condensed,
                                         agg::mcs12_prop,
                                         agg::mcs13_prop,
                                         agg::mcs5x10_mono,
                                         agg::mcs5x11_mono,
                                         agg::mcs6x10_mono,
                                         agg::mcs6x11_mono,
                                         agg::mcs7x12_mono_high,
                                         agg::mcs7x12_mono_low,
                                         agg::verdana12,
                                         agg::verdana12_bold,
                                         agg::verdana13,
                                         agg::verdana13_bold,
                                         agg::verdana14,
                                         agg::verdana14_bold,
                                         agg::verdana16,
                                         agg::verdana16_bold,
                                         agg::verdana17,
                                         agg::verdana17_bold,
                                         agg::verdana18,
                                         agg::verdana18_bold};

// A function-local static is built on the first call, so the map exists even for a caller that
// runs during static initialization.
std::map<std::string, DrawFont>& FontMap() {
    static std::map<std::string, DrawFont> fonts;
    return fonts;
}

// The screen targets have no pixels of their own; the overlay has its zeroed 256 x 384.
alignas(32) u32 overlayPixels[256 * 384];
// The size matters without a buffer too, since the constructor sets the viewport from it. The
// strides are 256 x 4 = 1024 bytes here and 256 x 2 = 512 for the 16-bit target.
DrawTargetRgba32 screenTarget32(nullptr, 256, 384, 1024);
DrawTargetRgb16 screenTarget16(nullptr, 256, 384, 512);
// Static storage starts zeroed, which agrees with a target that starts out clean.
DrawTargetRgba32 overlayTarget(overlayPixels, 256, 384, 1024);
DrawTarget* guiTarget = nullptr;
DrawTarget* hudTarget = nullptr;

void Osd_LoadFonts() {
    for (int i = 0; i < 34; i++)
        FontMap()[osdFontNames[i]] = FONT_DATA[i];
}

} // namespace

// Entry 0 is provisional: Osd_InitDrawTargets picks again, and a pixel size other than 2 or 4
// leaves this one in place.
DrawTarget* DrawTargetTable[2] = {&screenTarget32, &overlayTarget};
int ScreenBytesPerPixel = 4;

// Adds up the widths one character at a time, so that a character outside the font can be skipped.
// A null font or text has width 0.
int Osd_TextWidth(DrawFont font, const char* text) {
    if (!font || !text) return 0;
    agg::glyph_raster_bin<agg::int8u> glyph(font);
    const unsigned first = font[2], count = font[3];
    int width = 0;
    for (const char* c = text; *c; ++c) {
        // The cast keeps codes from 128 up positive where char is signed; the zero ends the
        // one-character string that width() walks.
        const unsigned char one[2] = {(unsigned char)*c, 0};
        // AGG finds a glyph by code minus first without checking it, so the range test comes
        // before the call. With first 32 and count 96, codes 32 to 127 are counted.
        if (one[0] >= first && one[0] < first + count) width += (int)glyph.width(one);
    }
    return width;
}

DrawFont Osd_FitFont(DrawFont font, const char* text, int room) {
    if (!font || Osd_TextWidth(font, text) <= room) return font;
    DrawFont best = nullptr;
    for (int i = 33; i >= 0; i--) {
        const DrawFont f = FONT_DATA[i];
        // Say the given font is 16 high and its text too wide. Fonts 17 high are skipped, the
        // first 14 high that fits is kept, a later 14 is passed over and a later 15 that fits
        // replaces it. The cheap height tests spare most of the measuring.
        if (f[0] > font[0] || (best && f[0] <= best[0]) || Osd_TextWidth(f, text) > room) continue;
        best = f;
    }
    return best ? best : font;
}

DrawFont Osd_FindFont(const char* name) {
    static std::once_flag loaded;
    std::call_once(loaded, Osd_LoadFonts);
    // A std::string must not be built from null, hence the substitute for a null name.
    const auto it = FontMap().find(name ? name : "");
    return it == FontMap().end() ? nullptr : it->second;
}

// The offsets are added before the effective transform, so the outline is one pixel wide at scale
// 1 and the shift grows with the scale.
void DrawTarget::textOutlined(double x, double y, const char* string) {
    clean = false;
    // The channel sum picks the outline: white gives 765 and a black outline, (40, 40, 40) gives
    // 120 and an outline of (215, 215, 215).
    const DrawColor saved = getLineColor();
    // The outline as translucent as the text: a fading text leaves no opaque outline behind.
    if (saved.r + saved.g + saved.b >= 192)
        lineColor(0, 0, 0, saved.a);
    else
        lineColor(255 - saved.r, 255 - saved.g, 255 - saved.b, saved.a);
    static constexpr int OFFSETS[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                          {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    for (const auto& o : OFFSETS)
        text(x + o[0], y + o[1], string);
    // The text itself goes last, in its own colour, to lie over the eight shifted copies.
    lineColor(saved);
    text(x, y, string);
}

void Osd_InitDrawTargets() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Osd_FindFont has a once_flag of its own, so this nested call does not wait on the one
        // running now.
        Osd_FindFont(""); // loads the font map
        // Read in this single run, so the pixel size must be set before the first use of a target;
        // a later change has no effect.
        if (ScreenBytesPerPixel == 2)
            DrawTargetTable[0] = &screenTarget16;
        else if (ScreenBytesPerPixel == 4)
            DrawTargetTable[0] = &screenTarget32;
        guiTarget = DrawTargetTable[0];
        hudTarget = DrawTargetTable[1];
        hudTarget->setFont("verdana18_bold");
    });
}

DrawTarget& HudDrawTarget() {
    // hudTarget is null until this has run.
    Osd_InitDrawTargets();
    return *hudTarget;
}
