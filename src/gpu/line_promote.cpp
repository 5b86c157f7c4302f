// Promotion of a line from the native 256-pixel RGBA5551 target to the scaled target in the output
// format, once per line, the first time a layer needs the scaled width or 32-bit colour. A line that
// holds only the backdrop is filled; otherwise the native colours are widened (32-bit formats
// computed: six bits (c << 1) | (c >> 4), eight bits (c << 3) | (c >> 2), opaque).
#include "gpu/color_tables.h"
#include "gpu/layer_hooks.h"
#include "gpu/line_widen.h"
#include "gpu/pixel_ops_simd.h"

namespace {
template <OutputPixelFormat F> void WidenNativeTo32(const u16* src, u32* dst) {
    using namespace pixel_simd;
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(PixelFormatTraits<F>::OPAQUE));
    for (u32 x = 0; x < 256; x += 8) {
        __m128i p0, p1;
        Widen555To32<F>(Load(src + x), p0, p1);
        Store(dst + x, _mm_or_si128(p0, alpha));
        Store(dst + x + 4, _mm_or_si128(p1, alpha));
    }
}
} // namespace

template <OutputPixelFormat FORMAT> void ExpandLineToScaled(Engine2D& e, LineCompositeState& s) {
    const u32 line = static_cast<u32>(s.nativeLine);
    if (!e.lineIsNative[line]) return;
    FillPendingBackdrop(s);
    // The screen's line that the backdrop-fill worker fills, if this is one.
    const bool workerLine = e.backdropFillActive && e.BackdropFillLine(line) == s.scaledColorLine;
    if (s.lastLayerId == LAYER_ID_BACKDROP) {
        // Nothing but the backdrop yet: its colour as the line began (no opaque bit or alpha).
        if (workerLine)
            e.WaitBackdropFill(line);
        else if constexpr (FORMAT == PIXEL_FORMAT_RGBA5551)
            FillLine16(static_cast<u16*>(s.scaledColorLine), s.backdropColor16, s.scaledPixelCount);
        else
            FillLine32(static_cast<u32*>(s.scaledColorLine), s.backdropColor32, s.scaledPixelCount);
        if (!e.composingNativeCopy && e.backdropOnlyLineCount < 255) ++e.backdropOnlyLineCount;
    } else {
        if (workerLine) e.StopBackdropFill(); // it must not overwrite this line's layers later
        if constexpr (FORMAT == PIXEL_FORMAT_RGBA5551) {
            WidenLine16Rows(s.scaledColorLine, s.nativeColorLine, s.scaledWidth, s.scaledLineCount);
        } else {
            alignas(16) u32 wide[256];
            WidenNativeTo32<FORMAT>(s.nativeColorLine, wide);
            WidenLine32(s.scaledColorLine, wide, s.scaledWidth, s.scaledLineCount);
        }
    }
    WidenLine8Rows(s.scaledLayerIdLine, s.nativeLayerIdLine, s.scaledWidth, s.scaledLineCount);
    s.targetColorLine = s.scaledColorLine;
    s.targetLayerIdLine = s.scaledLayerIdLine;
    e.lineIsNative[line] = 0;
}

template void ExpandLineToScaled<PIXEL_FORMAT_RGBA5551>(Engine2D&, LineCompositeState&);
template void ExpandLineToScaled<PIXEL_FORMAT_RGBA6665>(Engine2D&, LineCompositeState&);
template void ExpandLineToScaled<PIXEL_FORMAT_RGBA8888>(Engine2D&, LineCompositeState&);
