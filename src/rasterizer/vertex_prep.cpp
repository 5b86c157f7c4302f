// Vertex preparation: every clipped vertex of the frame in rasterizer form, once per frame.
#include "rasterizer/soft_rasterizer.h"

namespace {
// The smallest whole pixel not left of (or above) a 16.16 coordinate.
VL_FORCEINLINE s64 CeilPixel(s32 v) {
    const s32 t = (s32)((u32)v + 0xFFFFu);
    return t >> 16; // arithmetic shift floors
}

// w is never 0 here; INT64_MIN / -1 is the one quotient that would trap, and it wraps instead.
VL_FORCEINLINE s64 DivW(s64 num, s64 w) {
    if (w == -1) return (s64)(0 - (u64)num);
    return num / w;
}

void Prepare(const Vertex3D& v, PreparedVertex& p) {
    p.xPx = CeilPixel(v.x);
    p.yPx = CeilPixel(v.y);
    p.z = (s64)v.z * 4096;
    p.yPrestep16 = p.yPx * 65536 - v.y;
    const s64 w = v.w;
    const s64 u = v.u, tv = v.v;
    const s64 r = v.color[0], g = v.color[1], b = v.color[2];
    if (w != 0) {
        // u x 2^40 can exceed 63 bits only for |u| >= 2^23, beyond the 32-bit 12.4 range the clipper
        // produces from 16-bit inputs; the shift is done unsigned so it never is undefined.
        p.invW = DivW((s64)1 << 44, w);
        p.uOverW = DivW((s64)((u64)u << 40), w);
        p.vOverW = DivW((s64)((u64)tv << 40), w);
        p.rOverW = DivW(r << 44, w);
        p.gOverW = DivW(g << 44, w);
        p.bOverW = DivW(b << 44, w);
        const float s = 1.0f / (float)v.w;
        p.invWFloat = s * 4096.0f;
        const float t = s * 256.0f;
        p.uOverWFloat = (float)v.u * t;
        p.vOverWFloat = (float)v.v * t;
        const float cs = s * 4096.0f;
        p.rOverWFloat = (float)r * cs;
        p.gOverWFloat = (float)g * cs;
        p.bOverWFloat = (float)b * cs;
    } else {
        p.invW = (s64)1 << 32;
        p.uOverW = (s64)((u64)u << 28);
        p.vOverW = (s64)((u64)tv << 28);
        p.rOverW = r << 32;
        p.gOverW = g << 32;
        p.bOverW = b << 32;
        p.invWFloat = 1.0f;
        p.uOverWFloat = (float)v.u * 0.0625f;
        p.vOverWFloat = (float)v.v * 0.0625f;
        p.rOverWFloat = (float)r;
        p.gOverWFloat = (float)g;
        p.bOverWFloat = (float)b;
    }
    p.zFloat = (float)((double)v.z * 4.656612875245797e-10);
    p.yPrestep = (float)((double)p.yPrestep16 * (1.0 / 65536.0));
}
} // namespace

// The console draws from whole-pixel vertex positions, the fraction cut off; at a multiplier
// above 1 they are whole native pixels, so that the picture keeps the console's shape.
void SoftRasterizer::PrepareVertices() {
    if (!preparedVertices || !clippedCopy) return;
    PrepareClippedVertices(clippedCopy, clippedPolygonCount, preparedVertices, width, height);
}

void PrepareClippedVertices(ClippedPolygon3D* polygons, u64 count, PreparedVertex* out, u64 width,
                            u64 height) {
    const s64 unit = (s64)(width / 256 ? width / 256 : 1) * 65536;
    const s64 unitY = (s64)(height / 192 ? height / 192 : 1) * 65536;
    auto cut = [](s32 v, s64 u) {
        const s64 m = (s64)v % u;
        return (s32)((s64)v - (m < 0 ? m + u : m));
    };
    for (u64 i = 0; i < count; ++i) {
        ClippedPolygon3D& c = polygons[i];
        const s32 n = c.vertexCount < 0 ? 0 : c.vertexCount > 10 ? 10 : c.vertexCount;
        for (s32 k = 0; k < n; ++k) {
            Vertex3D& v = c.vertices[k];
            v.x = cut(v.x, unit);
            v.y = cut(v.y, unitY);
            Prepare(v, out[10 * i + k]);
        }
    }
}
