// The sprite pixels of one priority merged into the line: the listed columns one by one, a full line
// (all 256 columns) 16 pixels at a time, at native width while the line is native and over every
// scaled row once it is promoted. Semi-transparent and bitmap sprite pixels blend over second
// targets in UnknownEffect passes (pixel_ops.h). A bitmap sprite that shows a line of VRAM that a
// display capture left at the scaled resolution takes its colours from the scaled copy.
#include "gpu/bg_scaled.h"
#include "gpu/captured_vram.h"
#include "gpu/gpu.h"
#include "gpu/layer_hooks.h"

namespace {

constexpr u8 OBJ_MODE_BITMAP = 3;

// The scaled VRAM row a bitmap sprite of this line shows, or null, and the screen columns it covers
// (all, or the first 128 for a row that starts half-way into its VRAM line). Promotes the line when
// there is one.
template <OutputPixelFormat F>
const void* CaptureSourceRow(Engine2D& e, LineCompositeState& s, u32& columns) {
    const u32 a = e.bitmapSpriteCaptureAddr;
    if (a == 0) return nullptr;
    const void* src = CapturedScaledVramRow<F>(e, s, a);
    if (src) ExpandLineToScaled<F>(e, s);
    columns = (a & 0x100) ? 128 : 256;
    return src;
}

template <EffectMode M, bool Win, OutputPixelFormat F>
void CompositeSpriteRow16(LineCompositeState& s, u64 p, const u16* colors, const u8* win, const u8* eff,
                          const u8* alpha, const u8* mode) {
    PlaceTargetCursors<F>(s, p);
    if constexpr (Win) {
        const __m128i m = PassMask16(pixel_simd::Load(win), win, false);
        const int bits = _mm_movemask_epi8(m);
        if (bits == 0) return;
        alignas(16) u8 pass[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(pass), m);
        CompositePixels16<F, M, COMPOSITOR_LAYER_OBJ, true, false>(s, bits == 0xFFFF ? nullptr : pass, colors,
                                                                   eff, alpha, mode);
    } else {
        CompositePixels16<F, M, COMPOSITOR_LAYER_OBJ, false, false>(s, nullptr, colors, eff, alpha, mode);
    }
}

} // namespace

template <EffectMode MODE, bool WIN, OutputPixelFormat FORMAT>
void ComposeSpriteLayer(Engine2D& e, LineCompositeState& s, const PriorityLayerList& list) {
    const u32 line = static_cast<u32>(s.nativeLine);
    const u8* alphaRow = e.spriteAlphaLines[line];
    const u8* modeRow = e.spriteModeLines[line];
    const u8* winRow = e.windowLayerMask[LAYER_ID_SPRITE];
    const u8* effRow = e.windowEffectMask[LAYER_ID_SPRITE];
    u32 vramColumns = 0;
    const void* vramRow = CaptureSourceRow<FORMAT>(e, s, vramColumns);
    const bool full = list.spritePixelCount == 256;

    if (e.lineIsNative[line]) {
        if (full) {
            for (u32 x = 0; x < 256; x += 16)
                CompositeSpriteRow16<MODE, WIN, PIXEL_FORMAT_RGBA5551>(
                    s, x, e.spriteColorLine + x, winRow + x, effRow + x, alphaRow + x, modeRow + x);
            return;
        }
        for (u32 i = 0; i < list.spritePixelCount; ++i) {
            const u32 x = list.spritePixelX[i];
            if (WIN && !winRow[x]) continue;
            s.nativeX = x;
            s.scaledX = ScaledPixelIndexTable[x];
            PlaceTargetCursors<PIXEL_FORMAT_RGBA5551>(s, x);
            CompositePixel<PIXEL_FORMAT_RGBA5551, MODE, COMPOSITOR_LAYER_OBJ, false>(
                s, e.spriteColorLine[x], !WIN || effRow[x] != 0, alphaRow[x], modeRow[x]);
        }
        return;
    }

    const u64 w = s.scaledWidth;
    // A full line with the widened sprite rows that the sprite line driver prepared.
    if (full && !vramRow && e.scaledSpriteLineStale && e.scaledSpriteColorLine.size() >= w) {
        WidenRowToScaled<2>(e.scaledSpriteColorLine.data(), e.spriteColorLine, w);
        const u8* win = WindowLayerRow(e, s, LAYER_ID_SPRITE);
        const u8* eff = WindowEffectRow(e, s, LAYER_ID_SPRITE);
        for (u64 r = 0; r < s.scaledLineCount; ++r) {
            u64 x = 0;
            for (; x + 16 <= w; x += 16)
                CompositeSpriteRow16<MODE, WIN, FORMAT>(s, r * w + x, e.scaledSpriteColorLine.data() + x,
                                                        win + x, eff + x, e.scaledSpriteAlphaLine.data() + x,
                                                        e.scaledSpriteModeLine.data() + x);
            for (; x < w; ++x) {
                if (WIN && !win[x]) continue;
                PlaceTargetCursors<FORMAT>(s, r * w + x);
                CompositePixel<FORMAT, MODE, COMPOSITOR_LAYER_OBJ, false>(
                    s, e.scaledSpriteColorLine[x], !WIN || eff[x] != 0, e.scaledSpriteAlphaLine[x],
                    e.scaledSpriteModeLine[x]);
            }
        }
        return;
    }
    // Column by column over every scaled row; window, mode and alpha are those of the native column.
    const u16* vram16 = static_cast<const u16*>(vramRow);
    const u32* vram32 = static_cast<const u32*>(vramRow);
    for (u64 r = 0; r < s.scaledLineCount; ++r) {
        for (u32 i = 0; i < list.spritePixelCount; ++i) {
            const u32 x = list.spritePixelX[i];
            if (WIN && !winRow[x]) continue;
            s.nativeX = x;
            s.scaledX = ScaledPixelIndexTable[x];
            const bool fromVram = vramRow && modeRow[x] == OBJ_MODE_BITMAP && x < vramColumns;
            const bool effect = !WIN || effRow[x] != 0;
            for (u32 k = 0; k < ScaledPixelCountTable[x]; ++k) {
                const u64 p = r * w + ScaledPixelIndexTable[x] + k;
                PlaceTargetCursors<FORMAT>(s, p);
                if (fromVram && FORMAT == PIXEL_FORMAT_RGBA8888)
                    CompositePixel<FORMAT, MODE, COMPOSITOR_LAYER_OBJ, true>(s, vram32[p], effect,
                                                                             alphaRow[x], modeRow[x]);
                else
                    CompositePixel<FORMAT, MODE, COMPOSITOR_LAYER_OBJ, false>(
                        s, fromVram ? vram16[p] : e.spriteColorLine[x], effect, alphaRow[x], modeRow[x]);
            }
        }
    }
}

