// The 3D picture as BG0 of the main engine: the line's rows of the renderer's finished frame,
// scrolled by BG0's horizontal offset over a 512-pixel virtual width (the right half empty), merged
// where the 3D alpha is not 0 with BG0's window test and colour effect. 32-bit output formats and
// scaled 3D frames composite at the scaled width; RGBA5551 at 256x192 into the native line.
#include "gpu/bg_scaled.h"
#include "gpu/gpu.h"
#include "gpu/layer_hooks.h"
#include "gpu/render3d.h"

namespace {

// The finished frame, or null when there is none or it does not have the scaled size of the line
// (a failed resize, a frame from before a size change): then BG0 is not shown. A line composed
// again for the native picture reads the native-size frame.
const u32* Frame3D(const Engine2D& e, const LineCompositeState& s) {
    Renderer3DView* r = renderer3DView;
    if (!r) return nullptr;
    if (r->renderStarted) {
        r->WaitForFrame();
        r->FlushFrame(true, false);
        r->renderStarted = false;
    }
    if (e.composingNativeCopy) {
        const u32* native = r->GetNativeReadBuffer32();
        return native && s.scaledWidth == GPU_SCREEN_WIDTH &&
                       s.scaledPixelOffset + s.scaledPixelCount <= GPU_SCREEN_PIXELS
                   ? native
                   : nullptr;
    }
    const u32* frame = r->GetReadBuffer32();
    if (!frame || r->width != s.scaledWidth ||
        s.scaledPixelOffset + s.scaledPixelCount > r->width * r->height)
        return nullptr;
    return frame;
}

} // namespace

template <EffectMode MODE, bool WIN, OutputPixelFormat FORMAT>
void ComposeLayer3D(Engine2D& e, LineCompositeState& s) {
    const u32* frame = Frame3D(e, s);
    if (!frame) return;
    const bool nativeFrame = e.composingNativeCopy || (s.scaledWidth == GPU_SCREEN_WIDTH &&
                                                       renderer3DView->height == GPU_SCREEN_HEIGHT);
    if (FORMAT != PIXEL_FORMAT_RGBA5551 || !nativeFrame) ExpandLineToScaled<FORMAT>(e, s);
    // No pixel of a frame nothing drew into passes.
    if (frame == renderer3DView->TransparentFrame()) {
        s.nativeX = 0;
        s.scaledX = 0;
        return;
    }
    const u32* src = frame + s.scaledPixelOffset;
    const u64 w = s.scaledWidth;
    const u8* winRow = WindowLayerRow(e, s, 0);
    const u8* effRow = WindowEffectRow(e, s, 0);
    const u32 xOffset = static_cast<u32>(s.currentBgLayer->xOffset) & 0x1FF;
    const u32 scroll =
        static_cast<u32>(static_cast<float>(xOffset) * static_cast<float>(w) * 0.00390625f + 0.5f) & 0xFFFF;
    s.nativeX = 0;

    if (scroll == 0) {
        alignas(16) u8 pass[16];
        for (u64 r = 0; r < s.scaledLineCount; ++r) {
            const u64 rowStart = r * w;
            u64 x = 0;
            for (; x + 16 <= w; x += 16) {
                const u32* p = src + rowStart + x;
                __m128i a[4];
                for (int j = 0; j < 4; ++j)
                    a[j] = _mm_srli_epi32(pixel_simd::Load(p + 4 * j), 24);
                const __m128i alpha =
                    _mm_packus_epi16(_mm_packs_epi32(a[0], a[1]), _mm_packs_epi32(a[2], a[3]));
                const __m128i m = PassMask16(alpha, winRow + x, WIN);
                const int bits = _mm_movemask_epi8(m);
                if (bits == 0) continue;
                _mm_store_si128(reinterpret_cast<__m128i*>(pass), m);
                PlaceTargetCursors<FORMAT>(s, rowStart + x);
                CompositePixels16<FORMAT, MODE, COMPOSITOR_LAYER_3D, WIN, true>(
                    s, bits == 0xFFFF ? nullptr : pass, p, effRow + x);
            }
            for (; x < w; ++x) {
                const u32 c = src[rowStart + x];
                if ((c >> 24) == 0 || (WIN && !winRow[x])) continue;
                PlaceTargetCursors<FORMAT>(s, rowStart + x);
                CompositePixel<FORMAT, MODE, COMPOSITOR_LAYER_3D, true>(s, c, !WIN || effRow[x] != 0);
            }
        }
    } else {
        for (u64 r = 0; r < s.scaledLineCount; ++r) {
            const u32* row = src + r * w;
            for (u64 x = 0; x < w; ++x) {
                if (WIN && !winRow[x]) continue;
                u64 d = x + scroll;
                if (d >= 2 * w) d -= 2 * w;
                if (d >= w || (row[d] >> 24) == 0) continue;
                PlaceTargetCursors<FORMAT>(s, r * w + x);
                CompositePixel<FORMAT, MODE, COMPOSITOR_LAYER_3D, true>(s, row[d], !WIN || effRow[x] != 0);
            }
        }
    }
    s.scaledX = 0;
}

#define VL_3D_MEMBERS(F)                                                                                     \
    template void ComposeLayer3D<EffectMode::Copy, false, F>(Engine2D&, LineCompositeState&);                \
    template void ComposeLayer3D<EffectMode::BrightUp, false, F>(Engine2D&, LineCompositeState&);            \
    template void ComposeLayer3D<EffectMode::BrightDown, false, F>(Engine2D&, LineCompositeState&);          \
    template void ComposeLayer3D<EffectMode::UnknownEffect, false, F>(Engine2D&, LineCompositeState&);       \
    template void ComposeLayer3D<EffectMode::Copy, true, F>(Engine2D&, LineCompositeState&);                 \
    template void ComposeLayer3D<EffectMode::BrightUp, true, F>(Engine2D&, LineCompositeState&);             \
    template void ComposeLayer3D<EffectMode::BrightDown, true, F>(Engine2D&, LineCompositeState&);           \
    template void ComposeLayer3D<EffectMode::UnknownEffect, true, F>(Engine2D&, LineCompositeState&);

VL_3D_MEMBERS(PIXEL_FORMAT_RGBA5551)
VL_3D_MEMBERS(PIXEL_FORMAT_RGBA6665)
VL_3D_MEMBERS(PIXEL_FORMAT_RGBA8888)
