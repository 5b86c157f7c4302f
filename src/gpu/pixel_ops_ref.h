#pragma once
// The rule of the 16-pixel bodies one pixel at a time: the reference the SIMD forms are tested
// against. It differs from the one-pixel table forms only where the body widens a 16-bit source
// before it computes (32-bit formats), see pixel_ops_simd.h.
#include "gpu/pixel_ops.h"

// Widening of the 16-pixel bodies: six bits as (c << 1) | (c >> 4), eight as (c << 3) | (c >> 2).
template <OutputPixelFormat F> constexpr u32 WidenColor555Vector(u32 c) {
    auto w = [](u32 v) { return F == PIXEL_FORMAT_RGBA6665 ? ((v << 1) | (v >> 4)) : ((v << 3) | (v >> 2)); };
    return w(c & 31) | (w((c >> 5) & 31) << 8) | (w((c >> 10) & 31) << 16);
}

template <OutputPixelFormat F, EffectMode Mode, CompositorLayerType K, bool Win, bool Src32, class S>
void CompositePixels16Ref(S& st, const u8* passMask, const void* src, const u8* windowEffect = nullptr,
                          const u8* spriteAlpha = nullptr, const u8* spriteMode = nullptr) {
    auto* c16 = st.colorCursor16;
    auto* c32 = st.colorCursor32;
    u8* ids = st.layerIdCursor;
    for (int i = 0; i < 16; ++i) {
        st.colorCursor16 = c16 + i;
        st.colorCursor32 = c32 + i;
        st.layerIdCursor = ids + i;
        if (passMask && !passMask[i]) continue;
        const bool we = !Win || windowEffect[i] != 0;
        const u8 sa = spriteAlpha ? spriteAlpha[i] : SPRITE_ALPHA_NONE;
        const u8 sm = spriteMode ? spriteMode[i] : 0;
        u32 s = Src32 ? static_cast<const u32*>(src)[i] : static_cast<const u16*>(src)[i];
        if constexpr (F != PIXEL_FORMAT_RGBA5551 && !Src32) {
            // The body computes on the widened source, as a 32-bit source is computed.
            CompositePixel<F, Mode, K == COMPOSITOR_LAYER_3D ? COMPOSITOR_LAYER_BG : K, true>(
                st, WidenColor555Vector<F>(s), we, sa, sm);
        } else {
            CompositePixel<F, Mode, K, Src32>(st, s, we, sa, sm);
        }
    }
    st.colorCursor16 = c16;
    st.colorCursor32 = c32;
    st.layerIdCursor = ids;
}
