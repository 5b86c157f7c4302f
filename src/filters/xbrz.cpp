// The xBRZ scaler: per source pixel a corner analysis of the 4 x 4 neighbourhood where it meets
// its right, lower and lower-right neighbours, a byte of four corner blend types kept in a work
// row, the output block filled with the pixel and its blended corners shaped by the line or
// corner kernels, each corner handled in a frame rotated so that it is the bottom-right one.
// Colour modes, factors and rotations are compile-time instances.
#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

#include "filters/xbrz.h"
#include "filters/xbrz_color.h"
#include "utils/threads.h"

namespace {

// The cell is both background and result, so corners that touch the same cell build on one
// another. The block must therefore hold the source pixel before the first corner is shaped.
template <class P, u32 M, u32 N> VL_FORCEINLINE void XbrzBlendInto(u32& cell, u32 col) {
    cell = P::template Mix<M, N>(col, cell);
}

// Rotated cell (i, j) of an F x F block in the frame of rotation ROT (quarter turns clockwise).
template <int F, int ROT> VL_FORCEINLINE u32& XbrzCell(u32* b, s32 pitch, int i, int j) {
    // The bottom-right cell lands at the top right, top left and bottom left for ROT 1, 2 and 3.
    // With F = 3 and ROT = 1, cell (2, 2) gives row 3 - 1 - 2 = 0 and column 2.
    const int row = ROT == 0 ? i : ROT == 1 ? F - 1 - j : ROT == 2 ? F - 1 - i : j;
    const int col = ROT == 0 ? j : ROT == 1 ? i : ROT == 2 ? F - 1 - j : F - 1 - i;
    return b[(s64)row * pitch + col];
}

#include "filters/xbrz_kernels.inc"

// The 3 x 3 neighbourhood, row-major: NW N NE / W C E / SW S SE.
enum { NW, N_, NE, W_, C_, E_, SW, S_, SE };
// Rotated name -> source position, per rotation.
constexpr int ROTATED[4][9] = {
    {NW, N_, NE, W_, C_, E_, SW, S_, SE},
    {SW, W_, NW, S_, C_, N_, SE, E_, NE},
    {SE, S_, SW, E_, C_, W_, NE, N_, NW},
    {NE, E_, SE, N_, C_, S_, NW, W_, SW},
};

// True when a marked corner is to be shaped as a line, false when the Corner kernel is enough. rb
// is already rotated: bits 4-5 are this corner, 2-3 the top-right one, 6-7 the bottom-left one.
template <class P, int ROT> bool LineBlend(const u32* k, u8 rb, const XbrzConfig& cfg) {
    // Strictly below the tolerance: at a tolerance of 30, a distance of exactly 30 counts as
    // different.
    const auto eq = [&](u32 a, u32 b) { return P::Dist(a, b) < cfg.equalTolerance; };
    const auto at = [&](int n) { return k[ROTATED[ROT][n]]; };
    if (((rb >> 4) & 3) >= CORNER_STRONG) return true;
    // If the top-right corner blends too, a line is kept only when C matches SW. The next test
    // mirrors this for the bottom-left corner and NE.
    if (((rb >> 2) & 3) != CORNER_NONE && !eq(at(C_), at(SW))) return false;
    if (((rb >> 6) & 3) != CORNER_NONE && !eq(at(C_), at(NE))) return false;
    // SW, S, SE, E and NE match in a chain while C differs from SE: C sits inside a right-angled
    // bend, which is rounded instead of cut by a line.
    if (eq(at(SW), at(S_)) && eq(at(S_), at(SE)) && eq(at(SE), at(E_)) && eq(at(E_), at(NE)) &&
        !eq(at(C_), at(SE)))
        return false;
    return true;
}

template <class P, int F, int ROT>
void ShapeCorner(const u32* k, u32* blk, s32 pitch, u8 cornerByte, const XbrzConfig& cfg) {
    // Rotates the byte left by two bits per turn, which brings the corner being handled to bits
    // 4-5. A top-right type 1 is 0x04 and becomes 0x10 for ROT 1. For ROT 0 the mask turns the
    // shift by 8 into 0, so the byte is ORed with itself.
    const u8 rb = (u8)((cornerByte << (2 * ROT)) | (cornerByte >> ((8 - 2 * ROT) & 7)));
    const u32 t = (rb >> 4) & 3;
    if (t == CORNER_NONE) return;
    const auto at = [&](int n) { return k[ROTATED[ROT][n]]; };
    const u32 c = at(C_), e = at(E_), s = at(S_);
    // The blend colour is whichever of E and S is nearer to C; a tie takes E.
    const u32 px = P::Dist(c, e) <= P::Dist(c, s) ? e : s;
    using K = XbrzKernels<P, F, ROT>;
    if (t != CORNER_STRONG && !LineBlend<P, ROT>(k, rb, cfg)) {
        K::Corner(px, blk, pitch);
        return;
    }
    // The smaller distance shows which way the edge leans. With steepRatio 2.2, fg = 10 and hc =
    // 30, 22 <= 30 makes it shallow, while 66 <= 10 fails for steep. At such a ratio both hold
    // only if both distances are 0. The pixel comparisons beside them are exact and use no
    // tolerance.
    const double fg = P::Dist(e, at(SW)), hc = P::Dist(s, at(NE));
    const bool shallow = cfg.steepRatio * fg <= hc && c != at(SW) && at(W_) != at(SW);
    const bool steep = cfg.steepRatio * hc <= fg && c != at(NE) && at(N_) != at(NE);
    if (shallow && steep)
        K::SteepAndShallow(px, blk, pitch);
    else if (shallow)
        K::Shallow(px, blk, pitch);
    else if (steep)
        K::Steep(px, blk, pitch);
    else
        K::Diagonal(px, blk, pitch);
}

// Blend types for the four pixels around one meeting point, each for the corner of that pixel that
// touches the point: tC is C's bottom right, tE is E's bottom left, tS is S's top right, tSE is
// SE's top left.
struct Verdict {
    u8 tC = 0, tE = 0, tS = 0, tSE = 0;
};

// The corner where C, E, S and SE meet.
template <class P>
VL_FORCEINLINE Verdict AnalyseCorner(u32 n, u32 ne, u32 w, u32 c, u32 e, u32 ee, u32 sw, u32 s, u32 se,
                                     u32 see, u32 ss, u32 sse, const XbrzConfig& cfg) {
    Verdict v;
    // A straight horizontal or vertical edge, or a flat area, has no corner to blend.
    if ((c == e && s == se) || (c == s && e == se)) return v;
    // Colour change along the S-E direction, with the central pair weighing as much as the four
    // outer pairs together; back is the same sum along C-SE. The smaller sum tells which way the
    // edge runs.
    const double slash =
        4 * P::Dist(s, e) + P::Dist(se, ee) + P::Dist(ss, se) + P::Dist(c, ne) + P::Dist(sw, c);
    const double back =
        4 * P::Dist(c, se) + P::Dist(e, see) + P::Dist(n, e) + P::Dist(s, sse) + P::Dist(w, s);
    // The edge runs from S to E, so the pixels on either side of it, C and SE, are the ones to
    // blend. Equal sums leave the four types at none.
    if (slash < back) {
        // With dominantRatio 3.6 and slash = 10, back = 40 exceeds 36 and is strong, while back =
        // 30 is weak.
        const u8 type = back > slash * cfg.dominantRatio ? CORNER_STRONG : CORNER_WEAK;
        // A pixel identical to one of its two neighbours on the edge already belongs to it and is
        // left unblended.
        if (c != e && c != s) v.tC = type;
        if (se != s && se != e) v.tSE = type;
    } else if (back < slash) {
        const u8 type = slash > back * cfg.dominantRatio ? CORNER_STRONG : CORNER_WEAK;
        if (s != c && s != se) v.tS = type;
        if (e != c && e != se) v.tE = type;
    }
    return v;
}

// The source rows around row y and the clamped columns around x.
struct Rows {
    // Rows are w pixels apart without padding. y must lie within 0 to h - 1, as only the
    // neighbouring rows are clamped.
    const u32 *m1, *r0, *p1, *p2;
    Rows(const u32* src, s32 w, s32 h, s32 y)
        : m1(src + (s64)std::max(y - 1, 0) * w), r0(src + (s64)y * w),
          p1(src + (s64)std::min(y + 1, h - 1) * w), p2(src + (s64)std::min(y + 2, h - 1) * w) {}
};

template <class P> VL_FORCEINLINE Verdict AnalyseAt(const Rows& r, s32 x, s32 w, const XbrzConfig& cfg) {
    // In the last column x1 equals x, so C equals E and S equals SE, and AnalyseCorner finds
    // nothing. The last row does the same through p1, so no corner is blended towards the outside
    // of the image.
    const s32 xm = std::max(x - 1, 0), x1 = std::min(x + 1, w - 1), x2 = std::min(x + 2, w - 1);
    return AnalyseCorner<P>(r.m1[x], r.m1[x1], r.r0[xm], r.r0[x], r.r0[x1], r.r0[x2], r.p1[xm], r.p1[x],
                            r.p1[x1], r.p1[x2], r.p2[x], r.p2[x1], cfg);
}

// Scales source rows firstRow to endRow - 1 and writes only their target rows. trg is the start of
// the whole target image, not of the band, so bands with separate rows can run at the same time.
template <class P, int F>
void ScaleRows(const u32* src, u32* trg, s32 w, s32 h, const XbrzConfig& cfg, s32 firstRow, s32 endRow) {
    endRow = std::min(endRow, h);
    firstRow = std::max(firstRow, 0);
    if (firstRow >= endRow || w <= 0) return;
    const s32 trgW = w * F;
    // The work row lies at the end of this call's own target rows; the last row's blocks
    // overwrite it only behind the columns still to be read.
    u8* work = reinterpret_cast<u8*>(trg + (s64)trgW * endRow * F) - w;
    std::fill(work, work + w, 0);
    if (firstRow > 0) {
        // The top corner fields of the first row, as the row above leaves them.
        const Rows r(src, w, h, firstRow - 1);
        // tSE belongs to the next column's pixel in the row below, so it is held back one step and
        // merged when that column's byte is written.
        u8 carried = CORNER_NONE;
        for (s32 x = 0; x < w; ++x) {
            const Verdict v = AnalyseAt<P>(r, x, w, cfg);
            // tC and tE are dropped here, as they belong to the row above, which another call
            // draws. Repeating the analysis makes the output independent of where the image is
            // split.
            work[x] = (u8)(carried | v.tS << 2);
            carried = v.tSE;
        }
    }
    for (s32 y = firstRow; y < endRow; ++y) {
        const Rows r(src, w, h, y);
        u32* out = trg + (s64)trgW * y * F;
        u8 carried = CORNER_NONE;
        for (s32 x = 0; x < w; ++x) {
            const Verdict v = AnalyseAt<P>(r, x, w, cfg);
            // Must be read before the next line reuses the byte for the row below. It holds the
            // top corners found one row earlier and the bottom-left corner found one column
            // earlier.
            const u8 old = work[x];
            work[x] = (u8)(carried | v.tS << 2);
            // ORed in, because the next byte still holds the top corners of the pixel to the
            // right, not yet read.
            if (x + 1 < w) work[x + 1] |= (u8)(v.tE << 6);
            const u8 corners = (u8)(old | v.tC << 4);
            carried = v.tSE;
            const u32 c = r.r0[x];
            u32* blk = out + (s64)x * F;
            // Comes after the work row accesses for this column: in the last target row the fill
            // may cover work[x], but not work[x + 1].
            for (int i = 0; i < F; ++i)
                std::fill(blk + (s64)i * trgW, blk + (s64)i * trgW + F, c);
            if (corners) {
                const s32 xm = std::max(x - 1, 0), x1 = std::min(x + 1, w - 1);
                const u32 k[9] = {r.m1[xm], r.m1[x],  r.m1[x1], r.r0[xm], c,
                                  r.r0[x1], r.p1[xm], r.p1[x],  r.p1[x1]};
                // Rotations 0 to 3 take the bottom-right, top-right, top-left and bottom-left
                // corners in turn.
                ShapeCorner<P, F, 0>(k, blk, trgW, corners, cfg);
                ShapeCorner<P, F, 1>(k, blk, trgW, corners, cfg);
                ShapeCorner<P, F, 2>(k, blk, trgW, corners, cfg);
                ShapeCorner<P, F, 3>(k, blk, trgW, corners, cfg);
            }
        }
    }
}

using RowsFn = void (*)(const u32*, u32*, s32, s32, const XbrzConfig&, s32, s32);

template <class P> RowsFn PickFactor(s32 f) {
    switch (f) {
    case 2:
        return ScaleRows<P, 2>;
    case 3:
        return ScaleRows<P, 3>;
    case 4:
        return ScaleRows<P, 4>;
    case 5:
        return ScaleRows<P, 5>;
    case 6:
        return ScaleRows<P, 6>;
    default:
        return nullptr;
    }
}

// Null for an unknown mode or a factor outside 2 to 6; callers test this before touching the
// images.
RowsFn Pick(XbrzColorMode mode, s32 factor) {
    switch (mode) {
    case XBRZ_RGB:
        return PickFactor<XbrzColorPolicyRgb>(factor);
    case XBRZ_ALPHA_BINARY:
        return PickFactor<XbrzColorPolicyBinaryAlpha>(factor);
    case XBRZ_ALPHA_FULL:
        return PickFactor<XbrzColorPolicyArgb>(factor);
    default:
        return nullptr;
    }
}

struct Band {
    RowsFn fn;
    const u32* src;
    u32* trg;
    s32 w, h, first, end;
    const XbrzConfig* cfg;
};

// Takes and returns void* to fit WorkerTask::Execute; the result carries nothing.
void* RunBand(void* p) {
    const Band& b = *static_cast<Band*>(p);
    b.fn(b.src, b.trg, b.w, b.h, *b.cfg, b.first, b.end);
    return nullptr;
}

// The helper threads, started on first use; one caller at a time uses them, another scales alone.
constexpr int MAX_THREADS = 8;
std::mutex poolLock;
// Entry i - 1 serves band i, since the caller works on band 0 itself. Touched only while poolLock
// is held.
std::unique_ptr<WorkerTask> pool[MAX_THREADS - 1];

} // namespace

