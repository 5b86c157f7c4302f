// The drawing layer over AGG: state, transforms, paths and their rendering into the attached
// buffer, one body for both pixel formats.
#include "osd/draw_layer.h"
#include "osd/draw_bounds.h"
#include "osd/draw_formats.h"

#include <agg_basics.h>
#include <agg_bezier_arc.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_embedded_raster_fonts.h>
#include <agg_gamma_functions.h>
#include <agg_glyph_raster_bin.h>
#include <agg_image_accessors.h>
#include <agg_image_filters.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb_packed.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_raster_text.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>
#include <agg_trans_viewport.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using draw_blend::Color;
using Gradient = agg::pod_auto_array<Color, 256>;
using Interpolator = agg::span_interpolator_linear<>;
// Selects the source RenderWith takes: the flat colour or one of two span generators. Setting a
// plain colour puts the kind back to solid, while the gradient setters that take colours move it
// to linear or radial.
enum GradientKind { GRADIENT_SOLID = 0, GRADIENT_LINEAR = 1, GRADIENT_RADIAL = 2 };

// Both types list shy before shx, so the order here must stay as it is. A point maps to x' = x sx
// + y shx + tx and y' = x shy + y sy + ty.
agg::trans_affine ToAgg(const DrawAffine& m) {
    return agg::trans_affine(m.sx, m.shy, m.shx, m.sy, m.tx, m.ty);
}
DrawAffine FromAgg(const agg::trans_affine& m) {
    return {m.sx, m.shy, m.shx, m.sy, m.tx, m.ty};
}
Color ToAgg(DrawColor c) {
    return Color(c.r, c.g, c.b, c.a);
}

// mix(c1, c2, ik) per channel: c1 + (((c2 - c1) ik) >> 8), arithmetic shift, kept to 8 bits.
DrawColor Mix(DrawColor c1, DrawColor c2, int ik) {
    // ik runs from 0 (all a) to 256 (all b); from 200 to 100 at 128 it gives 200 + (-12800 >> 8) =
    // 150. An ik outside that range could leave 0-255 and wrap in the cast.
    const auto ch = [ik](int a, int b) { return (u8)(a + (((b - a) * ik) >> 8)); };
    return {ch(c1.r, c2.r), ch(c1.g, c2.g), ch(c1.b, c2.b), ch(c1.a, c2.a)};
}
// Turns a weight of 0-1 into Mix's 0-256 scale, rounded to nearest: 0.5 becomes 128, and 1 becomes
// 256, which reproduces c2 exactly.
DrawColor Blend(DrawColor c1, DrawColor c2, double w) {
    return Mix(c1, c2, (int)std::trunc(w * 256 + 0.5));
}

// The ramp's ends for a profile: 128 -/+ trunc(profile x half); a profile beyond 0-1 (or not a
// number) moves them outside the table, which is only ever indexed 0-255.
void Ramp(Gradient& table, DrawColor c1, DrawColor c2, double profile, int half) {
    // With profile 1 and half 127 the ramp runs from entry 1 to entry 255, and entry 128 gets
    // weight 127/254, an even mix. Profile 0 leaves a hard edge: entries up to 128 are c1 and the
    // rest c2.
    double span = profile * half;
    // Only a NaN differs from itself. It has to go before the clamp, which would pass it on to an
    // integer conversion with no defined result.
    if (!(span == span)) span = 0;
    // Keeps both ends well inside int, however large the profile is.
    span = std::clamp(span, -1e6, 1e6);
    const int start = 128 - (int)std::trunc(span);
    int end = 128 + (int)std::trunc(span);
    // At least one entry wide, so that k stays finite. A negative profile also lands here: -1 with
    // half 127 gives start 255 and end 256, which makes the whole table c1.
    if (end <= start) end = start + 1;
    const double k = 1.0 / (end - start);
    for (int i = 0; i < 256; ++i) {
        const DrawColor c = i < start ? c1 : i >= end ? c2 : Blend(c1, c2, (i - start) * k);
        table[(unsigned)i] = ToAgg(c);
    }
}

// The factor is 256 / 127, so each half of the table runs its full course: entry 0 is c1, entries
// 127 and 128 are both c2, and entry 255 is c3.
void ThreeColours(Gradient& table, DrawColor c1, DrawColor c2, DrawColor c3) {
    for (int i = 0; i < 128; ++i)
        table[(unsigned)i] = ToAgg(Mix(c1, c2, (int)std::trunc(i * 2.015748031496063 + 0.5)));
    for (int i = 128; i < 256; ++i)
        table[(unsigned)i] = ToAgg(Mix(c2, c3, (int)std::trunc((i - 128) * 2.015748031496063 + 0.5)));
}

// The rasterizer's coverage table: min(pow(i / 255, gamma) x alpha, 1).
struct CoverageGamma {
    // The rasterizer evaluates this once for each coverage level when it is installed and keeps
    // the results, so a change to either value takes effect only after another call of ras.gamma.
    double alpha, gamma;
    double operator()(double x) const { return std::min(std::pow(x, gamma) * alpha, 1.0); }
};

// The end-of-polygon command with its close flag. Without the flag the stroker would treat the
// figure as open and put caps on it. RenderWholeScale compares against this exact value.
constexpr unsigned PATH_CLOSE = (unsigned)agg::path_cmd_end_poly | (unsigned)agg::path_flags_close;

} // namespace

// Length of the transformed vector (1, 1) times the square root of 2, with translation ignored:
// the identity gives 2, a uniform scale of 3 gives 6. Curves and strokes use it to choose how
// finely they are flattened.
double StrokeScale(const DrawAffine& m) {
    return std::sqrt((m.shy + m.sy) * (m.shy + m.sy) + (m.sx + m.shx) * (m.sx + m.shx)) * 1.4142136;
}

