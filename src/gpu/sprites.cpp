// Sprite line renderer: decodes the 128 OAM entries for one line into the engine's sprite planes
// (colour, alpha, mode, priority, OAM index, OBJ window) and the per-priority column lists.
#include "gpu/gpu.h"
#include "gpu/layer_hooks.h"
#include "gpu/line_expand.h"
#include "gpu/vram_fetch.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr u8 SPRITE_SIZES[3][4][2] = {
    {{8, 8}, {16, 16}, {32, 32}, {64, 64}},
    {{16, 8}, {32, 8}, {32, 16}, {64, 32}},
    {{8, 16}, {8, 32}, {16, 32}, {32, 64}},
};

// OAM attribute fields.
constexpr IoField OBJ_Y{0, 8};
constexpr IoField OBJ_AFFINE{8, 1};
constexpr IoField OBJ_DOUBLE_OR_HIDDEN{9, 1}; // affine: double-size box; else: not drawn
constexpr IoField OBJ_MODE{10, 2};
constexpr IoField OBJ_MOSAIC{12, 1};
constexpr IoField OBJ_COLORS_256{13, 1};
constexpr IoField OBJ_SHAPE{14, 2};
constexpr IoField OBJ_X{0, 9};
constexpr IoField OBJ_AFFINE_GROUP{9, 5};
constexpr IoField OBJ_HFLIP{12, 1};
constexpr IoField OBJ_VFLIP{13, 1};
constexpr IoField OBJ_SIZE{14, 2};
constexpr IoField OBJ_TILE{0, 10};
constexpr IoField OBJ_PRIORITY{10, 2};
constexpr IoField OBJ_PALETTE{12, 4}; // bitmap sprites: alpha

constexpr u32 OBJ_MODE_WINDOW = 2, OBJ_MODE_BITMAP = 3; // 0 normal, 1 semi-transparent

struct SpriteShape {
    u32 index;
    u16 attr0, attr1, attr2;
    s32 x;
    u32 w, h;       // texture size
    u32 boxW, boxH; // drawn area
    u32 mode;
    bool affine;
    u8 priority;
};

// Texel fetch of one sprite: answers whether (tx, ty) is opaque and its colour.
class SpriteFetch {
  public:
    SpriteFetch(const Engine2D& e, const LineCompositeSettings& s, const SpriteShape& sp)
        : sp(sp), objBase(e.vramObjBase), tile(OBJ_TILE.Get(sp.attr2)) {
        if (sp.mode == OBJ_MODE_BITMAP) {
            if (DISPCNT_OBJ_BITMAP_1D.Get(e.dispCnt)) {
                base = objBase + (tile << s.objBitmapBoundaryShift);
                stride = sp.w * 2;
            } else {
                // 2D: the tile number splits into an 8-dot column and an 8-line row of a
                // 128- or 256-dot wide bitmap.
                const u32 maskX = DISPCNT_OBJ_BITMAP_2D_256.Get(e.dispCnt) ? 0x1F : 0x0F;
                base = objBase + (tile & maskX) * 0x10 + (tile & ~maskX) * 0x80;
                stride = (maskX + 1) * 16;
            }
            return;
        }
        depth8 = OBJ_COLORS_256.Get(sp.attr0);
        mapping1D = !s.objTileMapping2D;
        base = objBase + (mapping1D ? (tile << s.objTileBoundaryShift) : 0);
        const u32 pal = OBJ_PALETTE.Get(sp.attr2);
        if (depth8) {
            const u8* slot = mmu.objExtPaletteSlots[e.EngineId()][0];
            const bool ext = DISPCNT_OBJ_EXT_PALETTE.Get(e.dispCnt) && slot;
            palette = ext ? reinterpret_cast<const u16*>(slot) + pal * 256 : e.objPalette;
        } else {
            palette = e.objPalette + pal * 16;
        }
    }