// The unnamed parameter is unused: these start at row 0. ScaleRows cuts endRow to the source
// height, so a huge value means the whole image.
#define VL_XBRZ_DEFINE(name, policy, factor)                                                                 \
    void name(const u32* src, u32* trg, s32 srcWidth, s32 srcHeight, const XbrzConfig& cfg, s32,             \
              s32 endRow) {                                                                                  \
        ScaleRows<policy, factor>(src, trg, srcWidth, srcHeight, cfg, 0, endRow);                            \
    }
VL_XBRZ_DEFINE(XbrzScaleImage_Rgb2x, XbrzColorPolicyRgb, 2)
VL_XBRZ_DEFINE(XbrzScaleImage_Rgb3x, XbrzColorPolicyRgb, 3)
VL_XBRZ_DEFINE(XbrzScaleImage_Rgb4x, XbrzColorPolicyRgb, 4)
VL_XBRZ_DEFINE(XbrzScaleImage_Rgb5x, XbrzColorPolicyRgb, 5)
VL_XBRZ_DEFINE(XbrzScaleImage_Rgb6x, XbrzColorPolicyRgb, 6)
VL_XBRZ_DEFINE(XbrzScaleImage_BinaryAlpha2x, XbrzColorPolicyBinaryAlpha, 2)
VL_XBRZ_DEFINE(XbrzScaleImage_BinaryAlpha3x, XbrzColorPolicyBinaryAlpha, 3)
VL_XBRZ_DEFINE(XbrzScaleImage_BinaryAlpha4x, XbrzColorPolicyBinaryAlpha, 4)
VL_XBRZ_DEFINE(XbrzScaleImage_BinaryAlpha5x, XbrzColorPolicyBinaryAlpha, 5)
VL_XBRZ_DEFINE(XbrzScaleImage_BinaryAlpha6x, XbrzColorPolicyBinaryAlpha, 6)
VL_XBRZ_DEFINE(XbrzScaleImage_Argb2x, XbrzColorPolicyArgb, 2)
VL_XBRZ_DEFINE(XbrzScaleImage_Argb3x, XbrzColorPolicyArgb, 3)
VL_XBRZ_DEFINE(XbrzScaleImage_Argb4x, XbrzColorPolicyArgb, 4)
VL_XBRZ_DEFINE(XbrzScaleImage_Argb5x, XbrzColorPolicyArgb, 5)
VL_XBRZ_DEFINE(XbrzScaleImage_Argb6x, XbrzColorPolicyArgb, 6)
#undef VL_XBRZ_DEFINE

