// The polygon loop, polygon set-up and edge walking, and the per-pixel pipeline. The facing,
// float-form and line-hack keys, and per span the polygon mode and texture, are template parameters.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "rasterizer/soft_rasterizer.h"
#include "rasterizer/span_pixels.h"

namespace {
constexpr int ATTR_COUNT = 7; // 1/w, z, u/w, v/w, r/w, g/w, b/w
constexpr u32 WHITE_TEXEL = 0x1F3F3F3F;
constexpr u8 ALPHA5_TO_6[32] = {0,  3,  5,  7,  9,  11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31,
                                33, 35, 37, 39, 41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 61, 63};

// 64-bit products that the hardware lets wrap.
VL_FORCEINLINE s64 WrapMul(s64 a, s64 b) {
    return (s64)((u64)a * (u64)b);
}
VL_FORCEINLINE s64 WrapAdd(s64 a, s64 b) {
    return (s64)((u64)a + (u64)b);
}
// Truncating division without the two trapping cases.
VL_FORCEINLINE s64 SafeDiv(s64 a, s64 b) {
    if (b == 0) return 0;
    if (b == -1) return (s64)(0 - (u64)a);
    return a / b;
}
// Truncated quotients by one divisor: the estimate from one double-precision reciprocal, corrected
// by one exact step (the per-pixel perspective divisions are the rasterizer's hottest operation).
struct Divisor {
    s64 b;
    double inv; // NaN for the divisors the estimate does not serve (the range test then fails)
    explicit Divisor(s64 divisor)
        : b(divisor),
          inv(divisor > 0 && divisor < ((s64)1 << 62) ? 1.0 / (double)divisor : __builtin_nan("")) {}
    // A divisor in (0, 2^62) whose quotients are known to stay below 2^39: no range test.
    struct InRange {};
    Divisor(s64 divisor, InRange) : b(divisor), inv(1.0 / (double)divisor) {}
    template <bool CHECKED = true> VL_FORCEINLINE s64 Div(s64 a) const {
        const double d = (double)a * inv;
        if (!CHECKED || VL_LIKELY(std::fabs(d) < 1099511627776.0)) {
            // The estimate is within one of the quotient, so the true remainder is below 2^63 in
            // size and the wrapping 64-bit product gives it exactly.
            s64 t = (s64)d;
            const s64 r = (s64)((u64)a - (u64)t * (u64)b);
            // The remainder of a truncated quotient lies in [0, b) for a >= 0, in (-b, 0] below.
            if (VL_LIKELY((u64)(a >= 0 ? r : -r) < (u64)b)) return t;
            if (a >= 0) {
                t += (r >= b) - (r < 0);
            } else {
                t += (r > 0) - (r <= -b);
            }
            return t;
        }
        return SafeDiv(a, b);
    }
};

// Float to integer without undefined results for NaN and out-of-range values.
VL_FORCEINLINE s64 TruncFloat(float f) {
    if (!(f == f)) return 0;
    if (f >= 9.2e18f) return INT64_MAX;
    if (f <= -9.2e18f) return INT64_MIN;
    return (s64)f;
}
VL_FORCEINLINE u32 Clamp63(s64 v) {
    return v < 0 ? 0 : v > 63 ? 63 : (u32)v;
}

// The pixels an edge covers in the current row, first to last.
struct EdgeRun {
    s64 first, last;
};

// Edge positions as the console steps them: 18 fraction bits, one slope added per row.
constexpr int EDGE_FRACTION = 18;
constexpr s64 EDGE_ONE = (s64)1 << EDGE_FRACTION, EDGE_HALF = EDGE_ONE / 2;

struct Edge {
    // An x-major edge (more than a pixel a row, or a falling diagonal) covers a run of pixels per
    // row; a y-major edge one pixel.
    bool xMajor = false;
    bool rising = false;   // x grows downwards
    bool vertical = false; // no step across
    s64 pos = 0;           // fixed-point position at the top of the current row
    s64 slope = 0;         // per row
    s64 topX = 0, bottomX = 0;
    s32 topY = 0, y, height;
    float fv[ATTR_COUNT], fs[ATTR_COUNT];
    s64 iv[ATTR_COUNT], is[ATTR_COUNT];

    // More than a pixel a row (a diagonal is not).
    bool Flat() const { return std::llabs(bottomX - topX) > height + (y - topY); }
    EdgeRun Run() const {
        if (!xMajor) {
            const s64 p = pos >> EDGE_FRACTION;
            return {p, p};
        }
        if (slope == 0) return {std::min(topX, bottomX), std::max(topX, bottomX)};
        const s64 next = WrapAdd(pos, slope);
        if (rising) return {WrapAdd(pos, -1) >> EDGE_FRACTION, (WrapAdd(next, -1) >> EDGE_FRACTION) - 1};
        return {(WrapAdd(next, -1) >> EDGE_FRACTION) + 1, WrapAdd(pos, -1) >> EDGE_FRACTION};
    }

