#pragma once
// The vector drawing layer behind every overlay draw target: drawing state (colours, line style,
// blending, gradients, font, image settings), the user and viewport matrices and the effective
// transform made of them, one path, and the AGG pipeline that turns the path, raster-font text
// and images into the pixels of one attached buffer. Written once over the pixel format: DrawLayer
// draws 32-bit B, G, R, A pixels, DrawLayer16 16-bit ones (red in bits 0-4, green 5-9, blue 10-14,
// bit 15 set).
#include <memory>

#include "types.h"

// Four bytes r, g, b, a; as one 32-bit value r is in bits 0-7 and a in bits 24-31.
struct DrawColor {
    u8 r = 0, g = 0, b = 0, a = 255;

    u32 Value() const { return (u32)r | (u32)g << 8 | (u32)b << 16 | (u32)a << 24; }
    static DrawColor FromValue(u32 v) { return {(u8)v, (u8)(v >> 8), (u8)(v >> 16), (u8)(v >> 24)}; }
    // The low 8 bits of each.
    static DrawColor FromInts(int r, int g, int b, int a) { return {(u8)r, (u8)g, (u8)b, (u8)a}; }
    bool operator==(const DrawColor& o) const { return Value() == o.Value(); }
};

// An affine map: x' = x sx + y shx + tx, y' = x shy + y sy + ty.
struct DrawAffine {
    double sx = 1, shy = 0, shx = 0, sy = 1, tx = 0, ty = 0;
};

struct DrawRect {
    double x1, y1, x2, y2;
};
struct DrawIntRect {
    int x1, y1, x2, y2;
};

// A pixel buffer as the layer holds it; row0 is the first row (the last in memory for a negative
// stride). Images drawn through a layer are given this way (32-bit B, G, R, A).
struct DrawBuffer {
    u8* pixels = nullptr;
    u8* row0 = nullptr;
    u32 width = 0, height = 0;
    s32 stride = 0; // bytes
};

enum DrawPathMode : int { PathFill = 0, PathStroke = 1, PathFillStroke = 2, PathFillLineColor = 3 };
// Blend modes 0-27 are the compositing operations (clear, source, destination, source-over, ...,
// invert-rgb); BlendAlpha is plain alpha blending.
constexpr int BlendAlpha = 28;
// A raster font: height, baseline, first character code and count, then the glyphs.
using DrawFont = const u8*;

// What every format's layer has: its buffer record.
class DrawLayerBase {
  public:
    const DrawBuffer& Buffer() const { return buffer; }

  protected:
    DrawBuffer buffer;
};

struct DrawFormat32; // B, G, R, A bytes
struct DrawFormat16; // the packed 15-bit word with blue high

