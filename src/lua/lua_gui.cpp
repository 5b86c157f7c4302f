/*
 * Implements the Lua gui functions and the software renderer behind them: pixels, lines, boxes,
 * text and gd images blended into a 32-bit surface. A drawing call that uses the surface takes a
 * fresh copy of it, its clip and the origin from ResetClip, then blends through LuaGui_BlendColor,
 * directly or by way of a LuaGui_Draw routine. Script colors travel as 0xRRGGBBAA while surfaces
 * store 0xAARRGGBB, and the blend converts between them. Clips are half-open: the right and bottom
 * limits lie outside. Pixel reads and screenshots look at the picture source, not at the surface
 * drawn on.
 */
#include "lua/lua_gui.h"

#include <strings.h>

#include <agg_embedded_raster_fonts.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "lua/lua_host.h"
#include "lua/lua_libs.h"
#include "osd/draw_target.h"
#include "osd/osd.h"

namespace {

// Null until LuaGui_SetPictureSource is called; until then reads give black.
LuaGuiPictureSource pictureSource = nullptr;

struct NamedColor {
    const char* name;
    u32 value;
};
// Matched without regard to case. "clear" has alpha 0 and so draws nothing.
constexpr NamedColor COLOR_NAMES[15] = {
    {"white", 0xFFFFFFFF},      {"black", 0x000000FF},  {"clear", 0x00000000},  {"gray", 0x7F7F7FFF},
    {"grey", 0x7F7F7FFF},       {"red", 0xFF0000FF},    {"orange", 0xFF7F00FF}, {"yellow", 0xFFFF00FF},
    {"chartreuse", 0x7FFF00FF}, {"green", 0x00FF00FF},  {"teal", 0x00FF7FFF},   {"cyan", 0x00FFFFFF},
    {"blue", 0x0000FFFF},       {"purple", 0x7F00FFFF}, {"magenta", 0xFF00FFFF}};

// The glyphs of a 5 x 9 raster font, rows 1-8, one column to the right.
struct FontTable {
    // Glyphs are tiled 8 to a band of 64 bytes, one byte per glyph row, lowest bit leftmost. For
    // 'A' (65) g is 33, so its rows sit at 257, 265, 273 and so on.
    u8 bytes[768] = {};
    FontTable() {
        const u8* f = agg::gse5x9;
        const int height = f[0], first = f[2], count = f[3];
        for (int code = 32; code < 128; code++) {
            const int i = code - first;
            if (i < 0 || i >= count) continue;
            const int offset = f[4 + i * 2] | (f[5 + i * 2] << 8);
            const u8* glyph = f + 4 + count * 2 + offset;
            const int width = glyph[0];
            const int g = code - 32;
            for (int row = 0; row < 8 && row + 1 < height; row++) {
                const u8 bits = glyph[1 + row + 1];
                u8 out = 0;
                // Source bits run from 0x80 at the left. Column c moves to bit c + 1, so 0x80
                // becomes 0x02 and column 0 stays blank.
                for (int c = 0; c < width && c + 1 < 5; c++)
                    if (bits & (0x80 >> c)) out |= (u8)(1 << (c + 1));
                bytes[(g / 8) * 64 + row * 8 + g % 8] = out;
            }
        }
    }
};
const FontTable fontTable;

// Callers must keep to codes 32 to 127 and rows 0 to 7, the range of the table.
u8 GlyphRow(int code, int row) {
    const int g = code - 32;
    return fontTable.bytes[(g / 8) * 64 + row * 8 + g % 8];
}

// With no current script a shared default context stands in, so callers need no null test;
// settings written to it stay there for later calls.
LuaScriptContext& Ctx() {
    static LuaScriptContext none;
    LuaScriptContext* c = LuaHost_Current();
    return c ? *c : none;
}

// The working copy of one call: the script's buffer, origin and clip.
struct GuiState {
    LuaGuiSurface surface;
    int originX, originY;
};
// The clip is copied, not referenced, so halving it for one call leaves the script's own clip
// alone.
GuiState ResetClip() {
    LuaScriptContext& c = Ctx();
    GuiState g;
    // Taking the overlay's pixels marks it drawn on: the next frame starts from a wiped overlay.
    u32* overlay = LuaGui_OverlayPixels();
    g.surface.pixels = c.guiPixels ? c.guiPixels : overlay;
    g.surface.width = c.guiWidth;
    std::memcpy(g.surface.clip, c.guiClip, sizeof(g.surface.clip));
    g.originX = c.guiOrigin[0];
    g.originY = c.guiOrigin[1];
    return g;
}

// The sign of the script's own y, before the origin is added, picks the half: above 0 the lower,
// below 0 the upper, and 0 keeps both. A clip of rows 0 to 384 becomes 192 to 384 for y = 5.
void RestrictToScreen(GuiState& g, int y) {
    const int mid = (g.surface.clip[1] + g.surface.clip[3]) >> 1;
    if (y > 0) g.surface.clip[1] = mid;
    if (y < 0) g.surface.clip[3] = mid;
}

// Takes 64-bit coordinates because script values may sit at the 32-bit limits before the origin is
// added.
bool Inside(const LuaGuiSurface& s, s64 x, s64 y) {
    return x >= s.clip[0] && x < s.clip[2] && y >= s.clip[1] && y < s.clip[3];
}

void Blend(const LuaGuiSurface& s, s64 x, s64 y, u32 color) {
    if (Inside(s, x, y)) LuaGui_BlendColor(s.pixels[y * s.width + x], color);
}

// Rejects only what lies wholly beyond one side, so a diagonal line passing a corner outside the
// clip still gets through; for a box the test is exact.
bool LineTouchesClip(const LuaGuiSurface& s, s64 x1, s64 y1, s64 x2, s64 y2) {
    return !((x1 < s.clip[0] && x2 < s.clip[0]) || (x1 >= s.clip[2] && x2 >= s.clip[2]) ||
             (y1 < s.clip[1] && y2 < s.clip[1]) || (y1 >= s.clip[3] && y2 >= s.clip[3]));
}

// An opacity or alpha strength, truncated; NaN and below 0 give 0. Above 2^20 every alpha it
// scales is opaque already, so it stops there (and its products stay in range).
int SaturatedStrength(double v) {
    return v > 0 ? (int)std::min(v, (double)(1 << 20)) : 0;
}

// A coordinate beyond the 32-bit range stays beyond it (far outside the picture).
int CheckInt(lua_State* L, int i) {
    return (int)std::clamp<lua_Integer>(luaL_checkinteger(L, i), INT32_MIN, INT32_MAX);
}

int GuiPixel(lua_State* L) {
    if (LuaGui_DeferIfOutsideFrame(L)) return 0;
    GuiState g = ResetClip();
    const s64 x = (s64)CheckInt(L, 1) + g.originX, y = (s64)CheckInt(L, 2) + g.originY;
    const u32 color = LuaGui_ApplyOpacity(ParseLuaColor(L, 3, 0xFFFFFFFF));
    Blend(g.surface, x, y, color);
    return 0;
}

int GuiLine(lua_State* L) {
    if (LuaGui_DeferIfOutsideFrame(L)) return 0;
    GuiState g = ResetClip();
    const int x1 = CheckInt(L, 1), y1 = CheckInt(L, 2), x2 = CheckInt(L, 3), y2 = CheckInt(L, 4);
    const u32 color = LuaGui_ApplyOpacity(ParseLuaColor(L, 5, 0xFFFFFFFF));
    // Leaving out the first pixel lets joined segments share a corner without blending a
    // translucent color there twice.
    const bool skipFirst = lua_toboolean(L, 6) != 0;
    RestrictToScreen(g, y1);
    const s64 ax = (s64)x1 + g.originX, ay = (s64)y1 + g.originY, bx = (s64)x2 + g.originX,
              by = (s64)y2 + g.originY;
    if (!LineTouchesClip(g.surface, ax, ay, bx, by)) return 0;
    LuaGui_DrawLine(g.surface, ax, ay, bx, by, !skipFirst, color);
    return 0;
}

int GuiBox(lua_State* L) {
    if (LuaGui_DeferIfOutsideFrame(L)) return 0;
    GuiState g = ResetClip();
    const int x1 = CheckInt(L, 1), y1 = CheckInt(L, 2), x2 = CheckInt(L, 3), y2 = CheckInt(L, 4);
    const u32 fill = LuaGui_ApplyOpacity(ParseLuaColor(L, 5, 0xFFFFFF3F));
    // The default outline is the fill's color at full alpha, scaled by the opacity in its own
    // right: at opacity 128 the default fill alpha 0x3F becomes 31 and the outline's becomes 128.
    const u32 outline = LuaGui_ApplyOpacity(ParseLuaColor(L, 6, fill | 0xFF));
    RestrictToScreen(g, y1);
    const s64 ax = (s64)x1 + g.originX, ay = (s64)y1 + g.originY, bx = (s64)x2 + g.originX,
              by = (s64)y2 + g.originY;
    if (!LineTouchesClip(g.surface, ax, ay, bx, by)) return 0;
    LuaGui_DrawBox(g.surface, ax, ay, bx, by, fill, outline);
    return 0;
}

int GuiText(lua_State* L) {
    if (LuaGui_DeferIfOutsideFrame(L)) return 0;
    GuiState g = ResetClip();
    const int x = CheckInt(L, 1), y = CheckInt(L, 2);
    const char* text = LuaHost_FormatPrintArgs(L, 3);
    const u32 color = LuaGui_ApplyOpacity(ParseLuaColor(L, 4, 0xFFFFFFFF));
    const u32 outline = LuaGui_ApplyOpacity(ParseLuaColor(L, 5, 0x000000FF));
    // 16-bit pen coordinates: the sum wraps as they do.
    LuaGui_DrawText(g.surface, text, std::strlen(text), (int)(s16)((s64)x + g.originX),
                    (int)(s16)((s64)y + g.originY), color, outline);
    return 0;
}

int GuiOsdText(lua_State* L) {
    const int x = CheckInt(L, 1), y = CheckInt(L, 2);
    const char* text = LuaHost_FormatPrintArgs(L, 3);
    // The text goes in as an argument, not as the format, so a percent sign in it prints as
    // itself.
    Osd_DrawTextAt(x, y, "%s", text);
    return 0;
}

int GuiGetPixel(lua_State* L) {
    GuiState g = ResetClip();
    const int* c = g.surface.clip;
    // A point outside the clip reads the nearest pixel on its edge: with columns 0 to 256, x = 300
    // reads column 255.
    const int x = (int)std::clamp<s64>((s64)CheckInt(L, 1) + g.originX, c[0], c[2] - 1);
    const int y = (int)std::clamp<s64>((s64)CheckInt(L, 2) + g.originY, c[1], c[3] - 1);
    const u32* picture = pictureSource ? pictureSource() : nullptr;
    const u32 p =
        picture && x >= 0 && x < OVERLAY_WIDTH && y >= 0 && y < OVERLAY_HEIGHT ? picture[y * 256 + x] : 0;
    lua_pushinteger(L, (p >> 16) & 0xFF);
    lua_pushinteger(L, (p >> 8) & 0xFF);
    lua_pushinteger(L, p & 0xFF);
    return 3;
}

int GuiGdScreenshot(lua_State* L) {
    GuiState g = ResetClip();
    int* c = g.surface.clip;
    int which = 0; // 1 lower, -1 upper
    // true, a positive number and "bottom" choose the lower half; false, a negative number and
    // "top" the upper. Other values, nil included, take the whole clip.
    switch (lua_type(L, 1)) {
    case LUA_TBOOLEAN:
        which = lua_toboolean(L, 1) ? 1 : -1;
        break;
    case LUA_TNUMBER: {
        const lua_Number n = lua_tonumber(L, 1);
        which = n > 0 ? 1 : n < 0 ? -1 : 0;
        break;
    }
    case LUA_TSTRING:
        which = strcasecmp(lua_tostring(L, 1), "top") == 0      ? -1
                : strcasecmp(lua_tostring(L, 1), "bottom") == 0 ? 1
                                                                : 0;
        break;
    default:
        break;
    }
    if (which > 0) c[1] = (c[1] + c[3]) / 2;
    if (which < 0) c[3] = (c[1] + c[3]) / 2;
    const int left = std::max(c[0], 0), top = std::max(c[1], 0);
    const int right = std::min(c[2], OVERLAY_WIDTH), bottom = std::min(c[3], OVERLAY_HEIGHT);
    const int w = std::max(right - left, 0), h = std::max(bottom - top, 0);
    const u32* picture = pictureSource ? pictureSource() : nullptr;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    // The gd true-color header: signature, width and height with the high byte first, the
    // true-color flag, and -1 for no transparent color. Four bytes a pixel follow, so 256 x 192
    // gives 11 + 196608 bytes.
    const u8 header[11] = {0xFF, 0xFE, (u8)(w >> 8), (u8)w, (u8)(h >> 8), (u8)h, 1, 0xFF, 0xFF, 0xFF, 0xFF};
    luaL_addlstring(&b, reinterpret_cast<const char*>(header), sizeof(header));
    for (int y = top; y < bottom; y++) {
        for (int x = left; x < right; x++) {
            const u32 p = picture ? picture[y * 256 + x] : 0;
            // Alpha in gd images runs the other way round: 0 is opaque.
            const char px[4] = {0, (char)(p >> 16), (char)(p >> 8), (char)p};
            luaL_addlstring(&b, px, 4);
        }
    }
    luaL_pushresult(&b);
    return 1;
}

int GuiGdOverlay(lua_State* L) {
    if (LuaGui_DeferIfOutsideFrame(L)) return 0;
    GuiState g = ResetClip();
    s64 dx = 0, dy = 0;
    int imageArg = 1;
    // lua_type, unlike lua_isnumber, does not take a string of digits for a number, so an image
    // string cannot be mistaken for a coordinate.
    if (lua_type(L, 1) == LUA_TNUMBER) {
        dx = CheckInt(L, 1);
        imageArg = 2;
        if (lua_type(L, 2) == LUA_TNUMBER) {
            dy = CheckInt(L, 2);
            imageArg = 3;
        }
    }
    size_t size;
    const u8* img = reinterpret_cast<const u8*>(luaL_checklstring(L, imageArg, &size));
    if (size < 11) return luaL_error(L, "gdoverlay: the image is shorter than its header.");
    const int imgW = (img[2] << 8) | img[3], imgH = (img[4] << 8) | img[5];
    const bool trueColor = img[1] == 0xFE;
    if (trueColor != (img[6] != 0)) return luaL_error(L, "gdoverlay: inconsistent color type.");
    // The palette form has 7 bytes of signature, size and type, 2 of color count, 4 of transparent
    // index and 256 entries of 4 bytes, 1037 in sum; its entries therefore start at 13.
    const size_t pixelStart = trueColor ? 11 : 1037;
    const size_t need = pixelStart + (size_t)imgW * imgH * (trueColor ? 4 : 1);
    // The image must hold every pixel its header claims.
    if (size < need) return luaL_error(L, "gdoverlay: the image is shorter than its size says.");
    s64 sx = 0, sy = 0, w = imgW, h = imgH;
    int alphaArg = imageArg + 1;
    // A single value after the image is an alpha factor. Two or more start a source rectangle,
    // which then needs its four numbers, or luaL_checkinteger raises an error.
    if (lua_gettop(L) - imageArg >= 2) {
        sx = CheckInt(L, imageArg + 1);
        sy = CheckInt(L, imageArg + 2);
        w = CheckInt(L, imageArg + 3);
        h = CheckInt(L, imageArg + 4);
        alphaArg = imageArg + 5;
    }
    double strength = Ctx().guiOpacity;
    if (lua_type(L, alphaArg) == LUA_TNUMBER) strength *= lua_tonumber(L, alphaArg);
    const int hStrength = SaturatedStrength(strength);
    if (hStrength <= 0) return 0;
    u8 alphaTable[256] = {};
    // Turns gd alpha, 0 opaque to 127 clear, into 255 to 0 and scales it: at strength 255, 64
    // gives 127 and 127 gives 0. Entries from 128 up stay 0.
    for (int a = 0; a < 128; a++)
        alphaTable[a] = (u8)std::clamp((255 - (2 * a | (a & 1))) * hStrength / 255, 0, 255);
    u32 palette[256] = {};
    if (!trueColor) {
        for (int i = 0; i < 256; i++) {
            const u8* e = img + 13 + i * 4;
            palette[i] = ((u32)e[0] << 24) | ((u32)e[1] << 16) | ((u32)e[2] << 8) | alphaTable[e[3]];
        }
    }
    dx += g.originX;
    dy += g.originY;
    // A negative source start moves the destination instead of reading before the image: sx = -4,
    // w = 16, dx = 10 becomes sx = 0, w = 12, dx = 14.
    if (sx < 0) {
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    // Together with the size test above, this keeps each pixel index within the image data.
    w = std::min<s64>(w, imgW - sx);
    h = std::min<s64>(h, imgH - sy);
    if (w <= 0 || h <= 0) return 0;
    // The rows and columns inside the clip, its last row and column included.
    const int* c = g.surface.clip;
    // The clip expressed in rows of the copied part: dy = -10 with the clip's top at 0 starts at
    // row 10. The loops then need no test per pixel.
    const s64 firstRow = std::max<s64>(0, c[1] - dy), endRow = std::min<s64>(h, c[3] - dy);
    const s64 firstColumn = std::max<s64>(0, c[0] - dx), endColumn = std::min<s64>(w, c[2] - dx);
    for (s64 j = firstRow; j < endRow; j++) {
        const s64 y = dy + j;
        for (s64 i = firstColumn; i < endColumn; i++) {
            const s64 x = dx + i;
            const size_t at = (size_t)(sy + j) * imgW + (size_t)(sx + i);
            u32 color;
            if (trueColor) {
                const u8* p = img + pixelStart + at * 4;
                color = ((u32)p[1] << 24) | ((u32)p[2] << 16) | ((u32)p[3] << 8) | alphaTable[p[0]];
            } else {
                color = palette[img[pixelStart + at]];
            }
            LuaGui_BlendColor(g.surface.pixels[y * g.surface.width + x], color);
        }
    }
    return 0;
}

int GuiOpacity(lua_State* L) {
    // 1 is normal strength, stored as 255, and 0.5 is stored as 127. Values above 1 are kept and
    // make translucent colors denser.
    Ctx().guiOpacity = SaturatedStrength(luaL_checknumber(L, 1) * 255);
    return 0;
}
int GuiTransparency(lua_State* L) {
    // Sets the same field on a scale from 0, opaque, to 4, invisible: 2 gives 127.5, stored as
    // 127.
    Ctx().guiOpacity = SaturatedStrength((4 - luaL_checknumber(L, 1)) * 63.75);
    return 0;
}
int GuiParseColor(lua_State* L) {
    const u32 c = ParseLuaColor(L, 1, 0);
    lua_pushinteger(L, c >> 24);
    lua_pushinteger(L, (c >> 16) & 0xFF);
    lua_pushinteger(L, (c >> 8) & 0xFF);
    lua_pushinteger(L, c & 0xFF);
    return 4;
}
int GuiSetLayerMask(lua_State* L) {
    // Both masks are read before a layer changes, so a bad second argument raises its error with
    // the settings untouched. Bit n switches layer n: 27 turns off layer 2 alone.
    const u32 masks[2] = {(u32)luaL_checkinteger(L, 1), (u32)luaL_checkinteger(L, 2)};
    for (int e = 0; e < 2; e++)
        for (int layer = 0; layer < 5; layer++)
            coreSettings.layerEnabled[e][layer] = (masks[e] >> layer) & 1;
    return 0;
}
int GuiRegister(lua_State* L) {
    return LuaHost_RegisterCallback(L, CALL_AFTEREMULATIONGUI);
}
int GuiRedraw(lua_State* L) {
    // Looked up through the global table at each call, so a script's own replacement of emu.redraw
    // is the one that runs. Returning 0 discards the table left on the stack.
    lua_getglobal(L, "emu");
    lua_getfield(L, -1, "redraw");
    lua_call(L, 0, 0);
    return 0;
}

} // namespace

int LuaGui_Popup(lua_State* L);

u32* LuaGui_OverlayPixels() {
    return reinterpret_cast<u32*>(HudDrawTarget().layer()->Buffer().pixels);
}

void LuaGui_SetPictureSource(LuaGuiPictureSource source) {
    pictureSource = source;
}

const u8* LuaGui_Font() {
    return fontTable.bytes;
}

// Gives 0xRRGGBBAA. A missing argument, nil or an unknown name yields defaultColor, while a
// function yields a fully clear color.
u32 ParseLuaColor(lua_State* L, int index, u32 defaultColor) {
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
        return (u32)(s64)lua_tointeger(L, index);
    case LUA_TSTRING: {
        const char* s = lua_tostring(L, index);
        if (s[0] == '#') {
            const size_t n = std::strlen(s + 1);
            u32 v = 0;
            for (size_t i = 0; i < n && i < 8; i++) {
                const char ch = s[1 + i];
                const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                              : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                                       : -1;
                if (d < 0) break;
                v = v << 4 | (u32)d;
            }
            // Digits fill from the left and missing ones count as 0: "#F00" has shift 20 and gives
            // 0xF00000FF, "#FF0000" gives 0xFF0000FF. A lone "#" would need a shift by 32,
            // undefined for a 32-bit value, hence the test.
            const int shift = 4 * std::max(8 - (int)n, 0);
            v = shift >= 32 ? 0 : v << shift;
            if (n <= 6) v |= 0xFF;
            return v;
        }
        for (const NamedColor& c : COLOR_NAMES)
            if (strcasecmp(s, c.name) == 0) return c.value;
        if (strncasecmp(s, "rand", 4) == 0) {
            const u32 r = (u32)(std::rand() % 32768) * 255 / 32767;
            const u32 g = (u32)(std::rand() % 32768) * 255 / 32767;
            const u32 b = (u32)(std::rand() % 32768) * 255 / 32767;
            return r << 24 | g << 16 | b << 8 | 0xFF;
        }
        return defaultColor;
    }
    case LUA_TTABLE: {
        // Starts as opaque black, so {255, 128} gives 0xFF8000FF. Keys 1 to 4, or names beginning
        // with r, g, b or a in either case, choose the channel; other keys are skipped.
        u32 c = 0x000000FF;
        if (index < 0) index = lua_gettop(L) + index + 1;
        lua_pushnil(L);
        while (lua_next(L, index)) {
            const u32 v = (u32)std::clamp<lua_Integer>(lua_tointeger(L, -1), 0, 255);
            int channel = 0;
            if (lua_type(L, -2) == LUA_TNUMBER) {
                channel = (int)lua_tointeger(L, -2);
            } else if (lua_type(L, -2) == LUA_TSTRING) {
                const char k = (char)(lua_tostring(L, -2)[0] | 0x20);
                channel = k == 'r' ? 1 : k == 'g' ? 2 : k == 'b' ? 3 : k == 'a' ? 4 : 0;
            }
            if (channel == 1) c |= v << 24;
            if (channel == 2) c |= v << 16;
            if (channel == 3) c |= v << 8;
            // Alpha starts at 0xFF and has to be cleared first; the other channels start at 0, so
            // an OR is enough for them.
            if (channel == 4) c = (c & ~0xFFu) | v;
            lua_pop(L, 1);
        }
        return c;
    }
    case LUA_TFUNCTION:
        return 0;
    default:
        return defaultColor;
    }
}

