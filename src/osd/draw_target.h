/*
 * Callers work on a DrawTarget without knowing its pixel format; the DrawTargetOver template
 * implements the pure virtual operations by forwarding them to the one layer it owns, which holds
 * the drawing state. The target adds just the flag clean: shapes, text and images lower it,
 * clearIfDirty wipes and raises it, and colour, line-style, transform and path-building calls
 * leave it alone. Call clearIfDirty before a frame's drawing, since it wipes whatever is there.
 * Attaching a buffer resets the drawing settings, so colours and line widths are set after it.
 */
#pragma once
// The overlay's vector drawing surfaces: an abstract draw target of 111 operations (colours, line
// style, blending, transforms, shapes, paths, gradients, images, raster-font text) that hands its
// work to its drawing layer, in a 32-bit (B, G, R, A) and a 16-bit form, and adds a clean flag so
// that the overlay is wiped once after a frame that drew on it, not on every frame. The on-screen
// display, the scripts' agg and gui libraries draw on the overlay target; the front end lays its
// pixels over the presented screens.
#include "osd/draw_layer.h"

// An embedded raster font by name (the 34 of osdFontNames), or null.
DrawFont Osd_FindFont(const char* name);
// The text's width in pixels in that font (characters the font lacks are left out, as drawn).
int Osd_TextWidth(DrawFont font, const char* text);
// font when the text fits in room pixels; else the tallest embedded font no taller than it in
// which the text fits (the first of the table's end among equals), else font.
DrawFont Osd_FitFont(DrawFont font, const char* text, int room);

// The operations that reach a layer are pure virtual because the two layer types share no base
// interface beyond their buffer record. The flag sits here and not in the template, as
// textOutlined, common to both forms, writes it too.
class DrawTarget {
  public:
    // Deleting through a DrawTarget pointer has to reach the derived class, which holds the layer.
    virtual ~DrawTarget() = default;
    // Targets are passed around by address, as in DrawTargetTable, and the layer inside one cannot
    // be copied either.
    DrawTarget(const DrawTarget&) = delete;
    DrawTarget& operator=(const DrawTarget&) = delete;