// Holds two chains whose links refer to the one before: buffer, pixel formats, base renderers,
// solid renderers; and path, curve, stroke, transformed paths. Members are initialised in
// declaration order, so a link must stay below what it is built from. The references point into
// this object, so it must not be copied or moved; the layer keeps it on the heap.
template <class Format> struct DrawLayerT<Format>::State {
    using Plain = typename Format::Plain;
    using Pre = typename Format::Pre;
    using Composite = typename Format::Composite;
    using CompositePre = typename Format::CompositePre;
    using Curve = agg::conv_curve<agg::path_storage>;
    using Stroke = agg::conv_stroke<Curve>;

    // All four pixel formats look at this one buffer object, so Attach redirects every renderer by
    // attaching here once.
    agg::rendering_buffer rbuf;
    // Plain and Composite serve paths; Pre and CompositePre serve images and text. The Composite
    // pair is chosen when a format supports compositing and the blend mode is not BlendAlpha.
    Plain plain{rbuf};
    Composite composite{rbuf};
    Pre pre{rbuf};
    CompositePre compositePre{rbuf};
    agg::renderer_base<Plain> basePlain{plain};
    agg::renderer_base<Composite> baseComposite{composite};
    agg::renderer_base<Pre> basePre{pre};
    agg::renderer_base<CompositePre> baseCompositePre{compositePre};
    agg::renderer_scanline_aa_solid<agg::renderer_base<Plain>> solid{basePlain};
    agg::renderer_scanline_aa_solid<agg::renderer_base<Composite>> solidComposite{baseComposite};
    // Scratch row of colours for gradients and images, reused between draws. Its contents last
    // only until the next allocate.
    agg::span_allocator<Color> spans;
    // The clip rectangle after the viewport but before truncation and limiting to the buffer. The
    // box that really limits drawing lives in the base renderers.
    DrawRect clip{0, 0, 0, 0};
    int blendMode = BlendAlpha, imageBlendMode = 2;
    DrawColor imageBlendColor{0, 0, 0, 255};
    agg::scanline_u8 sl;
    // Clipped in doubles before the conversion to subpixels, which far coordinates would overflow
    // (draw_bounds.h).
    agg::rasterizer_scanline_aa<draw_bounds::Clip> ras;
    // Copy of the box given to the rasterizer, for RasterizerClipBox. Its right and bottom edges
    // lie one beyond the last pixel.
    DrawIntRect rasClip{0, 0, 0, 0};
    double globalAlpha = 1.0, edgeGamma = 1.0;
    DrawFont font = agg::gse4x6;
    DrawColor fill{255, 255, 255, 255}, line{0, 0, 0, 255};
    // These outlive a switch to a plain colour, so a table filled earlier can still be read
    // through GradientEntry.
    Gradient fillTable, lineTable;
    // The codes as the caller gave them, which may be ones AGG does not know; the stroker gets a
    // valid substitute. Code 2 is round for both cap and join.
    int lineCap = 2, lineJoin = 2;
    int fillKind = GRADIENT_SOLID, lineKind = GRADIENT_SOLID;
    // Map screen pixels back into the gradient's own frame, the inverse of the way shapes are
    // transformed.
    agg::trans_affine fillMatrix, lineMatrix;
    // Distances in the gradient's frame at which the colour table begins and ends; positions
    // outside them take the first or last entry.
    double fillD1 = 0, lineD1 = 0, fillD2 = 100, lineD2 = 100;
    int imageFilter = 0, imageResample = 0;
    agg::image_filter_lut filterLut;
    double lineWidth = 1.0;
    bool evenOdd = false;
    // Where the last MoveTo went; ClosePath stores it with the closing command. The ready-made
    // shapes that call path.move_to directly leave it alone.
    double startX = 0, startY = 0;
    // Vertices stay in world coordinates with their curves unflattened. Transform, line width and
    // flattening are applied when the path is read for drawing, so the values in force at that
    // moment count.
    agg::path_storage path;
    // Drawing uses effective, normally user followed by viewport. SetTransform and ResetTransform
    // write effective alone, so the next UpdateTransform discards what they set.
    agg::trans_affine effective, viewport, user;
    Curve curve{path};
    // The outline is built in world units and transformed afterwards, so line width grows with the
    // scale, and an uneven scale makes the line thicker in one direction than the other.
    Stroke stroke{curve};
    agg::conv_transform<Curve> fillPath{curve, effective};
    agg::conv_transform<Stroke> strokePath{stroke, effective};
    // Kept apart from the stroker's own copy, which DrawPath changes for a moment and then
    // restores from here.
    double approximationScale = 1.0;

    State() {
        if constexpr (Format::COMPOSITES) {
            composite.comp_op(3);
            compositePre.comp_op(3);
        }
        // The second argument normalises the weights so that each set sums to one; without it
        // filtered images could come out slightly lighter or darker.
        filterLut.calculate(agg::image_filter_bilinear(), true);
        stroke.width(1.0);
        stroke.line_cap(agg::round_cap);
        stroke.line_join(agg::round_join);
    }

    // The fill's or the line's source: its colour and gradient.
    struct Paint {
        // References into State, so writing through a Paint changes the layer itself, even through
        // a const Paint&. This lets one body serve both fill and line.
        DrawColor& colour;
        Gradient& table;
        agg::trans_affine& matrix;
        double &d1, &d2;
        int& kind;
    };
    Paint PaintOf(bool useFill) {
        return useFill ? Paint{fill, fillTable, fillMatrix, fillD1, fillD2, fillKind}
                       : Paint{line, lineTable, lineMatrix, lineD1, lineD2, lineKind};
    }
    // Along the line from (x1, y1) to (x2, y2): screen pixels mapped into the frame where the
    // gradient runs along x from 0.
    void LinearGradient(const Paint& p, double x1, double y1, double x2, double y2, DrawColor c1,
                        DrawColor c2, double profile, int half) {
        Ramp(p.table, c1, c2, profile, half);
        // Factors apply in the order written: turn the x axis along the line, move its origin to
        // (x1, y1), then go to the screen. The inverse leads from a pixel to its distance along
        // the line. From (10, 20) to (10, 120) without a transform, the point (10, 70) maps to x =
        // 50 of 100, table entry 128.
        p.matrix = agg::trans_affine_rotation(std::atan2(y2 - y1, x2 - x1));
        p.matrix *= agg::trans_affine_translation(x1, y1);
        // The transform is captured now; changing it later moves the shapes but not a gradient
        // already set.
        p.matrix *= effective;
        p.matrix.invert();
        p.d1 = 0;
        p.d2 = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
        p.kind = GRADIENT_LINEAR;
        // DrawPath skips a paint whose alpha is 0, so after NoFill or NoLine the gradient would
        // not be drawn without an opaque colour here. The colours drawn come from the table.
        p.colour = {0, 0, 0, 255};
    }
    // Radial gradients live in screen space: the centre follows the transform, the radius is its
    // screen length, never stretched.
    void RadialCentre(const Paint& p, double x, double y, double screenRadius) {
        effective.transform(&x, &y);
        p.matrix = agg::trans_affine_translation(x, y);
        p.matrix.invert();
        p.d1 = 0;
        p.d2 = screenRadius;
    }
    // Expects the caller to fill the table; it sets the geometry and switches the paint to radial.
    void Radial(const Paint& p, double x, double y, double screenRadius) {
        RadialCentre(p, x, y, screenRadius);
        p.kind = GRADIENT_RADIAL;
        p.colour = {0, 0, 0, 255};
    }

    // The overlay's presentation, done directly: the path a whole-pixel rectangle equal to the
    // parallelogram, the image enlarged onto it by whole factors without a transform, nearest
    // pixel, plain blending and the identity coverage table. Every pixel of the rectangle is then
    // fully covered and takes image pixel (x / kx, y / ky) (the general path's pixel centres lie
    // at least a sixth of a pixel from any image pixel's edge, beyond its rounding), blended row by
    // row by the same AGG blender. False when the drawing is not of that kind.
    bool RenderWholeScale(const DrawBuffer& image, double width, double height, const double* p) {
        // Filters 1-9 need neighbouring pixels, other modes need the compositing blender, and any
        // alpha, gamma or transform breaks the one-to-one copy. Formats that do not composite
        // ignore the blend mode here, as Render does.
        if ((imageFilter >= 1 && imageFilter <= 9) || (blendMode != BlendAlpha && Format::COMPOSITES) ||
            globalAlpha != 1.0 || edgeGamma != 1.0 || effective.sx != 1 || effective.shy != 0 ||
            effective.shx != 0 || effective.sy != 1 || effective.tx != 0 || effective.ty != 0)
            return false;
        // The source rectangle must be the whole image, and the path four corners plus a close.
        if (width != image.width || height != image.height || path.total_vertices() != 5) return false;
        double x[5], y[5];
        static const unsigned COMMANDS[5] = {agg::path_cmd_move_to, agg::path_cmd_line_to,
                                             agg::path_cmd_line_to, agg::path_cmd_line_to, PATH_CLOSE};
        for (unsigned i = 0; i < 5; ++i)
            if (path.vertex(i, &x[i], &y[i]) != COMMANDS[i]) return false;
        // Vertices 0 and 2 are opposite corners; the test below requires the other two to complete
        // an upright rectangle and p to name its first three corners in the same order.
        const double x0 = x[0], y0 = y[0], x1 = x[2], y1 = y[2];
        if (x[1] != x1 || y[1] != y0 || x[3] != x0 || y[3] != y1 || p[0] != x0 || p[1] != y0 || p[2] != x1 ||
            p[3] != y0 || p[4] != x1 || p[5] != y1)
            return false;
        // Requiring x1 > x0 and y1 > y0 leaves mirrored and empty rectangles to the general path.
        // A NaN fails the first comparison, and the 1e9 limits reject infinities and keep the
        // conversions to integers in range.
        if (x0 != std::floor(x0) || y0 != std::floor(y0) || x1 != std::floor(x1) || y1 != std::floor(y1) ||
            x1 <= x0 || y1 <= y0 || std::fabs(x0) > 1e9 || std::fabs(y0) > 1e9 || x1 - x0 > 1e9 ||
            y1 - y0 > 1e9)
            return false;
        const s64 w = (s64)(x1 - x0), h = (s64)(y1 - y0);
        // An image 100 wide on a rectangle 300 wide gives kx = 3; on 250 a remainder of 50 is left
        // and the general path takes over.
        if (w % image.width != 0 || h % image.height != 0) return false;
        const s64 kx = w / image.width, ky = h / image.height;
        const agg::rect_i& clip = basePre.clip_box();
        // The clip box includes its last column and row, while x1 and y1 are edges one past the
        // last pixel, hence the -1.
        const s64 left = std::max<s64>((s64)x0, clip.x1), right = std::min<s64>((s64)x1 - 1, clip.x2);
        const s64 top = std::max<s64>((s64)y0, clip.y1), bottom = std::min<s64>((s64)y1 - 1, clip.y2);
        // Entirely clipped away counts as done; false would send the caller through the general
        // path for nothing.
        if (left > right || top > bottom) return true;
        const unsigned len = (unsigned)(right - left + 1);
        Color* row = spans.allocate(len);
        // With a negative stride the first row has the highest address: 10 rows at stride -400 put
        // row 0 at pixels + 3600, and adding the stride steps down from there.
        const u8* imageRow0 =
            image.stride >= 0 ? image.pixels : image.pixels - (s64)(image.height - 1) * image.stride;
        for (s64 sy = top; sy <= bottom; ++sy) {
            const u8* src = imageRow0 + ((sy - (s64)y0) / ky) * image.stride;
            const u8* px = src + ((left - (s64)x0) / kx) * 4;
            // Clipping may start in the middle of an enlarged pixel. With kx = 3 and left four
            // columns in, px is at image pixel 1 and repeat is 1, so two more columns are written
            // before px moves on.
            s64 repeat = (left - (s64)x0) % kx; // of this image pixel's kx columns
            for (unsigned i = 0; i < len; ++i) {
                // Image bytes lie in the order blue, green, red, alpha, while Color takes red
                // first.
                row[i] = Color(px[2], px[1], px[0], px[3]);
                if (++repeat == kx) repeat = 0, px += 4;
            }
            // With no coverage array, full coverage applies to the whole row and only each pixel's
            // own alpha weakens it.
            basePre.blend_color_hspan((int)left, (int)sy, (int)len, row, nullptr, agg::cover_full);
        }
        return true;
    }

    // Sets the curve flattener and the stroker together with the stored value, so that round joins
    // and caps are as fine as the curves they meet.
    void SetApproximationScale(double scale) {
        approximationScale = scale;
        curve.approximation_scale(scale);
        stroke.approximation_scale(scale);
    }

    // The rasterizer accumulates outlines until reset, so the previous shape would be drawn again
    // without it. Clip box, filling rule and coverage table survive the reset.
    template <class Source> void AddPath(Source& src) {
        ras.reset();
        ras.add_path(src);
    }

    // For each covered pixel the interpolator applies the paint's matrix, Fn turns the result into
    // a distance, and d1 to d2 is spread over the 256 table entries.
    template <class Base, class Fn> void RenderGradient(Base& base, const Paint& p) {
        Interpolator inter(p.matrix);
        Fn fn;
        agg::span_gradient<Color, Interpolator, Fn, Gradient> sg(inter, fn, p.table, p.d1, p.d2);
        agg::render_scanlines_aa(ras, sl, base, spans, sg);
    }

    // Expects the shape to be in the rasterizer already; it only chooses where the colours come
    // from.
    template <class Base, class Solid> void RenderWith(Base& base, Solid& solid, bool useFill) {
        const Paint p = PaintOf(useFill);
        if (p.kind == GRADIENT_LINEAR) {
            RenderGradient<Base, agg::gradient_x>(base, p);
        } else if (p.kind == GRADIENT_RADIAL) {
            RenderGradient<Base, agg::gradient_radial>(base, p);
        } else {
            solid.color(ToAgg(p.colour));
            agg::render_scanlines(ras, sl, solid);
        }
    }

    // A format without compositing ends up in the plain branch for every blend mode.
    void Render(bool useFill) {
        if (blendMode == BlendAlpha || !Format::COMPOSITES)
            RenderWith(basePlain, solid, useFill);
        else
            RenderWith(baseComposite, solidComposite, useFill);
    }
};

