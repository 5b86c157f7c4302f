// Edge marking and fog over the finished frame, per band of lines.
#include "rasterizer/soft_rasterizer.h"

namespace {
VL_FORCEINLINE u32 Channel(u32 c, int k) {
    return (c >> (8 * k)) & 0xFF;
}

u32 BlendEdge(u32 pixel, u32 c) {
    const u32 a = c >> 24, pa = pixel >> 24;
    if (a == 31 || pa == 0) return c;
    u32 out = 0;
    for (int k = 0; k < 3; ++k)
        out |= ((Channel(pixel, k) * (31 - a) + Channel(c, k) * (a + 1)) >> 5) << (8 * k);
    return out | (a > pa ? a : pa) << 24;
}
} // namespace

void SoftRasterizer::BuildFogDensityTable(const u8* fogTable) {
    const s64 offset = renderState->fogOffset;
    const u32 shift = renderState->fogShift;
    const s64 step = 0x400 >> shift;
    auto M = [](u32 v) -> u8 { return v >= 127 ? 128 : (u8)v; };
    u8* t = fogDensityTable;
    if (step == 0) {
        for (s64 i = 0; i < 32768; ++i)
            t[i] = i <= offset ? M(fogTable[0]) : M(fogTable[31]);
        return;
    }
    auto clamp = [](s64 v) { return v < 0 ? 0 : v > 32768 ? 32768 : v; };
    const s64 start = clamp(offset + step + 1), end = clamp(offset + 32 * step + 1);
    for (s64 i = 0; i < start; ++i)
        t[i] = M(fogTable[0]);
    for (s64 i = start; i < end; ++i) {
        const s64 r = i - offset - 1;
        const s64 q = r / step, m = r % step;
        t[i] = M((u32)(((m + 1) * fogTable[q] + (step - 1 - m) * fogTable[q - 1]) >> (10 - shift)));
    }
    for (s64 i = end; i < 32768; ++i)
        t[i] = M(fogTable[31]);
}

void SoftRasterizer::PostProcessLines(const PostProcessRange& r) {
    u32* page = ColorPage();
    if (!page || !planes.depth) return;
    const u64 w = width, h = height;
    const u8 clearId = clearAttributes.opaquePolyId;
    const u32 clearDepth = clearAttributes.depth;
    const u32 fc = r.fogColor;
    const u32 fog = ((fc & 0x1F0000) << 8) | Gfx3D_Rgb555To6665(fc & 0x7FFF);
    const u32 fogA = fog >> 24;
    for (u64 y = r.firstLine; y < r.endLine && y < h; ++y)
        for (u64 x = 0; x < w; ++x) {
            const u64 p = y * w + x;
            const u8 id = planes.opaquePolyId[p];
            const u32 d = planes.depth[p];
            if (r.doEdgeMark && !planes.isTranslucentPoly[p]) {
                const bool border = id != clearId && d < clearDepth;
                auto edge = [&](bool exists, u64 q, u32& color) {
                    if (!exists) {
                        if (!border) return false;
                        color = edgeMarkColors[id >> 3];
                        return true;
                    }
                    const u8 nid = planes.opaquePolyId[q];
                    if (id != nid && d >= planes.depth[q]) {
                        color = edgeMarkColors[nid >> 3];
                        return true;
                    }
                    return false;
                };
                u32 c;
                if (edge(x + 1 < w, p + 1, c) || edge(y + 1 < h, p + w, c) || edge(x >= 1, p - 1, c) ||
                    edge(y >= 1, p - w, c))
                    page[p] = BlendEdge(page[p], c);
            }
            if (r.doFog) {
                // W buffering can store depths above 24 bits: they take the last entry.
                const u32 s = planes.isFogged[p] ? fogDensityTable[d >> 9 < 32767 ? d >> 9 : 32767] : 0;
                if (s == 0) continue;
                const u32 px = page[p];
                u32 out = px & 0x00FFFFFF;
                if (!r.fogAlphaOnly) {
                    out = 0;
                    for (int k = 0; k < 3; ++k)
                        out |= ((Channel(px, k) * (128 - s) + Channel(fog, k) * s) >> 7) << (8 * k);
                }
                out |= (((px >> 24) * (128 - s) + fogA * s) >> 7) << 24;
                page[p] = out;
            }
        }
}
