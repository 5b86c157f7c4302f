// The background viewer's whole-layer renderer: every pixel of a layer in its own coordinates
// (no scroll, no rotation, no window or effect), by the layer's type as the engine decodes it.
#include "gpu/engine2d.h"
#include "gpu/vram_fetch.h"

namespace {
// A 256-colour pixel through the layer's extended palette slot or the standard palette.
u16 Color256(const Engine2D& e, const BgLayerState& bg, bool ext, u32 paletteBlock, u32 index) {
    if (ext) {
        const u8* slot = *bg.extPalette;
        return slot ? ReadLE16(slot, (paletteBlock * 256 + index) * 2) : 0;
    }
    return e.bgPalette ? e.bgPalette[index] : 0;
}

// The colour number of texel (x, y) of a tile of 4 or 8 bits a texel, flips already applied.
u32 TileTexel(u32 tileBase, u32 tile, u32 x, u32 y, bool color256) {
    if (color256) return VramRead8(tileBase + tile * 64 + y * 8 + x);
    const u8 b = VramRead8(tileBase + tile * 32 + y * 4 + x / 2);
    return (x & 1) ? b >> 4 : b & 0xF;
}

// A text-map or extended-map entry's pixel: tile, flips and palette block from the entry.
void TiledPixel(const Engine2D& e, const BgLayerState& bg, u16 entry, u32 px, u32 py, bool color256, bool ext,
                u16* out) {
    const u32 x = (entry & 0x400) ? 7 - (px & 7) : (px & 7);
    const u32 y = (entry & 0x800) ? 7 - (py & 7) : (py & 7);
    const u32 index = TileTexel(bg.tileBase, entry & 0x3FF, x, y, color256);
    if (index == 0) return;
    const u32 block = entry >> 12;
    const u16 c =
        color256 ? Color256(e, bg, ext, block, index) : (e.bgPalette ? e.bgPalette[block * 16 + index] : 0);
    *out = (u16)(c | 0x8000);
}
} // namespace

void Engine2D::RenderLayerForViewer(int layer, u16* out) const {
    if (layer < 0 || layer > 3) return;
    const BgLayerState& bg = bgLayers[layer];
    if (engineId == 0 && layer == 0 && DISPCNT_BG0_IS_3D.Get(dispCnt)) return; // the 3D picture
    const u32 w = bg.width, h = bg.height;
    const bool extPalettes = DISPCNT_BG_EXT_PALETTE.Get(dispCnt) != 0;
    switch (bg.subType) {
    case BG_TYPE_TEXT: {
        const bool color256 = BGCNT_COLORS_256.Get(bg.control) != 0;
        // 32 x 32 entries a screen block; blocks run left to right, then top to bottom.
        const u32 blocksWide = w / 256;
        for (u32 py = 0; py < h; py++)
            for (u32 px = 0; px < w; px++) {
                const u32 tx = px / 8, ty = py / 8;
                const u32 block = (tx / 32) + (ty / 32) * blocksWide;
                const u16 entry = VramRead16(bg.tileMapBase + block * 0x800 + ((ty % 32) * 32 + tx % 32) * 2);
                TiledPixel(*this, bg, entry, px, py, color256, color256 && extPalettes, out + py * w + px);
            }
        return;
    }
    case BG_TYPE_AFFINE:
        // One byte a map entry, 256-colour tiles of the standard palette.
        for (u32 py = 0; py < h; py++)
            for (u32 px = 0; px < w; px++) {
                const u32 tile = VramRead8(bg.tileMapBase + (py / 8) * (w / 8) + px / 8);
                const u32 index = TileTexel(bg.tileBase, tile, px & 7, py & 7, true);
                if (index && bgPalette) out[py * w + px] = (u16)(bgPalette[index] | 0x8000);
            }
        return;
    case BG_TYPE_EXT_TILED:
        for (u32 py = 0; py < h; py++)
            for (u32 px = 0; px < w; px++) {
                const u16 entry = VramRead16(bg.tileMapBase + ((py / 8) * (w / 8) + px / 8) * 2);
                TiledPixel(*this, bg, entry, px, py, true, extPalettes, out + py * w + px);
            }
        return;
    case BG_TYPE_EXT_BITMAP256:
    case BG_TYPE_LARGE_BITMAP: {
        const u32 base = bg.subType == BG_TYPE_LARGE_BITMAP ? bg.vramBase : bg.bitmapBase;
        for (u32 i = 0; i < w * h; i++) {
            const u32 index = VramRead8(base + i);
            if (index && bgPalette) out[i] = (u16)(bgPalette[index] | 0x8000);
        }
        return;
    }
    case BG_TYPE_EXT_DIRECT:
        for (u32 i = 0; i < w * h; i++) {
            const u16 c = VramRead16(bg.bitmapBase + i * 2);
            if (c & 0x8000) out[i] = c;
        }
        return;
    default:
        return;
    }
}