template <class Format> DrawLayerT<Format>::DrawLayerT() : s(std::make_unique<State>()) {}
template <class Format> DrawLayerT<Format>::~DrawLayerT() = default;

template <class Format> void DrawLayerT<Format>::Attach(void* pixels, u32 width, u32 height, s32 stride) {
    State& st = *s;
    buffer.pixels = static_cast<u8*>(pixels);
    buffer.width = width;
    buffer.height = height;
    buffer.stride = stride;
    // The top row's address, so that row0 + y * stride is row y for either sign of stride. A null
    // pointer is kept out of the arithmetic.
    buffer.row0 = stride >= 0 || !pixels ? buffer.pixels : buffer.pixels - (s64)(height - 1) * stride;
    // Without pixels AGG sees an empty surface, so nothing can be written.
    st.rbuf.attach(buffer.pixels, pixels ? width : 0, pixels ? height : 0, stride);
    // clip_box limits itself to the size of the attached surface, so it has to follow the attach.
    // SetClipRect below replaces these boxes.
    st.basePlain.clip_box(0, 0, (int)width - 1, (int)height - 1);
    st.baseComposite.clip_box(0, 0, (int)width - 1, (int)height - 1);
    st.basePre.clip_box(0, 0, (int)width - 1, (int)height - 1);
    st.baseCompositePre.clip_box(0, 0, (int)width - 1, (int)height - 1);
    // User and viewport transforms are kept, so the next call that goes through UpdateTransform
    // brings them back into effect.
    st.effective = agg::trans_affine();
    SetLineWidth(1.0);
    st.line = {0, 0, 0, 255};
    st.fill = {255, 255, 255, 255};
    st.fillKind = st.lineKind = GRADIENT_SOLID;
    SetClipRect(0, 0, width, height);
    SetLineCap(2);
    SetLineJoin(2);
    st.imageFilter = st.imageResample = 0;
    st.globalAlpha = st.edgeGamma = 1.0;
    // The identity table, matching the alpha and gamma of 1 set just above; those assignments
    // alone would leave the old table in use.
    st.ras.gamma(agg::gamma_none());
    st.blendMode = BlendAlpha; // the compositing formats keep their operation
}