// 255 is the neutral opacity. At 510 an alpha of 100 becomes 200, and the result stops at 255.
u32 LuaGui_ApplyOpacity(u32 color) {
    const s32 opacity = Ctx().guiOpacity;
    if (opacity == 255) return color;
    const u32 a = std::min<u32>((color & 0xFF) * (u32)std::max(opacity, 0) / 255, 255);
    return (color & ~0xFFu) | a;
}

void LuaGui_BlendColor(u32& pixel, u32 color) {
    const int a = (int)(color & 0xFF);
    if (a == 0) return;
    const int sr = (int)(color >> 24), sg = (int)((color >> 16) & 0xFF), sb = (int)((color >> 8) & 0xFF);
    if (a == 255) {
        pixel = 0xFF000000u | (u32)sr << 16 | (u32)sg << 8 | (u32)sb;
        return;
    }
    const int db = (int)(pixel & 0xFF), dg = (int)((pixel >> 8) & 0xFF), dr = (int)((pixel >> 16) & 0xFF);
    const int da = (int)(pixel >> 24);
    // The weight is a / 256, so alpha 255 would fall just short of the color; the branch above
    // sets it exactly. Color 0xFFFFFF80 over pixel 0xFF000000 gives 255 * 128 >> 8 = 127 per
    // channel and keeps alpha 255: 0xFF7F7F7F.
    const int b = (db * 256 + (sb - db) * a) >> 8;
    const int g = (dg * 256 + (sg - dg) * a) >> 8;
    const int r = (dr * 256 + (sr - dr) * a) >> 8;
    const int na = (da + a - ((da * a + 255) >> 8)) & 0xFF;
    pixel = (u32)na << 24 | (u32)r << 16 | (u32)g << 8 | (u32)b;
}