    // Only the form in use advances (and 1/w fixed, which W buffering reads in both).
    template <bool FLOAT> void Step() {
        y += 1;
        height -= 1;
        pos = WrapAdd(pos, slope); // extreme slopes wrap like the hardware's adder
        if constexpr (FLOAT) {
            for (int k = 0; k < ATTR_COUNT; ++k)
                fv[k] += fs[k];
            iv[0] = WrapAdd(iv[0], is[0]);
        } else {
            for (int k = 0; k < ATTR_COUNT; ++k)
                iv[k] = WrapAdd(iv[k], is[k]);
        }
    }
    // k steps at once, with the same results (the fixed form only: float sums depend on order).
    void Skip(s32 k) {
        y += k;
        height -= k;
        pos = WrapAdd(pos, WrapMul(slope, k));
        for (int a = 0; a < ATTR_COUNT; ++a)
            iv[a] = WrapAdd(iv[a], WrapMul(is[a], k));
    }
};

VL_FORCEINLINE void FixedAttrs(const PreparedVertex& p, s64* a) {
    a[0] = p.invW;
    a[1] = p.z;
    a[2] = p.uOverW;
    a[3] = p.vOverW;
    a[4] = p.rOverW;
    a[5] = p.gOverW;
    a[6] = p.bOverW;
}
VL_FORCEINLINE void FloatAttrs(const PreparedVertex& p, float* a) {
    a[0] = p.invWFloat;
    a[1] = p.zFloat;
    a[2] = p.uOverWFloat;
    a[3] = p.vOverWFloat;
    a[4] = p.rOverWFloat;
    a[5] = p.gOverWFloat;
    a[6] = p.bOverWFloat;
}

void InitEdge(Edge& e, const Vertex3D& tv, const PreparedVertex& tp, const Vertex3D& bv,
              const PreparedVertex& bp, bool& failed) {
    e.y = e.topY = (s32)tp.yPx;
    e.height = (s32)(bp.yPx - tp.yPx);
    e.topX = tp.xPx;
    e.bottomX = bp.xPx;
    const s64 dx = bp.xPx - tp.xPx, rows = e.height;
    e.vertical = dx == 0;
    e.rising = dx > 0;
    s64 ta[ATTR_COUNT], ba[ATTR_COUNT];
    float tf[ATTR_COUNT], bf[ATTR_COUNT];
    FixedAttrs(tp, ta);
    FixedAttrs(bp, ba);
    FloatAttrs(tp, tf);
    FloatAttrs(bp, bf);
    if (rows <= 0) {
        // A row of its own (a flat top or bottom): its pixels from one end to the other.
        if (bv.y < tv.y) failed = true;
        e.xMajor = true;
        e.slope = 0;
        e.pos = WrapMul(tp.xPx, EDGE_ONE);
        for (int k = 0; k < ATTR_COUNT; ++k) {
            e.iv[k] = ta[k];
            e.is[k] = 0;
            e.fv[k] = tf[k];
            e.fs[k] = 0;
        }
        return;
    }
    // The slope is dx times the cut reciprocal of dy, so that it falls a little short where it
    // meets a pixel, but a rising y-major edge's is the quotient cut down (a diagonal keeps to
    // whole pixels).
    e.xMajor = dx > rows || -dx >= rows;
    e.slope = dx >= 0 && !e.xMajor ? WrapMul(dx, EDGE_ONE) / rows : WrapMul(dx, EDGE_ONE / rows);
    const s64 start = WrapMul(tp.xPx, EDGE_ONE);
    if (e.xMajor)
        e.pos = e.rising ? start + EDGE_HALF : start - EDGE_HALF;
    else
        e.pos = e.rising || e.vertical ? start : start - 1;
    const s64 dy = rows;
    const Divisor rowsDiv(dy);
    const s64 prestep = WrapMul(tp.yPx, 65536) - tv.y;
    for (int k = 0; k < ATTR_COUNT; ++k) {
        e.is[k] = rowsDiv.Div(WrapAdd(ba[k], -ta[k]));
        e.iv[k] = WrapAdd(ta[k], SafeDiv(WrapMul(prestep, e.is[k]), 65536));
        e.fs[k] = (bf[k] - tf[k]) / (float)dy;
        e.fv[k] = e.fs[k] * tp.yPrestep + tf[k];
    }
}

// Attribute values at one pixel.
struct Fragment {
    s64 iv[ATTR_COUNT];
    float fv[ATTR_COUNT];
};

class PolygonDrawer {
  public:
    PolygonDrawer(RasterizerUnit& u, const Gfx3DRenderState& s, bool floatForm, u32 attr, bool translucent,
                  u32* page, u64 w, u64 h)
        : unit(u), translucentFlag(translucent), colorPage(page), width(w), height(h) {
        mode = (attr >> 4) & 3;
        polyAlpha = (attr >> 16) & 0x1F;
        polyId = (u8)((attr >> 24) & 0x3F);
        depthEqual = (attr & (1u << 14)) != 0;
        fogBit = (attr >> 15) & 1;
        writeTranslucentDepth = (attr & (1u << 11)) != 0;
        highlight = (s.disp3dControl & DISP3DCNT_HIGHLIGHT) != 0;
        alphaTest = (s.disp3dControl & DISP3DCNT_ALPHA_TEST) != 0;
        alphaBlend = (s.disp3dControl & DISP3DCNT_ALPHA_BLEND) != 0;
        alphaRef = s.alphaTestRef;
        wBuffer = (s.swapBuffersParam & SWAP_W_BUFFER) != 0;
        // The console leaves out the lower and right edges of opaque polygons; with edge marking or
        // anti-aliasing, wire frames and translucent polygons that blend get their right edges (a
        // vertical right edge stays out), and only wire frames their lower row.
        fullSize = (s.disp3dControl & (DISP3DCNT_EDGE_MARK | DISP3DCNT_ANTI_ALIAS)) != 0 || polyAlpha == 0 ||
                   (translucent && alphaBlend);
        antiAliased = (s.disp3dControl & DISP3DCNT_ANTI_ALIAS) != 0 && !translucent;
        // With edge marking an opaque polygon's edges are flagged, and its edge pixels are drawn
        // over another polygon's flagged pixels whatever the depths (the earlier depth stays).
        edgeFlags = (s.disp3dControl & DISP3DCNT_EDGE_MARK) != 0 && !translucent;
        // A wire frame draws its edges only, at alpha 31.
        wire = polyAlpha == 0;
        if (wire) polyAlpha = 31;
        unitX = std::max<s64>(1, (s64)(w / 256));
        unitY = std::max<s64>(1, (s64)(h / 192));
        useFloat = floatForm;
        tex = u.textureOn ? u.texture : nullptr;
        scale = tex ? (s64)tex->scalingFactor : 1;
    }

    template <bool FRONT, bool FLOAT, bool LINE_HACK> void Rasterize(u32 n);

