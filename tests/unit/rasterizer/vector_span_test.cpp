// The vector span loop and post-processing against the scalar ones: the same busy scenes, drawn
// each way, must give the same pixels and attribute planes.
#include <vector>

#include "raster_fixture.h"

namespace {

class VectorSpanTest : public RasterTest {
  protected:
    // Triangles over each other in every kind the vector loop takes and beside it: textured in
    // each wrap mode with coordinates past the texture's edges, untextured modulate and decal,
    // toon, translucent and opaque, front and back faces, coplanar pairs (depth ties), per-vertex
    // colours and depths, some texels transparent; with the alpha test, edge marking and fog (of
    // the alpha alone or not).
    static void DrawScene(bool fogAlphaOnly) {
        u16 texels[64];
        for (int i = 0; i < 64; ++i)
            texels[i] = (u16)(i * 2654435761u >> 17);
        LoadTexture(texels);
        for (int i = 0; i < 8; ++i)
            Mmu_Write16_Arm9(0x06800000u + 2 * (i * 9), 0); // transparent texels (bit 15 clear)
        Vram_WriteBankControl(0, 0x83);
        TextureCacheMap_ScanVram();
        render3DSettings.edgeMark = render3DSettings.fog = true;
        SetDisp3dControl(DISP3DCNT_TEXTURE | DISP3DCNT_ALPHA_BLEND | DISP3DCNT_ALPHA_TEST |
                         DISP3DCNT_EDGE_MARK | DISP3DCNT_FOG | (fogAlphaOnly ? DISP3DCNT_FOG_ALPHA_ONLY : 0));
        liveRenderState.alphaTestRef = 6;
        liveRenderState.fogColor = 0x4A52 | 19u << 16;
        for (int i = 0; i < 32; ++i)
            liveRenderState.fogTable[i] = (u8)(i * 4 + i % 3);
        liveRenderState.fogTable[31] = 127;
        // Densities rising over the scene's depths (about 12,000 to 21,000 in 2^-9 units).
        liveRenderState.fogOffset = 12000;
        liveRenderState.fogShift = 2;
        for (int i = 0; i < 240; ++i) {
            const s32 x = (i * 37) % 200, y = (i * 53) % 150, s = 12 + i % 45;
            // Alphas from 3 to 30 around the alpha test's reference.
            const u32 alpha = i % 4 == 0 ? 3 + (u32)(i / 4) % 28 : 31;
            const u32 mode = i % 7 == 3 ? 1 : i % 11 == 5 ? 2 : 0;
            const bool textured = i % 5 != 0;
            // Wrap bits 16..19 (repeat s, t, flip s, t) in every combination.
            const u32 wrap = (u32)(i % 16) << 16;
            Cmd(0x29, 0xC0 | mode << 4 | alpha << 16 | (u32)(i % 60) << 24 | 1u << 15);
            Cmd(0x2A, textured ? 7u << 26 | wrap : 0);
            Cmd(0x40, PRIMITIVE_TRIANGLES);
            const s32 pts[3][2] = {{x, y}, {x + s, y + 3 + i % 9}, {x + s / 3, y + s}};
            // Every third triangle turned front to back; every ninth flat and drawn again on itself.
            const int order[2][3] = {{0, 1, 2}, {0, 2, 1}};
            const bool tie = i % 9 == 4;
            const int* o = order[!tie && i % 3 == 1];
            auto depth = [&](int k) { return (s16)((i * 91) % 2000 - 1000 + (tie ? 0 : k * 150)); };
            for (int k = 0; k < 3; ++k) {
                const s32* pt = pts[o[k]];
                Cmd(0x20, (u16)((i * 977 + k * 4099) & 0x7FFF));
                // Texel coordinates (12.4) from -20 to about 60 texels: past both edges of 8.
                Cmd(0x22, (u32)(u16)(s16)((pt[0] - x - 20 + i % 13) * 16) |
                              (u32)(u16)(s16)((pt[1] - y - 10) * 16) << 16);
                Vtx(pt[0], pt[1], depth(o[k]));
            }
            Cmd(0x41);
            if (tie) {
                // A flat back face, then the same triangle as a front face: a tie at every pixel.
                for (const int* again : {order[1]}) {
                    Cmd(0x40, PRIMITIVE_TRIANGLES);
                    for (int k = 0; k < 3; ++k) {
                        Cmd(0x20, (u16)(i * 31 + k));
                        Vtx(pts[again[k]][0], pts[again[k]][1], depth(k));
                    }
                    Cmd(0x41);
                }
            }
        }
    }
    struct Frame {
        std::vector<u32> pixels, depth;
        std::vector<u8> facing, fogged, opaqueId, translucentId, edge;
    };
    Frame Draw(u32 scale, bool vector, bool fogAlphaOnly) {
        Renderer3D_Switch(RENDERER3D_NONE);
        Start(0);
        EXPECT_EQ(currentRenderer3D->ResizeTargets(256 * scale, 192 * scale), 0u);
        Soft().vectorSpans = vector;
        if (Soft().NativeTwin()) Soft().NativeTwin()->vectorSpans = vector;
        DrawScene(fogAlphaOnly);
        const u32* pic = Render();
        const u64 n = 256 * 192 * scale * scale;
        const PixelAttributePlanes& p = Soft().planes;
        Frame f;
        if (!pic) return f;
        f.pixels.assign(pic, pic + n);
        f.depth.assign(p.depth, p.depth + n);
        f.facing.assign(p.polyFacing, p.polyFacing + n);
        f.fogged.assign(p.isFogged, p.isFogged + n);
        f.opaqueId.assign(p.opaquePolyId, p.opaquePolyId + n);
        f.translucentId.assign(p.translucentPolyId, p.translucentPolyId + n);
        f.edge.assign(p.isEdge, p.isEdge + n);
        return f;
    }
};

TEST_F(VectorSpanTest, SamePicturesAndPlanesAsTheScalarLoop) {
    if (!VectorSpansAvailable()) GTEST_SKIP() << "no AVX2 here";
    for (u32 scale : {1u, 2u, 4u}) {
        const bool alphaOnly = scale == 2;
        const Frame scalar = Draw(scale, false, alphaOnly), vector = Draw(scale, true, alphaOnly);
        ASSERT_FALSE(scalar.pixels.empty());
        u64 drawn = 0;
        for (u32 c : scalar.pixels)
            drawn += c != 0;
        EXPECT_GT(drawn, scalar.pixels.size() / 2) << "the scene covers most of the picture";
        EXPECT_EQ(vector.pixels, scalar.pixels) << scale << "x";
        EXPECT_EQ(vector.depth, scalar.depth) << scale << "x";
        EXPECT_EQ(vector.facing, scalar.facing) << scale << "x";
        EXPECT_EQ(vector.fogged, scalar.fogged) << scale << "x";
        EXPECT_EQ(vector.opaqueId, scalar.opaqueId) << scale << "x";
        EXPECT_EQ(vector.translucentId, scalar.translucentId) << scale << "x";
        EXPECT_EQ(vector.edge, scalar.edge) << scale << "x";
    }
}

} // namespace