template <class Format> void DrawLayerT<Format>::SetClipRect(double x1, double y1, double x2, double y2) {
    State& st = *s;
    // The corners pass through the viewport but not the user transform, so rotating or scaling the
    // drawing does not move the clip.
    st.viewport.transform(&x1, &y1);
    st.viewport.transform(&x2, &y2);
    st.clip = {x1, y1, x2, y2};
    // Truncated toward zero; a coordinate beyond the int range is beyond every buffer anyway.
    const auto toInt = [](double v) { return (int)std::clamp(std::trunc(v), -1e9, 1e9); };
    const int ix1 = toInt(x1), iy1 = toInt(y1), ix2 = toInt(x2), iy2 = toInt(y2);
    // An AGG base renderer without pixels has no area to clip to; the box is taken against the
    // buffer's own size.
    agg::rect_i box(ix1, iy1, ix2, iy2);
    // The corners may come in either order, and a viewport may flip them; the intersection below
    // needs them sorted.
    box.normalize();
    // Without any overlap the box becomes inverted, with x1 = 1 beyond x2 = 0. No pixel satisfies
    // it, and the loops that use it end at once.
    if (!box.clip(agg::rect_i(0, 0, (int)buffer.width - 1, (int)buffer.height - 1)))
        box = agg::rect_i(1, 1, 0, 0);
    // The naked form stores the box without checking it against the surface, so the limiting to
    // the buffer above is what keeps drawing inside it.
    st.basePlain.clip_box_naked(box.x1, box.y1, box.x2, box.y2);
    st.baseComposite.clip_box_naked(box.x1, box.y1, box.x2, box.y2);
    st.basePre.clip_box_naked(box.x1, box.y1, box.x2, box.y2);
    st.baseCompositePre.clip_box_naked(box.x1, box.y1, box.x2, box.y2);
    // The rasterizer clips outlines at pixel edges rather than whole pixels: a surface 640 wide
    // has columns 0-639 but edges 0-640. Without the +1 the last column and row would lose
    // coverage.
    st.rasClip = {box.x1, box.y1, box.x2 + 1, box.y2 + 1};
    st.ras.clip_box(box.x1, box.y1, box.x2 + 1, box.y2 + 1);
}

template <class Format> DrawRect DrawLayerT<Format>::ClipRect() const {
    return s->clip;
}

// Inclusive on all sides, unlike RasterizerClipBox. An empty clip shows as (1, 1, 0, 0).
template <class Format> DrawIntRect DrawLayerT<Format>::RendererClipBox() const {
    const agg::rect_i& b = s->basePlain.clip_box();
    return {b.x1, b.y1, b.x2, b.y2};
}
template <class Format> DrawIntRect DrawLayerT<Format>::RasterizerClipBox() const {
    return s->rasClip;
}

template <class Format> bool DrawLayerT<Format>::IsInsideClip(double x, double y) const {
    s->effective.transform(&x, &y);
    const auto& b = s->basePlain.clip_box();
    // Truncated toward zero like the clip itself, so a screen x of -0.5 counts as column 0.
    // Staying in doubles avoids overflow for far points, and a NaN compares false.
    const double tx = std::trunc(x), ty = std::trunc(y);
    return b.x1 <= tx && tx <= b.x2 && b.y1 <= ty && ty <= b.y2;
}

template <class Format> void DrawLayerT<Format>::ToScreen(double& x, double& y) const {
    s->effective.transform(&x, &y);
}
// Inverts the effective transform, including the viewport, so results are in the coordinates that
// the drawing calls accept.
template <class Format> void DrawLayerT<Format>::ToWorld(double& x, double& y) const {
    s->effective.inverse_transform(&x, &y);
}
// Measures the transformed vector (v, v) and divides by the square root of 2: at a uniform scale
// of 3, v = 10 gives (30, 30) and so 30. An uneven scale yields one value between the two.
template <class Format> double DrawLayerT<Format>::ToScreenLength(double v) const {
    const agg::trans_affine& m = s->effective;
    const double x = (m.sx + m.shx) * v, y = (m.shy + m.sy) * v;
    return std::sqrt(x * x + y * y) * 0.7071068;
}
// The inverse counterpart of ToScreenLength. Mapping two points and taking their difference
// cancels the translation.
template <class Format> double DrawLayerT<Format>::ToWorldLength(double v) const {
    double x1 = 0, y1 = 0, x2 = v, y2 = v;
    ToWorld(x1, y1);
    ToWorld(x2, y2);
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1)) * 0.7071068;
}
// Moves a world point to the centre of the pixel it falls in: screen 12.3 becomes 12.5 before
// going back to world units. A thin line through such points covers one pixel row instead of two
// halves.
template <class Format> void DrawLayerT<Format>::ToScreenSnapped(double& x, double& y) const {
    ToScreen(x, y);
    x = std::floor(x) + 0.5;
    y = std::floor(y) + 0.5;
    ToWorld(x, y);
}

// Rebuilds effective from its two parts and must follow any change to either. The flattening scale
// is refreshed too, or enlarged curves would show their segments.
template <class Format> void DrawLayerT<Format>::UpdateTransform() {
    State& st = *s;
    st.effective = st.user;
    st.effective *= st.viewport;
    st.SetApproximationScale(StrokeScale(FromAgg(st.effective)));
}
template <class Format> double DrawLayerT<Format>::ApproximationScale() const {
    return s->approximationScale;
}

// Replaces the effective transform directly, with user and viewport untouched; GetTransform
// returns it until the next UpdateTransform.
template <class Format> void DrawLayerT<Format>::SetTransform(const DrawAffine& m) {
    s->effective = ToAgg(m);
    s->SetApproximationScale(StrokeScale(m));
}
template <class Format> DrawAffine DrawLayerT<Format>::GetTransform() const {
    return FromAgg(s->effective);
}
// Gives access to the user transform in place, valid as long as the layer lives. Values written
// through it have no effect on drawing until UpdateTransform runs.
template <class Format> double* DrawLayerT<Format>::TransformData() {
    return &s->user.sx; // sx, shy, shx, sy, tx, ty in that order
}
// Resets the effective transform alone; user, viewport and the flattening scale keep their values.
template <class Format> void DrawLayerT<Format>::ResetTransform() {
    s->effective = agg::trans_affine();
}
template <class Format> void DrawLayerT<Format>::MultiplyTransform(const DrawAffine& m) {
    // The new step applies to points before the earlier ones. After Translate(10, 0) and then
    // Scale(2), a point at x = 1 goes to 2 and then to 12.
    s->user.premultiply(ToAgg(m));
    UpdateTransform();
}
// The pointer is dereferenced without a test, so it must not be null.
template <class Format> void DrawLayerT<Format>::MultiplyTransform(const DrawAffine* m) {
    MultiplyTransform(*m);
}
template <class Format> void DrawLayerT<Format>::Rotate(double a) {
    MultiplyTransform(FromAgg(agg::trans_affine_rotation(a)));
}
// Brings (x, y) to the origin, rotates by a in radians and moves back, so that point stays where
// it is.
template <class Format> void DrawLayerT<Format>::RotateAbout(double a, double x, double y) {
    agg::trans_affine m = agg::trans_affine_translation(-x, -y);
    m *= agg::trans_affine_rotation(a);
    m *= agg::trans_affine_translation(x, y);
    MultiplyTransform(FromAgg(m));
}
template <class Format> void DrawLayerT<Format>::Scale(double sx, double sy) {
    MultiplyTransform(DrawAffine{sx, 0, 0, sy, 0, 0});
}
template <class Format> void DrawLayerT<Format>::Scale(double sc) {
    Scale(sc, sc);
}
// Angles in radians: ax slants x in proportion to y, ay slants y in proportion to x. The tangent
// of ay comes first because shy precedes shx.
template <class Format> void DrawLayerT<Format>::Skew(double ax, double ay) {
    MultiplyTransform(DrawAffine{1, std::tan(ay), std::tan(ax), 1, 0, 0});
}
template <class Format> void DrawLayerT<Format>::Translate(double dx, double dy) {
    MultiplyTransform(DrawAffine{1, 0, 0, 1, dx, dy});
}
template <class Format>
void DrawLayerT<Format>::MapRectToParallelogram(double x1, double y1, double x2, double y2, const double* p) {
    // p holds three corners as x, y pairs: the images of (x1, y1), (x2, y1) and (x2, y2). The
    // fourth follows from them.
    MultiplyTransform(FromAgg(agg::trans_affine(x1, y1, x2, y2, p)));
}