    bool Fetch(u32 tx, u32 ty, u16& color) const {
        if (sp.mode == OBJ_MODE_BITMAP) {
            color = VramRead16(base + ty * stride + tx * 2);
            return (color & 0x8000) != 0;
        }
        u32 addr;
        if (mapping1D) {
            addr = base + ((ty >> 3) * (sp.w >> 3) + (tx >> 3)) * (depth8 ? 64 : 32);
        } else {
            // 2D: a grid 32 units of 32 bytes wide; an 8-bit tile takes two units.
            const u32 units = (ty >> 3) * 32 + (tx >> 3) * (depth8 ? 2 : 1);
            addr = objBase + ((tile + units) & 0x3FF) * 32;
        }
        u32 idx;
        if (depth8) {
            idx = VramRead8(addr + (ty & 7) * 8 + (tx & 7));
        } else {
            const u8 b = VramRead8(addr + (ty & 7) * 4 + ((tx & 7) >> 1));
            idx = (tx & 1) ? b >> 4 : b & 0xF;
        }
        if (idx == 0) return false;
        color = palette[idx];
        return true;
    }

  private:
    const SpriteShape& sp;
    u32 objBase, tile;
    u32 base = 0, stride = 0;
    bool depth8 = false, mapping1D = false;
    const u16* palette = nullptr;
};

} // namespace

void Engine2D::DrawSpriteLine(LineCompositeState& s) {
    const u32 line = static_cast<u32>(s.nativeLine);
    u8* alphaLine = spriteAlphaLines[line];
    u8* modeLine = spriteModeLines[line];
    u8* prioLine = spritePriorityLines[line];
    u8* objWinLine = objWindowLines[line];
    for (u32 i = 0; i < 128; ++i) {
        SpriteShape sp{};
        sp.index = i;
        sp.attr0 = ReadLE16(oam, i * 8);
        sp.attr1 = ReadLE16(oam, i * 8 + 2);
        sp.attr2 = ReadLE16(oam, i * 8 + 4);
        sp.affine = OBJ_AFFINE.Get(sp.attr0);
        const bool doubleSize = sp.affine && OBJ_DOUBLE_OR_HIDDEN.Get(sp.attr0);
        if (!sp.affine && OBJ_DOUBLE_OR_HIDDEN.Get(sp.attr0)) continue; // hidden
        const u32 shape = OBJ_SHAPE.Get(sp.attr0);
        if (shape == 3) continue;
        sp.mode = OBJ_MODE.Get(sp.attr0);
        if (sp.mode == OBJ_MODE_BITMAP && OBJ_PALETTE.Get(sp.attr2) == 0) continue; // alpha 0 draws nothing
        const u32 size = OBJ_SIZE.Get(sp.attr1);
        sp.w = SPRITE_SIZES[shape][size][0];
        sp.h = SPRITE_SIZES[shape][size][1];
        sp.boxW = doubleSize ? sp.w * 2 : sp.w;
        sp.boxH = doubleSize ? sp.h * 2 : sp.h;
        // The 8-bit Y wraps, so a sprite crossing line 255 shows at the top as well.
        u32 row = (line - OBJ_Y.Get(sp.attr0)) & 0xFF;
        if (row >= sp.boxH) continue;
        const bool mosaic = OBJ_MOSAIC.Get(sp.attr0) && s.objMosaicActive;
        if (mosaic) row = s.objMosaicHeightRow->sourceColumn[row];
        sp.x = static_cast<s32>(OBJ_X.Get(sp.attr1));
        if (sp.x >= 256) sp.x -= 512;
        sp.priority = static_cast<u8>(OBJ_PRIORITY.Get(sp.attr2));

        SpriteFetch fetch(*this, s, sp);
        const bool isWindow = sp.mode == OBJ_MODE_WINDOW;
        const u8 alpha = sp.mode == OBJ_MODE_BITMAP
                             ? static_cast<u8>(OBJ_PALETTE.Get(sp.attr2) + (sp.affine ? 0 : 1))
                             : 0xFF;
        const u8 modeValue = static_cast<u8>(sp.mode);

        s16 pa = 0x100, pb = 0, pc = 0, pd = 0x100;
        if (sp.affine) {
            const u32 g = OBJ_AFFINE_GROUP.Get(sp.attr1) * 32;
            pa = static_cast<s16>(ReadLE16(oam, g + 6));
            pb = static_cast<s16>(ReadLE16(oam, g + 14));
            pc = static_cast<s16>(ReadLE16(oam, g + 22));
            pd = static_cast<s16>(ReadLE16(oam, g + 30));
        }
        const bool hflip = !sp.affine && OBJ_HFLIP.Get(sp.attr1);
        const bool vflip = !sp.affine && OBJ_VFLIP.Get(sp.attr1);
        const s32 dy = static_cast<s32>(row) - static_cast<s32>(sp.boxH / 2);

        for (u32 bx = 0; bx < sp.boxW; ++bx) {
            const s32 col = sp.x + static_cast<s32>(bx);
            if (col < 0 || col >= 256) continue;
            u32 srcBx = bx;
            if (mosaic) {
                const s32 start = s.objMosaicWidthRow->sourceColumn[col];
                srcBx = static_cast<u32>(std::max(start, sp.x) - sp.x);
            }
            u32 tx, ty;
            if (sp.affine) {
                const s32 dx = static_cast<s32>(srcBx) - static_cast<s32>(sp.boxW / 2);
                const s32 u = ((pa * dx + pb * dy) >> 8) + static_cast<s32>(sp.w / 2);
                const s32 v = ((pc * dx + pd * dy) >> 8) + static_cast<s32>(sp.h / 2);
                if (u < 0 || v < 0 || u >= static_cast<s32>(sp.w) || v >= static_cast<s32>(sp.h)) continue;
                tx = static_cast<u32>(u);
                ty = static_cast<u32>(v);
            } else {
                tx = hflip ? sp.w - 1 - srcBx : srcBx;
                ty = vflip ? sp.h - 1 - row : row;
            }
            u16 color;
            if (!fetch.Fetch(tx, ty, color)) continue;
            if (isWindow) {
                objWinLine[col] = 1;
                continue;
            }
            if (sp.priority >= prioLine[col]) continue;
            spriteColorLine[col] = color;
            alphaLine[col] = alpha;
            modeLine[col] = modeValue;
            prioLine[col] = sp.priority;
            spriteOamIndexLine[col] = static_cast<u8>(i);
        }
    }
}

