#pragma once
// The overlay drawing surface: a 32-bit B, G, R, A buffer with anti-aliased vector drawing and
// raster-font text (AGG), and a clean flag so that the overlay is wiped once after a frame that
// drew on it, not on every frame. The on-screen display, the scripts' agg and gui libraries draw
// on the one overlay target; the front end lays its pixels over the presented screens.
#include <memory>
#include <string>
#include "types.h"

// Colours given as four bytes r, g, b, a.
struct DrawColor {
    u8 r = 0, g = 0, b = 0, a = 255;
};

class DrawLayer; // the AGG pipeline behind a target

class DrawTarget final {
  public:
    // Draws into buffer (not owned; null: a target that draws nothing), stride in bytes.
    DrawTarget(u32* buffer, int width, int height, int stride);
    ~DrawTarget();
    DrawTarget(const DrawTarget&) = delete;
    DrawTarget& operator=(const DrawTarget&) = delete;

    // Zeroes the buffer when something drew on it (or took its pixels) since the last wipe.
    void ClearIfDirty();
    bool Clean() const { return clean; }
    // The pixels, for drawers and the presenter; the surface counts as drawn on.
    u32* Layer() {
        clean = false;
        return buffer;
    }
    int Width() const { return width; }
    int Height() const { return height; }
    void ClearSurface(DrawColor c);

    void FillColor(DrawColor c);
    void NoFill();
    void LineColor(DrawColor c);
    DrawColor GetLineColor() const;
    void NoLine();
    void LineWidth(double w);
    double GetLineWidth() const;

    void Line(double x1, double y1, double x2, double y2);
    void Triangle(double x1, double y1, double x2, double y2, double x3, double y3);
    void Rectangle(double x1, double y1, double x2, double y2);
    void RoundedRect(double x1, double y1, double x2, double y2, double r);
    void Ellipse(double cx, double cy, double rx, double ry);
    void Arc(double cx, double cy, double rx, double ry, double start, double sweep);
    void Star(double cx, double cy, double r1, double r2, double start, int rays);
    void Curve(double x1, double y1, double cx, double cy, double x2, double y2);
    void Polygon(const double* points, int n);
    // The next fill (the shapes' inside) runs from c1 at (x1, y1) to c2 at (x2, y2).
    void LinearGradientFill(double x1, double y1, double x2, double y2, DrawColor c1, DrawColor c2,
                            double profile);

    // An embedded raster font by name; an unknown name leaves no font (text draws nothing).
    void SetFont(const std::string& name);
    void Text(double x, double y, const std::string& text);
    // The text in the line colour with a one-pixel outline (black, or the inverse of a dark colour).
    void TextOutlined(double x, double y, const std::string& text);

  private:
    u32* buffer;
    int width, height, stride;
    bool clean = true;
    std::unique_ptr<DrawLayer> layer;
};

// The overlay target (256 x 384) every drawer of the overlay uses.
DrawTarget& HudDrawTarget();
// The 34 embedded font names, in the order of the HUD font setting.
extern const char* const osdFontNames[34];
