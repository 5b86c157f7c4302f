#pragma once
// The gui library's software drawing into the overlay (256 x 384 pixels, bytes B, G, R, A, the
// upper screen in rows 0-191), and the colour rule every drawing function of the host uses.
#include "lua/lua_api.h"
#include "types.h"

constexpr int OVERLAY_WIDTH = 256;
constexpr int OVERLAY_HEIGHT = 384;

// The overlay buffer the gui functions draw into (hands out the pixels: the overlay is wiped
// after the frame).
u32* LuaGui_OverlayPixels();

// The shown picture of both screens at native size, 0xAARRGGBB, 256 x 384, for gui.getpixel and
// gui.gdscreenshot; null when the front end gives none.
using LuaGuiPictureSource = const u32* (*)();
void LuaGui_SetPictureSource(LuaGuiPictureSource source);

// A colour argument as 0xRRGGBBAA (number, "#RRGGBB[AA]", a name, "rand", {r, g, b, a}).
u32 ParseLuaColor(lua_State* L, int index, u32 defaultColor);
// The script's opacity applied to a colour's alpha.
u32 LuaGui_ApplyOpacity(u32 color);
// One pixel 0xAARRGGBB with the colour 0xRRGGBBAA blended in.
void LuaGui_BlendColor(u32& pixel, u32 color);

// Drawing into a buffer of the overlay's layout, clipped to [left, right) x [top, bottom).
struct LuaGuiSurface {
    u32* pixels;
    int width;
    int clip[4]; // left, top, right, bottom (exclusive)
};
// Any coordinates: the line and the box are clipped before they are walked.
void LuaGui_DrawLine(const LuaGuiSurface& s, s64 x1, s64 y1, s64 x2, s64 y2, bool drawFirst, u32 color);
void LuaGui_DrawBox(const LuaGuiSurface& s, s64 x1, s64 y1, s64 x2, s64 y2, u32 fill, u32 outline);
void LuaGui_DrawText(const LuaGuiSurface& s, const char* text, size_t length, int x, int y, u32 color,
                     u32 outline);
// The 5 x 8 glyphs of the codes 32-127, 768 bytes in groups of eight glyphs.
const u8* LuaGui_Font();
