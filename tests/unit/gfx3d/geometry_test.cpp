// Geometry engine: fixed-point arithmetic, matrix stacks, vertex assembly, lighting, texture
// coordinates, viewport decoding and command execution, against hand-computed values.
#include "gfx3d_fixture.h"

#include <algorithm>
#include <vector>

namespace {

// Shifting right by 12 rounds down and the result is clamped to 32 bits. 2^43 - 1 gives exactly
// the largest s32 and 2^43 is the first value to clamp; -2^43 still fits, one less does not. -1
// stays -1 rather than becoming 0.
TEST(FixedPoint, SaturatingNarrowing) {
    const struct {
        s64 in;
        s32 out;
    } cases[] = {{0x7FFFFFFFFFFLL, 0x7FFFFFFF},
                 {0x80000000000LL, 0x7FFFFFFF},
                 {-0x80000000000LL, (s32)0x80000000},
                 {-0x80000000001LL, (s32)0x80000000},
                 {-1, -1},
                 {4096 * 4096, 4096}};
    for (const auto& c : cases)
        EXPECT_EQ(Fx_SaturateShift12(c.in), c.out) << c.in;
}

TEST(FixedPoint, MatrixProductsWrapScaleAndTranslateSaturate) {
    s32 m[16], n[16];
    Matrix_SetIdentity(m);
    Matrix_SetIdentity(n);
    // Steps of 5 visit the diagonal: 0, 5, 10 and 15.
    for (int i = 0; i < 16; i += 5)
        m[i] = n[i] = 0x40000000;
    Matrix_Multiply4x4(m, n);
    EXPECT_EQ(m[0], 0) << "2^30 x 2^30 >> 12 = 2^48 keeps only its low 32 bits";

    Matrix_SetIdentity(m);
    // 2^12 x (2^31 - 1) >> 12 just fits, so the first scale reaches the limit without clamping.
    // The second gives 2^24 x 2^20 >> 12 = 2^32, which has to clamp; wrapped it would be 0.
    Matrix_Scale(m, 0x7FFFFFFF, FX_ONE, FX_ONE);
    EXPECT_EQ(m[0], 0x7FFFFFFF);
    m[0] = 1 << 24;
    Matrix_Scale(m, 1 << 20, FX_ONE, FX_ONE);
    EXPECT_EQ(m[0], 0x7FFFFFFF);

    Matrix_SetIdentity(m);
    Matrix_Translate(m, 4096, 8192, 12288);
    EXPECT_EQ(m[12], 4096);
    EXPECT_EQ(m[13], 8192);
    EXPECT_EQ(m[14], 12288);
    EXPECT_EQ(m[15], 4096);

    s32 v[4] = {100, 200, 300, 77};
    Matrix_MultVec3x3(m, v);
    EXPECT_EQ(v[3], 77) << "the 3x3 product leaves w alone even with a translation row";
}

class MatrixStackTest : public Gfx3DTest {};

TEST_F(MatrixStackTest, ProjectionStackHasOneSlotAndFlagsTheSecondPush) {
    Cmd(0x10, 0);
    Cmd(0x11);
    EXPECT_EQ(gxStatus.stackError, 0);
    // Changes the matrix between the two pushes, so that the slot's content shows which push it
    // holds.
    Cmd(0x1B, {2 * FX_ONE, FX_ONE, FX_ONE});
    Cmd(0x11);
    EXPECT_EQ(gxStatus.stackError, 1);
    EXPECT_EQ(Gfx3D_GetStackLevel(0), 0u);
    EXPECT_EQ(Geo().projectionStack[0], 2 * FX_ONE) << "the slot holds the second push";
    // Writing bit 15 acknowledges the stack error and clears it.
    gxStatus.write32(0x8000);
    EXPECT_EQ(gxStatus.stackError, 0);
}

TEST_F(MatrixStackTest, PositionStackLevelsAndErrors) {
    // Only the low two bits select the mode: 6 & 3 = 2.
    Cmd(0x10, 6); // selects mode 2
    EXPECT_EQ(Gfx3D_GetMatrixMode(), 2u);
    Cmd(0x10, 1);
    // 31 pushes raise the level from 0 to 31 without an error.
    for (int i = 0; i < 31; ++i)
        Cmd(0x11);
    EXPECT_EQ(gxStatus.stackError, 0);
    Cmd(0x11);
    EXPECT_EQ(gxStatus.stackError, 1) << "the 32nd push overflows";
    EXPECT_EQ(gxStatus.read32() >> 8 & 0x1F, 0u) << "level 32 shows as 0";
    gxStatus.write32(0x8000);

    Cmd(0x12, 32);   // back to 0
    // The pop count is a signed six-bit number, so 0x3F is -1 and popping it raises the level from
    // 0 to 1.
    Cmd(0x12, 0x3F); // -1: one level up
    EXPECT_EQ(Gfx3D_GetStackLevel(1), 1u);

    Cmd(0x13, 31);
    EXPECT_EQ(gxStatus.stackError, 1) << "store 31 reports an error and writes entry 31";
    Cmd(0x14, 5);
    EXPECT_EQ(gxStatus.stackError, 0) << "restore assigns the flag";
}

TEST_F(MatrixStackTest, LoadAndMultiplyShapes) {
    Cmd(0x10, 1);
    for (u32 w = 1; w <= 12; ++w)
        Cmd(0x17, w);
    // Each call hands over one word, and the twelve words fill three columns of four rows. The
    // fourth column is completed as in an identity: 0, 0, 0, 4096.
    const s32 want[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 4096};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Geo().matrix[1][i], want[i]) << i;

