// The agg library: anti-aliased shapes and raster-font text on the overlay, drawn at once in any
// phase (never deferred), with the overlay target's own colours, width and font.
#include <algorithm>
#include <cmath>

#include "lua/lua_gui.h"
#include "lua/lua_libs.h"
#include "osd/draw_target.h"

namespace {

// A shape's every number (a point, an angle, a radius, a width) is finite: an infinity or a value
// that is not a number has no picture, and a curve through one would be cut up without end.
double N(lua_State* L, int i) {
    const double v = luaL_checknumber(L, i);
    if (!std::isfinite(v)) luaL_argerror(L, i, "not a finite number");
    return v;
}

// A curve is flattened until it is within half a pixel, up to 2^32 pieces: one larger than 2^30
// pixels (a radius, or the span of a curve's points) would take billions of them, so it is
// refused before anything is drawn.
constexpr double MAX_CURVE_SIZE = 1 << 30;
double Radius(lua_State* L, int i) {
    const double r = N(L, i);
    if (!(std::fabs(r) <= MAX_CURVE_SIZE)) luaL_argerror(L, i, "radius out of range");
    return r;
}
// Far out a curve's points are coarser than the half pixel it is flattened to, and it is cut
// near the recursion limit however small it is: a curved shape's points lie within as far.
double CurvePoint(lua_State* L, int i) {
    const double v = N(L, i);
    if (!(std::fabs(v) <= MAX_CURVE_SIZE)) luaL_argerror(L, i, "point out of range");
    return v + 0.5;
}
// Two points a ray: 1024 rays put more points on a star's rim than there are pixels round the
// largest star the overlay shows whole, and each ray's edges cost a walk across the overlay.
constexpr lua_Integer MAX_RAYS = 1 << 10;

int AggLine(lua_State* L) {
    const double a = N(L, 1) + 0.5, b = N(L, 2) + 0.5, c = N(L, 3) + 0.5, d = N(L, 4) + 0.5;
    HudDrawTarget().line(a, b, c, d);
    return 0;
}
int AggTriangle(lua_State* L) {
    double p[6];
    for (int i = 0; i < 6; i++)
        p[i] = N(L, i + 1) + 0.5;
    HudDrawTarget().triangle(p[0], p[1], p[2], p[3], p[4], p[5]);
    return 0;
}
int AggRectangle(lua_State* L) {
    const double a = N(L, 1) + 0.5, b = N(L, 2) + 0.5, c = N(L, 3) + 0.5, d = N(L, 4) + 0.5;
    HudDrawTarget().rectangle(a, b, c, d);
    return 0;
}
int AggRoundedRect(lua_State* L) {
    const double a = CurvePoint(L, 1), b = CurvePoint(L, 2), c = CurvePoint(L, 3), d = CurvePoint(L, 4),
                 r = Radius(L, 5);
    HudDrawTarget().roundedRect(a, b, c, d, r);
    return 0;
}
int AggEllipse(lua_State* L) {
    const double cx = CurvePoint(L, 1), cy = CurvePoint(L, 2), rx = Radius(L, 3), ry = Radius(L, 4);
    HudDrawTarget().ellipse(cx, cy, rx, ry);
    return 0;
}
int AggArc(lua_State* L) {
    const double cx = CurvePoint(L, 1), cy = CurvePoint(L, 2), rx = Radius(L, 3), ry = Radius(L, 4),
                 s = N(L, 5), w = N(L, 6);
    HudDrawTarget().arc(cx, cy, rx, ry, s, w);
    return 0;
}
int AggStar(lua_State* L) {
    const double cx = N(L, 1) + 0.5, cy = N(L, 2) + 0.5, r1 = N(L, 3), r2 = N(L, 4), s = N(L, 5);
    const lua_Integer rays = luaL_checkinteger(L, 6);
    if ((double)rays != lua_tonumber(L, 6))
        return luaL_argerror(L, 6, "number has no integer representation");
    if (rays > MAX_RAYS) return luaL_argerror(L, 6, "too many rays");
    HudDrawTarget().star(cx, cy, r1, r2, s, (int)std::max<lua_Integer>(rays, 0));
    return 0;
}
int AggCurve(lua_State* L) {
    double p[6];
    for (int i = 0; i < 6; i++)
        p[i] = CurvePoint(L, i + 1);
    const double w = std::max({p[0], p[2], p[4]}) - std::min({p[0], p[2], p[4]});
    const double h = std::max({p[1], p[3], p[5]}) - std::min({p[1], p[3], p[5]});
    if (!(w <= MAX_CURVE_SIZE && h <= MAX_CURVE_SIZE))
        return luaL_error(L, "agg.curve: its points span more than %d pixels", (int)MAX_CURVE_SIZE);
    HudDrawTarget().curve(p[0], p[1], p[2], p[3], p[4], p[5]);
    return 0;
}

DrawColor ColorArgs(lua_State* L) {
    if (lua_gettop(L) == 1) {
        const u32 c = LuaGui_ApplyOpacity(ParseLuaColor(L, 1, 0x000000FF));
        return DrawColor{(u8)(c >> 24), (u8)(c >> 16), (u8)(c >> 8), (u8)c};
    }
    const auto channel = [L](int i) { return (u8)luaL_optinteger(L, i, 255); };
    return DrawColor{channel(1), channel(2), channel(3), channel(4)};
}
int AggFillColor(lua_State* L) {
    HudDrawTarget().fillColor(ColorArgs(L));
    return 0;
}
int AggLineColor(lua_State* L) {
    HudDrawTarget().lineColor(ColorArgs(L));
    return 0;
}
int AggNoFill(lua_State*) {
    HudDrawTarget().noFill();
    return 0;
}
int AggNoLine(lua_State*) {
    HudDrawTarget().noLine();
    return 0;
}
int AggLineWidth(lua_State* L) {
    HudDrawTarget().lineWidth(N(L, 1));
    return 0;
}
int AggSetFont(lua_State* L) {
    HudDrawTarget().setFont(luaL_checkstring(L, 1));
    return 0;
}
int AggText(lua_State* L) {
    // The font's pixel arithmetic is in ints: a pen far outside (by 2^30, where no text of fewer
    // than 178 million characters reaches the picture) stays there without overflowing them.
    const auto pen = [L](int i) {
        N(L, i);
        return (double)std::clamp<lua_Integer>(luaL_checkinteger(L, i), -(1 << 30), 1 << 30);
    };
    const double x = pen(1), y = pen(2);
    const char* s = luaL_checkstring(L, 3);
    HudDrawTarget().textOutlined(x, y, s);
    return 0;
}

} // namespace

const luaL_Reg luaAggLib[] = {{"line", AggLine},           {"triangle", AggTriangle},
                              {"rectangle", AggRectangle}, {"roundedRect", AggRoundedRect},
                              {"ellipse", AggEllipse},     {"arc", AggArc},
                              {"star", AggStar},           {"curve", AggCurve},
                              {"fillColor", AggFillColor}, {"noFill", AggNoFill},
                              {"lineColor", AggLineColor}, {"noLine", AggNoLine},
                              {"lineWidth", AggLineWidth}, {"setFont", AggSetFont},
                              {"text", AggText},           {nullptr, nullptr}};