void Engine2D::RenderSpriteLine(LineCompositeState& s) {
    const u32 line = static_cast<u32>(s.nativeLine);
    scaledSpriteLineStale = 0;
    std::fill_n(spriteColorLine, 256, s.backdropColor16);
    DrawSpriteLine(s);
    const u8* prio = spritePriorityLines[line];
    for (PriorityLayerList& l : priorityLists)
        l.spritePixelCount = 0;
    for (u32 x = 0; x < 256; ++x) {
        if (prio[x] > 3) continue;
        PriorityLayerList& l = priorityLists[prio[x]];
        l.spritePixelX[l.spritePixelCount++] = static_cast<u8>(x);
    }
    const bool needScaled =
        s.scaledWidth > 256 || (gpuCore && gpuCore->outputFormat != PIXEL_FORMAT_RGBA5551);
    if (!needScaled) return;
    for (const PriorityLayerList& l : priorityLists)
        if (l.spritePixelCount == 256) {
            scaledSpriteLineStale = 1;
            for (u32 x = 0; x < 256; ++x) {
                std::memset(scaledSpriteAlphaLine.data() + ScaledPixelIndexTable[x],
                            spriteAlphaLines[line][x], ScaledPixelCountTable[x]);
                std::memset(scaledSpriteModeLine.data() + ScaledPixelIndexTable[x], spriteModeLines[line][x],
                            ScaledPixelCountTable[x]);
            }
            break;
        }
}