template <class Format> class DrawLayerT final : public DrawLayerBase {
  public:
    DrawLayerT();
    ~DrawLayerT();
    DrawLayerT(const DrawLayerT&) = delete;
    DrawLayerT& operator=(const DrawLayerT&) = delete;

    // Buffer (not owned; null: draws nothing), sizes, stride in bytes (negative: bottom-up rows).
    // Resets the drawing settings but keeps the font, the matrices, the path and the gradients.
    void Attach(void* pixels, u32 width, u32 height, s32 stride);
    // In screen space through the viewport matrix only; the renderers clip to whole pixels.
    void SetClipRect(double x1, double y1, double x2, double y2);
    DrawRect ClipRect() const;
    bool IsInsideClip(double x, double y) const;
    // The renderers' clip box and the rasterizer's (for tests).
    DrawIntRect RendererClipBox() const;
    DrawIntRect RasterizerClipBox() const;

    void ToScreen(double& x, double& y) const;
    void ToWorld(double& x, double& y) const;
    double ToScreenLength(double v) const;
    double ToWorldLength(double v) const;
    void ToScreenSnapped(double& x, double& y) const;

    // The effective transform is the user matrix followed by the viewport matrix; SetTransform
    // puts a matrix in its place until the next change of either.
    void SetTransform(const DrawAffine& m);
    DrawAffine GetTransform() const;
    double* TransformData(); // the user matrix's six values, read at the next update
    void ResetTransform();
    // Each acts first, in the coordinates of the current transform.
    void MultiplyTransform(const DrawAffine& m);
    void MultiplyTransform(const DrawAffine* m);
    void Rotate(double a);
    void RotateAbout(double a, double x, double y);
    void Scale(double sx, double sy);
    void Scale(double s);
    void Skew(double ax, double ay);
    void Translate(double dx, double dy);
    void MapRectToParallelogram(double x1, double y1, double x2, double y2, const double* parallelogram);
    // align 0 stretches; 1-9 keep the aspect (x and y alignment 0, 0.5, 1 in rows of three),
    // meeting or, with slice, filling the screen rectangle.
    void SetViewport(double wx1, double wy1, double wx2, double wy2, double sx1, double sy1, double sx2,
                     double sy2, int align, bool slice);
    void UpdateTransform();
    // The approximation scale of the curves and strokes (for tests).
    double ApproximationScale() const;

    int BlendMode() const;
    void SetBlendMode(int mode);
    int ImageBlendMode() const;
    void SetImageBlendMode(int mode);
    DrawColor ImageBlendColor() const;
    void SetImageBlendColor(DrawColor c);
    double GlobalAlpha() const;
    void SetGlobalAlpha(double a);
    double EdgeGamma() const;
    void SetEdgeGamma(double g);
    DrawColor FillColor() const;
    void SetFillColor(DrawColor c);
    void NoFill();
    DrawColor LineColor() const;
    void SetLineColor(DrawColor c);
    void NoLine();
    double LineWidth() const;
    void SetLineWidth(double w);
    int LineCap() const;
    void SetLineCap(int cap);
    int LineJoin() const;
    void SetLineJoin(int join);
    bool EvenOddFill() const;
    void SetEvenOddFill(bool on);
    int ImageFilter() const;
    void SetImageFilter(int kind);
    int ImageResample() const;
    void SetImageResample(int mode);
    DrawFont Font() const;
    void SetFont(DrawFont font);

    // Gradients replace the fill's (or the line's) solid colour until the next colour is set.
    void LinearGradientFill(double x1, double y1, double x2, double y2, DrawColor c1, DrawColor c2,
                            double profile);
    void LinearGradientStroke(double x1, double y1, double x2, double y2, DrawColor c1, DrawColor c2,
                              double profile);
    void RadialGradientFill(double x, double y, double r); // moves the centre only
    void RadialGradientFill(double x, double y, double r, DrawColor c1, DrawColor c2, double profile);
    void RadialGradientFill(double x, double y, double r, DrawColor c1, DrawColor c2, DrawColor c3);
    void RadialGradientStroke(double x, double y, double r);
    void RadialGradientStroke(double x, double y, double r, DrawColor c1, DrawColor c2, double profile);
    void RadialGradientStroke(double x, double y, double r, DrawColor c1, DrawColor c2, DrawColor c3);
    // Entry i of the fill's or the line's 256-colour table (for tests).
    DrawColor GradientEntry(bool fill, int i) const;

    // Without blending, clipping or alpha; the clip rectangle form inclusive of its edges.
    void ClearSurface(DrawColor c);
    void ClearClipRect(DrawColor c);

    // Shapes: each empties the path, builds the shape and draws it.
    void Line(double x1, double y1, double x2, double y2);
    void Triangle(double x1, double y1, double x2, double y2, double x3, double y3);
    void Rectangle(double x1, double y1, double x2, double y2);
    void RoundedRect(double x1, double y1, double x2, double y2, double rxBottom, double ryBottom,
                     double rxTop, double ryTop);
    void RoundedRect(double x1, double y1, double x2, double y2, double rx, double ry);
    void RoundedRect(double x1, double y1, double x2, double y2, double r);
    void Ellipse(double cx, double cy, double rx, double ry);
    void Arc(double cx, double cy, double rx, double ry, double start, double sweep);
    void Star(double cx, double cy, double r1, double r2, double start, int rays);
    void Curve(double x1, double y1, double c1x, double c1y, double c2x, double c2y, double x2, double y2);
    void Curve(double x1, double y1, double cx, double cy, double x2, double y2);
    // n pairs x, y; the polygon is closed and filled, the polyline stroked open.
    void Polygon(const double* points, int n);
    void Polyline(const double* points, int n);

    // Path building; nothing is drawn until DrawPath, which leaves the path in place.
    void BeginPath();
    void MoveTo(double x, double y);
    void MoveBy(double dx, double dy);
    void LineTo(double x, double y);
    void LineBy(double dx, double dy);
    void HorizontalLineTo(double x);
    void HorizontalLineBy(double dx);
    void VerticalLineTo(double y);
    void VerticalLineBy(double dy);
    void ArcTo(double rx, double ry, double angle, bool largeArc, bool sweep, double x, double y);
    void ArcBy(double rx, double ry, double angle, bool largeArc, bool sweep, double dx, double dy);
    void QuadraticCurveTo(double x, double y);
    void QuadraticCurveTo(double cx, double cy, double x, double y);
    void QuadraticCurveBy(double dx, double dy);
    void QuadraticCurveBy(double dcx, double dcy, double dx, double dy);
    void CubicCurveTo(double c2x, double c2y, double x, double y);
    void CubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y);
    void CubicCurveBy(double dc2x, double dc2y, double dx, double dy);
    void CubicCurveBy(double dc1x, double dc1y, double dc2x, double dc2y, double dx, double dy);
    void AppendEllipse(double cx, double cy, double rx, double ry, int direction);
    void ClosePath();
    void DrawPath(int mode);
    // The path's commands (AGG's codes: 1 move, 2 line, 3 and 4 curve points, 79 close) and
    // coordinates, for tests.
    u32 PathVertexCount() const;
    u32 PathVertex(u32 i, double& x, double& y) const;

    // The string in the line colour at (x, y) through the effective transform (the glyphs are
    // not transformed): rows y + baseline - height to y + baseline - 1.
    void Text(double x, double y, const char* text);
    // The whole image stretched onto the rectangle.
    void DrawImageInRect(const DrawBuffer& image, double x1, double y1, double x2, double y2);
    // The image's (0, 0)-(width, height) mapped onto the parallelogram, drawn where the path is.
    void RenderImage(const DrawBuffer& image, double width, double height, const double* parallelogram);

  private:
    struct State;
    std::unique_ptr<State> s;
};

using DrawLayer = DrawLayerT<DrawFormat32>;
using DrawLayer16 = DrawLayerT<DrawFormat16>;

// sqrt((shy + sy)^2 + (sx + shx)^2) x 1.4142136: twice the screen length of 1.
double StrokeScale(const DrawAffine& m);
