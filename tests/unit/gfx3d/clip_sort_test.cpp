// Clipping against the view volume, the viewport step, culling and the sort of the clipped list.
#include "gfx3d_fixture.h"

#include <cstdint>

namespace {

Vertex3D V(s32 x, s32 y, s32 z, s32 w = FX_ONE) {
    Vertex3D v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}

s32 Clip(std::initializer_list<Vertex3D> in, ClippedPolygon3D& out, ClipMode mode = CLIP_MODE_FULL) {
    static Vertex3D store[4];
    const Vertex3D* ptrs[4];
    u32 n = 0;
    for (const Vertex3D& v : in) {
        store[n] = v;
        ptrs[n] = &store[n];
        ++n;
    }
    return Gfx3D_ClipPolygon(mode, 7, n, ptrs, out);
}

TEST(Clipping, PolygonsKeepTheirOrderFromTheFirstVertexOrItsCut) {
    ClippedPolygon3D out{};
    ASSERT_EQ(Clip({V(0, 0, 0), V(100, 0, 0), V(0, 100, 0)}, out), 3);
    EXPECT_EQ(out.polygonIndex, 7);
    EXPECT_EQ(out.vertices[0].x, 0);
    EXPECT_EQ(out.vertices[1].x, 100);
    EXPECT_EQ(out.vertices[2].y, 100);
    // A quadrilateral A B C D comes out as A B C D (the console's horizontal line polygons draw
    // their first vertex's two edges).
    ASSERT_EQ(Clip({V(1, 0, 0), V(2, 0, 0), V(3, 0, 0), V(4, 0, 0)}, out), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(out.vertices[k].x, k + 1);
    // With A left of the volume the list starts with the cut of A -> B, halfway: the cut of A B,
    // B, C, D, the cut of D A (halfway too).
    ASSERT_EQ(Clip({V(-8192, 0, 0), V(0, 0, 0), V(2048, 0, 0), V(0, 2048, 0)}, out), 5);
    const s32 expected[5][2] = {{-FX_ONE, 0}, {0, 0}, {2048, 0}, {0, 2048}, {-FX_ONE, 1024}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(out.vertices[k].x, expected[k][0]) << k;
        EXPECT_EQ(out.vertices[k].y, expected[k][1]) << k;
    }
    // On a plane is inside.
    ASSERT_EQ(Clip({V(FX_ONE, 0, 0), V(-FX_ONE, FX_ONE, 0), V(0, -FX_ONE, FX_ONE)}, out), 3);
    EXPECT_EQ(out.vertices[0].x, FX_ONE);
}

TEST(Clipping, CutsDropsAndTheTenVertexMaximum) {
    ClippedPolygon3D out{};
    EXPECT_EQ(Clip({V(5000, 0, 0), V(6000, 10, 0), V(7000, 0, 0)}, out), 0) << "all beyond the right plane";
    // A triangle crossing the right plane: the intersection lies on x = w.
    ASSERT_EQ(Clip({V(0, 0, 0), V(8192, 0, 0), V(0, 2048, 0)}, out), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_LE(out.vertices[k].x, out.vertices[k].w);
    // A square larger than the volume in x and y, tilted in z: every plane cuts a corner.
    const s32 b = 6000;
    const s32 n = Clip({V(-b, 0, -b), V(0, -b, b), V(b, 0, b), V(0, b, -b)}, out);
    EXPECT_GE(n, 3);
    EXPECT_LE(n, (s32)CLIPPED_VERTEX_CAPACITY);
    // Colour and texture coordinates are interpolated along the cut edge.
    Vertex3D a = V(0, 0, 0), c = V(8192, 0, 0);
    a.color[0] = 0;
    c.color[0] = 63;
    c.u = 1600;
    ASSERT_GT(Clip({a, c, V(0, 2048, 0)}, out), 0);
    bool found = false;
    for (int k = 0; k < out.vertexCount; ++k)
        if (out.vertices[k].x == FX_ONE && out.vertices[k].y == 0) {
            EXPECT_EQ(out.vertices[k].u, 800);
            EXPECT_EQ(out.vertices[k].color[0], 31);
            found = true;
        }
    EXPECT_TRUE(found);
}

// Any 32-bit vertex a guest can make: a point is inside only where -w <= c <= w holds in full
// (so never with w < 0), and a cut edge's end lies on its plane.
TEST(Clipping, ExtremeCoordinatesAreMeasuredInFull) {
    constexpr s32 MIN = INT32_MIN, MAX = INT32_MAX;
    const struct {
        const char* what;
        Vertex3D a, b, c;
        bool visible;
    } cases[] = {
        {"every w = INT_MIN", V(0, 0, 0, MIN), V(1, 0, 0, MIN), V(0, 1, 0, MIN), false},
        {"left plane: equal distances of an inside and an outside end", V(0, 0, 0, MIN), V(-1, 0, 0, MIN + 1),
         V(0, 0, 0), true},
        {"x = INT_MIN beside w = INT_MAX", V(MIN, 0, 0, MAX), V(0, 0, 0), V(0, 100, 0), true},
        {"corners of the largest volume", V(MIN + 1, MIN + 1, MAX, MAX), V(MAX, MIN + 1, MIN + 1, MAX),
         V(MAX, MAX, 0, MAX), true},
        {"y below -w for every vertex", V(0, MIN, 0, MAX), V(5, MIN, 0, MAX), V(0, MIN, 5, MAX), false},
        {"w = INT_MIN against an inside vertex on every plane", V(MAX, MAX, MAX, MIN), V(0, 0, 0),
         V(MIN, MIN, MIN, MAX), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClippedPolygon3D out{};
        const s32 n = Clip({c.a, c.b, c.c}, out);
        if (!c.visible) {
            EXPECT_EQ(n, 0);
            continue;
        }
        ASSERT_GE(n, 3);
        ASSERT_LE(n, (s32)CLIPPED_VERTEX_CAPACITY);
        // Inside, to the rounding of one interpolation step.
        for (s32 k = 0; k < n; ++k) {
            const Vertex3D& v = out.vertices[k];
            for (const s64 coord : {(s64)v.x, (s64)v.y, (s64)v.z}) {
                EXPECT_LE(coord, (s64)v.w + 1) << k;
                EXPECT_GE(coord, -(s64)v.w - 1) << k;
            }
        }
    }
}

class ClipListTest : public Gfx3DTest {
  protected:
    // One triangle straight into the list set, bypassing the matrices.
    static void AddTriangle(Vertex3D a, Vertex3D b, Vertex3D c, u32 attr, u32 tex = 0) {
        GeometryLists3D& l = Lists();
        const u64 base = l.vertexListCount;
        l.vertexList[base] = a;
        l.vertexList[base + 1] = b;
        l.vertexList[base + 2] = c;
        Polygon3D& p = l.polygonList[l.polygonListCount++];
        p = Polygon3D{};
        p.vertexCount = 3;
        p.vertexIndices[0] = (u16)base;
        p.vertexIndices[1] = (u16)(base + 1);
        p.vertexIndices[2] = (u16)(base + 2);
        p.polygonAttributes = attr;
        p.textureParameters = tex;
        p.viewport = Viewport3D{};
        l.vertexListCount += 3;
    }
};

TEST_F(ClipListTest, ViewportDepthFacingAndCulling) {
    const u32 both = 0xC0 | 31u << 16;
    AddTriangle(V(-FX_ONE, FX_ONE, -FX_ONE), V(FX_ONE, FX_ONE, FX_ONE), V(-FX_ONE, -FX_ONE, 0), both);
    static ClippedPolygon3D out[4];
    ASSERT_EQ(Gfx3D_ClipPolygonList(CLIP_MODE_FULL, Lists(), out), 1u);
    EXPECT_EQ(out[0].vertices[0].x, 0);
    EXPECT_EQ(out[0].vertices[0].y, 0);
    EXPECT_EQ(out[0].vertices[0].z, 0) << "near plane";
    EXPECT_EQ(out[0].vertices[1].x, 256 << 16);
    EXPECT_EQ(out[0].vertices[1].z, 0x7FFFFFFF) << "far plane: 2^31 clamped";
    EXPECT_EQ(out[0].vertices[2].y, 192 << 16);
    const u8 facing = out[0].backFacing;

    // The same triangle wound the other way has the other facing; the display bits cull.
    const struct {
        u32 attr;
        bool reversed;
        u64 survivors;
    } cases[] = {{0x80 | 31u << 16, false, facing ? 0u : 1u},
                 {0x40 | 31u << 16, false, facing ? 1u : 0u},
                 {31u << 16, false, 0},
                 {both, true, 1}};
    for (const auto& c : cases) {
        Lists().polygonListCount = Lists().vertexListCount = 0;
        if (c.reversed)
            AddTriangle(V(-FX_ONE, -FX_ONE, 0), V(FX_ONE, FX_ONE, FX_ONE), V(-FX_ONE, FX_ONE, -FX_ONE),
                        c.attr);
        else
            AddTriangle(V(-FX_ONE, FX_ONE, -FX_ONE), V(FX_ONE, FX_ONE, FX_ONE), V(-FX_ONE, -FX_ONE, 0),
                        c.attr);
        EXPECT_EQ(Gfx3D_ClipPolygonList(CLIP_MODE_FULL, Lists(), out), c.survivors) << std::hex << c.attr;
        if (c.reversed) {
            EXPECT_NE(out[0].backFacing, facing);
        }
    }
    // w = 0 is mapped without a division.
    Lists().polygonListCount = Lists().vertexListCount = 0;
    AddTriangle(V(0, 0, 0, 0), V(0, 0, 0, 0), V(0, 0, 0, 0), both);
    EXPECT_EQ(Gfx3D_ClipPolygonList(CLIP_MODE_FULL, Lists(), out), 1u);
    EXPECT_EQ(out[0].vertices[0].x, 0);
    EXPECT_EQ(out[0].vertices[0].y, 192 << 16);
}

TEST_F(ClipListTest, SortOrderAndManualTranslucentOrder) {
    const u32 opaque = 0xC0 | 31u << 16, translucent = 0xC0 | 15u << 16;
    // Bottom keys from the lowest vertex: y = -w is the bottom (key 4096).
    AddTriangle(V(0, -FX_ONE, 0), V(10, 0, 0), V(20, 0, 0), translucent); // 0: bottom 4096
    AddTriangle(V(0, 0, 0), V(10, 0, 0), V(20, FX_ONE, 0), opaque);       // 1: bottom 2048
    AddTriangle(V(0, 0, 0), V(10, 2048, 0), V(20, 0, 0), translucent);    // 2: bottom 2048
    AddTriangle(V(0, 0, 0), V(10, 0, 0), V(20, 0, 0), opaque);            // 3: bottom 2048, top 2048
    AddTriangle(V(0, 0, 0), V(10, FX_ONE, 0), V(20, 0, 0), opaque);       // 4: same keys as 1
    AddTriangle(V(0, 0, 0), V(10, 0, 0), V(20, 0, 0), opaque, 1u << 26);  // 5: A3I5: translucent
    auto order = [&](u32 swap) {
        Gfx3DRenderState st;
        st.swapBuffersParam = swap;
        Gfx3D_ClipAndSortLists(CLIP_MODE_FULL, st, Lists());
        std::vector<int> o;
        for (u64 i = 0; i < Lists().clippedPolygonCount; ++i)
            o.push_back(Lists().clippedPolygons[i].polygonIndex);
        return o;
    };
    EXPECT_EQ(order(0), (std::vector<int>{1, 4, 3, 2, 5, 0}));
    EXPECT_EQ(Lists().opaquePolygonCount, 3u);
    EXPECT_EQ(order(SWAP_MANUAL_SORT), (std::vector<int>{1, 4, 3, 0, 2, 5}));
}

TEST(PolygonClass, TranslucencyRules) {
    const struct {
        u32 alpha, mode, format;
        bool translucent;
    } cases[] = {{31, 0, 0, false}, {31, 0, 1, true}, {31, 0, 6, true}, {31, 1, 6, false},
                 {0, 2, 6, true},   {0, 0, 0, false}, {15, 3, 0, true}, {31, 3, 1, false}};
    for (const auto& c : cases) {
        Polygon3D p{};
        p.polygonAttributes = c.alpha << 16 | c.mode << 4;
        p.textureParameters = c.format << 26;
        EXPECT_EQ(p.IsTranslucent(), c.translucent) << c.alpha << " " << c.mode << " " << c.format;
    }
}

} // namespace