    // Turns false with the first drawing call after a wipe, whether or not that call changed a
    // pixel.
    bool Clean() const { return clean; }
    // Zeroes the surface when something drew on it (or took its pixels) since the last wipe.
    virtual void clearIfDirty() = 0;
    // Attach and return the viewport to the identity; attach alone keeps a viewport set before.
    virtual void attachAndReset(void* buffer, u32 width, u32 height, s32 stride) = 0;
    // The target keeps ownership of the layer. The base type gives out the buffer record alone, so
    // a caller takes size and stride from there but has to know the bytes per pixel by itself.
    // Asking for the layer just to read pixels also costs a wipe at the next clearIfDirty.
    virtual DrawLayerBase* layer() = 0;
    // The buffer stays the caller's and must outlive the drawing into it. The font, the transforms
    // and a half-built path carry over to the new buffer.
    virtual void attach(void* buffer, u32 width, u32 height, s32 stride) = 0;
    virtual DrawRect clipRect() = 0;
    // The user transform does not move this rectangle: after a rotate() or translate() the clip
    // stays where it was on the screen.
    virtual void setClipRect(double x1, double y1, double x2, double y2) = 0;
    // Channels given as int keep their low 8 bits and are not clamped: 256 becomes 0, 300 becomes
    // 44 and -1 becomes 255. The other int colour overloads work the same way.
    virtual void clearSurface(int r, int g, int b, int a) = 0;
    virtual void clearSurface(DrawColor c) = 0;
    // Replaces the pixels instead of blending over them, so a translucent colour does not let the
    // old picture show through.
    virtual void clearClipRect(int r, int g, int b, int a) = 0;
    virtual void clearClipRect(DrawColor c) = 0;
    virtual double toScreenLength(double v) = 0;
    // Both arguments are overwritten with the result; a caller that still needs the world point
    // keeps a copy. The other point conversions do the same.
    virtual void toScreen(double& x, double& y) = 0;
    virtual double toWorldLength(double v) = 0;
    virtual void toWorld(double& x, double& y) = 0;
    virtual void toScreenSnapped(double& x, double& y) = 0;
    virtual bool isInsideClip(double x, double y) = 0;
    virtual int blendMode() = 0;
    virtual void setBlendMode(int mode) = 0;
    virtual int imageBlendMode() = 0;
    virtual void setImageBlendMode(int mode) = 0;
    virtual DrawColor imageBlendColor() = 0;
    virtual void setImageBlendColor(int r, int g, int b, int a) = 0;
    virtual void setImageBlendColor(DrawColor c) = 0;
    virtual double globalAlpha() = 0;
    virtual void setGlobalAlpha(double a) = 0;
    virtual double edgeGamma() = 0;
    virtual void setEdgeGamma(double g) = 0;
    virtual DrawColor getFillColor() = 0;
    virtual void fillColor(int r, int g, int b, int a) = 0;
    // Setting a colour also ends a gradient chosen for the fill, so a gradient has to be set after
    // the colour. The line colour and the line gradients behave alike.
    virtual void fillColor(DrawColor c) = 0;
    virtual void noFill() = 0;
    virtual DrawColor getLineColor() = 0;
    virtual void lineColor(int r, int g, int b, int a) = 0;
    virtual void lineColor(DrawColor c) = 0;
    virtual void noLine() = 0;
    // The image is 32-bit B, G, R, A even on the 16-bit target. Its row0 must be filled in too:
    // with stride -1024 and 384 rows it is pixels + 383 x 1024, the row that is last in memory.
    virtual void drawImageInRect(const DrawBuffer& image, double x1, double y1, double x2, double y2) = 0;
    virtual void linearGradientFill(double x1, double y1, double x2, double y2, DrawColor c1, DrawColor c2,
                                    double profile) = 0;
    virtual void linearGradientStroke(double x1, double y1, double x2, double y2, DrawColor c1, DrawColor c2,
                                      double profile) = 0;
    // Takes no colours, so the ones from an earlier coloured call stay in use; make such a call
    // first.
    virtual void radialGradientFill(double x, double y, double r) = 0;
    // The type of the last argument tells the two six-argument forms apart: a DrawColor gives
    // three colours, a number is the profile between two. A plain number does not convert to
    // DrawColor, so the choice is never ambiguous.
    virtual void radialGradientFill(double x, double y, double r, DrawColor c1, DrawColor c2,
                                    DrawColor c3) = 0;
    virtual void radialGradientFill(double x, double y, double r, DrawColor c1, DrawColor c2,
                                    double profile) = 0;
    virtual void radialGradientStroke(double x, double y, double r) = 0;
    virtual void radialGradientStroke(double x, double y, double r, DrawColor c1, DrawColor c2,
                                      DrawColor c3) = 0;
    virtual void radialGradientStroke(double x, double y, double r, DrawColor c1, DrawColor c2,
                                      double profile) = 0;
    virtual double getLineWidth() = 0;
    virtual void lineWidth(double w) = 0;
    virtual int lineCap() = 0;
    virtual void setLineCap(int cap) = 0;
    virtual int lineJoin() = 0;
    virtual void setLineJoin(int join) = 0;
    virtual bool evenOddFill() = 0;
    virtual void setEvenOddFill(bool on) = 0;
    // Holds until the user or viewport matrix next changes: a later translate() or setViewport()
    // builds the transform from those two again and this matrix is gone. Use multiplyTransform for
    // a change that should last.
    virtual void setTransform(const DrawAffine& m) = 0;
    virtual DrawAffine getTransform() = 0;
    // Values written through the pointer do not act at once; the layer picks them up when it next
    // updates its transform.
    virtual double* transformData() = 0;
    virtual void resetTransform() = 0;
    virtual void multiplyTransform(const DrawAffine& m) = 0;
    virtual void multiplyTransform(const DrawAffine* m) = 0;
    virtual void rotateAbout(double a, double x, double y) = 0;
    virtual void rotate(double a) = 0;
    virtual void scale(double sx, double sy) = 0;
    virtual void scale(double s) = 0;
    virtual void skew(double ax, double ay) = 0;
    // The newest change acts first on a point. After translate(10, 0) and then scale(2), x = 3 is
    // doubled to 6 and then moved to 16; in the other order it is moved to 13 and doubled to 26.
    virtual void translate(double dx, double dy) = 0;
    virtual void mapRectToParallelogram(double x1, double y1, double x2, double y2, const double* p) = 0;
    // Take a world of 100 x 100 on a screen rectangle of 200 x 100. Align 0 doubles x and keeps y.
    // Align 5 keeps the aspect and centres: without slice the scale is 1 and world x = 0 lands at
    // 50; with slice the scale is 2 and the world runs from y = -50 to 150, past the rectangle at
    // both ends.
    virtual void setViewport(double wx1, double wy1, double wx2, double wy2, double sx1, double sy1,
                             double sx2, double sy2, int align, bool slice) = 0;
    // This and the other shapes empty the path before they build their own, so a shape drawn
    // between beginPath() and drawPath() discards the path built so far.
    virtual void line(double x1, double y1, double x2, double y2) = 0;
    virtual void triangle(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void rectangle(double x1, double y1, double x2, double y2) = 0;
    virtual void roundedRect(double x1, double y1, double x2, double y2, double rxBottom, double ryBottom,
                             double rxTop, double ryTop) = 0;
    virtual void roundedRect(double x1, double y1, double x2, double y2, double rx, double ry) = 0;
    virtual void roundedRect(double x1, double y1, double x2, double y2, double r) = 0;
    virtual void ellipse(double cx, double cy, double rx, double ry) = 0;
    virtual void arc(double cx, double cy, double rx, double ry, double start, double sweep) = 0;
    virtual void star(double cx, double cy, double r1, double r2, double start, int rays) = 0;
    virtual void curve(double x1, double y1, double c1x, double c1y, double c2x, double c2y, double x2,
                       double y2) = 0;
    virtual void curve(double x1, double y1, double cx, double cy, double x2, double y2) = 0;
    // n counts points, not values: 2n doubles are read.
    virtual void polygon(const double* points, int n) = 0;
    virtual void polyline(const double* points, int n) = 0;
    // Start each new path with this. Without it the new segments join the path that the last
    // drawPath() or shape left behind.
    virtual void beginPath() = 0;
    virtual void moveTo(double x, double y) = 0;
    virtual void moveBy(double dx, double dy) = 0;
    virtual void lineTo(double x, double y) = 0;
    virtual void lineBy(double dx, double dy) = 0;
    virtual void horizontalLineTo(double x) = 0;
    virtual void horizontalLineBy(double dx) = 0;
    virtual void verticalLineTo(double y) = 0;
    virtual void verticalLineBy(double dy) = 0;
    virtual void arcTo(double rx, double ry, double angle, bool largeArc, bool sweep, double x, double y) = 0;
    virtual void arcBy(double rx, double ry, double angle, bool largeArc, bool sweep, double dx,
                       double dy) = 0;
    virtual void quadraticCurveTo(double x, double y) = 0;
    virtual void quadraticCurveTo(double cx, double cy, double x, double y) = 0;
    virtual void quadraticCurveBy(double dx, double dy) = 0;
    virtual void quadraticCurveBy(double dcx, double dcy, double dx, double dy) = 0;
    virtual void cubicCurveTo(double c2x, double c2y, double x, double y) = 0;
    virtual void cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
    virtual void cubicCurveBy(double dc2x, double dc2y, double dx, double dy) = 0;
    virtual void cubicCurveBy(double dc1x, double dc1y, double dc2x, double dc2y, double dx, double dy) = 0;
    // Adds to the path under construction, unlike ellipse(), which throws that path away and draws
    // at once.
    virtual void appendEllipse(double cx, double cy, double rx, double ry, int direction) = 0;
    virtual void closePath() = 0;
    // Takes the DrawPathMode values 0 to 3. As the path stays, it can be drawn again with other
    // settings, for example filled with mode 0 and then stroked with mode 1.
    virtual void drawPath(int mode) = 0;
    virtual int imageFilter() = 0;
    virtual void setImageFilter(int kind) = 0;
    virtual int imageResample() = 0;
    virtual void setImageResample(int mode) = 0;
    // An unknown name leaves the target without a font, and text() then draws nothing.
    virtual void setFont(const char* name) = 0;
    // Together with setFontData this lets a caller save the font and put it back without knowing
    // its name.
    virtual DrawFont fontData() const = 0;
    virtual void setFontData(DrawFont font) = 0;
    virtual void text(double x, double y, const char* string) = 0;
    // The line colour's text with a one-pixel outline: black, or the inverse of a dark colour.
    void textOutlined(double x, double y, const char* string);
    double pi() const { return 3.141592653589793; }
    // The factor is pi / 180, so 180 gives pi() and 90 gives about 1.5708; the inverse below uses
    // 180 / pi.
    double degreesToRadians(double d) const { return d * 0.017453292519943295; }
    double radiansToDegrees(double r) const { return r * 57.29577951308232; }

  protected:
    DrawTarget() = default;
    // Starting true assumes that the buffer comes zeroed. Old contents of another buffer would
    // stay until something draws and the next clearIfDirty wipes it.
    bool clean = true;
};

// The operations over one format's layer.
template <class Layer> class DrawTargetOver : public DrawTarget {
  public:
    // Draws into buffer (not owned; null: a target that draws nothing), stride in bytes.
    DrawTargetOver(void* buffer, u32 width, u32 height, s32 stride) {
        // The layer is already constructed here, as members are built before the body runs. A
        // virtual call from a constructor reaches this class's own version, not one of a class
        // derived from it.
        attachAndReset(buffer, width, height, stride);
    }

    void clearIfDirty() override {
        // Saves writing the whole surface on idle frames: for 256 x 384 pixels of 4 bytes that is
        // 393216 bytes.
        if (clean) return;
        // The alpha is given because a default DrawColor is opaque. Zero in all four channels
        // leaves the overlay fully transparent.
        layer_.ClearSurface(DrawColor{0, 0, 0, 0});
        clean = true;
    }
    void attachAndReset(void* buffer, u32 width, u32 height, s32 stride) override {
        layer_.Attach(buffer, width, height, stride);
        // Maps 0 to width - 1 onto itself, so the scale is 1 and the offset 0. The cast comes
        // before the subtraction: a width of 0 gives -1, where unsigned arithmetic would wrap to
        // 4294967295. Attach keeps the old viewport, which is why it is set again here.
        layer_.SetViewport(0, 0, (double)width - 1, (double)height - 1, 0, 0, (double)width - 1,
                           (double)height - 1, 0, false);
    }
    // The layer hands out the pixels: the surface counts as drawn on.
    DrawLayerBase* layer() override {
        clean = false;
        return &layer_;
    }
    // The text's top row at y: y is moved by the font's height less twice its baseline.
    void text(double x, double y, const char* string) override {
        clean = false;
        const DrawFont font = layer_.Font();
        // Without a font there is no height or baseline to read, so this test has to precede the
        // next line. The flag is already lowered by then, which costs one wipe at most.
        if (!font) return;
        layer_.Text(x, y + font[0] - 2 * font[1], string);
    }
    void attach(void* buffer, u32 width, u32 height, s32 stride) override {
        // Neither the viewport nor the flag follows the new buffer: a buffer of another size is
        // drawn with the old mapping until setViewport is called.
        layer_.Attach(buffer, width, height, stride);
    }
    DrawRect clipRect() override { return layer_.ClipRect(); }
    void setClipRect(double x1, double y1, double x2, double y2) override {
        layer_.SetClipRect(x1, y1, x2, y2);
    }
    void clearSurface(int r, int g, int b, int a) override {
        layer_.ClearSurface(DrawColor::FromInts(r, g, b, a));
    }
    void clearSurface(DrawColor c) override { layer_.ClearSurface(c); }
    void clearClipRect(int r, int g, int b, int a) override {
        layer_.ClearClipRect(DrawColor::FromInts(r, g, b, a));
    }
    void clearClipRect(DrawColor c) override { layer_.ClearClipRect(c); }
    double toScreenLength(double v) override { return layer_.ToScreenLength(v); }
    void toScreen(double& x, double& y) override { layer_.ToScreen(x, y); }
    double toWorldLength(double v) override { return layer_.ToWorldLength(v); }
    void toWorld(double& x, double& y) override { layer_.ToWorld(x, y); }
    void toScreenSnapped(double& x, double& y) override { layer_.ToScreenSnapped(x, y); }
    bool isInsideClip(double x, double y) override { return layer_.IsInsideClip(x, y); }
    int blendMode() override { return layer_.BlendMode(); }
    void setBlendMode(int mode) override { layer_.SetBlendMode(mode); }
    int imageBlendMode() override { return layer_.ImageBlendMode(); }
    void setImageBlendMode(int mode) override { layer_.SetImageBlendMode(mode); }
    DrawColor imageBlendColor() override { return layer_.ImageBlendColor(); }
    void setImageBlendColor(int r, int g, int b, int a) override {
        layer_.SetImageBlendColor(DrawColor::FromInts(r, g, b, a));
    }
    void setImageBlendColor(DrawColor c) override { layer_.SetImageBlendColor(c); }
    double globalAlpha() override { return layer_.GlobalAlpha(); }
    void setGlobalAlpha(double a) override { layer_.SetGlobalAlpha(a); }
    double edgeGamma() override { return layer_.EdgeGamma(); }
    void setEdgeGamma(double g) override { layer_.SetEdgeGamma(g); }
    DrawColor getFillColor() override { return layer_.FillColor(); }
    void fillColor(int r, int g, int b, int a) override {
        layer_.SetFillColor(DrawColor::FromInts(r, g, b, a));
    }
    void fillColor(DrawColor c) override { layer_.SetFillColor(c); }
    void noFill() override { layer_.NoFill(); }
    DrawColor getLineColor() override { return layer_.LineColor(); }
    void lineColor(int r, int g, int b, int a) override {
        layer_.SetLineColor(DrawColor::FromInts(r, g, b, a));
    }
    void lineColor(DrawColor c) override { layer_.SetLineColor(c); }
    void noLine() override { layer_.NoLine(); }
    void drawImageInRect(const DrawBuffer& image, double x1, double y1, double x2, double y2) override {
        // Lowered without asking whether the image falls inside the clip. A needless wipe costs
        // little, while a missed one would leave old pixels on the screen.
        clean = false;
        layer_.DrawImageInRect(image, x1, y1, x2, y2);
    }
    void linearGradientFill(double x1, double y1, double x2, double y2, DrawColor c1, DrawColor c2,
                            double profile) override {
        // A gradient call only chooses colours, yet it counts as drawing here, as do the other
        // gradient calls below. The effect is at most one extra wipe.
        clean = false;
        layer_.LinearGradientFill(x1, y1, x2, y2, c1, c2, profile);
    }
    void linearGradientStroke(double x1, double y1, double x2, double y2, DrawColor c1, DrawColor c2,
                              double profile) override {
        clean = false;
        layer_.LinearGradientStroke(x1, y1, x2, y2, c1, c2, profile);
    }
    void radialGradientFill(double x, double y, double r) override {
        clean = false;
        layer_.RadialGradientFill(x, y, r);
    }
    void radialGradientFill(double x, double y, double r, DrawColor c1, DrawColor c2, DrawColor c3) override {
        clean = false;
        layer_.RadialGradientFill(x, y, r, c1, c2, c3);
    }
    void radialGradientFill(double x, double y, double r, DrawColor c1, DrawColor c2,
                            double profile) override {
        clean = false;
        layer_.RadialGradientFill(x, y, r, c1, c2, profile);
    }
    void radialGradientStroke(double x, double y, double r) override {
        clean = false;
        layer_.RadialGradientStroke(x, y, r);
    }
    void radialGradientStroke(double x, double y, double r, DrawColor c1, DrawColor c2,
                              DrawColor c3) override {
        clean = false;
        layer_.RadialGradientStroke(x, y, r, c1, c2, c3);
    }
    void radialGradientStroke(double x, double y, double r, DrawColor c1, DrawColor c2,
                              double profile) override {
        clean = false;
        layer_.RadialGradientStroke(x, y, r, c1, c2, profile);
    }
    double getLineWidth() override { return layer_.LineWidth(); }
    void lineWidth(double w) override { layer_.SetLineWidth(w); }
    int lineCap() override { return layer_.LineCap(); }
    void setLineCap(int cap) override { layer_.SetLineCap(cap); }
    int lineJoin() override { return layer_.LineJoin(); }
    void setLineJoin(int join) override { layer_.SetLineJoin(join); }
    bool evenOddFill() override { return layer_.EvenOddFill(); }
    void setEvenOddFill(bool on) override { layer_.SetEvenOddFill(on); }
    // No transform call touches the flag, since pixels already drawn do not move with the matrix.
    void setTransform(const DrawAffine& m) override { layer_.SetTransform(m); }
    DrawAffine getTransform() override { return layer_.GetTransform(); }
    double* transformData() override { return layer_.TransformData(); }
    void resetTransform() override { layer_.ResetTransform(); }
    void multiplyTransform(const DrawAffine& m) override { layer_.MultiplyTransform(m); }
    void multiplyTransform(const DrawAffine* m) override { layer_.MultiplyTransform(m); }
    void rotateAbout(double a, double x, double y) override { layer_.RotateAbout(a, x, y); }
    void rotate(double a) override { layer_.Rotate(a); }
    void scale(double sx, double sy) override { layer_.Scale(sx, sy); }
    void scale(double s) override { layer_.Scale(s); }
    void skew(double ax, double ay) override { layer_.Skew(ax, ay); }
    void translate(double dx, double dy) override { layer_.Translate(dx, dy); }
    void mapRectToParallelogram(double x1, double y1, double x2, double y2, const double* p) override {
        layer_.MapRectToParallelogram(x1, y1, x2, y2, p);
    }
    void setViewport(double wx1, double wy1, double wx2, double wy2, double sx1, double sy1, double sx2,
                     double sy2, int align, bool slice) override {
        layer_.SetViewport(wx1, wy1, wx2, wy2, sx1, sy1, sx2, sy2, align, slice);
    }
    void line(double x1, double y1, double x2, double y2) override {
        // The same pair of steps makes up the shape methods below. A new drawing operation needs
        // this line too, or clearIfDirty will skip the wipe after it.
        clean = false;
        layer_.Line(x1, y1, x2, y2);
    }
    void triangle(double x1, double y1, double x2, double y2, double x3, double y3) override {
        clean = false;
        layer_.Triangle(x1, y1, x2, y2, x3, y3);
    }
    void rectangle(double x1, double y1, double x2, double y2) override {
        clean = false;
        layer_.Rectangle(x1, y1, x2, y2);
    }
    void roundedRect(double x1, double y1, double x2, double y2, double rxBottom, double ryBottom,
                     double rxTop, double ryTop) override {
        clean = false;
        layer_.RoundedRect(x1, y1, x2, y2, rxBottom, ryBottom, rxTop, ryTop);
    }
    void roundedRect(double x1, double y1, double x2, double y2, double rx, double ry) override {
        clean = false;
        layer_.RoundedRect(x1, y1, x2, y2, rx, ry);
    }
    void roundedRect(double x1, double y1, double x2, double y2, double r) override {
        clean = false;
        layer_.RoundedRect(x1, y1, x2, y2, r);
    }
    void ellipse(double cx, double cy, double rx, double ry) override {
        clean = false;
        layer_.Ellipse(cx, cy, rx, ry);
    }
    void arc(double cx, double cy, double rx, double ry, double start, double sweep) override {
        clean = false;
        layer_.Arc(cx, cy, rx, ry, start, sweep);
    }
    void star(double cx, double cy, double r1, double r2, double start, int rays) override {
        clean = false;
        layer_.Star(cx, cy, r1, r2, start, rays);
    }
    void curve(double x1, double y1, double c1x, double c1y, double c2x, double c2y, double x2,
               double y2) override {
        clean = false;
        layer_.Curve(x1, y1, c1x, c1y, c2x, c2y, x2, y2);
    }
    void curve(double x1, double y1, double cx, double cy, double x2, double y2) override {
        clean = false;
        layer_.Curve(x1, y1, cx, cy, x2, y2);
    }
    void polygon(const double* points, int n) override {
        clean = false;
        layer_.Polygon(points, n);
    }
    void polyline(const double* points, int n) override {
        clean = false;
        layer_.Polyline(points, n);
    }
    // This and the building calls after it leave the flag as it is, because no pixel changes
    // before drawPath().
    void beginPath() override { layer_.BeginPath(); }
    void moveTo(double x, double y) override { layer_.MoveTo(x, y); }
    void moveBy(double dx, double dy) override { layer_.MoveBy(dx, dy); }
    void lineTo(double x, double y) override { layer_.LineTo(x, y); }
    void lineBy(double dx, double dy) override { layer_.LineBy(dx, dy); }
    void horizontalLineTo(double x) override { layer_.HorizontalLineTo(x); }
    void horizontalLineBy(double dx) override { layer_.HorizontalLineBy(dx); }
    void verticalLineTo(double y) override { layer_.VerticalLineTo(y); }
    void verticalLineBy(double dy) override { layer_.VerticalLineBy(dy); }
    void arcTo(double rx, double ry, double angle, bool largeArc, bool sweep, double x, double y) override {
        layer_.ArcTo(rx, ry, angle, largeArc, sweep, x, y);
    }
    void arcBy(double rx, double ry, double angle, bool largeArc, bool sweep, double dx, double dy) override {
        layer_.ArcBy(rx, ry, angle, largeArc, sweep, dx, dy);
    }
    void quadraticCurveTo(double x, double y) override { layer_.QuadraticCurveTo(x, y); }
    void quadraticCurveTo(double cx, double cy, double x, double y) override {
        layer_.QuadraticCurveTo(cx, cy, x, y);
    }
    void quadraticCurveBy(double dx, double dy) override { layer_.QuadraticCurveBy(dx, dy); }
    void quadraticCurveBy(double dcx, double dcy, double dx, double dy) override {
        layer_.QuadraticCurveBy(dcx, dcy, dx, dy);
    }
    // The number of arguments picks the layer's overload: four values give the second control
    // point and the end, six give both control points and the end.
    void cubicCurveTo(double c2x, double c2y, double x, double y) override {
        layer_.CubicCurveTo(c2x, c2y, x, y);
    }
    void cubicCurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override {
        layer_.CubicCurveTo(c1x, c1y, c2x, c2y, x, y);
    }
    void cubicCurveBy(double dc2x, double dc2y, double dx, double dy) override {
        layer_.CubicCurveBy(dc2x, dc2y, dx, dy);
    }
    void cubicCurveBy(double dc1x, double dc1y, double dc2x, double dc2y, double dx, double dy) override {
        layer_.CubicCurveBy(dc1x, dc1y, dc2x, dc2y, dx, dy);
    }
    void appendEllipse(double cx, double cy, double rx, double ry, int direction) override {
        layer_.AppendEllipse(cx, cy, rx, ry, direction);
    }
    void closePath() override { layer_.ClosePath(); }
    void drawPath(int mode) override {
        // For a path built step by step, this is the one place where the surface becomes dirty.
        clean = false;
        layer_.DrawPath(mode);
    }
    int imageFilter() override { return layer_.ImageFilter(); }
    void setImageFilter(int kind) override { layer_.SetImageFilter(kind); }
    int imageResample() override { return layer_.ImageResample(); }
    void setImageResample(int mode) override { layer_.SetImageResample(mode); }
    // The lookup goes through the font map on every call, and the first one loads it. Code that
    // switches fonts often can keep the DrawFont and use setFontData.
    void setFont(const char* name) override { layer_.SetFont(Osd_FindFont(name)); }
    DrawFont fontData() const override { return layer_.Font(); }
    // Null is allowed and turns text() off, as that method tests the font first.
    void setFontData(DrawFont font) override { layer_.SetFont(font); }

    // Gives the full layer, not just its buffer record, and is not part of DrawTarget. Unlike
    // layer() it leaves the flag alone, so pixels drawn through it are not wiped until another
    // call marks the surface.
    Layer& Impl() { return layer_; }

  private:
    // Held by value, so it lives and dies with the target; the pixel buffer it draws into does not
    // belong to it.
    Layer layer_;
};

using DrawTargetRgba32 = DrawTargetOver<DrawLayer>;
using DrawTargetRgb16 = DrawTargetOver<DrawLayer16>;

// The targets made before start-up: entry 0 the screen target (no pixel buffer of its own),
// entry 1 the overlay (256 x 384, its own zeroed buffer).
extern DrawTarget* DrawTargetTable[2];
// 2 selects the 16-bit screen target and 4 the 32-bit one. Set it before the first call of
// Osd_InitDrawTargets or HudDrawTarget, which read it once.
extern int ScreenBytesPerPixel;
// Run once (by Osd_Init, or on first use of a target): fonts, the screen target of
// ScreenBytesPerPixel, the two target pointers and the overlay's font "verdana18_bold". The
// overlay is the display's target on every host (with one processor too, where the screen target
// would leave the display nothing to draw into).
void Osd_InitDrawTargets();
// The target of the display, the agg library and the HUD editing boxes.
DrawTarget& HudDrawTarget();
// The 34 embedded font names, in the order of the HUD font setting.
extern const char* const osdFontNames[34];
