#include "osd/draw_target.h"

#include <agg_basics.h>
#include <agg_bezier_arc.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_embedded_raster_fonts.h>
#include <agg_glyph_raster_bin.h>
#include <agg_path_storage.h>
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
#include <agg_span_interpolator_linear.h>

#include <cmath>
#include <cstring>
#include <map>

const char* const osdFontNames[34] = {"gse4x6",
                                      "gse4x8",
                                      "gse5x7",
                                      "gse5x9",
                                      "gse6x9",
                                      "gse6x12",
                                      "gse7x11",
                                      "gse7x11_bold",
                                      "gse7x15",
                                      "gse7x15_bold",
                                      "gse8x16",
                                      "gse8x16_bold",
                                      "mcs11_prop",
                                      "mcs11_prop_condensed",
                                      "mcs12_prop",
                                      "mcs13_prop",
                                      "mcs5x10_mono",
                                      "mcs5x11_mono",
                                      "mcs6x10_mono",
                                      "mcs6x11_mono",
                                      "mcs7x12_mono_high",
                                      "mcs7x12_mono_low",
                                      "verdana12",
                                      "verdana12_bold",
                                      "verdana13",
                                      "verdana13_bold",
                                      "verdana14",
                                      "verdana14_bold",
                                      "verdana16",
                                      "verdana16_bold",
                                      "verdana17",
                                      "verdana17_bold",
                                      "verdana18",
                                      "verdana18_bold"};

namespace {

const agg::int8u* const FONT_DATA[34] = {agg::gse4x6,
                                         agg::gse4x8,
                                         agg::gse5x7,
                                         agg::gse5x9,
                                         agg::gse6x9,
                                         agg::gse6x12,
                                         agg::gse7x11,
                                         agg::gse7x11_bold,
                                         agg::gse7x15,
                                         agg::gse7x15_bold,
                                         agg::gse8x16,
                                         agg::gse8x16_bold,
                                         agg::mcs11_prop,
                                         agg::mcs11_prop_condensed,
                                         agg::mcs12_prop,
                                         agg::mcs13_prop,
                                         agg::mcs5x10_mono,
                                         agg::mcs5x11_mono,
                                         agg::mcs6x10_mono,
                                         agg::mcs6x11_mono,
                                         agg::mcs7x12_mono_high,
                                         agg::mcs7x12_mono_low,
                                         agg::verdana12,
                                         agg::verdana12_bold,
                                         agg::verdana13,
                                         agg::verdana13_bold,
                                         agg::verdana14,
                                         agg::verdana14_bold,
                                         agg::verdana16,
                                         agg::verdana16_bold,
                                         agg::verdana17,
                                         agg::verdana17_bold,
                                         agg::verdana18,
                                         agg::verdana18_bold};

const agg::int8u* FindFont(const std::string& name) {
    for (int i = 0; i < 34; i++)
        if (name == osdFontNames[i]) return FONT_DATA[i];
    return nullptr;
}

using PixFmt = agg::pixfmt_bgra32;
using RendererBase = agg::renderer_base<PixFmt>;
using Solid = agg::renderer_scanline_aa_solid<RendererBase>;
using Interpolator = agg::span_interpolator_linear<>;
using GradientColors = agg::pod_auto_array<agg::rgba8, 256>;
using GradientSpan = agg::span_gradient<agg::rgba8, Interpolator, agg::gradient_x, GradientColors>;

agg::rgba8 ToAgg(DrawColor c) {
    return agg::rgba8(c.r, c.g, c.b, c.a);
}

} // namespace

// The drawing state and the AGG objects of one target.
class DrawLayer {
  public:
    DrawLayer(u32* buffer, int width, int height, int stride)
        : rbuf(reinterpret_cast<agg::int8u*>(buffer), (unsigned)width, (unsigned)height, stride), pixf(rbuf),
          base(pixf), solid(base), hasBuffer(buffer != nullptr) {
        ras.clip_box(0, 0, width, height);
    }

    agg::rendering_buffer rbuf;
    PixFmt pixf;
    RendererBase base;
    Solid solid;
    bool hasBuffer;
    agg::rasterizer_scanline_aa<> ras;
    agg::scanline_u8 sl;
    agg::path_storage path;
    DrawColor fill{255, 255, 255, 255}, line{0, 0, 0, 255};
    bool filled = true, lined = true;
    double lineWidth = 1.0;
    const agg::int8u* font = nullptr;
    // A pending linear gradient for the next fill.
    bool gradient = false;
    GradientColors gradientColors;
    agg::trans_affine gradientMatrix;

