// Polygon clipping against the six planes of the view volume (streamed Sutherland-Hodgman), the
// viewport mapping to framebuffer pixels, facing and culling.
#include "gfx3d/gfx3d.h"
#include "gfx3d/renderer.h"

namespace {
constexpr u32 CLIP_SCRATCH_CAPACITY = 64;

Vertex3D clipScratchVertices[CLIP_SCRATCH_CAPACITY];
u32 clipScratchCount;
bool clipOverflow;

struct ClipOutput {
    Vertex3D* writeCursor;
    s32 count;
};

struct ClipPlaneStage {
    const Vertex3D* previousVertex;
    const Vertex3D* firstVertex;
};

// One chain of six stages per clip mode; stage k clips coordinate k / 2 on side -1 (even k) or
// +1 (odd k): left, right, bottom, top, near, far.
struct ClipChain {
    ClipPlaneStage stage[6];
    ClipOutput output;
};
ClipChain chains[2]; // visibility only; full

// In 64 bits, as ClipPoint measures: -w of w = INT_MIN must not wrap, or a vertex could count as
// outside while its distance to the plane says inside.
template <int K> VL_FORCEINLINE bool Outside(const Vertex3D& v) {
    const s64 c = K / 2 == 0 ? v.x : K / 2 == 1 ? v.y : v.z;
    const s64 w = v.w;
    return (K & 1) ? c > w : c < -w;
}

template <int K, bool FULL> const Vertex3D* ClipPoint(const Vertex3D& in, const Vertex3D& out) {
    if (clipScratchCount >= CLIP_SCRATCH_CAPACITY) {
        // Only a self-intersecting polygon creates this many intersections.
        clipOverflow = true;
        return nullptr;
    }
    Vertex3D& n = clipScratchVertices[clipScratchCount++];
    constexpr s64 side = (K & 1) ? 1 : -1;
    const s32 ci = K / 2 == 0 ? in.x : K / 2 == 1 ? in.y : in.z;
    const s32 co = K / 2 == 0 ? out.x : K / 2 == 1 ? out.y : out.z;
    const s64 dI = (s64)ci - side * in.w;
    const s64 dO = (s64)co - side * out.w;
    // One end inside and one outside makes the distances differ; the guard keeps any other
    // caller from dividing by zero.
    const s64 q = dI != dO ? (dI * 65536) / (dI - dO) : 0;
    const s64 t = q / 16;
    auto lerp = [t](s32 a, s32 b) { return (s32)(((s64)a * 4096 + ((s64)b - a) * t) / 4096); };
    n.x = lerp(in.x, out.x);
    n.y = lerp(in.y, out.y);
    n.z = lerp(in.z, out.z);
    n.w = lerp(in.w, out.w);
    if constexpr (FULL) {
        n.u = lerp(in.u, out.u);
        n.v = lerp(in.v, out.v);
        for (int k = 0; k < 3; ++k)
            n.color[k] = (u8)(in.color[k] + ((((s32)out.color[k] - (s32)in.color[k]) * t) >> 12));
        n.color[3] = 0;
    }
    const s32 onPlane = (K & 1) ? n.w : (s32)(0u - (u32)n.w);
    if constexpr (K / 2 == 0) n.x = onPlane;
    if constexpr (K / 2 == 1) n.y = onPlane;
    if constexpr (K / 2 == 2) n.z = onPlane;
    return &n;
}

template <int K, bool FULL> void ClipVertex(ClipChain& chain, const Vertex3D* v);

template <int K, bool FULL> VL_FORCEINLINE void Pass(ClipChain& chain, const Vertex3D* v) {
    if (!v) return;
    if constexpr (K == 5) {
        ClipOutput& o = chain.output;
        if (o.count >= (s32)CLIPPED_VERTEX_CAPACITY) {
            clipOverflow = true;
            return;
        }
        *o.writeCursor++ = *v;
        o.count += 1;
    } else {
        ClipVertex<K + 1, FULL>(chain, v);
    }
}

// The edge from the previous vertex to v: its cut, if it crosses the plane, then v if inside (v
// is the first vertex again when the polygon closes, and then already passed on).
template <int K, bool FULL>
void ClipEdge(ClipChain& chain, const Vertex3D* prev, const Vertex3D* v, bool closing) {
    const bool prevOut = Outside<K>(*prev), curOut = Outside<K>(*v);
    if (prevOut && !curOut)
        Pass<K, FULL>(chain, ClipPoint<K, FULL>(*v, *prev));
    else if (!prevOut && curOut)
        Pass<K, FULL>(chain, ClipPoint<K, FULL>(*prev, *v));
    if (!curOut && !closing) Pass<K, FULL>(chain, v);
}

// The first vertex goes on at once when inside, so that a polygon no plane cuts keeps its order
// and a cut one starts where its first vertex was: the console's order, as its horizontal line
// polygons show (they draw their first vertex's two edges).
template <int K, bool FULL> void ClipVertex(ClipChain& chain, const Vertex3D* v) {
    ClipPlaneStage& s = chain.stage[K];
    const Vertex3D* prev = s.previousVertex;
    s.previousVertex = v;
    if (!prev) {
        s.firstVertex = v;
        if (!Outside<K>(*v)) Pass<K, FULL>(chain, v);
        return;
    }
    ClipEdge<K, FULL>(chain, prev, v, false);
}

template <int K, bool FULL> void ClosePolygon(ClipChain& chain) {
    ClipPlaneStage& s = chain.stage[K];
    if (s.previousVertex) ClipEdge<K, FULL>(chain, s.previousVertex, s.firstVertex, true);
    if constexpr (K < 5) ClosePolygon<K + 1, FULL>(chain);
}

template <bool FULL>
s32 ClipOne(u16 polygonIndex, u32 vertexCount, const Vertex3D* const* vertices, ClippedPolygon3D& out) {
    ClipChain& chain = chains[FULL ? 1 : 0];
    clipScratchCount = 0;
    clipOverflow = false;
    for (auto& st : chain.stage)
        st = {};
    chain.output = {out.vertices, 0};
    for (u32 i = 0; i < vertexCount; ++i)
        ClipVertex<0, FULL>(chain, vertices[i]);
    ClosePolygon<0, FULL>(chain);
    const s32 n = chain.output.count;
    if (n < 3 || (clipOverflow && clipScratchCount >= CLIP_SCRATCH_CAPACITY)) return 0;
    out.polygonIndex = polygonIndex;
    out.vertexCount = n;
    return n;
}

// The console decides the facing from the first three vertices in clip space, before clipping:
// the sign of the determinant of their (x, y, w), positive for the front (anticlockwise) side.
s32 Facing(const Vertex3D& a, const Vertex3D& b, const Vertex3D& c) {
    using I = __int128;
    const I d = (I)a.x * ((I)b.y * c.w - (I)c.y * b.w) - (I)a.y * ((I)b.x * c.w - (I)c.x * b.w) +
                (I)a.w * ((I)b.x * c.y - (I)c.x * b.y);
    return d > 0 ? 1 : d < 0 ? -1 : 0;
}

bool SamePoint(const Vertex3D& a, const Vertex3D& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w;
}

// POLYGON_ATTR bit 6 shows back sides, bit 7 front sides. A polygon without a side (the first
// three vertices in a line) shows with either bit; one whose third vertex repeats the first or
// the second is a line segment and always shows.
bool Shown(u32 attributes, s32 facing, const Vertex3D& a, const Vertex3D& b, const Vertex3D& c) {
    if (facing > 0) return (attributes & 0x80) != 0;
    if (facing < 0) return (attributes & 0x40) != 0;
    return (attributes & 0xC0) != 0 || SamePoint(c, a) || SamePoint(c, b);
}

void ViewportTransform(Vertex3D& v, const Viewport3D& vp, s64 scaleX, s64 scaleY) {
    const s64 x = v.x, y = v.y, z = v.z, w = v.w;
    const s64 width = vp.width, height = vp.height;
    s64 X, Y, Z;
    if (w != 0) {
        X = ((x + w) * (width * 65536)) / (2 * w);
        Y = ((y + w) * (height * 65536)) / (2 * w);
        Z = (s64)(((__int128)(z + w) << 31) / (2 * w));
    } else {
        X = x * width * 65536;
        Y = y * height * 65536;
        Z = (s64)((u64)z << 31); // |z| < 2^31 keeps this in range
    }
    v.x = (s32)(u32)(u64)((X + (s64)vp.x * 65536) * scaleX);
    v.y = (s32)(u32)(u64)(((192 - (s64)vp.y) * 65536 - Y) * scaleY);
    v.z = (s32)(Z < 0 ? 0 : Z > 0x7FFFFFFF ? 0x7FFFFFFF : Z);
}
} // namespace