  private:
    template <bool FRONT> void OrderVertices(u32 n);
    // False once the rows have passed the unit's band: nothing further down is drawn there.
    template <bool FRONT, bool FLOAT, bool LINE_HACK> bool DrawEdgeSpans(Edge& left, Edge& right);
    template <bool FRONT, bool FLOAT, bool LINE_HACK>
    void DrawRow(const Edge& left, const Edge& right, s32 y);
    template <bool FRONT, bool FLOAT>
    void DrawPixels(const Edge& left, const Edge& right, s32 y, s64 x0, s64 x1, s64 from, s64 to);
    // The attributes at x0 and their steps across x0..x1; pixels from..to of them in row y.
    template <bool FLOAT>
    void RowSteps(const Edge& left, const Edge& right, s64 x0, s64 x1, Fragment& f, Fragment& step);
    template <bool FLOAT> void DrawPiece(s32 y, s64 x0, Fragment& f, const Fragment& step, s64 from, s64 to);
    // Pixels x0..x1 of a row with its edge pixels told apart.
    struct RowEdges {
        bool whole = true; // every pixel an edge pixel (else x0..leftLast, rightFirst..x1)
        s64 leftLast = 0, rightFirst = 0;
        bool sized = false;                // the row without edge marking's enlargement (else all of it):
        s64 smallFirst = 0, smallLast = 0; // smallFirst..smallLast
    };
    template <bool FRONT, bool FLOAT>
    void DrawSpan(const Edge& left, const Edge& right, s32 y, s64 x0, s64 x1, const RowEdges& e);
    // The span loop per polygon kind: facing, polygon mode (3 = shadow), texture on, float form.
    using Loop = void (PolygonDrawer::*)(u64 p, const Fragment& f, const Fragment& step, s64 count);
    template <bool FRONT, u32 MODE, bool TEX> Loop PickLoop() const;
    template <bool FRONT> Loop ChooseLoop() const;
    template <bool FRONT, u32 MODE, bool TEX, bool FLOAT>
    void PixelLoop(u64 p, const Fragment& f, const Fragment& step, s64 count);
    // CHECKED false: every quotient of the fixed form is known to take the reciprocal's path.
    template <bool FRONT, u32 MODE, bool TEX, bool FLOAT, bool CHECKED>
    void SpanLoop(u64 p, const Fragment& f, const Fragment& step, s64 count);
    VL_FORCEINLINE PixelTarget Target() const;
    SpanTexture Texture() const;
    // Tracing: the span and its fixed-form attributes kept, nothing drawn.
    void RecordSpan(u64 p, const Fragment& f, const Fragment& step, s64 count);