template <class Format>
void DrawLayerT<Format>::SetViewport(double wx1, double wy1, double wx2, double wy2, double sx1, double sy1,
                                     double sx2, double sy2, int align, bool slice) {
    agg::trans_viewport vp;
    // Codes 1-9 read like a grid, row by row, with 5 the centre; entry 0 only fills the place.
    // Each pair is the share of the spare room put before the drawing in x and y.
    static const double ALIGN[10][2] = {{0, 0},     {0, 0},   {0.5, 0}, {1, 0},   {0, 0.5},
                                        {0.5, 0.5}, {1, 0.5}, {0, 1},   {0.5, 1}, {1, 1}};
    // Meet takes the smaller scale and slice the larger. A 100 x 100 world on a 200 x 100 device
    // at align 5 is drawn at scale 1 with 50 spare on each side, or with slice at scale 2,
    // overflowing vertically. Any other code stretches each axis by itself.
    if (align >= 1 && align <= 9)
        vp.preserve_aspect_ratio(ALIGN[align][0], ALIGN[align][1],
                                 slice ? agg::aspect_ratio_slice : agg::aspect_ratio_meet);
    else
        vp.preserve_aspect_ratio(0.5, 0.5, agg::aspect_ratio_stretch);
    vp.world_viewport(wx1, wy1, wx2, wy2);
    vp.device_viewport(sx1, sy1, sx2, sy2);
    s->viewport = vp.to_affine();
    UpdateTransform();
}

template <class Format> int DrawLayerT<Format>::BlendMode() const {
    return s->blendMode;
}
// The mode is stored as given, so BlendMode returns it even when the compositor gets a substitute.
template <class Format> void DrawLayerT<Format>::SetBlendMode(int mode) {
    s->blendMode = mode;
    if constexpr (Format::COMPOSITES) {
        // The compositing formats index their table by it; a mode outside 0-27 composes over.
        const unsigned op = mode >= 0 && mode < 28 ? (unsigned)mode : 3u;
        s->composite.comp_op(op);
        s->compositePre.comp_op(op);
    }
}
template <class Format> int DrawLayerT<Format>::ImageBlendMode() const {
    return s->imageBlendMode;
}
template <class Format> void DrawLayerT<Format>::SetImageBlendMode(int mode) {
    s->imageBlendMode = mode;
}
template <class Format> DrawColor DrawLayerT<Format>::ImageBlendColor() const {
    return s->imageBlendColor;
}
template <class Format> void DrawLayerT<Format>::SetImageBlendColor(DrawColor c) {
    s->imageBlendColor = c;
}
template <class Format> double DrawLayerT<Format>::GlobalAlpha() const {
    return s->globalAlpha;
}
// Applies through the rasterizer's coverage, so it fades paths and images. Text does not pass
// through the rasterizer and is not affected.
template <class Format> void DrawLayerT<Format>::SetGlobalAlpha(double a) {
    s->globalAlpha = a;
    s->ras.gamma(CoverageGamma{s->globalAlpha, s->edgeGamma});
}
template <class Format> double DrawLayerT<Format>::EdgeGamma() const {
    return s->edgeGamma;
}
template <class Format> void DrawLayerT<Format>::SetEdgeGamma(double g) {
    s->edgeGamma = g;
    s->ras.gamma(CoverageGamma{s->globalAlpha, s->edgeGamma});
}
template <class Format> DrawColor DrawLayerT<Format>::FillColor() const {
    return s->fill;
}
// Also ends any gradient fill; otherwise the gradient would go on covering the new colour.
template <class Format> void DrawLayerT<Format>::SetFillColor(DrawColor c) {
    s->fill = c;
    s->fillKind = GRADIENT_SOLID;
}
// Zero alpha is what DrawPath tests to leave out the fill, so this saves the rasterizing as well.
template <class Format> void DrawLayerT<Format>::NoFill() {
    SetFillColor(DrawColor{0, 0, 0, 0});
}
template <class Format> DrawColor DrawLayerT<Format>::LineColor() const {
    return s->line;
}
template <class Format> void DrawLayerT<Format>::SetLineColor(DrawColor c) {
    s->line = c;
    s->lineKind = GRADIENT_SOLID;
}
template <class Format> void DrawLayerT<Format>::NoLine() {
    SetLineColor(DrawColor{0, 0, 0, 0});
}
template <class Format> double DrawLayerT<Format>::LineWidth() const {
    return s->lineWidth;
}
// Any value is accepted and returned by the getter; DrawPath leaves out the stroke when the width
// is zero, negative or not finite.
template <class Format> void DrawLayerT<Format>::SetLineWidth(double w) {
    s->lineWidth = w;
    s->stroke.width(w);
}
template <class Format> int DrawLayerT<Format>::LineCap() const {
    return s->lineCap;
}
template <class Format> void DrawLayerT<Format>::SetLineCap(int cap) {
    s->lineCap = cap;
    // AGG's generator knows codes 0-2 only.
    s->stroke.line_cap(cap >= 0 && cap <= 2 ? (agg::line_cap_e)cap : agg::butt_cap);
}
template <class Format> int DrawLayerT<Format>::LineJoin() const {
    return s->lineJoin;
}
// The raw code stays readable through LineJoin; AGG knows 0-4 here, and others are stroked with a
// miter.
template <class Format> void DrawLayerT<Format>::SetLineJoin(int join) {
    s->lineJoin = join;
    s->stroke.line_join(join >= 0 && join <= 4 ? (agg::line_join_e)join : agg::miter_join);
}
template <class Format> bool DrawLayerT<Format>::EvenOddFill() const {
    return s->evenOdd;
}
// Decides how overlapping outlines count: even-odd leaves holes where a figure overlaps itself.
// Attach does not change the setting.
template <class Format> void DrawLayerT<Format>::SetEvenOddFill(bool on) {
    s->evenOdd = on;
    s->ras.filling_rule(on ? agg::fill_even_odd : agg::fill_non_zero);
}
template <class Format> int DrawLayerT<Format>::ImageFilter() const {
    return s->imageFilter;
}
// The weight table is computed here once rather than for each image. Kinds outside 1-9 leave the
// old table in place, and RenderImage then samples the nearest pixel without reading it.
template <class Format> void DrawLayerT<Format>::SetImageFilter(int kind) {
    s->imageFilter = kind;
    agg::image_filter_lut& lut = s->filterLut;
    switch (kind) {
    case 1:
        lut.calculate(agg::image_filter_bilinear(), true);
        break;
    case 2:
        lut.calculate(agg::image_filter_hanning(), true);
        break;
    case 3:
        lut.calculate(agg::image_filter_hermite(), true);
        break;
    case 4:
        lut.calculate(agg::image_filter_quadric(), true);
        break;
    case 5:
        lut.calculate(agg::image_filter_bicubic(), true);
        break;
    case 6:
        lut.calculate(agg::image_filter_catrom(), true);
        break;
    case 7:
        lut.calculate(agg::image_filter_spline16(), true);
        break;
    case 8:
        lut.calculate(agg::image_filter_spline36(), true);
        break;
    case 9:
        // A radius of 6 means 12 x 12 source pixels for each output pixel, so a large image takes
        // noticeably longer than with bilinear's 2 x 2.
        lut.calculate(agg::image_filter_blackman(6.0), true);
        break;
    default:
        break;
    }
}
template <class Format> int DrawLayerT<Format>::ImageResample() const {
    return s->imageResample;
}
template <class Format> void DrawLayerT<Format>::SetImageResample(int mode) {
    s->imageResample = mode;
}
template <class Format> DrawFont DrawLayerT<Format>::Font() const {
    return s->font;
}
template <class Format> void DrawLayerT<Format>::SetFont(DrawFont font) {
    s->font = font;
}