bool XbrzScaleRows(XbrzColorMode mode, s32 factor, const u32* src, u32* trg, s32 srcWidth, s32 srcHeight,
                   const XbrzConfig& cfg, s32 firstRow, s32 endRow) {
    const RowsFn fn = Pick(mode, factor);
    if (!fn) return false;
    fn(src, trg, srcWidth, srcHeight, cfg, firstRow, endRow);
    return true;
}

bool XbrzScaleImageThreaded(XbrzColorMode mode, s32 factor, const u32* src, u32* trg, s32 srcWidth,
                            s32 srcHeight, const XbrzConfig& cfg, int threads) {
    const RowsFn fn = Pick(mode, factor);
    if (!fn) return false;
    if (threads <= 0) threads = std::min(MAX_THREADS, std::max(1, Threads_HostProcessorCount()));
    // At least 8 source rows per thread: a height of 20 allows 2 threads, and one below 16 is
    // scaled by the caller alone.
    threads = std::min({threads, MAX_THREADS, std::max(srcHeight / 8, 1)});
    std::unique_lock<std::mutex> guard(poolLock, std::try_to_lock);
    if (threads == 1 || !guard.owns_lock()) {
        fn(src, trg, srcWidth, srcHeight, cfg, 0, srcHeight);
        return true;
    }
    Band bands[MAX_THREADS];
    // Each end is computed like the next start, so the bands meet without gap or overlap: 100 rows
    // on 3 threads split at 33 and 66. The products are 64-bit to avoid overflow.
    for (int i = 0; i < threads; ++i)
        bands[i] = {fn,
                    src,
                    trg,
                    srcWidth,
                    srcHeight,
                    (s32)((s64)srcHeight * i / threads),
                    (s32)((s64)srcHeight * (i + 1) / threads),
                    &cfg};
    // Records which bands a worker really accepted, so that Finish is called for just those and
    // the others are run here.
    bool handed[MAX_THREADS] = {};
    for (int i = 1; i < threads; ++i) {
        std::unique_ptr<WorkerTask>& t = pool[i - 1];
        if (!t) {
            t = WorkerTask::Create();
            try {
                t->Start();
            } catch (const std::system_error&) {
                // The host refused a thread: its band runs here (the next call asks again).
                t.reset();
            }
        }
        handed[i] = t && t->IsStarted() && t->Execute(RunBand, &bands[i]);
    }
    RunBand(&bands[0]);
    // The workers read bands, which lives on this call's stack, so the handed ones have to be
    // finished before returning.
    for (int i = 1; i < threads; ++i) {
        if (handed[i])
            pool[i - 1]->Finish();
        else
            RunBand(&bands[i]); // a thread the host refused: its band on this one
    }
    return true;
}