    // 3x3 multiply of identity by a scale-by-2 matrix doubles the upper 3x3 only.
    Cmd(0x15);
    for (u32 w : {2u * FX_ONE, 0u, 0u, 0u, 2u * FX_ONE, 0u, 0u, 0u, 2u * FX_ONE})
        Cmd(0x1A, w);
    EXPECT_EQ(Geo().matrix[1][0], 2 * FX_ONE);
    EXPECT_EQ(Geo().matrix[1][10], 2 * FX_ONE);
    EXPECT_EQ(Geo().matrix[1][15], FX_ONE);
}

TEST_F(MatrixStackTest, ModeTwoScalesPositionOnlyAndTranslatesBoth) {
    Cmd(0x10, 2);
    // In mode 2 the scale must leave the vector matrix alone, otherwise normals and light
    // directions would change length with the model.
    Cmd(0x1B, {3 * FX_ONE, 3 * FX_ONE, 3 * FX_ONE});
    EXPECT_EQ(Geo().matrix[1][0], 3 * FX_ONE);
    EXPECT_EQ(Geo().matrix[2][0], FX_ONE);
    // The translation is multiplied through what each matrix already holds: 1.0 in the unscaled
    // vector matrix, 1 x 3 = 3.0 in the position matrix.
    Cmd(0x1C, {FX_ONE, 0, 0});
    EXPECT_EQ(Geo().matrix[2][12], FX_ONE);
    EXPECT_EQ(Geo().matrix[1][12], 3 * FX_ONE);
    EXPECT_EQ(Gfx3D_ReadVectorMatrixResult(0), FX_ONE);
    // The clip matrix is position times projection; the projection is still the identity, so the
    // position's 3.0 shows unchanged.
    EXPECT_EQ(Gfx3D_ReadClipMatrixResult(0), 3 * FX_ONE);
}

class VertexTest : public Gfx3DTest {};

TEST_F(VertexTest, CoordinateFormats) {
    // Ten-bit coordinates are signed and shifted left by 6: 0x200 is -512 and gives -32768, 0x1FF
    // is 511 and gives 32704 = 0x7FC0.
    Cmd(0x24, 0x200);
    EXPECT_EQ(Geo().vertexPosition[0], -32768);
    Cmd(0x24, 0x1FF);
    EXPECT_EQ(Geo().vertexPosition[0], 0x7FC0);
    Cmd(0x25, 0x7FFF);
    Cmd(0x28, 1);
    EXPECT_EQ(Geo().vertexPosition[0], -32768) << "VTX_DIFF wraps at 16 bits";
    Cmd(0x28, 0x3FF);
    EXPECT_EQ(Geo().vertexPosition[0], 32767) << "a field of 0x3FF subtracts 1";
}

