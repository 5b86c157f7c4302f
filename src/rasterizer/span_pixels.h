#pragma once
// A span's fragments written into the planes (shared by the scalar and the vector span loops),
// and the vector span loop: eight pixels at a time where the processor has AVX2.
#include "types.h"

// Where a polygon's fragments go and what they leave there. Copied into locals per span: the
// byte planes' stores may alias any member of the drawer.
struct PixelTarget {
    u32* color;
    u32* depth;
    u8* opaqueId;
    u8* translucentId;
    u8* fogged;
    u8* translucentPoly;
    u8* facing;
    u8* edge;
    u8 id, translucentValue;
    u32 fog;
    bool blend, writeTranslucentDepth;
    // The frame marks edges: its opaque pixels say whether they lie on an edge. A frame without
    // edge marking neither writes nor reads the edge plane (nor clears it).
    bool edgePlane;
    // With edge marking: the pixels (indices) outside edgeInFirst..edgeInLast are edge pixels;
    // those of them in overFirst..overLast are drawn over flagged pixels whatever the depths.
    bool overEdges;
    s64 edgeInFirst, edgeInLast, overFirst, overLast;

    VL_FORCEINLINE bool EdgeAt(u64 p) const { return (s64)p < edgeInFirst || (s64)p > edgeInLast; }
    VL_FORCEINLINE bool OverAt(u64 p) const {
        return overEdges && EdgeAt(p) && (s64)p >= overFirst && (s64)p <= overLast && edge[p];
    }
    // The lanes of eight pixels from p for which `inside` holds of first..last (or not).
    static VL_FORCEINLINE u32 LanesIn(u64 p, s64 first, s64 last) {
        const s64 at = (s64)p; // lanes lo..hi (the bounds may be the extremes of s64)
        if (last < at || first > at + 7) return 0;
        const int lo = first <= at ? 0 : (int)(first - at), hi = last >= at + 7 ? 7 : (int)(last - at);
        return ((2u << hi) - 1) & ~((1u << lo) - 1);
    }
    VL_FORCEINLINE u32 EdgeLanes(u64 p) const { return ~LanesIn(p, edgeInFirst, edgeInLast) & 0xFF; }

    // A fragment that passed the depth and alpha tests (its alpha above 0).
    template <bool FRONT> VL_FORCEINLINE void Write(u64 p, u32 frag, u32 d) const {
        const u32 a = frag >> 24;
        const u8 side = FRONT ? 1 : 2;
        if (a == 31) {
            opaqueId[p] = id;
            translucentPoly[p] = translucentValue;
            fogged[p] = (u8)fog;
            color[p] = frag;
            facing[p] = side;
            if (edgePlane) edge[p] = (u8)EdgeAt(p);
            depth[p] = d;
            return;
        }
        if (translucentId[p] == id) return;
        translucentId[p] = id;
        const u32 stored = color[p];
        const u32 ad = stored >> 24;
        if (ad != 0 && blend) {
            u32 out = 0;
            for (int k = 0; k < 3; ++k) {
                const u32 f = (frag >> (8 * k)) & 0xFF, s = (stored >> (8 * k)) & 0xFF;
                out |= ((f * (a + 1) + s * (31 - a)) >> 5) << (8 * k);
            }
            color[p] = out | (a > ad ? a : ad) << 24;
        } else {
            color[p] = frag;
        }
        fogged[p] = (fogged[p] && fog) ? 1 : 0;
        facing[p] = side;
        if (writeTranslucentDepth) depth[p] = d;
    }
};

// The texture as a span samples it.
struct SpanTexture {
    const u32* texels = nullptr;
    u32 width = 1, height = 1, shift = 0;
    bool repeatS = false, repeatT = false, flipS = false, flipT = false;
    s64 scale = 1;
};

// Whether DrawVectorSpan can run here.
bool VectorSpansAvailable();

// A fixed-form span of a modulated (or untextured decal) polygon with the less-than depth test,
// drawn as the scalar loop draws it. Its attributes (1/w, z, u/w, v/w, r/w, g/w, b/w) start at
// `a` and step by `d`; every 1/w must lie in [1, 2^51), every other dividend (u/w, v/w times the
// scale) below 2^51 in size. Then each value and product is exact in a double, and the rounded
// quotient of two such integers never reaches the next integer, so truncating it gives the
// integer division's result.
template <bool FRONT, bool TEX>
void DrawVectorSpan(const PixelTarget& target, const SpanTexture& tex, u32 alpha6, u32 alphaRef, u64 p,
                    const s64* a, const s64* d, s64 count);