namespace {
const XbrzConfig SURFACE_CONFIG; // the filters' configuration: 1.0, 30.0, 3.6, 2.2, 0.0
}

// Only the pixel pointer is taken from dst. Source rows are read as src.width pixels and target
// rows written as src.width times the factor, both without padding, so the surfaces must be laid
// out that way.
void ScaleXbrz2xSurface(const FilterSurface& src, const FilterSurface& dst) {
    XbrzScaleImage_Rgb2x(src.pixels, dst.pixels, src.width, src.height, SURFACE_CONFIG, 0, 0x7FFFFFFF);
}
void ScaleXbrz3xSurface(const FilterSurface& src, const FilterSurface& dst) {
    XbrzScaleImage_Rgb3x(src.pixels, dst.pixels, src.width, src.height, SURFACE_CONFIG, 0, 0x7FFFFFFF);
}
void ScaleXbrz4xSurface(const FilterSurface& src, const FilterSurface& dst) {
    XbrzScaleImage_Rgb4x(src.pixels, dst.pixels, src.width, src.height, SURFACE_CONFIG, 0, 0x7FFFFFFF);
}
void ScaleXbrz5xSurface(const FilterSurface& src, const FilterSurface& dst) {
    XbrzScaleImage_Rgb5x(src.pixels, dst.pixels, src.width, src.height, SURFACE_CONFIG, 0, 0x7FFFFFFF);
}
void ScaleXbrz6xSurface(const FilterSurface& src, const FilterSurface& dst) {
    XbrzScaleImage_Rgb6x(src.pixels, dst.pixels, src.width, src.height, SURFACE_CONFIG, 0, 0x7FFFFFFF);
}
