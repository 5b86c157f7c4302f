// BOX_TEST, POS_TEST and VEC_TEST: geometry questions answered without drawing.
#include "core/MMU.h"
#include "core/gxfifo.h"
#include "core/io_registers.h"
#include "gfx3d/gfx3d.h"

namespace {

// Runs three queries against the current matrices and reports through gxStatus, the ARM9 I/O
// registers and the geometry state. The box and position tests gather two signed 16-bit halves
// from each command word and compute once the last word is in, while the vector test needs a
// single word. Points go through matrix 1 and then matrix 0, and the vector goes through matrix 2
// only.
GeometryState& G() {
    return gfx3d.geo;
}

// Scratch for one clipped face; discarded after each face.
ClippedPolygon3D boxFace;
} // namespace

void Gfx3D_CmdBoxTest(u32 p) {
    GeometryState& g = G();
    gxStatus.testResult = 0;
    // The index runs 0, 2, 4, so three words fill x and y, then z and the x size, then the y and z
    // sizes.
    const u32 i = g.boxTestParamIndex % 6;
    g.boxTestParams[i] = (s16)(p & 0xFFFF);
    g.boxTestParams[i + 1] = (s16)(p >> 16);
    g.boxTestParamIndex = (u8)(i + 2);
    if (g.boxTestParamIndex < 6) return;
    g.boxTestParamIndex = 0;
    Gfx3D_RunBoxTest();
}

void Gfx3D_RunBoxTest() {
    GeometryState& g = G();
    gxStatus.testBusy = 0;
    const s16 x = g.boxTestParams[0], y = g.boxTestParams[1], z = g.boxTestParams[2];
    // The far corner wraps at 16 bits: 0x7000 + 0x2000 becomes -28672.
    const s16 x2 = (s16)(u16)(x + g.boxTestParams[3]), y2 = (s16)(u16)(y + g.boxTestParams[4]),
              z2 = (s16)(u16)(z + g.boxTestParams[5]);
    const s16 corners[8][3] = {{x, y, z},  {x2, y, z},  {x2, y2, z},  {x, y2, z},
                               {x, y, z2}, {x2, y, z2}, {x2, y2, z2}, {x, y2, z2}};
    Vertex3D verts[8] = {};
    for (int c = 0; c < 8; ++c) {
        s32 v[4] = {corners[c][0], corners[c][1], corners[c][2], FX_ONE};
        Matrix_MultVec4x4(g.matrix[1], v);
        Matrix_MultVec4x4(g.matrix[0], v);
        verts[c].x = v[0];
        verts[c].y = v[1];
        verts[c].z = v[2];
        verts[c].w = v[3];
    }
    static constexpr u8 FACES[6][4] = {{7, 6, 5, 4}, {0, 1, 2, 3}, {0, 3, 7, 4},
                                       {6, 2, 1, 5}, {3, 2, 6, 7}, {0, 4, 5, 1}};
    for (const auto& face : FACES) {
        const Vertex3D* quad[4] = {&verts[face[0]], &verts[face[1]], &verts[face[2]], &verts[face[3]]};
        // One face with three or more vertices left after clipping settles the answer. Only faces
        // count, so a box enclosing the whole view volume leaves the result 0.
        if (Gfx3D_ClipPolygon(CLIP_MODE_VISIBILITY_ONLY, 0, 4, quad, boxFace) >= 3) {
            gxStatus.testResult = 1;
            return;
        }
    }
}

void Gfx3D_CmdPosTest(u32 p) {
    GeometryState& g = G();
    gxStatus.testBusy = 0;
    gxStatus.testResult = 0;
    const u32 i = g.posTestParamIndex & 2;
    g.posTestVector[i] = (s16)(p & 0xFFFF);
    g.posTestVector[i + 1] = (s16)(p >> 16);
    g.posTestParamIndex = (u8)(i + 2);
    if (g.posTestParamIndex < 4) return;
    g.posTestParamIndex = 0;
    // The second word's upper half was staged here as well; w must replace it before the
    // transform.
    g.posTestVector[3] = FX_ONE;
    Matrix_MultVec4x4(g.matrix[1], g.posTestVector);
    Matrix_MultVec4x4(g.matrix[0], g.posTestVector);
    for (u32 k = 0; k < 4; ++k)
        WriteLE32(mmu.arm9Io, REG_POS_RESULT + 4 * k, (u32)g.posTestVector[k]);
}

void Gfx3D_CmdVecTest(u32 p) {
    GeometryState& g = G();
    s32 v[4] = {((s32)(p << 22) >> 22) * 8 | (s32)((p >> 6) & 7), ((s32)(p << 12) >> 22) * 8,
                ((s32)(p << 2) >> 22) * 8, 0};
    // With w 0 the matrix's translation row adds nothing.
    Matrix_MultVec4x4(g.matrix[2], v);
    for (u32 k = 0; k < 3; ++k) {
        const s32 c = v[k];
        const u16 r = (c >= 1 && c <= 4095) ? (u16)(c & 0xFFF) : (u16)((u16)c | 0xF000);
        WriteLE16(mmu.arm9Io, REG_VEC_RESULT + 2 * k, r);
    }
    gxStatus.testBusy = 0;
}

// The vector doubles as staging, so after the first word of a new test entries 0 and 1 hold raw
// input.
u32 Gfx3D_GetPosTestWord(u32 i) {
    return (u32)G().posTestVector[i & 3];
}