namespace {

using s128 = __int128;

// floor(a / b) for b > 0.
s128 FloorDiv(s128 a, s128 b) {
    // C++ division rounds toward zero, so a negative value is rounded up on its positive side: -7
    // by 2 gives -(8 / 2) = -4.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

// From (0,0) to (4,2), dm is 8, dn 4 and e0 0. A tie at e = 0 draws both neighbours, here (1,0)
// with (1,1) and (3,1) with (3,2), so the line covers the same pixels when drawn from its other
// end.
void LuaGui_DrawLine(const LuaGuiSurface& s, s64 x1, s64 y1, s64 x2, s64 y2, bool drawFirst, u32 color) {
    if (x1 == x2 && y1 == y2) {
        Blend(s, x1, y1, color);
        return;
    }
    if (drawFirst) Blend(s, x1, y1, color);
    // The walk along the major axis m (x when the line is at least as wide as high) with the
    // minor axis n: each step moves m by one and draws only at its new m, so only the steps whose
    // m lies inside the clip are walked, from the state the whole walk would reach there.
    const bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
    const s64 m1 = xMajor ? x1 : y1, m2 = xMajor ? x2 : y2;
    const s64 n1 = xMajor ? y1 : x1, n2 = xMajor ? y2 : x2;
    const s64 dm = 2 * std::abs(m2 - m1), dn = 2 * std::abs(n2 - n1);
    const s64 im = m1 < m2 ? 1 : -1, in = n1 < n2 ? 1 : -1;
    const s64 lo = xMajor ? s.clip[0] : s.clip[1], hi = (xMajor ? s.clip[2] : s.clip[3]) - 1;
    // Step k draws at m = m1 + (k + 1) * im.
    const s64 first = std::max<s64>(im > 0 ? lo - m1 - 1 : m1 - hi - 1, 0);
    const s64 last = std::min<s64>(im > 0 ? hi - m1 - 1 : m1 - lo - 1, std::abs(m2 - m1) - 1);
    if (first > last) return;
    // Before step k the error is e0 + k dn - t dm after t minor steps; a step is taken at e >= 0
    // travelling up the major axis and at e > 0 travelling down, which keeps the error after the
    // test in [-dm, 0) or (-dm, 0]: t follows by division.
    const s64 e0 = dn - (dm >> 1);
    // Distances reach about 2^32, and a product such as first * dn can then pass 64 bits; hence
    // the 128-bit arithmetic until the error is small again.
    s128 taken = 0;
    // With the clip's left at 2, the line (0,0) to (4,2) has first = 1, v = 0 and taken = 1, so e
    // = 0 + 4 - 8 = -4 and n = 1, just what walking step 0 would leave.
    if (first > 0) {
        const s128 v = (s128)e0 + (s128)(first - 1) * dn;
        taken = im > 0 ? FloorDiv(v, dm) + 1 : -FloorDiv(-v, dm);
    }
    s64 e = (s64)((s128)e0 + (s128)first * dn - taken * dm);
    s64 m = m1 + first * im, n = (s64)(n1 + taken * in);
    auto plot = [&](s64 pm, s64 pn) { xMajor ? Blend(s, pm, pn, color) : Blend(s, pn, pm, color); };
    for (s64 k = first; k <= last; k++) {
        if (e == 0 && im > 0) plot(m + im, n);
        if (e > 0 || (e == 0 && im > 0)) {
            n += in;
            e -= dm;
        }
        m += im;
        plot(m, n);
        if (e == 0 && im < 0) plot(m, n + in);
        e += dn;
    }
}

// Each outline pixel is blended once, so translucent corners stay even: the horizontal runs leave
// out both ends, which side draws, and a box one pixel high or wide skips its second edge. The box
// must overlap the clip, as GuiBox checks beforehand, because a top clamped to B would still pass
// the top >= T tests.
void LuaGui_DrawBox(const LuaGuiSurface& s, s64 x1, s64 y1, s64 x2, s64 y2, u32 fill, u32 outline) {
    const int L = s.clip[0], T = s.clip[1], R = s.clip[2], B = s.clip[3];
    // An edge outside the clip is clamped to one pixel beyond it, which keeps the loops short and
    // marks it as not visible: with columns 0 to 256, a box from -50 to 300 gets left = -1 and
    // right = 256, and neither side is drawn.
    const int left = (int)std::clamp<s64>(std::min(x1, x2), L - 1, R);
    const int right = (int)std::clamp<s64>(std::max(x1, x2), L - 1, R);
    const int top = (int)std::clamp<s64>(std::min(y1, y2), T - 1, B);
    const int bottom = (int)std::clamp<s64>(std::max(y1, y2), T - 1, B);
    auto blend = [&](int x, int y, u32 c) { LuaGui_BlendColor(s.pixels[y * s.width + x], c); };
    if (outline & 0xFF) {
        if (top >= T)
            for (int x = std::max(left + 1, L); x <= std::min(right - 1, R - 1); x++)
                blend(x, top, outline);
        auto side = [&](int x) {
            if (top >= T) blend(x, top, outline);
            for (int y = std::max(top + 1, T); y <= std::min(bottom - 1, B - 1); y++)
                blend(x, y, outline);
            if (bottom < B && bottom != top) blend(x, bottom, outline);
        };
        if (left >= L && left < R) side(left);
        if (top != bottom && bottom < B)
            for (int x = std::max(left + 1, L); x <= std::min(right - 1, R - 1); x++)
                blend(x, bottom, outline);
        if (left != right && right >= L && right < R) side(right);
    }
    // Only the inside is filled, even when the outline is clear: a box from 0 to 3 fills 1 and 2
    // in each direction.
    if (fill & 0xFF)
        for (int y = std::max(top + 1, T); y < std::min(bottom, B); y++)
            for (int x = std::max(left + 1, L); x < std::min(right, R); x++)
                blend(x, y, fill);
}

void LuaGui_DrawText(const LuaGuiSurface& s, const char* text, size_t length, int x, int y, u32 color,
                     u32 outline) {
    if ((!(color & 0xFF) && !(outline & 0xFF)) || length == 0) return;
    // Pen positions start as 16-bit values: 40000 wraps to -25536.
    int penX = (s16)x, penY = (s16)y;
    const int lineStart = penX;
    for (size_t i = 0; i < length && penY < s.clip[3]; i++) {
        const u8 ch = (u8)text[i];
        // Text beyond the right edge cannot show, so it is skipped up to the line break, which
        // must still be handled to bring the pen back and down.
        if (penX >= s.clip[2] && ch != '\n') {
            while (i < length && text[i] != '\n')
                i++;
            if (i == length) break;
        }
        const u8 cur = (u8)text[i];
        if (cur == '\n') {
            penX = lineStart;
            penY += 10;
            continue;
        }
        if (cur == '\t') {
            // Tabs count in units of 5 pixels while glyphs advance by 6: after three characters
            // the offset is 18, q is 3, and the pen moves 25 on to offset 43.
            const int q = (penX - lineStart) / 5;
            penX += 5 * (8 - q % 8);
            continue;
        }
        // Other control characters and bytes from 128 up take no space. The test also keeps the
        // code within the range GlyphRow needs.
        if (cur < 32 || cur >= 128) continue;
        if (cur == ' ') {
            penX += 6;
            continue;
        }
        for (int r = -1; r <= 9; r++) {
            for (int c = -1; c <= 5; c++) {
                const int px = penX + c, py = penY + r;
                if (!Inside(s, px, py)) continue;
                if (r >= 0 && r <= 7 && c >= 0 && (GlyphRow(cur, r) >> c) & 1) {
                    LuaGui_BlendColor(s.pixels[py * s.width + px], color);
                    continue;
                }
                if (!(outline & 0xFF)) continue;
                // An unlit pixel takes the outline color when one of its eight neighbours is lit.
                // The loop limits keep the search within rows 0 to 7 and columns 0 to 4 of the
                // glyph.
                bool near = false;
                for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, 7) && !near; rr++)
                    for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, 4); cc++)
                        if ((GlyphRow(cur, rr) >> cc) & 1) near = true;
                if (near) LuaGui_BlendColor(s.pixels[py * s.width + px], outline);
            }
        }
        // The next glyph's outline then begins at column 5 of this one, clear of its lit columns 1
        // to 4.
        penX += 6;
    }
}

