// Vertex commands, vertex submission and polygon assembly; viewport and polygon attributes.
#include <cstdio>

#include "core/MMU.h"
#include "core/io_registers.h"
#include "gfx3d/gfx3d.h"

namespace {

GeometryState& G() {
    return gfx3d.geo;
}

// Moves the ten bits at shift to the top of the word and shifts back arithmetically: 0x3FF gives
// -1 and 0x200 gives -512.
VL_FORCEINLINE s16 SignedField10(u32 p, u32 shift) {
    return (s16)((s32)(p << (22 - shift)) >> 22);
}

// A polygon collapses to a line when two consecutive vertices or all three share a screen axis.
bool IsLine(const Vertex3D& a, const Vertex3D& b, const Vertex3D& c) {
    return (a.x == b.x && a.y == b.y) || (b.x == c.x && b.y == c.y) || (a.y == b.y && b.y == c.y) ||
           (a.x == b.x && b.x == c.x);
}

// Copies the current state into the polygon. The vertices and poly.vertexIndices must be filled in
// before the call, because the line test reads them.
void CompletePolygon(GeometryLists3D& lists, Polygon3D& poly) {
    GeometryState& g = G();
    poly.primitive = g.currentPrimitive;
    // Only polygons with texture format 0 are tested, and a quad is judged by its first three
    // vertices alone.
    if (((g.textureImageParam >> 26) & 7) == 0) {
        const Vertex3D& a = lists.vertexList[poly.vertexIndices[0]];
        const Vertex3D& b = lists.vertexList[poly.vertexIndices[1]];
        const Vertex3D& c = lists.vertexList[poly.vertexIndices[2]];
        if (IsLine(a, b, c)) poly.primitive = g.currentPrimitive + PRIMITIVE_LINE_FLAG;
    }
    // Decoding waits for the first polygon after a viewport change, so repeated changes between
    // polygons cost nothing.
    if (g.viewportChanged) {
        g.decodedViewport = Gfx3D_DecodeViewport(g.viewportWord);
        g.viewportChanged = false;
    }
    poly.viewport = g.decodedViewport;
    poly.polygonAttributes = g.polygonAttributesInForce;
    poly.textureParameters = g.textureImageParam;
    poly.texturePalette = g.texturePaletteBase;
    // Logged under the same index as the polygon, so the count may only advance afterwards.
    gfx3d.polygonViewportRegister[lists.polygonListCount] = ReadLE32(mmu.arm9Io, REG_VIEWPORT);
    lists.polygonListCount += 1;
}
} // namespace

// Corners are inclusive and sizes wrap at 256: 0xBFFF0000 gives x 0, y 0, width 256 and height
// 192. A y1 above 191 turns negative or zero, so 192 becomes -63 and 255 becomes 0.
Viewport3D Gfx3D_DecodeViewport(u32 word) {
    const u32 x1 = word & 0xFF, y1 = (word >> 8) & 0xFF, x2 = (word >> 16) & 0xFF, y2 = (word >> 24) & 0xFF;
    Viewport3D v;
    v.x = (u16)x1;
    v.y = (s16)(y1 <= 191 ? (s32)y1 : (s32)y1 - 255);
    v.width = (u16)(((x2 - x1) & 0xFF) + 1);
    v.height = (u16)(((y2 - y1) & 0xFF) + 1);
    return v;
}