// Vertex slots of each polygon for a primitive fed with `count` vertices.
std::vector<std::vector<u16>> Assemble(u32 primitive, int count) {
    // A free function cannot use the fixture's helpers, so it brings its own. It returns every
    // polygon in the current lists, so the caller has to reset between two calls or the earlier
    // polygons come back too.
    auto Cmd = [](u8 id, u32 p) { Gfx3D_ExecuteCommand(id, p); };
    auto Vtx = [&](s32 x, s32 y, s32 z) {
        // A vertex takes two words: x in the low half and y in the high half of the first, z in
        // the second. The casts to u16 keep a negative x from spilling into y.
        Cmd(0x23, (u32)(u16)x | (u32)(u16)y << 16);
        Cmd(0x23, (u32)(u16)z);
    };
    Cmd(0x40, primitive);
    // Odd vertices are raised by 400, since the points would otherwise all lie on one straight
    // line.
    for (int i = 0; i < count; ++i)
        Vtx((s16)(i * 64), (s16)(i * 32 + (i & 1) * 400), 0);
    std::vector<std::vector<u16>> out;
    const GeometryLists3D& l = Gfx3D_CurrentLists();
    for (u64 p = 0; p < l.polygonListCount; ++p)
        out.push_back(std::vector<u16>(l.polygonList[p].vertexIndices,
                                       l.polygonList[p].vertexIndices + l.polygonList[p].vertexCount));
    return out;
}