// Several names share one function as aliases. The null pair ends the list for Lua's registration,
// so new entries go before it.
const luaL_Reg luaGuiLib[] = {{"register", GuiRegister},
                              {"text", GuiText},
                              {"drawtext", GuiText},
                              {"box", GuiBox},
                              {"drawbox", GuiBox},
                              {"rect", GuiBox},
                              {"drawrect", GuiBox},
                              {"line", GuiLine},
                              {"drawline", GuiLine},
                              {"pixel", GuiPixel},
                              {"drawpixel", GuiPixel},
                              {"setpixel", GuiPixel},
                              {"writepixel", GuiPixel},
                              {"getpixel", GuiGetPixel},
                              {"readpixel", GuiGetPixel},
                              {"opacity", GuiOpacity},
                              {"transparency", GuiTransparency},
                              {"popup", LuaGui_Popup},
                              {"parsecolor", GuiParseColor},
                              {"setlayermask", GuiSetLayerMask},
                              {"gdscreenshot", GuiGdScreenshot},
                              {"gdoverlay", GuiGdOverlay},
                              {"drawimage", GuiGdOverlay},
                              {"image", GuiGdOverlay},
                              {"redraw", GuiRedraw},
                              {"osdtext", GuiOsdText},
                              {nullptr, nullptr}};