// Transforms the current position, stores it as a vertex and, once enough vertices are collected,
// assembles a polygon. The vertex commands below all end here.
void Gfx3D_SubmitVertex() {
    GeometryState& g = G();
    GeometryLists3D& lists = Gfx3D_CurrentLists();
    // Checking the polygon count here also keeps the polygonList access further down in range.
    if (lists.vertexListCount >= VERTEX_LIST_CAPACITY || lists.polygonListCount >= POLYGON_LIST_CAPACITY)
        return;

    s32 v[4] = {g.vertexPosition[0], g.vertexPosition[1], g.vertexPosition[2], FX_ONE};
    Matrix_MultVec4x4(g.matrix[1], v);
    // Mode 2 multiplies the script matrix into a copy, so g.matrix[0] stays as the geometry
    // commands left it; mode 3 uses the script matrix in its place.
    if (scriptTransform3D.mode == 2) {
        s32 projection[16];
        Matrix_Copy(projection, g.matrix[0]);
        Matrix_Multiply4x4(projection, scriptTransform3D.matrix);
        Matrix_MultVec4x4(projection, v);
    } else {
        Matrix_MultVec4x4(scriptTransform3D.mode == 3 ? scriptTransform3D.matrix : g.matrix[0], v);
    }

    if (g.vertexColorChanged) {
        g.vertexColorChanged = false;
        for (int i = 0; i < 3; ++i) {
            const u8 c = g.vertexColor[i];
            g.vertexColor6[i] = (u8)(c == 0 ? 0 : 2 * c + 1);
        }
        g.vertexColor6[3] = 0;
    }
    // Transformation mode 3 takes its coordinates from the vertex position, so they are generated
    // again for each vertex even when no new coordinate was set.
    if (g.texCoordChanged || (g.textureImageParam >> 30) == 3) {
        Gfx3D_GenerateTexCoord();
        g.texCoordChanged = false;
    }

    const bool strip =
        g.currentPrimitive == PRIMITIVE_TRIANGLE_STRIP || g.currentPrimitive == PRIMITIVE_QUAD_STRIP;
    // After a strip's first polygon, primitiveVertexCount restarts at 2 for vertices that are
    // already in the list, so they must not be counted twice. With 13 vertices listed, the next
    // slot is 2 + 13 - 2 = 13.
    const u64 back = (!g.firstStripPolygon && strip) ? 2 : 0;
    // The arithmetic is unsigned: a result below zero wraps to a huge value and fails the capacity
    // test.
    const u64 slot = g.primitiveVertexCount + lists.vertexListCount - back;
    // A strip continued across a flush into a nearly empty set, or a polygon in progress at the
    // vertex limit, names a slot outside the list: the vertex is dropped.
    if (slot >= VERTEX_LIST_CAPACITY || g.primitiveVertexCount >= 4) {
        std::printf("wtf\n");
        return;
    }

    Vertex3D& vert = lists.vertexList[slot];
    vert.x = v[0];
    vert.y = v[1];
    vert.z = v[2];
    vert.w = v[3];
    vert.u = g.texCoordResult[0];
    vert.v = g.texCoordResult[1];
    for (int i = 0; i < 4; ++i)
        vert.color[i] = g.vertexColor6[i];
    // The index is kept here while vertexListCount waits for the whole polygon, so vertices of an
    // unfinished primitive are later overwritten.
    g.primitiveVertexIndices[g.primitiveVertexCount] = (u16)slot;
    g.primitiveVertexCount += 1;

    // Still the count before this polygon's vertices are added; the strip cases rely on that to
    // find the slots just written.
    const u64 base = lists.vertexListCount;
    Polygon3D& poly = lists.polygonList[lists.polygonListCount];
    const u16* idx = g.primitiveVertexIndices;
    switch (g.currentPrimitive) {
    case PRIMITIVE_TRIANGLES:
        if (g.primitiveVertexCount != 3) return;
        poly.vertexCount = 3;
        poly.vertexIndices[0] = idx[0];
        poly.vertexIndices[1] = idx[1];
        poly.vertexIndices[2] = idx[2];
        // The unused fourth index repeats the first, so it still names a valid vertex.
        poly.vertexIndices[3] = idx[0];
        lists.vertexListCount += 3;
        g.primitiveVertexCount = 0;
        break;
    case PRIMITIVE_QUADS:
        if (g.primitiveVertexCount != 4) return;
        poly.vertexCount = 4;
        for (int i = 0; i < 4; ++i)
            poly.vertexIndices[i] = idx[i];
        lists.vertexListCount += 4;
        g.primitiveVertexCount = 0;
        break;
    // From slot 10 the triangles are 10 11 12, then 12 11 13, then 12 13 14: replacing entry 0 and
    // entry 1 in turn keeps the winding the same.
    case PRIMITIVE_TRIANGLE_STRIP:
        if (g.primitiveVertexCount != 3) return;
        poly.vertexCount = 3;
        poly.vertexIndices[0] = idx[0];
        poly.vertexIndices[1] = idx[1];
        poly.vertexIndices[2] = idx[2];
        poly.vertexIndices[3] = idx[0];
        // The vertex just stored replaces the oldest one of the winding that must flip.
        g.primitiveVertexIndices[g.stripOddPolygon ? 1 : 0] = (u16)(base - back + 2);
        // The first triangle adds three vertices, each later one only its new vertex.
        lists.vertexListCount += g.firstStripPolygon ? 3 : 1;
        g.firstStripPolygon = false;
        g.stripOddPolygon = !g.stripOddPolygon;
        g.primitiveVertexCount = 2;
        break;
    // Vertices arrive in zigzag order, so the last two are swapped to go round the outline: slots
    // 10 to 13 become 10 11 13 12, and the next quad begins with 12 and 13.
    case PRIMITIVE_QUAD_STRIP:
        if (g.primitiveVertexCount != 4) return;
        poly.vertexCount = 4;
        poly.vertexIndices[0] = idx[0];
        poly.vertexIndices[1] = idx[1];
        poly.vertexIndices[2] = idx[3];
        poly.vertexIndices[3] = idx[2];
        g.primitiveVertexIndices[0] = (u16)(base - back + 2);
        g.primitiveVertexIndices[1] = (u16)(base - back + 3);
        lists.vertexListCount += g.firstStripPolygon ? 4 : 2;
        g.firstStripPolygon = false;
        g.primitiveVertexCount = 2;
        break;
    default:
        return;
    }
    CompletePolygon(lists, poly);
}