template <class Format>
void DrawLayerT<Format>::LinearGradientFill(double x1, double y1, double x2, double y2, DrawColor c1,
                                            DrawColor c2, double profile) {
    s->LinearGradient(s->PaintOf(true), x1, y1, x2, y2, c1, c2, profile, 127);
}
template <class Format>
void DrawLayerT<Format>::LinearGradientStroke(double x1, double y1, double x2, double y2, DrawColor c1,
                                              DrawColor c2, double profile) {
    // The line uses half 128 where the fill uses 127. At profile 1 its ramp ends at 256, past the
    // table, so the last entry is mixed with weight 255/256.
    s->LinearGradient(s->PaintOf(false), x1, y1, x2, y2, c1, c2, profile, 128);
}
template <class Format> void DrawLayerT<Format>::RadialGradientFill(double x, double y, double r) {
    // The radius is given in world units and converted here with the current transform; later
    // changes of scale do not resize the gradient.
    s->RadialCentre(s->PaintOf(true), x, y, ToScreenLength(r));
}
template <class Format>
void DrawLayerT<Format>::RadialGradientFill(double x, double y, double r, DrawColor c1, DrawColor c2,
                                            double profile) {
    Ramp(s->fillTable, c1, c2, profile, 127);
    s->Radial(s->PaintOf(true), x, y, ToScreenLength(r));
}
template <class Format>
void DrawLayerT<Format>::RadialGradientFill(double x, double y, double r, DrawColor c1, DrawColor c2,
                                            DrawColor c3) {
    ThreeColours(s->fillTable, c1, c2, c3);
    s->Radial(s->PaintOf(true), x, y, ToScreenLength(r));
}
template <class Format> void DrawLayerT<Format>::RadialGradientStroke(double x, double y, double r) {
    s->RadialCentre(s->PaintOf(false), x, y, ToScreenLength(r));
}
template <class Format>
void DrawLayerT<Format>::RadialGradientStroke(double x, double y, double r, DrawColor c1, DrawColor c2,
                                              double profile) {
    Ramp(s->lineTable, c1, c2, profile, 128);
    s->Radial(s->PaintOf(false), x, y, ToScreenLength(r));
}
template <class Format>
void DrawLayerT<Format>::RadialGradientStroke(double x, double y, double r, DrawColor c1, DrawColor c2,
                                              DrawColor c3) {
    ThreeColours(s->lineTable, c1, c2, c3);
    s->Radial(s->PaintOf(false), x, y, ToScreenLength(r));
}
template <class Format> DrawColor DrawLayerT<Format>::GradientEntry(bool fill, int i) const {
    // The index wraps instead of running off the table: 256 reads entry 0 and -1 reads entry 255.
    const Color& c = (fill ? s->fillTable : s->lineTable)[(unsigned)(i & 255)];
    return {c.r, c.g, c.b, c.a};
}

// Writes the colour straight over each row, without blending and without regard to the clip.
template <class Format> void DrawLayerT<Format>::ClearSurface(DrawColor c) {
    if (!buffer.pixels || buffer.width == 0) return;
    for (u32 y = 0; y < buffer.height; ++y)
        Format::Fill(buffer.row0 + (s64)y * buffer.stride, buffer.width, c);
}
template <class Format> void DrawLayerT<Format>::ClearClipRect(DrawColor c) {
    if (!buffer.pixels) return;
    const agg::rect_i& b = s->basePlain.clip_box();
    const int x1 = std::max(b.x1, 0), y1 = std::max(b.y1, 0);
    const int x2 = std::min(b.x2, (int)buffer.width - 1), y2 = std::min(b.y2, (int)buffer.height - 1);
    // An empty clip is stored inverted and ends here, before the width computed below could become
    // a huge unsigned number.
    if (x1 > x2 || y1 > y2) return;
    // Bytes per pixel, needed to step to column x1: the compositing format has 32 bits, the other
    // 16.
    constexpr int BPP = Format::COMPOSITES ? 4 : 2;
    for (int y = y1; y <= y2; ++y)
        Format::Fill(buffer.row0 + (s64)y * buffer.stride + (s64)x1 * BPP, (u32)(x2 - x1 + 1), c);
}

template <class Format> void DrawLayerT<Format>::DrawPath(int mode) {
    State& st = *s;
    // A single infinite or NaN coordinate drops the whole drawing; such values cannot be turned
    // into the rasterizer's subpixel integers.
    if (!buffer.pixels || !draw_bounds::Finite(st.path)) return;
    st.ras.reset();
    const bool doFill = mode == PathFill || mode == PathFillStroke;
    const bool doStroke = mode == PathStroke || mode == PathFillStroke;
    // Filled before stroking, so the inner half of the outline lies over the fill and is not
    // covered by it.
    if (doFill && st.fill.a != 0) {
        st.AddPath(st.fillPath);
        st.Render(true);
    }
    if (doStroke && st.line.a != 0 && st.lineWidth > 0 && std::isfinite(st.lineWidth)) {
        // Adjusted to this path and width just for generating the outline. The stroker reads the
        // scale while AddPath pulls its vertices, so the usual value can return before rendering.
        st.stroke.approximation_scale(
            draw_bounds::StrokeScale(st.curve, st.approximationScale, st.lineWidth));
        st.AddPath(st.strokePath);
        st.stroke.approximation_scale(st.approximationScale);
        st.Render(false);
    }
    // Fills the area with the line's colour or gradient instead of the fill's, for shapes that
    // should match the outline.
    if (mode == PathFillLineColor && st.line.a != 0) {
        st.AddPath(st.fillPath);
        st.Render(false);
    }
}