    void Render(const agg::rgba8& c) {
        solid.color(c);
        agg::render_scanlines(ras, sl, solid);
    }

    template <class Source> void FillAndStroke(Source& src, bool fillIt, bool strokeIt) {
        if (!hasBuffer) return;
        if (fillIt && filled) {
            ras.reset();
            ras.add_path(src);
            if (gradient) {
                agg::span_allocator<agg::rgba8> alloc;
                Interpolator inter(gradientMatrix);
                agg::gradient_x func;
                GradientSpan span(inter, func, gradientColors, 0, 255);
                agg::render_scanlines_aa(ras, sl, base, alloc, span);
            } else if (fill.a) {
                Render(ToAgg(fill));
            }
        }
        gradient = false;
        if (strokeIt && lined && line.a && lineWidth > 0) {
            agg::conv_stroke<Source> stroke(src);
            stroke.width(lineWidth);
            ras.reset();
            ras.add_path(stroke);
            Render(ToAgg(line));
        }
    }

    void DrawPath(bool fillIt, bool strokeIt) {
        agg::conv_curve<agg::path_storage> curve(path);
        FillAndStroke(curve, fillIt, strokeIt);
    }
};

DrawTarget::DrawTarget(u32* buf, int w, int h, int s)
    : buffer(buf), width(w), height(h), stride(s), layer(std::make_unique<DrawLayer>(buf, w, h, s)) {}

DrawTarget::~DrawTarget() = default;

void DrawTarget::ClearIfDirty() {
    if (clean) return;
    if (buffer)
        for (int y = 0; y < height; y++)
            std::memset(reinterpret_cast<u8*>(buffer) + (size_t)y * (size_t)stride, 0, (size_t)width * 4);
    clean = true;
}

void DrawTarget::ClearSurface(DrawColor c) {
    if (buffer) layer->base.clear(ToAgg(c));
}

void DrawTarget::FillColor(DrawColor c) {
    layer->fill = c;
    layer->filled = true;
}
void DrawTarget::NoFill() {
    layer->filled = false;
}
void DrawTarget::LineColor(DrawColor c) {
    layer->line = c;
    layer->lined = true;
}
DrawColor DrawTarget::GetLineColor() const {
    return layer->line;
}
void DrawTarget::NoLine() {
    layer->lined = false;
}
void DrawTarget::LineWidth(double w) {
    layer->lineWidth = w;
}
double DrawTarget::GetLineWidth() const {
    return layer->lineWidth;
}

void DrawTarget::Line(double x1, double y1, double x2, double y2) {
    clean = false;
    layer->path.remove_all();
    layer->path.move_to(x1, y1);
    layer->path.line_to(x2, y2);
    layer->DrawPath(false, true);
}

void DrawTarget::Triangle(double x1, double y1, double x2, double y2, double x3, double y3) {
    clean = false;
    layer->path.remove_all();
    layer->path.move_to(x1, y1);
    layer->path.line_to(x2, y2);
    layer->path.line_to(x3, y3);
    layer->path.close_polygon();
    layer->DrawPath(true, true);
}

void DrawTarget::Rectangle(double x1, double y1, double x2, double y2) {
    clean = false;
    layer->path.remove_all();
    layer->path.move_to(x1, y1);
    layer->path.line_to(x2, y1);
    layer->path.line_to(x2, y2);
    layer->path.line_to(x1, y2);
    layer->path.close_polygon();
    layer->DrawPath(true, true);
}

void DrawTarget::RoundedRect(double x1, double y1, double x2, double y2, double r) {
    clean = false;
    agg::rounded_rect rr(x1, y1, x2, y2, r);
    rr.normalize_radius();
    layer->FillAndStroke(rr, true, true);
}

void DrawTarget::Ellipse(double cx, double cy, double rx, double ry) {
    clean = false;
    layer->path.remove_all();
    agg::bezier_arc arc(cx, cy, rx, ry, 0, 2 * agg::pi);
    layer->path.concat_path(arc, 0);
    layer->path.close_polygon();
    layer->DrawPath(true, true);
}

void DrawTarget::Arc(double cx, double cy, double rx, double ry, double start, double sweep) {
    clean = false;
    layer->path.remove_all();
    agg::bezier_arc arc(cx, cy, rx, ry, start, sweep);
    layer->path.concat_path(arc, 0);
    layer->DrawPath(false, true);
}

