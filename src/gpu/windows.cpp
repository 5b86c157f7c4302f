// Window masks of one line: which layers (and the colour effect) each column shows, from the
// covering window in the order window 0, window 1, OBJ window, outside.
#include "core/MMU.h"
#include "gpu/gpu.h"
#include "gpu/line_expand.h"

#include <cstring>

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

} // namespace

void Engine2D::BuildWindowMasks(LineCompositeState& s) {
    const u32 line = static_cast<u32>(s.nativeLine);
    const bool win0 = (s.windowFlags & 1) && VerticalRange(ReadIo16(REG_WIN0V)).Contains(line);
    const bool win1 = (s.windowFlags & 2) && VerticalRange(ReadIo16(REG_WIN1V)).Contains(line);
    const bool objWin = (s.windowFlags & 4) != 0;
    s.windowFlags = static_cast<u8>((s.windowFlags & 7) | (win0 << 3) | (win1 << 4));
    const WindowRange h0 = HorizontalRange(ReadIo16(REG_WIN0H));
    const WindowRange h1 = HorizontalRange(ReadIo16(REG_WIN1H));
    const u8* objLine = objWindowLines[line];
    const u8* enables[4] = {s.win0LayerEnable, s.win1LayerEnable, s.objWinLayerEnable, s.winOutLayerEnable};
    // The covering window of each column, then one fill per run of equal columns.
    u8 cover[256];
    for (u32 x = 0; x < 256; ++x)
        cover[x] = (win0 && h0.Contains(x))      ? 0
                   : (win1 && h1.Contains(x))    ? 1
                   : (objWin && objLine[x] != 0) ? 2
                                                 : 3;
    for (u32 x = 0; x < 256;) {
        u32 end = x + 1;
        while (end < 256 && cover[end] == cover[x])
            ++end;
        const u8* enable = enables[cover[x]];
        for (u32 layer = 0; layer < 5; ++layer) {
            std::memset(windowLayerMask[layer] + x, enable[layer], end - x);
            std::memset(windowEffectMask[layer] + x, enable[5], end - x);
        }
        x = end;
    }
    const u64 w = s.scaledWidth;
    for (u32 layer = 0; layer < 5; ++layer) {
        if (w == 256) {
            std::memcpy(scaledWindowLayerMask[layer], windowLayerMask[layer], 256);
            std::memcpy(scaledWindowEffectMask[layer], windowEffectMask[layer], 256);
            continue;
        }
        for (u32 x = 0; x < 256; ++x) {
            std::memset(scaledWindowLayerMask[layer] + ScaledPixelIndexTable[x], windowLayerMask[layer][x],
                        ScaledPixelCountTable[x]);
            std::memset(scaledWindowEffectMask[layer] + ScaledPixelIndexTable[x], windowEffectMask[layer][x],
                        ScaledPixelCountTable[x]);
        }
    }
}