// Like the other ready-made shapes, it replaces whatever path was being built and leaves its own
// behind.
template <class Format> void DrawLayerT<Format>::Line(double x1, double y1, double x2, double y2) {
    s->path.remove_all();
    s->path.move_to(x1, y1);
    s->path.line_to(x2, y2);
    DrawPath(PathStroke);
}
template <class Format>
void DrawLayerT<Format>::Triangle(double x1, double y1, double x2, double y2, double x3, double y3) {
    agg::path_storage& p = s->path;
    p.remove_all();
    p.move_to(x1, y1);
    p.line_to(x2, y2);
    p.line_to(x3, y3);
    // Makes the stroke join at the first corner; without it the third side would be missing from
    // the outline.
    p.close_polygon();
    DrawPath(PathFillStroke);
}
template <class Format> void DrawLayerT<Format>::Rectangle(double x1, double y1, double x2, double y2) {
    agg::path_storage& p = s->path;
    p.remove_all();
    p.move_to(x1, y1);
    p.line_to(x2, y1);
    p.line_to(x2, y2);
    p.line_to(x1, y2);
    p.close_polygon();
    DrawPath(PathFillStroke);
}
template <class Format>
void DrawLayerT<Format>::RoundedRect(double x1, double y1, double x2, double y2, double rxBottom,
                                     double ryBottom, double rxTop, double ryTop) {
    agg::rounded_rect rr(x1, y1, x2, y2, 0);
    rr.radius(rxBottom, ryBottom, rxTop, ryTop);
    // Shrinks radii that do not fit: on a 100 x 100 square a radius of 80 is scaled by 100 / 160
    // to 50, so the corners meet instead of overlapping.
    rr.normalize_radius();
    // rounded_rect delivers its corners already cut into straight segments, so the transform's
    // scale must be known now; the later curve stage cannot refine them.
    rr.approximation_scale(StrokeScale(FromAgg(s->effective)));
    s->path.remove_all();
    s->path.concat_path(rr);
    DrawPath(PathFillStroke);
}
template <class Format>
void DrawLayerT<Format>::RoundedRect(double x1, double y1, double x2, double y2, double rx, double ry) {
    agg::rounded_rect rr(x1, y1, x2, y2, 0);
    rr.radius(rx, ry);
    rr.normalize_radius();
    // Corners are cut for scale 1 whatever the transform, unlike the overload with four radii.
    rr.approximation_scale(1.0);
    s->path.remove_all();
    s->path.concat_path(rr);
    DrawPath(PathFillStroke);
}
template <class Format>
void DrawLayerT<Format>::RoundedRect(double x1, double y1, double x2, double y2, double r) {
    RoundedRect(x1, y1, x2, y2, r, r, r, r);
}
template <class Format> void DrawLayerT<Format>::Ellipse(double cx, double cy, double rx, double ry) {
    // The arc enters the path as Bezier curves, which are flattened only when drawn and so suit
    // the scale then in force.
    agg::bezier_arc arc(cx, cy, rx, ry, 0, 2 * agg::pi);
    s->path.remove_all();
    s->path.concat_path(arc);
    s->path.close_polygon();
    DrawPath(PathFillStroke);
}
template <class Format>
void DrawLayerT<Format>::Arc(double cx, double cy, double rx, double ry, double start, double sweep) {
    // start and sweep are in radians; a negative sweep runs the other way. The path is left open
    // and just stroked.
    agg::bezier_arc arc(cx, cy, rx, ry, start, sweep);
    s->path.remove_all();
    s->path.concat_path(arc);
    DrawPath(PathStroke);
}
template <class Format>
void DrawLayerT<Format>::Star(double cx, double cy, double r1, double r2, double start, int rays) {
    agg::path_storage& p = s->path;
    p.remove_all();
    // Half the angle between rays, as outer and inner points alternate: five rays give steps of 36
    // degrees. The first point lies at radius r2, the next at r1. With no rays the loop adds
    // nothing.
    const double da = agg::pi / rays;
    double a = start;
    for (int i = 0; i < rays; ++i) {
        const double x = cx + std::cos(a) * r2, y = cy + std::sin(a) * r2;
        if (i == 0)
            p.move_to(x, y);
        else
            p.line_to(x, y);
        a += da;
        p.line_to(cx + std::cos(a) * r1, cy + std::sin(a) * r1);
        a += da;
    }
    ClosePath();
    DrawPath(PathFillStroke);
}
template <class Format>
void DrawLayerT<Format>::Curve(double x1, double y1, double c1x, double c1y, double c2x, double c2y,
                               double x2, double y2) {
    s->path.remove_all();
    s->path.move_to(x1, y1);
    s->path.curve4(c1x, c1y, c2x, c2y, x2, y2);
    DrawPath(PathStroke);
}
// The quadratic form with a single control point; the overload with two control points makes a
// cubic.
template <class Format>
void DrawLayerT<Format>::Curve(double x1, double y1, double cx, double cy, double x2, double y2) {
    s->path.remove_all();
    s->path.move_to(x1, y1);
    s->path.curve3(cx, cy, x2, y2);
    DrawPath(PathStroke);
}
template <class Format> void DrawLayerT<Format>::Polygon(const double* points, int n) {
    agg::path_storage& p = s->path;
    p.remove_all();
    // points holds n pairs, x before y, so point i is at 2i and 2i + 1. For n of zero or less
    // nothing is read.
    for (int i = 0; i < n; ++i)
        if (i == 0)
            p.move_to(points[0], points[1]);
        else
            p.line_to(points[2 * i], points[2 * i + 1]);
    p.vertices().add_vertex(0, 0, PATH_CLOSE);
    ClosePath();
    DrawPath(PathFillStroke);
}
// Stroked open: a polyline's last point is not joined back to its first.
template <class Format> void DrawLayerT<Format>::Polyline(const double* points, int n) {
    agg::path_storage& p = s->path;
    p.remove_all();
    for (int i = 0; i < n; ++i)
        if (i == 0)
            p.move_to(points[0], points[1]);
        else
            p.line_to(points[2 * i], points[2 * i + 1]);
    DrawPath(PathStroke);
}