    RasterizerUnit& unit;
    bool translucentFlag;
    u32* colorPage;
    u64 width, height;
    u32 mode, polyAlpha;
    u8 polyId;
    bool depthEqual, writeTranslucentDepth, highlight, alphaTest, alphaBlend, wBuffer, useFloat;
    u32 fogBit, alphaRef;
    const SoftRasterizerTexture* tex;
    s64 scale;
    Loop loop = nullptr;
    bool flat = false;        // every vertex on one row
    bool fullSize = false;    // lower and right edges drawn
    bool antiAliased = false; // an opaque polygon's edges anti-aliased
    bool edgeFlags = false;   // edge marking: the polygon's edge pixels flagged
    // The pixels (indices) being drawn that are not edge pixels, and the edge pixels drawn over
    // flagged pixels (those in the polygon without edge marking's enlargement): see PixelTarget.
    s64 edgeInFirst = INT64_MIN, edgeInLast = INT64_MAX, overFirst = 1, overLast = 0;
    // No edges, or (a wire frame with edge flags) edges only.
    void ResetEdges() {
        const bool all = edgeFlags && wire;
        edgeInFirst = all ? INT64_MAX : INT64_MIN;
        edgeInLast = all ? INT64_MIN : INT64_MAX;
        overFirst = all ? INT64_MIN : 1;
        overLast = all ? INT64_MAX : 0;
    }
    bool wire = false;         // edges only: each row's edge pixels, the top and bottom rows whole
    s32 topY = 0, bottomY = 0; // the polygon's first and lower vertices' rows
    s64 unitX = 1, unitY = 1;  // scaled pixels of one native pixel
    // The row of a wire frame's lower vertices: between them, the right one left out after a
    // vertical edge on the right (so a lone vertex there too, whichever chain the edge is in).
    template <bool FRONT, bool FLOAT> void DrawBottomRow(const Edge& left, const Edge& right) {
        if (!wire) return;
        const s64 x0 = std::min(left.bottomX, right.bottomX);
        const bool verticalRight = right.vertical || (left.vertical && left.bottomX >= right.bottomX);
        const s64 x1 = std::max(left.bottomX, right.bottomX) + unitX - 1 - (verticalRight ? unitX : 0);
        // A whole native row above 1x.
        for (s32 y = bottomY; y < bottomY + unitY; ++y)
            if (y >= (s32)unit.firstLine && y < (s32)unit.endLine)
                DrawPixels<FRONT, FLOAT>(left, right, y, x0, x1, x0, x1);
    }
};

template <bool FRONT> void PolygonDrawer::OrderVertices(u32 n) {
    const Vertex3D** v = unit.vertices;
    const PreparedVertex** p = unit.prepared;
    // The walk starts at the first vertex of the least y in the clipped order (a horizontal line
    // polygon shows which), its right chain towards the next vertex, or the previous one for a
    // front face.
    u32 top = 0;
    for (u32 k = 1; k < n; ++k)
        if (v[k]->y < v[top]->y) top = k;
    std::rotate(v, v + top, v + n);
    std::rotate(p, p + top, p + n);
    if (FRONT) {
        std::reverse(v + 1, v + n);
        std::reverse(p + 1, p + n);
    }
}

template <bool FRONT, u32 MODE, bool TEX> PolygonDrawer::Loop PolygonDrawer::PickLoop() const {
    return useFloat ? &PolygonDrawer::PixelLoop<FRONT, MODE, TEX, true>
                    : &PolygonDrawer::PixelLoop<FRONT, MODE, TEX, false>;
}

template <bool FRONT> PolygonDrawer::Loop PolygonDrawer::ChooseLoop() const {
    if (unit.traced) return &PolygonDrawer::RecordSpan;
    const bool t = tex != nullptr;
    switch (mode) {
    case 0:
        return t ? PickLoop<FRONT, 0, true>() : PickLoop<FRONT, 0, false>();
    case 1:
        return t ? PickLoop<FRONT, 1, true>() : PickLoop<FRONT, 1, false>();
    case 2:
        return t ? PickLoop<FRONT, 2, true>() : PickLoop<FRONT, 2, false>();
    default:
        return PickLoop<FRONT, 3, false>();
    }
}

template <bool FRONT, bool FLOAT, bool LINE_HACK> void PolygonDrawer::Rasterize(u32 n) {
    loop = ChooseLoop<FRONT>();
    OrderVertices<FRONT>(n);
    const Vertex3D** v = unit.vertices;
    const PreparedVertex** p = unit.prepared;
    flat = true;
    topY = bottomY = (s32)p[0]->yPx;
    for (u32 k = 1; k < n; ++k) {
        flat = flat && p[k]->yPx == p[0]->yPx;
        topY = std::min(topY, (s32)p[k]->yPx);
        bottomY = std::max(bottomY, (s32)p[k]->yPx);
    }
    // A wire frame is all edges, without an enlargement.
    ResetEdges();
    u32 l = n, rr = 1;
    bool failed = false;
    Edge left, right;
    InitEdge(left, *v[l % n], *p[l % n], *v[l - 1], *p[l - 1], failed);
    InitEdge(right, *v[rr - 1], *p[rr - 1], *v[rr], *p[rr], failed);
    for (;;) {
        if (failed) return;
        if (!DrawEdgeSpans<FRONT, FLOAT, LINE_HACK>(left, right)) return;
        const bool nextRight = right.height == 0, nextLeft = left.height == 0;
        if (nextRight) rr += 1;
        if (nextLeft) l -= 1;
        // A chain whose next edge climbs has ended as well.
        const bool rightEnds = nextRight && l > rr && v[rr]->y < v[rr - 1]->y;
        const bool leftEnds = nextLeft && l > rr && v[l - 1]->y < v[l]->y;
        if (!(l > rr) || rightEnds || leftEnds) {
            // One side's vertices ran out above the other's bottom: the rows left below show
            // the other edge's pixel alone. The row of the lower vertices stays out, full size
            // or not; a wire frame draws it only where both chains end on it.
            if (nextLeft && nextRight) {
                DrawBottomRow<FRONT, FLOAT>(left, right);
                return;
            }
            Edge& rest = nextLeft ? right : left;
            const s32 first = (s32)unit.firstLine, end = (s32)unit.endLine;
            for (; rest.height > 0; rest.Step<FLOAT>()) {
                if (rest.y >= end) return;
                if (rest.y >= first) DrawRow<FRONT, FLOAT, LINE_HACK>(rest, rest, rest.y);
            }
            return;
        }
        if (nextRight) InitEdge(right, *v[rr - 1], *p[rr - 1], *v[rr], *p[rr], failed);
        if (nextLeft) InitEdge(left, *v[l], *p[l], *v[l - 1], *p[l - 1], failed);
    }
}

template <bool FRONT, bool FLOAT, bool LINE_HACK> bool PolygonDrawer::DrawEdgeSpans(Edge& left, Edge& right) {
    const s32 first = (s32)unit.firstLine, end = (s32)unit.endLine;
    if constexpr (LINE_HACK) {
        if (flat && left.height == 0 && right.height == 0) {
            // A horizontal line polygon: the first vertex's two edges alone, the others' never.
            const s32 y = left.y;
            if (y >= 0 && (u64)y < height && y >= first && y < end)
                DrawRow<FRONT, FLOAT, LINE_HACK>(left, right, y);
            return false;
        }
    }
    s32 rows = left.height < right.height ? left.height : right.height;
    if (!FLOAT && left.y < first && rows > 0) {
        // The rows above the band at once.
        const s32 k = std::min(first - left.y, rows);
        left.Skip(k);
        right.Skip(k);
        rows -= k;
    }
    for (s32 i = 0; i < rows; ++i) {
        const s32 y = left.y;
        if (y >= end) return false;
        if (y >= first) DrawRow<FRONT, FLOAT, LINE_HACK>(left, right, y);
        left.Step<FLOAT>();
        right.Step<FLOAT>();
    }
    return true;
}

template <bool FRONT, bool FLOAT, bool LINE_HACK>
void PolygonDrawer::DrawRow(const Edge& left, const Edge& right, s32 y) {
    s64 x0, x1; // the row's first and last pixels
    RowEdges edges;
    const EdgeRun L = left.Run(), R = right.Run();
    if (&left == &right || (left.topX == right.topX && left.bottomX == right.bottomX && left.y == right.y &&
                            left.height == right.height)) {
        // A line's edge, or one edge left below the other chain's end: its whole run.
        x0 = L.first;
        x1 = L.last;
    } else if (left.height == 0 && right.height == 0) {
        // Its right end's pixel stays out.
        x0 = std::min(L.first, R.first);
        x1 = std::max(L.last, R.last) - (flat ? 1 : 0);
    } else if (left.vertical && right.vertical && L.first == R.first) {
        // Two vertical edges on one column: that column, unshifted.
        x0 = L.first;
        x1 = L.first + unitX - 1;
    } else if ((right.vertical ? R.last - 1 : R.last) < L.last) {
        // The edges crossed: the right chain's edge lies on the left.
        if (wire && y >= topY + unitY) {
            // A wire frame's two edges unshifted, the right chain's by its last pixel alone.
            const s64 leftLast = R.last + unitX - 1, rightLast = L.last + unitX - 1;
            if (leftLast + 1 < L.first) {
                DrawPixels<FRONT, FLOAT>(left, right, y, R.last, rightLast, R.last, leftLast);
                DrawPixels<FRONT, FLOAT>(left, right, y, R.last, rightLast, L.first, rightLast);
            } else {
                DrawPixels<FRONT, FLOAT>(left, right, y, R.last, rightLast, R.last, rightLast);
            }
            return;
        }
        if (fullSize) {
            // Both chains' pixels are in: the right chain's last (moved left when vertical, but
            // not past the picture's edge) to the left chain's first. Anti-aliasing turns the
            // edges' coverage round for crossed chains, so a vertical edge's pixels have none.
            x0 = right.vertical ? std::max<s64>(R.last - 1, 0) : R.last;
            x1 = L.first + unitX - 1;
            if (antiAliased) {
                if (right.vertical) x0 += unitX;
                if (left.vertical) x1 -= unitX;
            }
            edges.whole = false;
            edges.leftLast = x0 + unitX - 1;
            edges.rightFirst = std::min(x1 - unitX + 1, L.first);
            edges.sized = true;
            if (right.vertical) {
                edges.smallFirst = R.last - 1;
                edges.smallLast = L.first - (left.Flat() && !left.rising ? 1 : 0);
            } else {
                edges.smallFirst = R.last + (right.xMajor && right.rising ? 1 : 0);
                edges.smallLast = L.first - (left.xMajor && left.rising ? 0 : 1);
            }
        } else if (right.vertical) {
            // The console tests the right chain's edge for the vertical shift: it moves left
            // with it, and the other side keeps its pixel unless it is flat and falling.
            x0 = R.last - 1;
            x1 = L.first - (left.Flat() && !left.rising ? 1 : 0);
        } else {
            x0 = R.last + (right.xMajor && right.rising ? 1 : 0);
            x1 = L.first - (left.xMajor && left.rising ? 0 : 1);
        }
    } else {
        // On the last row of a flat bottom the x-major edges give their whole runs.
        const bool lastRow = y == bottomY - 1 && left.y + left.height == bottomY &&
                             right.y + right.height == bottomY && left.bottomX != right.bottomX;
        const bool fillLeft = fullSize || !(left.xMajor && left.rising) || (lastRow && left.Flat());
        const bool fillRight =
            (fullSize || (right.xMajor && right.rising) || (lastRow && right.Flat())) && !right.vertical;
        x0 = fillLeft ? L.first : L.last + 1;
        x1 = fillRight ? R.last + unitX - 1 : R.first - 1;
        if (fillLeft) x1 = std::max(x1, L.last);
        if (edgeFlags) {
            edges.whole = false;
            edges.leftLast = std::max(x0, L.last) + unitX - 1;
            edges.rightFirst = std::min(x1 - unitX + 1, R.first);
        }
        if (fullSize && edgeFlags) {
            const bool smallLeft = !(left.xMajor && left.rising) || (lastRow && left.Flat());
            const bool smallRight =
                ((right.xMajor && right.rising) || (lastRow && right.Flat())) && !right.vertical;
            edges.sized = true;
            edges.smallFirst = smallLeft ? L.first : L.last + 1;
            edges.smallLast = smallRight ? R.last + unitX - 1 : R.first - 1;
            if (smallLeft) edges.smallLast = std::max(edges.smallLast, L.last);
        }
        if (wire && y >= topY + unitY) {
            // Each edge's pixels, a native pixel wide at least.
            const s64 leftLast = L.last + unitX - 1;
            const s64 rightFirst = right.vertical ? R.first - unitX : R.first;
            const s64 rightLast = right.vertical ? R.first - 1 : R.last + unitX - 1;
            if (rightFirst > leftLast + 1) {
                DrawPixels<FRONT, FLOAT>(left, right, y, x0, x1, L.first, leftLast);
                DrawPixels<FRONT, FLOAT>(left, right, y, x0, x1, rightFirst, rightLast);
                return;
            }
        }
    }
    DrawSpan<FRONT, FLOAT>(left, right, y, x0, x1, edges);
}

template <bool FRONT, bool FLOAT>
void PolygonDrawer::DrawSpan(const Edge& left, const Edge& right, s32 y, s64 x0, s64 x1, const RowEdges& e) {
    // The top and bottom rows are edges whole; a wire frame is all edges and has no enlargement.
    if (!edgeFlags || wire) return DrawPixels<FRONT, FLOAT>(left, right, y, x0, x1, x0, x1);
    const s64 row = (s64)y * (s64)width;
    const bool whole = e.whole || y < topY + unitY || y >= bottomY - unitY;
    edgeInFirst = whole ? INT64_MAX : row + e.leftLast + 1;
    edgeInLast = whole ? INT64_MIN : row + e.rightFirst - 1;
    overFirst = row + (e.sized ? e.smallFirst : x0);
    overLast = row + (e.sized ? e.smallLast : x1);
    DrawPixels<FRONT, FLOAT>(left, right, y, x0, x1, x0, x1);
    ResetEdges();
}

template <bool FRONT, bool FLOAT>
void PolygonDrawer::DrawPixels(const Edge& left, const Edge& right, s32 y, s64 x0, s64 x1, s64 from, s64 to) {
    if (to < from || y < 0 || (u64)y >= height) return;
    Fragment f, step;
    RowSteps<FLOAT>(left, right, x0, x1, f, step);
    DrawPiece<FLOAT>(y, x0, f, step, from, to);
}

template <bool FLOAT>
void PolygonDrawer::RowSteps(const Edge& left, const Edge& right, s64 x0, s64 x1, Fragment& f,
                             Fragment& step) {
    const s64 w = std::max<s64>(1, x1 - x0 + 1);
    // The fixed form's loops read no float values (and the float form's 1/w alone of the fixed).
    const Divisor across(w);
    for (int k = 0; k < ATTR_COUNT; ++k) {
        step.iv[k] = !FLOAT || k == 0 ? across.Div(WrapAdd(right.iv[k], -left.iv[k])) : 0;
        f.iv[k] = left.iv[k];
    }
    if constexpr (FLOAT) {
        const float inv = 1.0f / (float)w;
        for (int k = 0; k < ATTR_COUNT; ++k) {
            step.fv[k] = (right.fv[k] - left.fv[k]) * inv;
            f.fv[k] = left.fv[k];
        }
    }
}

template <bool FLOAT>
void PolygonDrawer::DrawPiece(s32 y, s64 x0, Fragment& f, const Fragment& step, s64 from, s64 to) {
    if (from < 0) from = 0;
    if (to >= (s64)width) to = (s64)width - 1;
    if (to < from) return;
    const s64 skip = from - x0;
    if (skip != 0)
        for (int k = 0; k < ATTR_COUNT; ++k) {
            if (!FLOAT || k == 0) f.iv[k] = WrapAdd(f.iv[k], WrapMul(step.iv[k], skip));
            if constexpr (FLOAT) f.fv[k] += step.fv[k] * (float)skip;
        }
    (this->*loop)((u64)y * width + (u64)from, f, step, to - from + 1);
}

// Whether every perspective division of a fixed-form span takes the reciprocal's path: 1/w in
// (0, 2^62) and every quotient below 2^39 in size, with no step wrapping. The attributes run
// linearly along the span, so the values at its two ends bound all the others.
bool SpanInRange(const Fragment& f, const Fragment& step, s64 count, s64 scale, bool tex) {
    const s64 last = count - 1;
    s64 w1;
    if (__builtin_mul_overflow(step.iv[0], last, &w1) || __builtin_add_overflow(f.iv[0], w1, &w1))
        return false;
    const s64 w0 = f.iv[0];
    constexpr s64 W_LIMIT = (s64)1 << 62;
    if (w0 < 1 || w1 < 1 || w0 >= W_LIMIT || w1 >= W_LIMIT) return false;
    const u64 minW = (u64)std::min(w0, w1);
    for (int k = 2; k < ATTR_COUNT; ++k) {
        const bool coordinate = k == 2 || k == 3;
        if (coordinate && !tex) continue;
        s64 a[2] = {f.iv[k], 0};
        if (__builtin_mul_overflow(step.iv[k], last, &a[1]) || __builtin_add_overflow(a[0], a[1], &a[1]))
            return false;
        for (s64 v : a) {
            if (coordinate && __builtin_mul_overflow(v, scale, &v)) return false;
            // |v| < minW * 2^39, without the product.
            const u64 size = v < 0 ? 0 - (u64)v : (u64)v;
            if ((size >> 39) >= minW) return false;
        }
    }
    return true;
}

// Whether DrawVectorSpan's bounds hold: 1/w in [1, 2^51) and the other dividends (u/w and v/w
// also times the scale) below 2^51 in size at both ends. With every step below 2^40 and the
// span under 2^12 pixels nothing wraps, so the ends bound every pixel, and the wrapping
// arithmetic here gives the true ends wherever it passes them.
bool FitsVectorSpan(const Fragment& f, const Fragment& step, s64 count, s64 scale, bool tex) {
    if (count > 4096 || scale < 1 || scale > 64) return false;
    const u64 last = (u64)(count - 1), m = (u64)scale;
    constexpr u64 LIMIT = (u64)1 << 51, STEP = (u64)1 << 40;
    auto small = [](u64 v, u64 limit) { return v + limit < 2 * limit; };
    const u64 w0 = (u64)f.iv[0], w1 = w0 + (u64)step.iv[0] * last;
    bool fits = small((u64)step.iv[0], STEP) && w0 - 1 < LIMIT - 1 && w1 - 1 < LIMIT - 1;
    for (int k = tex ? 2 : 4; k < ATTR_COUNT; ++k) {
        const u64 a0 = (u64)f.iv[k], d = (u64)step.iv[k], a1 = a0 + d * last;
        fits = fits && small(d, STEP) && small(a0, LIMIT) && small(a1, LIMIT);
        if (k < 4) fits = fits && small(a0 * m, LIMIT) && small(a1 * m, LIMIT);
    }
    return fits;
}

template <bool FRONT, u32 MODE, bool TEX, bool FLOAT>
void PolygonDrawer::PixelLoop(u64 p, const Fragment& f, const Fragment& step, s64 count) {
    if constexpr (!FLOAT) {
        // The vector loop: modulation (or an untextured decal, the same colours) with the
        // less-than depth test. For the scalar loop without the range tests the check costs about
        // as much as a few pixels save.
        constexpr bool VECTOR_MODE = MODE == 0 || (MODE == 1 && !TEX);
        const bool vector =
            VECTOR_MODE && count >= 4 && unit.renderer->vectorSpans && !wBuffer && !depthEqual;
        if (vector && FitsVectorSpan(f, step, count, TEX ? scale : 1, TEX))
            return DrawVectorSpan<FRONT, TEX>(Target(), Texture(), ALPHA5_TO_6[polyAlpha],
                                              alphaTest ? alphaRef : 0, p, f.iv, step.iv, count);
        if (count >= 8 && SpanInRange(f, step, count, TEX ? scale : 1, TEX))
            return SpanLoop<FRONT, MODE, TEX, FLOAT, false>(p, f, step, count);
    }
    SpanLoop<FRONT, MODE, TEX, FLOAT, true>(p, f, step, count);
}

VL_FORCEINLINE PixelTarget PolygonDrawer::Target() const {
    const PixelAttributePlanes& planes = unit.renderer->planes;
    return {colorPage,
            planes.depth,
            planes.opaquePolyId,
            planes.translucentPolyId,
            planes.isFogged,
            planes.isTranslucentPoly,
            planes.polyFacing,
            planes.isEdge,
            polyId,
            (u8)(translucentFlag ? 1 : 0),
            fogBit,
            alphaBlend,
            writeTranslucentDepth,
            unit.renderer->edgePlaneUsed,
            edgeFlags,
            edgeInFirst,
            edgeInLast,
            overFirst,
            overLast};
}

SpanTexture PolygonDrawer::Texture() const {
    SpanTexture t;
    if (!tex) return t;
    t.texels = tex->samplingBuffer;
    t.width = tex->samplingWidth;
    t.height = tex->samplingHeight;
    t.shift = tex->samplingWidthShift;
    const u32 wrap = unit.wrapBits;
    t.repeatS = wrap & 1;
    t.repeatT = wrap & 2;
    t.flipS = wrap & 4;
    t.flipT = wrap & 8;
    t.scale = scale;
    return t;
}

template <bool FRONT, u32 MODE, bool TEX, bool FLOAT, bool CHECKED>
void PolygonDrawer::SpanLoop(u64 p, const Fragment& f, const Fragment& step, s64 count) {
    constexpr bool SHADOW = MODE == 3;
    // Everything the loop reads lives in locals: the byte planes' stores may alias any member.
    SoftRasterizer& r = *unit.renderer;
    const PixelTarget out = Target();
    u32* const color = out.color;
    u32* const depthPlane = out.depth;
    u8* const opaqueId = out.opaqueId;
    u8* const stencil = r.planes.stencil;
    u8* const facingPlane = out.facing;
    const u32 alpha = polyAlpha, alphaRefValue = alphaTest ? alphaRef : 0;
    const u8 id = polyId;
    const bool wBuf = wBuffer, equal = depthEqual;
    const bool high = highlight;
    const u32* const toon = r.toonColors;
    const s64 sc = scale;
    const u32* texels = nullptr;
    s64 texW = 1, texH = 1;
    u32 texShift = 0;
    bool repeatS = false, repeatT = false, flipS = false, flipT = false;
    if constexpr (TEX) {
        texels = tex->samplingBuffer;
        texW = tex->samplingWidth;
        texH = tex->samplingHeight;
        texShift = tex->samplingWidthShift;
        const u32 wrap = unit.wrapBits;
        repeatS = wrap & 1;
        repeatT = wrap & 2;
        flipS = wrap & 4;
        flipT = wrap & 8;
    }
    const u32 alpha6 = ALPHA5_TO_6[alpha];
    const u32 vertexAlpha = alpha << 24;

    // Only the form in use advances (and 1/w fixed, which W buffering reads in both).
    s64 w = f.iv[0], z = f.iv[1], u = f.iv[2], v = f.iv[3], cr = f.iv[4], cg = f.iv[5], cb = f.iv[6];
    const s64 dw = step.iv[0], dz = step.iv[1], du = step.iv[2], dv = step.iv[3], dr = step.iv[4],
              dg = step.iv[5], db = step.iv[6];
    float fv[ATTR_COUNT] = {}, fs[ATTR_COUNT] = {};
    if constexpr (FLOAT)
        for (int k = 0; k < ATTR_COUNT; ++k) {
            fv[k] = f.fv[k];
            fs[k] = step.fv[k];
        }
    for (s64 i = 0; i < count; ++i, ++p) {
        const s64 pw = w, pz = z, pu = u, pv = v, pr = cr, pg = cg, pb = cb;
        float q[ATTR_COUNT];
        for (int k = 0; k < ATTR_COUNT; ++k)
            q[k] = fv[k];
        w = WrapAdd(w, dw);
        if constexpr (FLOAT) {
            for (int k = 0; k < ATTR_COUNT; ++k)
                fv[k] += fs[k];
        } else {
            z = WrapAdd(z, dz);
            u = WrapAdd(u, du);
            v = WrapAdd(v, dv);
            cr = WrapAdd(cr, dr);
            cg = WrapAdd(cg, dg);
            cb = WrapAdd(cb, db);
        }

        // Depth of the fragment.
        u32 d;
        if (wBuf) {
            const s64 qw = pw > 0 ? Divisor(pw).Div((s64)1 << 44) : -1;
            d = (u32)qw;
        } else if constexpr (FLOAT) {
            const float wv = q[1] * 16777215.0f;
            const float a = std::fabs(wv) * 256.0f + 0.5f;
            const float rounded = (a < 2147483648.0f ? std::floor(a) : a) * 0.00390625f;
            const float rv = wv > 0 ? rounded : -rounded;
            const s64 t = TruncFloat(rv);
            d = (u32)(t < 0 ? 0 : t > 0xFFFFFFFFll ? 0xFFFFFFFFll : t) & ~1u;
        } else {
            d = (u32)(pz / (1 << 19)) & ~1u;
        }
        const u32 D = depthPlane[p];
        bool pass;
        if (equal) {
            const s64 lo = (s64)D - 255 < 0 ? 0 : (s64)D - 255;
            const s64 hi = (s64)D + 255 > 0xFFFFFF ? 0xFFFFFF : (s64)D + 255;
            pass = (s64)d >= lo && (s64)d <= hi;
        } else if constexpr (FRONT) {
            // A front face also wins a tie over an opaque back face.
            pass = d < D || (d == D && facingPlane[p] == 2 && (color[p] >> 24) == 31);
        } else {
            pass = d < D;
        }

        if constexpr (SHADOW) {
            if (!pass) {
                if (id == 0) stencil[p] = 1;
                continue;
            }
            if (id == 0 || stencil[p] == 0 || opaqueId[p] == id) continue;
            stencil[p] = 0;
        } else if (!pass) {
            if (!out.OverAt(p)) continue;
            d = D; // drawn over another edge: the earlier depth stays
        }

        // Perspective-correct colour and texture coordinates.
        u32 vr, vg, vb;
        s64 s = 0, t = 0;
        if constexpr (FLOAT) {
            const float qi = 1.0f / q[0];
            vr = Clamp63(TruncFloat(std::min(qi * q[4], 63.0f)));
            vg = Clamp63(TruncFloat(std::min(qi * q[5], 63.0f)));
            vb = Clamp63(TruncFloat(std::min(qi * q[6], 63.0f)));
            if constexpr (TEX) {
                s = TruncFloat(((float)sc * q[2]) * qi);
                t = TruncFloat(((float)sc * q[3]) * qi);
            }
        } else {
            const Divisor iw = CHECKED ? Divisor(pw) : Divisor(pw, Divisor::InRange{});
            vr = Clamp63(iw.Div<CHECKED>(pr));
            vg = Clamp63(iw.Div<CHECKED>(pg));
            vb = Clamp63(iw.Div<CHECKED>(pb));
            if constexpr (TEX) {
                s = iw.Div<CHECKED>(WrapMul(pu, sc));
                t = iw.Div<CHECKED>(WrapMul(pv, sc));
            }
        }

        // Shading.
        u32 frag;
        if constexpr (MODE == 3 || (MODE == 1 && !TEX)) {
            frag = vr | vg << 8 | vb << 16 | vertexAlpha;
        } else {
            u32 texel = WHITE_TEXEL;
            if constexpr (TEX) {
                if (!repeatS)
                    s = s < 0 ? 0 : s >= texW ? texW - 1 : s;
                else if (!flipS)
                    s &= texW - 1;
                else {
                    s &= 2 * texW - 1;
                    if (s >= texW) s = 2 * texW - 1 - s;
                }
                if (!repeatT)
                    t = t < 0 ? 0 : t >= texH ? texH - 1 : t;
                else if (!flipT)
                    t &= texH - 1;
                else {
                    t &= 2 * texH - 1;
                    if (t >= texH) t = 2 * texH - 1 - t;
                }
                texel = texels[(u64)s + ((u64)t << texShift)];
            }
            const u32 ta = texel >> 24;
            const u32 tr = texel & 63, tg = (texel >> 8) & 63, tb = (texel >> 16) & 63;
            if constexpr (MODE == 1) {
                const u8(*dt)[64] = decalTable[ta & 31];
                frag = (u32)dt[tr][vr] | (u32)dt[tg][vg] << 8 | (u32)dt[tb][vb] << 16 | vertexAlpha;
            } else {
                if constexpr (MODE == 2) {
                    const u32 c = toon[vr >> 1];
                    const u32 c0 = c & 0xFF, c1 = (c >> 8) & 0xFF, c2 = (c >> 16) & 0xFF;
                    if (high)
                        frag = std::min<u32>(modulateTable[tr][vr] + c0, 63) |
                               std::min<u32>(modulateTable[tg][vr] + c1, 63) << 8 |
                               std::min<u32>(modulateTable[tb][vr] + c2, 63) << 16;
                    else
                        frag = (u32)modulateTable[tr][c0 & 63] | (u32)modulateTable[tg][c1 & 63] << 8 |
                               (u32)modulateTable[tb][c2 & 63] << 16;
                } else {
                    frag = (u32)modulateTable[tr][vr] | (u32)modulateTable[tg][vg] << 8 |
                           (u32)modulateTable[tb][vb] << 16;
                }
                frag |= (u32)(modulateTable[ALPHA5_TO_6[ta & 31]][alpha6] >> 1) << 24;
            }
        }

        const u32 a = frag >> 24;
        if (a == 0 || a < alphaRefValue) continue;
        out.Write<FRONT>(p, frag, d);
    }
}

void PolygonDrawer::RecordSpan(u64 p, const Fragment& f, const Fragment& step, s64 count) {
    TracedSpan s;
    s.polygon = unit.tracedPolygon;
    s.y = (s32)(p / width);
    s.x = (s32)(p % width);
    s.count = (s32)count;
    for (int k = 0; k < ATTR_COUNT; ++k) {
        s.attr[k] = f.iv[k];
        s.step[k] = step.iv[k];
    }
    // The edge ranges as columns of the run, kept within a pixel of its ends.
    const s64 row = (s64)p - s.x, lo = (s64)s.x - 1, hi = (s64)s.x + count;
    auto column = [&](s64 index) {
        const s64 c = index <= row + lo ? lo : index >= row + hi ? hi : index - row;
        return (s32)c;
    };
    s.edgeInFirst = column(edgeInFirst);
    s.edgeInLast = column(edgeInLast);
    s.overFirst = column(overFirst);
    s.overLast = column(overLast);
    unit.traced->push_back(s);
}

bool IsTranslucentPolygon(const Polygon3D& p) {
    return p.IsTranslucent();
}

void Bind(RasterizerUnit& u, SoftRasterizerTexture* t, u32 textureParameters) {
    u.texture = t;
    u.textureOn = t && t->isEnabled && t->IsSamplable();
    if (!t || !t->isEnabled) return;
    u.wrapBits = (u8)((textureParameters >> 16) & 0xF);
    // Every worker binds the same textures in the same frame.
    std::atomic_ref<u64>(t->age).store(0, std::memory_order_relaxed);
    std::atomic_ref<u64>(t->ageTieBreak).fetch_add(1, std::memory_order_relaxed);
}
} // namespace