s32 Gfx3D_ClipPolygon(ClipMode mode, u16 polygonIndex, u32 vertexCount, const Vertex3D* const* vertices,
                      ClippedPolygon3D& out) {
    if (vertexCount < 3 || vertexCount > 4) return 0;
    return mode == CLIP_MODE_VISIBILITY_ONLY ? ClipOne<false>(polygonIndex, vertexCount, vertices, out)
                                             : ClipOne<true>(polygonIndex, vertexCount, vertices, out);
}

u64 Gfx3D_ClipPolygonList(ClipMode mode, const GeometryLists3D& lists, ClippedPolygon3D* out) {
    const s64 scaleX = (s64)(currentRenderer3D ? currentRenderer3D->width : 256) / 256;
    const s64 scaleY = (s64)(currentRenderer3D ? currentRenderer3D->height : 192) / 192;
    u64 n = 0;
    const u64 count =
        lists.polygonListCount < POLYGON_LIST_CAPACITY ? lists.polygonListCount : POLYGON_LIST_CAPACITY;
    for (u64 i = 0; i < count; ++i) {
        const Polygon3D& poly = lists.polygonList[i];
        const u32 vc = poly.vertexCount == 4 ? 4 : 3;
        const Vertex3D* verts[4];
        for (u32 k = 0; k < vc; ++k)
            verts[k] = &lists.vertexList[poly.vertexIndices[k]];
        ClippedPolygon3D& c = out[n];
        const s32 nv = Gfx3D_ClipPolygon(mode, (u16)i, vc, verts, c);
        if (nv == 0) continue;
        for (s32 k = 0; k < nv; ++k)
            ViewportTransform(c.vertices[k], poly.viewport, scaleX, scaleY);
        const s32 facing = Facing(*verts[0], *verts[1], *verts[2]);
        if (!Shown(poly.polygonAttributes, facing, *verts[0], *verts[1], *verts[2])) continue;
        c.backFacing = facing < 0 ? 1 : 0;
        n += 1;
    }
    return n;
}
