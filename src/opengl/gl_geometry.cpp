// The frame's vertices: the pixels the console covers, found by the software renderer's edge
// walk, drawn as one quad per run of a row with the attributes that renderer gives its pixels;
// with multisampling the clipped outlines as triangles, so that their edges are smoothed.
#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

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

using OutlinePoint = GLOutlinePoint;
// > 0 where o, a, b turn one way (rows as the first axis).
VL_FORCEINLINE s64 Turn(const OutlinePoint& o, const OutlinePoint& a, const OutlinePoint& b) {
    return (s64)(a.y - o.y) * (b.x - o.x) - (s64)(a.x - o.x) * (b.y - o.y);
}

// The convex outline of the pixels of runs on consecutive rows (the polygon's own rows, one run
// each), into hull: the corners of each row level's widest extent, walked by the monotone chain.
// Every pixel of a run lies inside it by half a pixel at least, so any rasteriser covers it;
// the few other pixels it covers fail the programs' run test.
void OutlineOfRuns(const TracedSpan* runs, u32 count, std::vector<OutlinePoint>& points,
                   std::vector<OutlinePoint>& hull) {
    points.clear();
    for (u32 i = 0; i <= count; ++i) {
        // Level i: the top of run i and the bottom of run i - 1.
        s32 left = INT32_MAX, right = INT32_MIN;
        for (const u32 r : {i, i - 1}) {
            if (r >= count) continue;
            left = std::min(left, runs[r].x);
            right = std::max(right, runs[r].x + runs[r].count);
        }
        const s32 y = i < count ? runs[i].y : runs[count - 1].y + 1;
        points.push_back({left, y});
        if (right != left) points.push_back({right, y});
    }
    // Sorted by row, then column: the lower and upper chains.
    hull.assign(2 * points.size(), OutlinePoint{});
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && Turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Turn(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    hull.resize(k > 1 ? k - 1 : k);
}
} // namespace

void GLRenderer::FindPolygonCells() {
    const u64 w = std::max<u64>(width, 1), h = std::max<u64>(height, 1);
    for (u64 i = 0; i < clippedPolygonCount; ++i) {
        s32 left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
        for (u32 r = tracer.firstSpan[i]; r < tracer.firstSpan[i + 1]; ++r) {
            const TracedSpan& run = tracer.spans[r];
            left = std::min(left, run.x);
            right = std::max(right, run.x + run.count - 1);
            top = std::min(top, run.y);
            bottom = std::max(bottom, run.y);
        }
        PolygonCells& c = polygonCells[i];
        if (left > right) {
            c = {1, 0, 1, 0};
            continue;
        }
        auto cell = [](s32 v, u64 size, u32 cells) {
            return (u8)std::min<u64>((u64)std::max(v, 0) * cells / size, cells - 1);
        };
        c = {cell(left, w, EDGE_GRID_COLUMNS), cell(right, w, EDGE_GRID_COLUMNS),
             cell(top, h, EDGE_GRID_ROWS), cell(bottom, h, EDGE_GRID_ROWS)};
    }
}

void GLRenderer::BuildVertices(const Gfx3DRenderState& state, const GeometryLists3D& lists,
                               u64 polygonCount) {
    const double fbw = (double)width, fbh = (double)height;
    const bool fromRows = DrawsFromRowTable();
    const bool outlines = multisamplingActive && !fromRows;
    tracer.Trace(state, lists, width, height, render3DSettings.lineHack, listScaleX, listScaleY);
    if (edgesOverEdges) FindPolygonCells();
    vertices.clear();
    if (fromRows) {
        // Runs per texture row, whole rows.
        const size_t runs = std::min<size_t>(tracer.spans.size(), caps.maxRowTableRuns);
        const size_t rows =
            std::max<size_t>(1, (runs + GL_ROW_TABLE_RUNS_PER_ROW - 1) / GL_ROW_TABLE_RUNS_PER_ROW);
        rowData.resize(rows * GL_ROW_TABLE_WIDTH * 4);
        float* d = rowData.data();
        for (const TracedSpan& run : std::span(tracer.spans.data(), runs)) {
            d[0] = (float)run.x;
            d[1] = (float)run.count;
            for (int k = 0; k < 7; ++k) {
                d[2 + k] = (float)run.attr[k];
                d[9 + k] = (float)run.step[k];
            }
            d[16] = (float)run.edgeInFirst;
            d[17] = (float)run.edgeInLast;
            d[18] = (float)run.overFirst;
            d[19] = (float)run.overLast;
            d += 4 * GL_ROW_TABLE_TEXELS_PER_RUN;
        }
        frameRowTableRows = (float)rows;
    }
    // A vertex of the row table's primitives: at a framebuffer point, the entry of row 0, and
    // the polygon's ID, alpha, mode and flags (fog 1, wire frame 2, back face 8) for the programs.
    GLVertex polygonValues{};
    auto rowVertex = [&](double x, double y, double rowBase) {
        GLVertex v = polygonValues;
        Place(v, x, y, 0.5, 1.0, fbw, fbh);
        v.s = (float)rowBase;
        vertices.push_back(v);
    };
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
        } else if (fromRows) {
            polygonValues.r = (float)p.PolygonId();
            polygonValues.g = alpha;
            polygonValues.b = (float)p.Mode();
            polygonValues.a = (float)(((p.polygonAttributes >> 15) & 1) | (p.IsWireframe() ? 2 : 0) |
                                      (c.backFacing ? 8 : 0));
            const u32 first = tracer.firstSpan[i], end = tracer.firstSpan[i + 1];
            // Runs past the largest table the driver has are not drawn (millions of them).
            if (end > caps.maxRowTableRuns) {
                polygonVertexCount[i] = 0;
                continue;
            }
            bool oneRunPerRow = end > first;
            for (u32 r = first + 1; r < end && oneRunPerRow; ++r)
                oneRunPerRow = tracer.spans[r].y == tracer.spans[r - 1].y + 1;
            if (oneRunPerRow) {
                OutlineOfRuns(&tracer.spans[first], end - first, outlinePoints, outlineHull);
                const double base = (double)first - (double)tracer.spans[first].y;
                for (size_t k = 1; k + 1 < outlineHull.size(); ++k)
                    for (const size_t h : {(size_t)0, k, k + 1})
                        rowVertex(outlineHull[h].x, outlineHull[h].y, base);
            } else {
                for (u32 r = first; r < end; ++r) {
                    const TracedSpan& run = tracer.spans[r];
                    const double x0 = run.x, x1 = run.x + run.count, y0 = run.y, y1 = run.y + 1;
                    const double base = (double)r - (double)run.y;
                    const double corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}};
                    for (const auto& corner : corners)
                        rowVertex(corner[0], corner[1], base);
                }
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
