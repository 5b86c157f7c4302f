// The frame's vertices: the pixels the console covers, found by the software renderer's edge
// walk, drawn as one quad per run of a row with the attributes that renderer gives its pixels;
// with multisampling the clipped outlines as triangles, so that their edges are smoothed.
#include <cmath>

#include "opengl/gl_renderer.h"

namespace {
constexpr double TWO_POW_32 = 4294967296.0;
constexpr double DEPTH_MAX = 16777215.0;

// Clip coordinates of a framebuffer point (rows downwards) at a depth of 0-1 and w.
VL_FORCEINLINE void Place(GLVertex& v, double x, double y, double depth, double w, double fbw, double fbh) {
    v.x = (float)((x * 2.0 / fbw - 1.0) * w);
    v.y = (float)((y * 2.0 / fbh - 1.0) * w);
    v.z = (float)((depth * 2.0 - 1.0) * w);
    v.w = (float)w;
}

// A run's attributes at column x (pixel centres at .5), from the fixed forms the rasterizer steps:
// 1/w (2^44 / w), z (depth << 19), and u, v, r, g, b over w in the scale of 1/w.
struct RunPoint {
    double invW, z, s, t, r, g, b;
};
VL_FORCEINLINE RunPoint PointOfRun(const TracedSpan& run, double x) {
    const double k = x - (double)run.x - 0.5;
    double a[7];
    for (int i = 0; i < 7; ++i)
        a[i] = (double)run.attr[i] + (double)run.step[i] * k;
    const double invW = a[0] > 0 ? a[0] : 1.0;
    return {invW, a[1], a[2] / invW, a[3] / invW, a[4] / invW, a[5] / invW, a[6] / invW};
}
} // namespace

void GLRenderer::BuildVertices(const Gfx3DRenderState& state, const GeometryLists3D& lists,
                               u64 polygonCount) {
    const double fbw = (double)width, fbh = (double)height;
    const bool outlines = multisamplingActive;
    tracer.Trace(state, lists, width, height, render3DSettings.lineHack, listScaleX, listScaleY);
    vertices.clear();
    const s64 unitX = (s64)std::max<u64>(width / 256, 1) * 65536,
              unitY = (s64)std::max<u64>(height / 192, 1) * 65536;
    for (u64 i = 0; i < clippedPolygonCount; ++i) {
        const ClippedPolygon3D& c = clippedPolygons[i];
        const Polygon3D& p = polygons[c.polygonIndex < polygonCount ? c.polygonIndex : 0];
        const float alpha = p.IsWireframe() ? 1.0f : (float)p.Alpha() / 31.0f;
        polygonFirstVertex[i] = (u32)vertices.size();
        const bool outline = outlines && !p.IsWireframe() && !(p.primitive & PRIMITIVE_LINE_FLAG) &&
                             c.vertexCount >= 3 && c.vertexCount <= (s32)CLIPPED_VERTEX_CAPACITY;
        if (outline) {
            // On whole native pixels, the fraction cut off, as the rasterizer takes them.
            auto vertexOf = [&](const Vertex3D& cv) {
                GLVertex v;
                const double x = (double)(cv.x - (((cv.x % unitX) + unitX) % unitX)) / 65536.0;
                const double y = (double)(cv.y - (((cv.y % unitY) + unitY) % unitY)) / 65536.0;
                Place(v, x, y, (double)cv.z / 128.0 / DEPTH_MAX, cv.w > 0 ? (double)cv.w / 4096.0 : 1e-6, fbw,
                      fbh);
                v.s = (float)cv.u / 16.0f;
                v.t = (float)cv.v / 16.0f;
                v.r = (float)cv.color[0] / 63.0f;
                v.g = (float)cv.color[1] / 63.0f;
                v.b = (float)cv.color[2] / 63.0f;
                v.a = alpha;
                return v;
            };
            for (s32 k = 1; k + 1 < c.vertexCount; ++k) {
                vertices.push_back(vertexOf(c.vertices[0]));
                vertices.push_back(vertexOf(c.vertices[k]));
                vertices.push_back(vertexOf(c.vertices[k + 1]));
            }
        } else {
            for (u32 r = tracer.firstSpan[i]; r < tracer.firstSpan[i + 1]; ++r) {
                const TracedSpan& run = tracer.spans[r];
                GLVertex corner[4];
                const double x0 = run.x, x1 = run.x + run.count, y0 = run.y, y1 = run.y + 1;
                for (int e = 0; e < 2; ++e) {
                    const RunPoint a = PointOfRun(run, e ? x1 : x0);
                    // w in the units the programs read back for W depth (the clipped w / 4096).
                    const double w = TWO_POW_32 / a.invW;
                    const double depth = a.z / 524288.0 / DEPTH_MAX;
                    for (int top = 0; top < 2; ++top) {
                        GLVertex& v = corner[e * 2 + top];
                        Place(v, e ? x1 : x0, top ? y0 : y1, depth, w, fbw, fbh);
                        v.s = (float)a.s;
                        v.t = (float)a.t;
                        v.r = (float)(a.r / 63.0);
                        v.g = (float)(a.g / 63.0);
                        v.b = (float)(a.b / 63.0);
                        v.a = alpha;
                    }
                }
                // corner: left bottom, left top, right bottom, right top.
                for (int k : {1, 3, 2, 2, 0, 1})
                    vertices.push_back(corner[k]);
            }
        }
        polygonVertexCount[i] = (u32)vertices.size() - polygonFirstVertex[i];
    }
}