TEST_F(VertexTest, StripAssemblyOrders) {
    using P = std::vector<std::vector<u16>>;
    // Every second triangle starts with its shared edge reversed, 2 1 3 instead of 1 2 3, so all
    // triangles of a strip keep the same winding. Neighbours share slots: four triangles need six
    // vertices, not twelve.
    EXPECT_EQ(Assemble(PRIMITIVE_TRIANGLE_STRIP, 6), (P{{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}}));
    EXPECT_EQ(Lists().vertexListCount, 6u);
    Gfx3D_Reset();
    // The last two indices are swapped against the order of arrival, so that each quadrilateral
    // runs around its outline instead of crossing itself.
    EXPECT_EQ(Assemble(PRIMITIVE_QUAD_STRIP, 6), (P{{0, 1, 3, 2}, {2, 3, 5, 4}}));
    EXPECT_EQ(Lists().vertexListCount, 6u);
    Gfx3D_Reset();
    EXPECT_EQ(Assemble(PRIMITIVE_TRIANGLES, 7), (P{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(Lists().vertexListCount, 6u) << "the seventh vertex waits for two more";
    Gfx3D_Reset();
    // Only the low two bits name the primitive: 6 & 3 = 2, the triangle strip.
    Cmd(0x40, 6);
    EXPECT_EQ(Geo().currentPrimitive, (u32)PRIMITIVE_TRIANGLE_STRIP);
}

TEST_F(VertexTest, PolygonCapAndStripAcrossAFlushStayInsideTheList) {
    Cmd(0x29, 0xC0 | 31u << 16);
    Cmd(0x40, PRIMITIVE_TRIANGLE_STRIP);
    // A strip of n vertices makes n - 2 triangles, so the capacity plus 10 vertices ask for 8
    // triangles more than the list holds.
    for (u32 i = 0; i < POLYGON_LIST_CAPACITY + 10; ++i)
        Vtx((s16)(i & 0xFF), (s16)((i * 7) & 0xFF), 0);
    EXPECT_EQ(Lists().polygonListCount, (u64)POLYGON_LIST_CAPACITY);
    // After END_VTXS the strip goes on in a fresh, empty set without BEGIN_VTXS: its slot would
    // lie below 0, so the vertex is dropped.
    Cmd(0x41);
    // The swap command only marks the flush as pending; Gfx3D_FlushLists is what moves on to the
    // new set.
    Cmd(0x50);
    Gfx3D_FlushLists();
    // The dropped vertex is reported on standard output, and the captured text proves that this
    // path was taken.
    testing::internal::CaptureStdout();
    Vtx(1, 2, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "wtf\n");
    EXPECT_EQ(Lists().vertexListCount, 0u);
    EXPECT_EQ(Geo().primitiveVertexCount, 0u);
    // Without END_VTXS the carried indices name stale slots of the new set, never outside it.
    Cmd(0x40, PRIMITIVE_TRIANGLE_STRIP);
    for (int i = 0; i < 4; ++i)
        Vtx((s16)i, (s16)(i * 9), 0);
    Cmd(0x50);
    Gfx3D_FlushLists();
    // Two vertices are carried over the flush, so a single new one completes a triangle: one
    // polygon, but only one vertex in the new set.
    Vtx(7, 8, 9);
    ASSERT_EQ(Lists().polygonListCount, 1u);
    EXPECT_EQ(Lists().vertexListCount, 1u);
    // Goes over all four index slots, including the one a triangle does not use.
    for (u16 idx : Lists().polygonList[0].vertexIndices)
        EXPECT_LT(idx, VERTEX_LIST_CAPACITY);
}

TEST_F(VertexTest, LineDetectionOnlyForUntexturedPolygons) {
    Cmd(0x40, PRIMITIVE_TRIANGLES);
    Vtx(100, 100, 0);
    Vtx(100, 100, 0);
    Vtx(300, 500, 0);
    // Two equal corners leave only a line, which is marked as primitive 4.
    EXPECT_EQ(Lists().polygonList[0].primitive, 4u);
    // A texture format other than 0 in bits 26 to 28 makes the next triangle textured; with the
    // same corners it stays an ordinary triangle.
    Cmd(0x2A, 7u << 26);
    Vtx(100, 100, 0);
    Vtx(100, 100, 0);
    Vtx(300, 500, 0);
    EXPECT_EQ(Lists().polygonList[1].primitive, 0u);
}

TEST_F(VertexTest, ViewportDecoding) {
    // The bytes from low to high are left, top, right and bottom. A size is 1 plus the difference
    // modulo 256: left 10 and right 5 give 1 + 251 = 252, top 192 and bottom 0 give 1 + 64 = 65.
    // The large tops come out 255 lower: 192 as -63 and 255 as 0.
    const struct {
        u32 word;
        u16 x;
        s16 y;
        u16 w, h;
    } cases[] = {{0xBFFF0000, 0, 0, 256, 192},
                 {0x00FFC000, 0, -63, 256, 65},
                 {0x0005000A, 10, 0, 252, 1},
                 {0x00770077, 0x77, 0, 1, 1},
                 {0x0000FF00, 0, 0, 1, 2}};
    for (const auto& c : cases) {
        const Viewport3D v = Gfx3D_DecodeViewport(c.word);
        EXPECT_EQ(v.x, c.x) << std::hex << c.word;
        EXPECT_EQ(v.y, c.y) << std::hex << c.word;
        EXPECT_EQ(v.width, c.w) << std::hex << c.word;
        EXPECT_EQ(v.height, c.h) << std::hex << c.word;
    }
}

TEST_F(VertexTest, PowerOnVertexLandsAtTheClipOrigin) {
    // The register starts with the full-screen viewport: 0 to 255 across and 0 to 191 down.
    EXPECT_EQ(ReadLE32(mmu.arm9Io, 0x580), 0xBFFF0000u);
    Cmd(0x40, 0);
    Vtx(0, 0, 0);
    const Vertex3D& v = Lists().vertexList[0];
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.w, FX_ONE);
    EXPECT_EQ(v.color[0], 63);
}

class LightingTest : public Gfx3DTest {
  protected:
    static u32 Rgb(u32 r, u32 g, u32 b) { return r | g << 5 | b << 10; }
    // Keeps the low ten bits, so a negative value becomes its ten-bit two's complement: -1 is
    // 0x3FF.
    static u32 Field(s32 v) { return (u32)v & 0x3FF; }
};

TEST_F(LightingTest, WorkedNumbers) {
    Cmd(0x31, Rgb(3, 4, 5) << 16); // emission only
    // Sets a red vertex colour first, to show that the normal command replaces it with the lit
    // colour.
    Cmd(0x20, Rgb(31, 0, 0));
    Cmd(0x21, 0);
    EXPECT_EQ(Geo().vertexColor15, Rgb(3, 4, 5)) << "no light: the emission colour";

    // Four white lights with full ambient: 30 each, clamped to 31.
    Cmd(0x29, 0xF);
    // The attributes written by 0x29, here the light mask, take effect only with the next
    // BEGIN_VTXS, so each change of lights is followed by one.
    Cmd(0x40, 0);
    Cmd(0x30, Rgb(31, 31, 31) << 16);
    Cmd(0x31, 0);
    // The top two bits of the word choose the light. Each adds 31 x 31 >> 5 = 30 of ambient, 120
    // in total before the clamp.
    for (u32 i = 0; i < 4; ++i)
        Cmd(0x33, Rgb(31, 31, 31) | i << 30);
    Cmd(0x21, 0);
    EXPECT_EQ(Geo().vertexColor15, Rgb(31, 31, 31));

    // One light facing the normal: d = 4080; diffuse 31 x 31 x 4080 >> 17 = 29.
    Cmd(0x29, 0x1);
    Cmd(0x40, 0);
    // The empty upper half switches ambient off again, leaving diffuse red alone. Light 0 still
    // has the white colour loaded above.
    Cmd(0x30, Rgb(31, 0, 0));
    Cmd(0x32, Field(-511) << 20); // direction (0, 0, -4088)
    Cmd(0x21, Field(511) << 20);  // normal (0, 0, 4088)
    EXPECT_EQ(Geo().vertexColor[0], (31 * 31 * 4080) >> 17);
    EXPECT_EQ(Geo().vertexColor[1], 0);
}

TEST_F(LightingTest, LengthenedVectorsSaturateAndNeverWrap) {
    // A normal lengthened 1024 times by the vector matrix: diffuse 31 x 31 x 4,177,920 >> 17 is
    // far above 31 and gives full red, not a wrapped dark product.
    Cmd(0x29, 0x1);
    Cmd(0x40, 0);
    Cmd(0x30, Rgb(31, 0, 0));
    Cmd(0x33, Rgb(31, 31, 31));
    // Directions are transformed by the vector matrix when the command runs. Sent after the
    // multiplication, this one would be lengthened as well.
    Cmd(0x32, Field(-511) << 20); // direction (0, 0, -4088), set under the identity
    Cmd(0x10, 2);
    Cmd(0x15);
    // 1 << 22 is 1024.0, so the dot product grows from 4080 to 4,177,920. Times 31 x 31 that is
    // 4,014,981,120, more than a signed 32-bit number can hold, so the product needs a wider type.
    Cmd(0x19, {1u << 22, 0, 0, 0, 1u << 22, 0, 0, 0, 1u << 22, 0, 0, 0}); // multiply 4x3: both
    Cmd(0x21, Field(511) << 20);
    EXPECT_EQ(Geo().vertexColor[0], 31);

    // Directions and half vectors at the ends of the 32-bit range, and every light on.
    Cmd(0x15);
    Cmd(0x16, {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0x7FFFFFFF,
               0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0, 0, FX_ONE});
    Cmd(0x29, 0xF);
    Cmd(0x40, 0);
    Cmd(0x30, 0x801F7FFF | 0x7FFFu << 16);
    Cmd(0x31, 0x8000 | Rgb(31, 31, 31));
    // Even lights get 511 in all three components and odd ones -512, so with the two normals below
    // the dot products go far out in both directions.
    for (u32 i = 0; i < 4; ++i) {
        Cmd(0x32, (i << 30) |
                      (i & 1 ? 0x200u | 0x200u << 10 | 0x200u << 20 : 0x1FFu | 0x1FFu << 10 | 0x1FFu << 20));
        Cmd(0x33, (i << 30) | Rgb(31, 31, 31));
    }
    for (u32 n : {0x200u | 0x200u << 10 | 0x200u << 20, 0x1FFu | 0x1FFu << 10 | 0x1FFu << 20}) {
        Cmd(0x21, n);
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(Geo().vertexColor[c], 31);
    }
}

TEST_F(LightingTest, HalfVectorAndShininessTable) {
    // The z field 0x200 is -512; times 8 it is -4096, a direction of exactly -1.0. The half vector
    // comes out pointing the opposite way, at +1.0.
    Cmd(0x32, 0x200u << 20);
    Gfx3D_UpdateHalfVector(0);
    EXPECT_EQ(Geo().lightDirection[0][2], -4096);
    EXPECT_EQ(Geo().halfVector[0][0], 0);
    EXPECT_EQ(Geo().halfVector[0][2], 4096);

    // The table has 128 entries, four to a word, and is replaced as a whole when the 32nd word
    // arrives.
    for (int i = 0; i < 31; ++i)
        Cmd(0x34, 0x01010101);
    EXPECT_EQ(Geo().shininessTable[0], 0) << "31 parameters leave the old table";
    Cmd(0x34, 0x01010101);
    EXPECT_EQ(Geo().shininessTable[127], 1);
}

TEST_F(LightingTest, TextureCoordinateSources) {
    Cmd(0x22, 0x00200010); // s = 16, t = 32
    // Bits 30 and 31 select where the texture coordinates come from: 1 takes the coordinate
    // command through the texture matrix, 2 takes the normal.
    Cmd(0x2A, 1u << 30);
    Cmd(0x40, 0);
    Vtx(0, 0, 0);
    EXPECT_EQ(Lists().vertexList[0].u, 16) << "source 1 with identity gives s";
    EXPECT_EQ(Lists().vertexList[0].v, 32);
    Cmd(0x2A, 2u << 30);
    // The normal adds a tiny negative amount to s = 16. Rounding down gives 15, while truncation
    // toward zero would leave 16.
    Cmd(0x21, Field(-1)); // negative normal x
    Vtx(0, 0, 0);
    EXPECT_EQ(Lists().vertexList[1].u, 15) << "a negative normal x rounds down";
}

class ExecutionTest : public Gfx3DTest {};

TEST_F(ExecutionTest, SixtyFiveCommandsTakeTwoEvents) {
    for (int i = 0; i < 65; ++i)
        GxFifoSend(0x20, 0x001F);
    ASSERT_TRUE(scheduler.gxFifo.enabled);
    // The test stands in for the scheduler: it moves the clock to the due time and clears the
    // event. Finding the event enabled afterwards proves that the execution itself asked for
    // another run.
    currentTime = gxFifoDueTime;
    scheduler.gxFifo.enabled = false;
    Gfx3D_ExecuteFifoCommands();
    // One event runs at most 64 commands, so one of the 65 is left for an event one time unit
    // later.
    EXPECT_EQ(gxFifo.size, 1u);
    EXPECT_TRUE(scheduler.gxFifo.enabled);
    EXPECT_EQ(gxFifoDueTime, currentTime + 1);
    scheduler.gxFifo.enabled = false;
    currentTime += 1;
    Gfx3D_ExecuteFifoCommands();
    EXPECT_EQ(gxFifo.size, 0u);
}

TEST_F(ExecutionTest, CommandsBehindSwapRunInTheSameBatchOnly) {
    // The ten attribute writes are queued behind the swap before anything runs, so they are in its
    // batch and still execute; the last one leaves 9.
    GxFifoSend(0x50, 0);
    for (int i = 0; i < 10; ++i)
        GxFifoSend(0x29, (u32)i);
    scheduler.gxFifo.enabled = false;
    Gfx3D_ExecuteFifoCommands();
    EXPECT_EQ(Geo().pendingPolygonAttributes, 9u);
    EXPECT_TRUE(Gfx3D_IsFlushPending());
    GxFifoSend(0x29, 100);
    scheduler.gxFifo.enabled = false;
    Gfx3D_ExecuteFifoCommands();
    EXPECT_EQ(Geo().pendingPolygonAttributes, 9u) << "waits for the flush";
    // Bit 27 reports the engine as busy while the swap waits for its flush.
    EXPECT_NE(gxStatus.read32() & (1u << 27), 0u);
    Gfx3D_FlushLists();
    scheduler.gxFifo.enabled = false;
    Gfx3D_ExecuteFifoCommands();
    EXPECT_EQ(Geo().pendingPolygonAttributes, 100u);
}

TEST_F(ExecutionTest, BoxAndVectorTests) {
    // The words hold x and y, z and width, height and depth. From -0x100 with a size of 0x200 the
    // box reaches +0x100, well inside the volume of -0x1000 to 0x1000.
    Cmd(0x70,
        {(u32)(u16)-0x100 | (u32)(u16)-0x100 << 16, (u32)(u16)-0x100 | 0x200u << 16, 0x200u | 0x200u << 16});
    EXPECT_EQ(gxStatus.testResult, 1);
    Cmd(0x70, {0, 0, 0});
    EXPECT_EQ(gxStatus.testResult, 1) << "a point box inside is visible";
    Cmd(0x70, {0x7000u | 0x7000u << 16, 0x7000u | 0x100u << 16, 0x100u | 0x100u << 16});
    EXPECT_EQ(gxStatus.testResult, 0) << "beyond the far plane";
    // Running from -0x7000 to +0x7000, the box surrounds the whole volume; the test looks at
    // faces, so it reports nothing visible.
    Cmd(0x70, {(u32)(u16)-0x7000 | (u32)(u16)-0x7000 << 16, (u32)(u16)-0x7000 | 0xE000u << 16,
               0xE000u | 0xE000u << 16});
    EXPECT_EQ(gxStatus.testResult, 0) << "a box enclosing the volume has no face inside";
    // Only y is set: 511 x 8 = 4088 = 0xFF8, read at 0x632. The x result at 0x630 reads 0xF000
    // although x was 0.
    Cmd(0x72, 0x1FFu << 10);
    EXPECT_EQ(ReadLE16(mmu.arm9Io, 0x632), 0xFF8);
    EXPECT_EQ(ReadLE16(mmu.arm9Io, 0x630), 0xF000);
}

TEST_F(ExecutionTest, RenderRegisterLatches) {
    // One 32-bit write fills two registers. The low half is the depth, widened as d x 512 + 511:
    // 0x5678 becomes 0xACF1FF. The high half is the image offset.
    Mmu_Write32_Arm9(0x04000354, 0x12345678);
    EXPECT_EQ(liveRenderState.clearDepth, 0xACF1FFu);
    EXPECT_EQ(liveRenderState.clearImageOffset, 0x1234);
    Mmu_Write16_Arm9(0x04000060, 0x0F00);
    // The shift is limited: a field of 15 is stored as 11, while 10 passes unchanged.
    EXPECT_EQ(liveRenderState.fogShift, 11);
    Mmu_Write16_Arm9(0x04000060, 0x0A00);
    EXPECT_EQ(liveRenderState.fogShift, 10);
    Mmu_Write32_Arm9(0x04000360, 0xFFFFFFFF);
    // Fog densities have seven bits, so the top bit of each byte is dropped.
    EXPECT_EQ(liveRenderState.fogTable[0], 0x7F);
    EXPECT_EQ(liveRenderState.fogTable[3], 0x7F);
    EXPECT_EQ(Gfx3D_ClearDepth(0), 511u);
    EXPECT_EQ(Gfx3D_ClearDepth(1), 1023u);
    EXPECT_EQ(Gfx3D_ClearDepth(0x7FFF), 0xFFFFFFu);
}

} // namespace

namespace {
// The callback is a plain function pointer without a context argument, so what it records has to
// live in globals.
int projectionEvents = 0;
float lastProjection[16];
void CountProjectionEvent(const float* m) {
    ++projectionEvents;
    // Copies the numbers, so that a test can look at them after the callback has returned.
    std::copy(m, m + 16, lastProjection);
}
} // namespace

class ScriptTransformTest : public Gfx3DTest {
  protected:
    void SetUp() override {
        Gfx3DTest::SetUp();
        scriptTransform3D = ScriptTransform3D();
        scriptTransform3D.onProjectionChanged = CountProjectionEvent;
        // Cleared last, so that nothing done during the set-up counts as an event.
        projectionEvents = 0;
    }
    // The transform is global; left set, it would move the vertices of later tests and keep
    // calling the callback.
    void TearDown() override { scriptTransform3D = ScriptTransform3D(); }
    // A translation by (x, y, z) in 20.12: vectors are rows, so it sits in row 3.
    static void ScriptTranslation(s32 x, s32 y, s32 z) {
        Matrix_SetIdentity(scriptTransform3D.matrix);
        scriptTransform3D.matrix[12] = x, scriptTransform3D.matrix[13] = y, scriptTransform3D.matrix[14] = z;
    }
};

TEST_F(ScriptTransformTest, ModesTwoAndThreeTransformEveryVertex) {
    // Projection: scale by 2; position: identity. The vertex (1, 0.5, 0.25).
    Cmd(0x10, 0);
    Cmd(0x1B, {2 * FX_ONE, 2 * FX_ONE, 2 * FX_ONE});
    Cmd(0x10, 1);
    // The translation gives (2, 2.5, 3.25). Mode 2 then doubles it through the projection to (4,
    // 5, 6.5); mode 3 skips the projection and keeps it, so its result differs from the other
    // modes in y and z.
    const struct {
        s32 mode;
        s32 x, y, z; // the clip-space result
    } cases[] = {
        {0, 2 * FX_ONE, FX_ONE, FX_ONE / 2},              // the projection alone
        {1, 2 * FX_ONE, FX_ONE, FX_ONE / 2},              // only events
        {2, 4 * FX_ONE, 5 * FX_ONE, 13 * FX_ONE / 2},     // script matrix, then projection
        {3, 2 * FX_ONE, 5 * FX_ONE / 2, 13 * FX_ONE / 4}, // the script matrix alone
    };
    for (const auto& c : cases) {
        // Empties the lists, so that slot 0 is this case's vertex. The projection is reset too and
        // has to be scaled again.
        Gfx3D_Reset();
        Cmd(0x10, 0);
        Cmd(0x1B, {2 * FX_ONE, 2 * FX_ONE, 2 * FX_ONE});
        scriptTransform3D.mode = c.mode;
        ScriptTranslation(FX_ONE, 2 * FX_ONE, 3 * FX_ONE);
        Cmd(0x40, 0);
        Vtx(FX_ONE, FX_ONE / 2, FX_ONE / 4);
        const Vertex3D& v = Lists().vertexList[0];
        EXPECT_EQ(v.x, c.x) << "mode " << c.mode;
        EXPECT_EQ(v.y, c.y) << "mode " << c.mode;
        EXPECT_EQ(v.z, c.z) << "mode " << c.mode;
        EXPECT_EQ(v.w, FX_ONE) << "mode " << c.mode;
    }
}

TEST_F(ScriptTransformTest, ProjectionChangesCallTheScriptsWhileAModeIsSet) {
    Cmd(0x10, 0);
    Cmd(0x15);
    EXPECT_EQ(projectionEvents, 0) << "mode 0 calls nobody";
    scriptTransform3D.mode = 1;
    // Every command that sets, stacks or restores the projection matrix tells the scripts.
    const struct {
        const char* name;
        u8 id;
        std::vector<u32> params;
    } commands[] = {
        {"identity", 0x15, {0}},
        {"push", 0x11, {0}},
        {"pop", 0x12, {1}},
        {"store", 0x13, {0}},
        {"restore", 0x14, {0}},
        {"load 4x4", 0x16, std::vector<u32>(16, 0)},
        {"mult 3x3", 0x1A, {FX_ONE, 0, 0, 0, FX_ONE, 0, 0, 0, FX_ONE}},
    };
    for (const auto& c : commands) {
        const int before = projectionEvents;
        // A command acts once its last parameter is in, so sixteen words for a 4x4 load still make
        // one event. The pop relies on the push before it.
        for (u32 p : c.params)
            Gfx3D_ExecuteCommand(c.id, p);
        EXPECT_EQ(projectionEvents, before + 1) << c.name;
    }
    // The scale leaves it out; the matrix handed over is the projection as numbers.
    Cmd(0x15);
    Cmd(0x1B, {3 * FX_ONE, FX_ONE / 2, FX_ONE});
    const int afterScale = projectionEvents;
    // Multiplying by the identity changes nothing but raises the event, which hands over the
    // scaled matrix: 3 x 4096 arrives as 3.0.
    Cmd(0x1A, {FX_ONE, 0, 0, 0, FX_ONE, 0, 0, 0, FX_ONE});
    EXPECT_EQ(projectionEvents, afterScale + 1);
    EXPECT_EQ(lastProjection[0], 3.0f);
    EXPECT_EQ(lastProjection[5], 0.5f);
    EXPECT_EQ(lastProjection[10], 1.0f);
    EXPECT_EQ(lastProjection[1], 0.0f);
    // The position matrix is none of the scripts' business.
    Cmd(0x10, 1);
    const int before = projectionEvents;
    Cmd(0x15);
    Cmd(0x11);
    EXPECT_EQ(projectionEvents, before);
    // Each flush tells them once more.
    Cmd(0x50, 0);
    Gfx3D_FlushLists();
    EXPECT_EQ(projectionEvents, before + 1);
}
