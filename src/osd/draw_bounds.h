#pragma once
// What a shape may cost, whatever its numbers: the drawing layer draws no path with a point that
// is not a finite number, cuts a very wide stroke's round joins and caps to a budget, and clips
// for the rasterizer so that a far shape costs what its part inside the clip box costs.
#include <agg_basics.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_sl_clip.h>

#include <algorithm>
#include <cmath>

namespace draw_bounds {

// A point that is not a finite number leaves a path no shape, and would have its curves cut up
// to the recursion limit: billions of pieces.
inline bool Finite(const agg::path_storage& path) {
    for (unsigned i = 0; i < path.total_vertices(); ++i) {
        double x = 0, y = 0;
        if (agg::is_vertex(path.vertex(i, &x, &y)) && !(std::isfinite(x) && std::isfinite(y))) return false;
    }
    return true;
}

// A round join or cap is cut into about pi x sqrt(scale x width / 2) pieces a half turn, wherever
// it lies: a stroke millions of pixels wide over many corners would take billions. Such a stroke
// is cut coarser, to a budget for the whole path (each point of the flattened path a join of at
// most a half turn); a stroke of up to ~100 pixels keeps the scale it has.
constexpr double STROKE_PIECES = 1 << 20;
template <class Curve> double StrokeScale(Curve& curve, double scale, double width) {
    const double half = width / 2;
    if (scale * half <= 100) return scale;
    double joins = 4; // a subpath's two caps, and rounding
    double x = 0, y = 0;
    curve.rewind(0);
    while (!agg::is_stop(curve.vertex(&x, &y)))
        joins += 1;
    const double perHalfTurn = STROKE_PIECES / joins / agg::pi;
    return std::min(scale, perHalfTurn * perHalfTurn / half);
}

// AGG clips in doubles but works out where an edge crosses the clip box as a * b / c, which
// overflows for far points, and turns the result into subpixels without a bound: an edge from
// beyond 2^23 pixels (or not a number) then walks billions of cells. Here the crossing is
// (a / c) * b (the box's edge lies between an edge's ends, so a / c is within 0-1), and every
// point handed to the cells lies in the clip box, where every correctly clipped point lies
// anyway.
constexpr double FAR = 1 << 21; // beyond every buffer, within the subpixel ints

struct Conv {
    typedef double coord_type;
    static double mul_div(double a, double b, double c) { return c != 0 ? a / c * b : 0; }
    static int Subpixels(double v) {
        if (!(v > -FAR)) v = -FAR; // and a value that is not a number
        if (v > FAR) v = FAR;
        return agg::iround(v * (double)agg::poly_subpixel_scale);
    }
    static int xi(double v) { return Subpixels(v); }
    static int yi(double v) { return Subpixels(v); }
    static double upscale(double v) { return v; }
    static double downscale(int v) { return v / (double)agg::poly_subpixel_scale; }
};

class Clip : public agg::rasterizer_sl_clip<Conv> {
    using Base = agg::rasterizer_sl_clip<Conv>;

  public:
    void reset_clipping() {
        Base::reset_clipping();
        box = agg::rect_i(-(1 << 29), -(1 << 29), 1 << 29, 1 << 29);
    }
    void clip_box(double x1, double y1, double x2, double y2) {
        Base::clip_box(x1, y1, x2, y2);
        agg::rect_d b(x1, y1, x2, y2);
        b.normalize();
        box = agg::rect_i(Conv::xi(b.x1), Conv::yi(b.y1), Conv::xi(b.x2), Conv::yi(b.y2));
    }
    template <class Rasterizer> void line_to(Rasterizer& ras, double x, double y) {
        Boxed<Rasterizer> boxed{ras, box};
        Base::line_to(boxed, x, y);
    }

  private:
    // The cells' side: a crossing worked out from a far end, a rounding error outside the box, is
    // put on its edge.
    template <class Rasterizer> struct Boxed {
        Rasterizer& ras;
        const agg::rect_i& box;
        void line(int x1, int y1, int x2, int y2) { ras.line(X(x1), Y(y1), X(x2), Y(y2)); }
        int X(int v) const { return std::clamp(v, box.x1, box.x2); }
        int Y(int v) const { return std::clamp(v, box.y1, box.y2); }
    };
    agg::rect_i box{-(1 << 29), -(1 << 29), 1 << 29, 1 << 29};
};

} // namespace draw_bounds