template <bool LINE_HACK> void RasterizerUnit::DrawPolygons() {
    SoftRasterizer& r = *renderer;
    if (r.clearPending) r.ClearPixelRange((u64)firstLine * r.width, (u64)endLine * r.width);
    const u64 count = r.clippedPolygonCount;
    if (count == 0) return;
    u32* page = r.ColorPage();
    if (!page) return;
    const u64 w = r.width, h = r.height;
    const Polygon3D& p0 = r.polygons[r.clippedCopy[0].polygonIndex];
    Bind(*this, static_cast<SoftRasterizerTexture*>(r.polygonTexture[0]), p0.textureParameters);
    u32 prevParams = p0.textureParameters, prevPalette = p0.texturePalette;
    for (u64 i = 0; i < count; ++i) {
        const ClippedPolygon3D& c = r.clippedCopy[i];
        const Polygon3D& poly = r.polygons[c.polygonIndex];
        const bool translucent = IsTranslucentPolygon(poly);
        if (poly.textureParameters != prevParams || poly.texturePalette != prevPalette) {
            Bind(*this, static_cast<SoftRasterizerTexture*>(r.polygonTexture[i]), poly.textureParameters);
            prevParams = poly.textureParameters;
            prevPalette = poly.texturePalette;
        }
        const s32 n = c.vertexCount;
        if (n < 3 || n > 10) {
            std::printf("skipping type %d\n", n);
            continue;
        }
        // A polygon whose rows all lie outside this unit's band draws nothing here.
        const PreparedVertex* pv = &r.preparedVertices[10 * i];
        s64 top = pv[0].yPx, bottom = pv[0].yPx;
        for (s32 k = 1; k < n; ++k) {
            top = std::min(top, pv[k].yPx);
            bottom = std::max(bottom, pv[k].yPx);
        }
        if (bottom < (s64)firstLine || top >= (s64)endLine) continue;
        for (s32 k = 0; k < 10; ++k) {
            vertices[k] = k < n ? &c.vertices[k] : nullptr;
            prepared[k] = k < n ? &pv[k] : nullptr;
        }
        const bool useFloat = r.enableTXTHack;
        PolygonDrawer drawer(*this, *r.renderState, useFloat, poly.polygonAttributes, translucent, page, w,
                             h);
        const bool line = LINE_HACK && (poly.primitive & PRIMITIVE_LINE_FLAG);
        // The sides are walked by the facing of the first three vertices in clip space; one
        // without a side (the three in a line) walks as a front face, whatever it shows on screen.
        const bool front = c.backFacing == 0;
        if (front) {
            if (useFloat)
                line ? drawer.Rasterize<true, true, true>((u32)n)
                     : drawer.Rasterize<true, true, false>((u32)n);
            else
                line ? drawer.Rasterize<true, false, true>((u32)n)
                     : drawer.Rasterize<true, false, false>((u32)n);
        } else {
            if (useFloat)
                line ? drawer.Rasterize<false, true, true>((u32)n)
                     : drawer.Rasterize<false, true, false>((u32)n);
            else
                line ? drawer.Rasterize<false, false, true>((u32)n)
                     : drawer.Rasterize<false, false, false>((u32)n);
        }
    }
}

