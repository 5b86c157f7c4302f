// Window masks of one line: which layers (and the colour effect) each column shows, from the
// covering window in the order window 0, window 1, OBJ window, outside.
#include "core/MMU.h"
#include "gpu/gpu.h"
#include "gpu/line_expand.h"

#include <cstring>
#include <emmintrin.h>

namespace {

// Span [x1, x2) of an 8-bit window coordinate pair; x2 = 0 is the right edge (256), and x1 > x2
// wraps round the edge. Answers whether v lies inside.
struct WindowRange {
    u32 lo, hi;
    bool wraps, empty;
    bool Contains(u32 v) const { return !empty && (wraps ? (v >= lo || v < hi) : (v >= lo && v < hi)); }
};

WindowRange HorizontalRange(u16 reg) {
    const u32 x1 = WIN_START.Get(reg), x2raw = WIN_END.Get(reg);
    const u32 x2 = x2raw == 0 ? 256 : x2raw;
    return {x1, x2, x1 > x2, x1 == 0 && x2raw == 0};
}

WindowRange VerticalRange(u16 reg) {
    const u32 y1 = WIN_START.Get(reg), y2 = WIN_END.Get(reg);
    return {y1, y2, y1 > y2, false};
}

// Columns of a range set to v.
void FillRange(u8* region, const WindowRange& r, u8 v) {
    if (r.empty) return;
    if (r.wraps) {
        std::memset(region + r.lo, v, 256 - r.lo);
        std::memset(region, v, r.hi);
    } else if (r.hi > r.lo) {
        std::memset(region + r.lo, v, r.hi - r.lo);
    }
}

enum Region : u8 { REGION_OUT, REGION_WIN0, REGION_WIN1, REGION_OBJ };

// The ten masks of count columns (a multiple of 16) from their region numbers, 16 columns a step:
// each mask byte is its region's enable value.
void SelectMasks(const u8* region, u64 count, const u8* const enables[4], u8* const layer[5],
                 u8* const effect[5]) {
    __m128i value[6][4];
    for (u32 m = 0; m < 6; ++m)
        for (u32 r = 0; r < 4; ++r)
            value[m][r] = _mm_set1_epi8(static_cast<char>(enables[r][m]));
    for (u64 x = 0; x < count; x += 16) {
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(region + x));
        __m128i is[4];
        for (u32 r = 0; r < 4; ++r)
            is[r] = _mm_cmpeq_epi8(g, _mm_set1_epi8(static_cast<char>(r)));
        auto pick = [&](u32 m) {
            return _mm_or_si128(
                _mm_or_si128(_mm_and_si128(is[0], value[m][0]), _mm_and_si128(is[1], value[m][1])),
                _mm_or_si128(_mm_and_si128(is[2], value[m][2]), _mm_and_si128(is[3], value[m][3])));
        };
        const __m128i fx = pick(5);
        for (u32 l = 0; l < 5; ++l) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(layer[l] + x), pick(l));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(effect[l] + x), fx);
        }
    }
}

} // namespace

// Each column's covering window goes into a region line by spans (lowest precedence first), then
// every mask is picked from the region's enables.
void Engine2D::BuildWindowMasks(LineCompositeState& s) {
    const u32 line = static_cast<u32>(s.nativeLine);
    const bool win0 = (s.windowFlags & 1) && VerticalRange(ReadIo16(REG_WIN0V)).Contains(line);
    const bool win1 = (s.windowFlags & 2) && VerticalRange(ReadIo16(REG_WIN1V)).Contains(line);
    const bool objWin = (s.windowFlags & 4) != 0;
    s.windowFlags = static_cast<u8>((s.windowFlags & 7) | (win0 << 3) | (win1 << 4));
    alignas(16) u8 region[256];
    if (objWin) {
        const u8* objLine = objWindowLines[line];
        for (u32 x = 0; x < 256; ++x)
            region[x] = objLine[x] ? REGION_OBJ : REGION_OUT;
    } else {
        std::memset(region, REGION_OUT, 256);
    }
    if (win1) FillRange(region, HorizontalRange(ReadIo16(REG_WIN1H)), REGION_WIN1);
    if (win0) FillRange(region, HorizontalRange(ReadIo16(REG_WIN0H)), REGION_WIN0);
    const u8* const enables[4] = {s.winOutLayerEnable, s.win0LayerEnable, s.win1LayerEnable,
                                  s.objWinLayerEnable};
    u8* const nativeLayer[5] = {windowLayerMask[0], windowLayerMask[1], windowLayerMask[2],
                                windowLayerMask[3], windowLayerMask[4]};
    u8* const nativeEffect[5] = {windowEffectMask[0], windowEffectMask[1], windowEffectMask[2],
                                 windowEffectMask[3], windowEffectMask[4]};
    SelectMasks(region, 256, enables, nativeLayer, nativeEffect);
    const u64 w = s.scaledWidth;
    if (w == 256) {
        for (u32 layer = 0; layer < 5; ++layer) {
            std::memcpy(scaledWindowLayerMask[layer], windowLayerMask[layer], 256);
            std::memcpy(scaledWindowEffectMask[layer], windowEffectMask[layer], 256);
        }
        return;
    }
    // Scaled: the region line widened run by run, the last group padded to 16 columns.
    u8* scaledRegion = scaledWindowRegion.data();
    for (u32 x = 0; x < 256;) {
        u32 e = x + 1;
        while (e < 256 && region[e] == region[x])
            ++e;
        const u64 from = ScaledPixelIndexTable[x];
        std::memset(scaledRegion + from, region[x],
                    ScaledPixelIndexTable[e - 1] + ScaledPixelCountTable[e - 1] - from);
        x = e;
    }
    const u64 whole = w & ~u64{15};
    SelectMasks(scaledRegion, whole, enables, scaledWindowLayerMask, scaledWindowEffectMask);
    for (u64 x = whole; x < w; ++x) {
        const u8* enable = enables[scaledRegion[x]];
        for (u32 layer = 0; layer < 5; ++layer) {
            scaledWindowLayerMask[layer][x] = enable[layer];
            scaledWindowEffectMask[layer][x] = enable[5];
        }
    }
}