void DrawTarget::Star(double cx, double cy, double r1, double r2, double start, int rays) {
    clean = false;
    layer->path.remove_all();
    if (rays < 1) return;
    const double step = agg::pi / rays;
    for (int i = 0; i < rays * 2; i++) {
        const double a = start + i * step;
        const double r = (i & 1) ? r1 : r2;
        const double x = cx + std::cos(a) * r, y = cy + std::sin(a) * r;
        if (i == 0)
            layer->path.move_to(x, y);
        else
            layer->path.line_to(x, y);
    }
    layer->path.close_polygon();
    layer->DrawPath(true, true);
}

void DrawTarget::Curve(double x1, double y1, double cx, double cy, double x2, double y2) {
    clean = false;
    layer->path.remove_all();
    layer->path.move_to(x1, y1);
    layer->path.curve3(cx, cy, x2, y2);
    layer->DrawPath(false, true);
}

void DrawTarget::Polygon(const double* points, int n) {
    clean = false;
    layer->path.remove_all();
    for (int i = 0; i < n; i++) {
        if (i == 0)
            layer->path.move_to(points[0], points[1]);
        else
            layer->path.line_to(points[2 * i], points[2 * i + 1]);
    }
    layer->path.close_polygon();
    layer->DrawPath(true, true);
}

void DrawTarget::LinearGradientFill(double x1, double y1, double x2, double y2, DrawColor c1, DrawColor c2,
                                    double profile) {
    clean = false;
    // The table holds c1 up to the profile's start and c2 from its end, a blend between.
    // A profile outside 0-1 (or not a number) would index past the table.
    if (!(profile >= 0.0)) profile = 0.0;
    if (profile > 1.0) profile = 1.0;
    const int startIndex = 128 - (int)(profile * 128), endIndex = 128 + (int)(profile * 128);
    for (int i = 0; i < 256; i++) {
        const double t = endIndex <= startIndex ? (i < 128 ? 0.0 : 1.0)
                         : i <= startIndex      ? 0.0
                         : i >= endIndex        ? 1.0
                                                : double(i - startIndex) / (endIndex - startIndex);
        layer->gradientColors[(unsigned)i] = ToAgg(c1).gradient(ToAgg(c2), t);
    }
    const double dx = x2 - x1, dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    agg::trans_affine m;
    if (length > 0) {
        m *= agg::trans_affine_scaling(length / 255.0);
        m *= agg::trans_affine_rotation(std::atan2(dy, dx));
    }
    m *= agg::trans_affine_translation(x1, y1);
    m.invert();
    layer->gradientMatrix = m;
    layer->gradient = true;
}

void DrawTarget::SetFont(const std::string& name) {
    layer->font = FindFont(name);
}

void DrawTarget::Text(double x, double y, const std::string& text) {
    clean = false;
    const agg::int8u* font = layer->font;
    if (!font || !layer->hasBuffer) return;
    // The font's height and baseline place the glyph cells with y at their top.
    const double h = font[0], b = font[1];
    // Only the characters the font holds: the glyph table has no entry for any other code.
    const unsigned first = font[2], count = font[3];
    std::string shown;
    shown.reserve(text.size());
    for (unsigned char ch : text)
        if (ch >= first && ch < first + count) shown += (char)ch;
    if (shown.empty()) return;
    agg::glyph_raster_bin<agg::int8u> glyph(font);
    agg::renderer_raster_htext_solid<RendererBase, agg::glyph_raster_bin<agg::int8u>> ren(layer->base, glyph);
    ren.color(ToAgg(layer->line));
    ren.render_text(x, y + h - 2 * b, shown.c_str(), true);
}

void DrawTarget::TextOutlined(double x, double y, const std::string& text) {
    const DrawColor saved = GetLineColor();
    const DrawColor outline =
        saved.r + saved.g + saved.b >= 192
            ? DrawColor{0, 0, 0, 255}
            : DrawColor{(u8)(255 - saved.r), (u8)(255 - saved.g), (u8)(255 - saved.b), 255};
    LineColor(outline);
    static constexpr int OFFSETS[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                          {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    for (const auto& o : OFFSETS)
        Text(x + o[0], y + o[1], text);
    LineColor(saved);
    Text(x, y, text);
}

DrawTarget& HudDrawTarget() {
    // The overlay always has a buffer of its own (also on a host with one processor).
    alignas(32) static u32 pixels[256 * 384];
    static DrawTarget target(pixels, 256, 384, 256 * 4);
    static const bool fontSet = (target.SetFont("verdana18_bold"), true);
    (void)fontSet;
    return target;
}
