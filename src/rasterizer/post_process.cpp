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

namespace {
struct PostFrame {
    u32* page;
    const u32* depth;
    const u8* id;
    const u8* translucent;
    const u8* fogged;
    u64 width, height;
    const u32* edgeColors;
    const u8* fogDensity;
    u8 clearId;
    u32 clearDepth, fog;
    bool fogAlphaOnly;
};

// Edge marking, then fog, per pixel.
template <bool EDGE, bool FOG> void PostProcessRows(const PostFrame& f, u64 first, u64 end) {
    const u64 w = f.width, h = f.height;
    const u32 fogA = f.fog >> 24;
    for (u64 y = first; y < end && y < h; ++y) {
        const u64 row = y * w;
        const bool inner = y >= 1 && y + 1 < h;
        for (u64 x = 0; x < w; ++x) {
            const u64 p = row + x;
            const u32 d = f.depth[p];
            if constexpr (EDGE) {
                const u8 id = f.id[p];
                // Most pixels lie inside their polygon: all four neighbours of the same id.
                const bool same = inner && x >= 1 && x + 1 < w && f.id[p + 1] == id && f.id[p + w] == id &&
                                  f.id[p - 1] == id && f.id[p - w] == id;
                if (!same && !f.translucent[p]) {
                    // An opaque pixel is an edge where a neighbour of another id lies farther
                    // (the rear plane beyond the frame's border); it takes its own id's colour.
                    auto edge = [&](bool exists, u64 q) {
                        return exists ? id != f.id[q] && d < f.depth[q] : id != f.clearId && d < f.clearDepth;
                    };
                    if (edge(x + 1 < w, p + 1) || edge(y + 1 < h, p + w) || edge(x >= 1, p - 1) ||
                        edge(y >= 1, p - w))
                        f.page[p] = BlendEdge(f.page[p], f.edgeColors[id >> 3]);
                }
            }
            if constexpr (FOG) {
                // W buffering can store depths above 24 bits: they take the last entry.
                const u32 s = f.fogged[p] ? f.fogDensity[d >> 9 < 32767 ? d >> 9 : 32767] : 0;
                if (s == 0) continue;
                const u32 px = f.page[p];
                u32 out = px & 0x00FFFFFF;
                if (!f.fogAlphaOnly) {
                    out = 0;
                    for (int k = 0; k < 3; ++k)
                        out |= ((Channel(px, k) * (128 - s) + Channel(f.fog, k) * s) >> 7) << (8 * k);
                }
                out |= (((px >> 24) * (128 - s) + fogA * s) >> 7) << 24;
                f.page[p] = out;
            }
        }
    }
}
} // namespace

void SoftRasterizer::PostProcessLines(const PostProcessRange& r) {
    u32* page = ColorPage();
    if (!page || !planes.depth) return;
    const u32 fc = r.fogColor;
    const PostFrame f{page,
                      planes.depth,
                      planes.opaquePolyId,
                      planes.isTranslucentPoly,
                      planes.isFogged,
                      width,
                      height,
                      edgeMarkColors,
                      fogDensityTable,
                      clearAttributes.opaquePolyId,
                      clearAttributes.depth,
                      ((fc & 0x1F0000) << 8) | Gfx3D_Rgb555To6665(fc & 0x7FFF),
                      r.fogAlphaOnly != 0};
    if (r.doEdgeMark && r.doFog)
        PostProcessRows<true, true>(f, r.firstLine, r.endLine);
    else if (r.doEdgeMark)
        PostProcessRows<true, false>(f, r.firstLine, r.endLine);
    else if (r.doFog)
        PostProcessRows<false, true>(f, r.firstLine, r.endLine);
}