template void RasterizerUnit::DrawPolygons<true>();
template void RasterizerUnit::DrawPolygons<false>();

void SpanTracer::Trace(const Gfx3DRenderState& state, const GeometryLists3D& lists, u64 w, u64 h,
                       bool lineHack, u32 scaleX, u32 scaleY) {
    spans.clear();
    const u64 count = std::min<u64>(lists.clippedPolygonCount, CLIPPED_POLYGON_CAPACITY);
    firstSpan.assign(count + 1, 0);
    if (count == 0) return;
    if (count > capacity) {
        copy.reset(new ClippedPolygon3D[count]);
        prepared.reset(new PreparedVertex[count * CLIPPED_VERTEX_CAPACITY]);
        capacity = count;
    }
    std::memcpy(copy.get(), lists.clippedPolygons, sizeof(ClippedPolygon3D) * count);
    for (u64 i = 0; i < count && (scaleX > 1 || scaleY > 1); ++i)
        for (Vertex3D& v : copy[i].vertices) {
            v.x /= (s32)scaleX;
            v.y /= (s32)scaleY;
        }
    PrepareClippedVertices(copy.get(), count, prepared.get(), w, h);
    const u64 polygonCount = std::min<u64>(lists.polygonListCount, POLYGON_LIST_CAPACITY);
    RasterizerUnit unit;
    unit.firstLine = 0;
    unit.endLine = (u32)h;
    unit.traced = &spans;
    for (u64 i = 0; i < count; ++i) {
        firstSpan[i] = (u32)spans.size();
        const ClippedPolygon3D& c = copy[i];
        const Polygon3D& poly = lists.polygonList[c.polygonIndex < polygonCount ? c.polygonIndex : 0];
        const s32 n = c.vertexCount;
        if (n < 3 || n > 10) continue;
        const PreparedVertex* pv = &prepared[10 * i];
        for (s32 k = 0; k < 10; ++k) {
            unit.vertices[k] = k < n ? &c.vertices[k] : nullptr;
            unit.prepared[k] = k < n ? &pv[k] : nullptr;
        }
        unit.tracedPolygon = (u32)i;
        PolygonDrawer drawer(unit, state, false, poly.polygonAttributes, IsTranslucentPolygon(poly), nullptr,
                             w, h);
        const bool line = lineHack && (poly.primitive & PRIMITIVE_LINE_FLAG);
        if (c.backFacing == 0)
            line ? drawer.Rasterize<true, false, true>((u32)n) : drawer.Rasterize<true, false, false>((u32)n);
        else
            line ? drawer.Rasterize<false, false, true>((u32)n)
                 : drawer.Rasterize<false, false, false>((u32)n);
    }
    firstSpan[count] = (u32)spans.size();
}