template <class Format> void DrawLayerT<Format>::BeginPath() {
    s->path.remove_all();
}
template <class Format> void DrawLayerT<Format>::MoveTo(double x, double y) {
    // Remembered so that ClosePath can return the current point to where this figure began.
    s->startX = x;
    s->startY = y;
    s->path.move_to(x, y);
}
template <class Format> void DrawLayerT<Format>::MoveBy(double dx, double dy) {
    // On an empty path the offsets count from the origin. After ClosePath the last vertex carries
    // the figure's start: MoveTo(10, 10), LineTo(50, 10), ClosePath, MoveBy(5, 0) moves to (15,
    // 10).
    if (s->path.total_vertices() != 0) {
        double x = 0, y = 0; // last_vertex sets both; zero for the compiler, which cannot see that
        s->path.last_vertex(&x, &y);
        dx += x;
        dy += y;
    }
    MoveTo(dx, dy);
}
template <class Format> void DrawLayerT<Format>::LineTo(double x, double y) {
    s->path.line_to(x, y);
}
template <class Format> void DrawLayerT<Format>::LineBy(double dx, double dy) {
    s->path.line_rel(dx, dy);
}
// Takes y from the last vertex, so a point should already be in the path.
template <class Format> void DrawLayerT<Format>::HorizontalLineTo(double x) {
    s->path.hline_to(x);
}
template <class Format> void DrawLayerT<Format>::HorizontalLineBy(double dx) {
    s->path.hline_rel(dx);
}
template <class Format> void DrawLayerT<Format>::VerticalLineTo(double y) {
    s->path.vline_to(y);
}
template <class Format> void DrawLayerT<Format>::VerticalLineBy(double dy) {
    s->path.vline_rel(dy);
}
template <class Format>
void DrawLayerT<Format>::ArcTo(double rx, double ry, double angle, bool largeArc, bool sweep, double x,
                               double y) {
    // The angle is in radians and tilts the ellipse. AGG draws a straight line when a radius is
    // practically zero, and only moves to (x, y) when no vertex comes before.
    s->path.arc_to(rx, ry, angle, largeArc, sweep, x, y);
}
template <class Format>
void DrawLayerT<Format>::ArcBy(double rx, double ry, double angle, bool largeArc, bool sweep, double dx,
                               double dy) {
    s->path.arc_rel(rx, ry, angle, largeArc, sweep, dx, dy);
}
// The control point is the previous curve's mirrored about the current point: control 30 and
// current 50 give 70. After anything but a curve it is the current point itself. Without a current
// point nothing is added.
template <class Format> void DrawLayerT<Format>::QuadraticCurveTo(double x, double y) {
    s->path.curve3(x, y);
}
template <class Format> void DrawLayerT<Format>::QuadraticCurveTo(double cx, double cy, double x, double y) {
    s->path.curve3(cx, cy, x, y);
}
template <class Format> void DrawLayerT<Format>::QuadraticCurveBy(double dx, double dy) {
    s->path.curve3_rel(dx, dy);
}
template <class Format>
void DrawLayerT<Format>::QuadraticCurveBy(double dcx, double dcy, double dx, double dy) {
    // Both offsets count from the current point, not the end from the control point.
    s->path.curve3_rel(dcx, dcy, dx, dy);
}
// The first control point is derived by mirroring the previous curve's second one; only the second
// is given.
template <class Format> void DrawLayerT<Format>::CubicCurveTo(double c2x, double c2y, double x, double y) {
    s->path.curve4(c2x, c2y, x, y);
}
template <class Format>
void DrawLayerT<Format>::CubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
    s->path.curve4(c1x, c1y, c2x, c2y, x, y);
}
template <class Format>
void DrawLayerT<Format>::CubicCurveBy(double dc2x, double dc2y, double dx, double dy) {
    s->path.curve4_rel(dc2x, dc2y, dx, dy);
}
template <class Format>
void DrawLayerT<Format>::CubicCurveBy(double dc1x, double dc1y, double dc2x, double dc2y, double dx,
                                      double dy) {
    s->path.curve4_rel(dc1x, dc1y, dc2x, dc2y, dx, dy);
}
template <class Format>
void DrawLayerT<Format>::AppendEllipse(double cx, double cy, double rx, double ry, int direction) {
    // The direction sets the winding, which under the non-zero rule decides whether an overlapping
    // figure adds to the area or cuts a hole.
    agg::bezier_arc arc(cx, cy, rx, ry, 0, direction == 1 ? 2 * agg::pi : -2 * agg::pi);
    // Unlike concat_path, join_path connects to an open figure with a line instead of starting a
    // new one.
    s->path.join_path(arc);
    ClosePath();
}
template <class Format> void DrawLayerT<Format>::ClosePath() {
    agg::path_storage::container_type& v = s->path.vertices();
    // Does nothing on an empty path or one just closed, so repeated calls add no second command.
    if (agg::is_vertex(v.last_command())) v.add_vertex(s->startX, s->startY, PATH_CLOSE);
}
template <class Format> u32 DrawLayerT<Format>::PathVertexCount() const {
    return s->path.total_vertices();
}
// Returns AGG's command code for the vertex. The index is not checked, so it must be below
// PathVertexCount.
template <class Format> u32 DrawLayerT<Format>::PathVertex(u32 i, double& x, double& y) const {
    return s->path.vertex(i, &x, &y);
}

template <class Format> void DrawLayerT<Format>::Text(double x, double y, const char* text) {
    State& st = *s;
    const DrawFont font = st.font;
    if (!font || !buffer.pixels || !text) return;
    // Only the characters the font holds: the glyph table has no entry for any other code. The
    // usual text has none other and is drawn as it stands.
    const unsigned first = font[2], count = font[3];
    // The cast matters where char is signed: codes from 128 up would turn negative and never
    // match.
    const auto held = [&](char c) { return (unsigned char)c >= first && (unsigned char)c < first + count; };
    const char* c = text;
    while (*c && held(*c))
        ++c;
    // Declared outside the branch because text may point into it until the rendering below is
    // done.
    std::string filtered;
    if (*c) {
        // Characters left out take no space; the remaining ones close up.
        for (c = text; *c; ++c)
            if (held(*c)) filtered += *c;
        if (filtered.empty()) return;
        text = filtered.c_str();
    } else if (c == text) {
        return;
    }
    // Only the position follows the transform. Glyphs are bitmaps and keep their pixel size and
    // upright stance at any scale or rotation.
    st.effective.transform(&x, &y);
    x = std::trunc(x);
    y = std::trunc(y);
    agg::glyph_raster_bin<agg::int8u> glyph(font);
    if (st.blendMode == BlendAlpha || !Format::COMPOSITES) {
        agg::renderer_raster_htext_solid<agg::renderer_base<typename State::Pre>, decltype(glyph)> ren(
            st.basePre, glyph);
        // Text takes the line's plain colour, even while a line gradient is set.
        ren.color(ToAgg(st.line));
        ren.render_text(x, y, text, true);
    } else {
        agg::renderer_raster_htext_solid<agg::renderer_base<typename State::CompositePre>, decltype(glyph)>
            ren(st.baseCompositePre, glyph);
        ren.color(ToAgg(st.line));
        ren.render_text(x, y, text, true);
    }
}

template <class Format>
void DrawLayerT<Format>::DrawImageInRect(const DrawBuffer& image, double x1, double y1, double x2,
                                         double y2) {
    BeginPath();
    // Built corner by corner in the order RenderWholeScale looks for, so whole-factor enlargements
    // can take its short way.
    MoveTo(x1, y1);
    LineTo(x2, y1);
    LineTo(x2, y2);
    LineTo(x1, y2);
    ClosePath();
    // Three corners are enough to fix the mapping; with x2 below x1 the image comes out mirrored.
    const double p[6] = {x1, y1, x2, y1, x2, y2};
    RenderImage(image, image.width, image.height, p);
}

template <class Format>
void DrawLayerT<Format>::RenderImage(const DrawBuffer& image, double width, double height, const double* p) {
    State& st = *s;
    // The path must already be built: it decides which pixels are painted, while p decides how the
    // image lies beneath it.
    if (!buffer.pixels || !image.pixels || image.width == 0 || image.height == 0) return;
    if (st.RenderWholeScale(image, width, height, p)) return;
    // Leads from image pixels to the parallelogram and on to the screen; inverted, it gives the
    // image position for each screen pixel.
    agg::trans_affine m(0, 0, width, height, p);
    m *= st.effective;
    m.invert();
    st.ras.reset();
    st.ras.add_path(st.fillPath);
    agg::rendering_buffer imageBuffer(image.pixels, image.width, image.height, image.stride);
    agg::pixfmt_bgra32 imagePixels(imageBuffer);
    using Source = agg::image_accessor_clone<agg::pixfmt_bgra32>;
    // Repeats the border pixels for positions outside the image, so filters that reach over the
    // edge mix in no foreign colour.
    Source source(imagePixels);
    Interpolator inter(m);
    // Generic because the two base renderers have different types; the filter choice is written
    // once for both.
    const auto render = [&](auto& base) {
        if (st.imageFilter >= 1 && st.imageFilter <= 9) {
            agg::span_image_filter_rgba<Source, Interpolator> sg(source, inter, st.filterLut);
            agg::render_scanlines_aa(st.ras, st.sl, base, st.spans, sg);
        } else {
            agg::span_image_filter_rgba_nn<Source, Interpolator> sg(source, inter);
            agg::render_scanlines_aa(st.ras, st.sl, base, st.spans, sg);
        }
    };
    if (st.blendMode == BlendAlpha || !Format::COMPOSITES)
        render(st.basePre);
    else
        render(st.baseCompositePre);
}

// The template bodies are defined here, so other sources can link only to the formats instantiated
// on these lines; a further format needs its own.
template class DrawLayerT<DrawFormat32>;
template class DrawLayerT<DrawFormat16>;