// Takes two words per vertex: the first holds x and y, the second z in its low half. Only the
// second submits.
void Gfx3D_CmdVtx16(u32 p) {
    GeometryState& g = G();
    if (!g.vtx16HighHalfPending) {
        g.vertexPosition[0] = (s16)(p & 0xFFFF);
        g.vertexPosition[1] = (s16)(p >> 16);
        g.vtx16HighHalfPending = true;
        return;
    }
    g.vertexPosition[2] = (s16)(p & 0xFFFF);
    g.vtx16HighHalfPending = false;
    Gfx3D_SubmitVertex();
}

void Gfx3D_CmdVtx10(u32 p) {
    GeometryState& g = G();
    // Shifting by 6 puts the field's sign bit at bit 15, so the cast supplies the sign: 0x040
    // becomes 4096 and 0x200 becomes -32768.
    for (int i = 0; i < 3; ++i)
        g.vertexPosition[i] = (s16)(u16)(((p >> (10 * i)) & 0x3FF) << 6);
    Gfx3D_SubmitVertex();
}

// VTX_XY, VTX_XZ and VTX_YZ: two coordinates from the halves, the third kept.
template <int A, int B> void SetTwoCoordinates(u32 p) {
    GeometryState& g = G();
    g.vertexPosition[A] = (s16)(p & 0xFFFF);
    g.vertexPosition[B] = (s16)(p >> 16);
    Gfx3D_SubmitVertex();
}

void Gfx3D_CmdVtxXY(u32 p) {
    SetTwoCoordinates<0, 1>(p);
}
void Gfx3D_CmdVtxXZ(u32 p) {
    SetTwoCoordinates<0, 2>(p);
}
void Gfx3D_CmdVtxYZ(u32 p) {
    SetTwoCoordinates<1, 2>(p);
}

// Adds three signed 10-bit steps, unscaled, to the position left by the previous vertex command.
// The unsigned sum wraps at 16 bits, so 32767 + 1 becomes -32768.
void Gfx3D_CmdVtxDiff(u32 p) {
    GeometryState& g = G();
    for (int i = 0; i < 3; ++i)
        g.vertexPosition[i] = (s16)(u16)((u16)g.vertexPosition[i] + (u16)SignedField10(p, 10 * i));
    Gfx3D_SubmitVertex();
}

void Gfx3D_CmdBeginVtxs(u32 p) {
    GeometryState& g = G();
    g.currentPrimitive = p & 3;
    // Attributes take effect only here, so a Gfx3D_CmdPolygonAttr between vertices waits for the
    // next begin.
    g.polygonAttributesInForce = g.pendingPolygonAttributes;
    g.primitiveVertexCount = 0;
    for (auto& i : g.primitiveVertexIndices)
        i = 0;
    g.inBegin = true;
    g.firstStripPolygon = true;
    g.stripOddPolygon = false;
}

void Gfx3D_CmdEndVtxs(u32) {
    GeometryState& g = G();
    g.inBegin = false;
    // Drops an unfinished primitive. The strip flags keep their values until the next begin resets
    // them.
    g.primitiveVertexCount = 0;
}

void Gfx3D_CmdPolygonAttr(u32 p) {
    G().pendingPolygonAttributes = p;
}

void Gfx3D_CmdViewport(u32 p) {
    GeometryState& g = G();
    // The register is written even when the value is unchanged, since CompletePolygon reads it
    // back for its log; only a new value triggers decoding.
    WriteLE32(mmu.arm9Io, REG_VIEWPORT, p);
    if (p != g.viewportWord) {
        g.viewportWord = p;
        g.viewportChanged = true;
    }
}