// Bitmap sprite span, source step +1: 16 columns a step where the VRAM pixel has bit 15 and the
// column's stored priority is above the sprite's (127 where empty).
u32 DrawBitmapSpriteSpan(const u16* src, u32 n, const BitmapSpriteSpan& span) {
    using namespace pixel_simd;
    const u32 done = n & ~15u;
    const __m128i prio = _mm_set1_epi8(static_cast<char>(span.priority));
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(span.alpha));
    const __m128i mode = _mm_set1_epi8(static_cast<char>(OBJ_MODE_BITMAP));
    for (u32 i = 0; i < done; i += 16) {
        const u32 col = span.column + i;
        const __m128i c0 = Load(src + span.srcIndex + i), c1 = Load(src + span.srcIndex + i + 8);
        const __m128i opaque = _mm_packs_epi16(_mm_srai_epi16(c0, 15), _mm_srai_epi16(c1, 15));
        const __m128i oldPrio = Load(span.priorityLine + col);
        const __m128i draw = _mm_and_si128(opaque, _mm_cmpgt_epi8(oldPrio, prio));
        const __m128i d0 = _mm_unpacklo_epi8(draw, draw), d1 = _mm_unpackhi_epi8(draw, draw);
        Store(span.colorLine + col, Select(d0, c0, Load(span.colorLine + col)));
        Store(span.colorLine + col + 8, Select(d1, c1, Load(span.colorLine + col + 8)));
        Store(span.priorityLine + col, Select(draw, prio, oldPrio));
        Store(span.alphaLine + col, Select(draw, alpha, Load(span.alphaLine + col)));
        Store(span.modeLine + col, Select(draw, mode, Load(span.modeLine + col)));
    }
    return done;
}

#define VL_SPRITE_MEMBER(M, W, F)                                                                            \
    template void ComposeSpriteLayer<M, W, F>(Engine2D&, LineCompositeState&, const PriorityLayerList&);
#define VL_SPRITE_MEMBERS(F)                                                                                 \
    VL_SPRITE_MEMBER(EffectMode::Copy, false, F)                                                             \
    VL_SPRITE_MEMBER(EffectMode::BrightUp, false, F)                                                         \
    VL_SPRITE_MEMBER(EffectMode::BrightDown, false, F)                                                       \
    VL_SPRITE_MEMBER(EffectMode::UnknownEffect, false, F)                                                    \
    VL_SPRITE_MEMBER(EffectMode::Copy, true, F)                                                              \
    VL_SPRITE_MEMBER(EffectMode::BrightUp, true, F)                                                          \
    VL_SPRITE_MEMBER(EffectMode::BrightDown, true, F)                                                        \
    VL_SPRITE_MEMBER(EffectMode::UnknownEffect, true, F)

VL_SPRITE_MEMBERS(PIXEL_FORMAT_RGBA5551)
VL_SPRITE_MEMBERS(PIXEL_FORMAT_RGBA6665)
VL_SPRITE_MEMBERS(PIXEL_FORMAT_RGBA8888)
