#pragma once
// The 3D geometry engine: geometry commands from the FIFO, matrix stacks, lighting, texture
// coordinates, polygon assembly into two list sets, and the per-frame flush and render start.
#include "gfx3d/fixed_math.h"
#include "gfx3d/geometry_lists.h"
#include "gfx3d/render_state.h"
#include "types.h"

// The geometry-command state (matrices, vertex, colour, light, texture, viewport and tests).
struct GeometryState {
    // Matrices, indexed by mode: 0 projection, 1 position, 2 direction, 3 texture.
    u32 matrixMode;
    s32 matrix[4][16];
    s32 projectionStack[16];
    s32 positionStack[32][16];
    s32 directionStack[32][16];
    s32 textureStack[16];
    u8 projectionLevel; // 0 or 1
    u8 positionLevel;   // 0-63; 32-63 after an overflow or underflow
    u8 directionLevel;  // reported, never changed by a command
    u8 textureLevel;    // 0 or 1
    // Parameter staging of the multi-word matrix commands.
    // Parameter staging, one per multi-word command: loads [0] 4x4, [1] 4x3; multiplies [0] 4x4,
    // [1] 4x3, [2] 3x3.
    s32 loadStaging[2][16];
    u32 loadIndex[2];
    s32 multStaging[3][16];
    u32 multIndex[3];
    u32 multKind; // 0 4x4, 1 4x3, 2 3x3 of the last multiply parameter
    s32 scaleStaging[3];
    u32 scaleIndex;
    s32 transStaging[3];
    u32 transIndex;

    // Vertex assembly.
    s16 vertexPosition[3];
    bool vtx16HighHalfPending;
    bool inBegin;
    u32 currentPrimitive;
    u32 pendingPolygonAttributes;
    u32 polygonAttributesInForce;
    u64 primitiveVertexCount;
    u16 primitiveVertexIndices[4];
    bool firstStripPolygon;
    bool stripOddPolygon;

    // Colour, material and lights.
    u8 vertexColor[4];
    u32 vertexColor15;
    u8 vertexColor6[4];
    bool vertexColorChanged;
    s32 normalVector[4];
    u16 diffuseColor, ambientColor, specularColor, emissionColor;
    u32 lightColor[4];
    u32 lightVectorWord[4];
    s32 lightDirection[4][4];
    s32 halfVector[4][4];
    bool halfVectorStale[4];
    u8 shininessStaging[128];
    u8 shininessIndex;
    u8 shininessTable[128];

    // Texture coordinates and parameters.
    s16 texCoord[2];
    s32 texCoordResult[2];
    bool texCoordChanged;
    u32 textureImageParam;
    u32 texCoordSource;
    u32 texturePaletteBase;

    // Viewport.
    u32 viewportWord;
    Viewport3D decodedViewport;
    bool viewportChanged;

    // Box, position and vector tests.
    s16 boxTestParams[6];
    u8 boxTestParamIndex;
    s32 posTestVector[4];
    u8 posTestParamIndex;
};

// The whole module state record; reset clears it as one block.
struct Gfx3DState {
    GeometryState geo;
    GeometryLists3D lists[2];
    u8 currentListIndex;
    u8 latchedListIndex;
    bool flushPending;
    bool renderRequested;
    u32 flushCount;
    u32 render3DPowered;
    u32 polygonViewportRegister[POLYGON_LIST_CAPACITY];
};
extern Gfx3DState gfx3d;

// A transform a script sets (emu.set3dtransform). Mode 2 multiplies the projection matrix by the
// script's matrix at every vertex, mode 3 uses the script's matrix in its place; while the mode is
// not 0, a change of the projection matrix (and each flush) hands the projection matrix as 16
// floats to onProjectionChanged, which the script host installs.
struct ScriptTransform3D {
    s32 mode = 0;
    s32 matrix[16] = {}; // 20.12
    void (*onProjectionChanged)(const float* projection) = nullptr;
};
extern ScriptTransform3D scriptTransform3D;
// Calls the script host when a transform mode is set; nothing otherwise.
void Gfx3D_NotifyProjectionChanged();

// Command intake and execution.
void Gfx3D_ExecuteFifoCommands();
void Gfx3D_ExecuteCommand(u8 command, u32 parameter);
void Gfx3D_ResetPackedCommandState();

// Matrix commands and read-back.
void Gfx3D_CmdMtxMode(u32 p);
void Gfx3D_CmdMtxPush(u32 p);
void Gfx3D_CmdMtxPop(u32 p);
void Gfx3D_CmdMtxStore(u32 p);
void Gfx3D_CmdMtxRestore(u32 p);
void Gfx3D_CmdMtxIdentity(u32 p);
void Gfx3D_CmdMtxLoad4x4(u32 p);
void Gfx3D_CmdMtxLoad4x3(u32 p);
void Gfx3D_CmdMtxMult4x4(u32 p);
void Gfx3D_CmdMtxMult4x3(u32 p);
void Gfx3D_CmdMtxMult3x3(u32 p);
void Gfx3D_CmdMtxScale(u32 p);
void Gfx3D_CmdMtxTrans(u32 p);
s32 Gfx3D_ReadClipMatrixResult(u32 index);
s32 Gfx3D_ReadVectorMatrixResult(u32 index);
u32 Gfx3D_GetMatrixMode();
// 0 projection level & 1, 1 position level & 31, 2 direction level & 31, 3 texture level & 1.
u32 Gfx3D_GetStackLevel(u32 which);
void Gfx3D_ClearProjectionStackLevel();
void Gfx3D_GetMatrix(u32 mode, s32* out);
void Gfx3D_GetStackMatrix(u32 kind, u32 entry, s32* out);
void Gfx3D_SetStackMatrix(u32 kind, u32 entry, const s32* in);

// Vertices and polygon assembly.
void Gfx3D_CmdVtx16(u32 p);
void Gfx3D_CmdVtx10(u32 p);
void Gfx3D_CmdVtxXY(u32 p);
void Gfx3D_CmdVtxXZ(u32 p);
void Gfx3D_CmdVtxYZ(u32 p);
void Gfx3D_CmdVtxDiff(u32 p);
void Gfx3D_CmdBeginVtxs(u32 p);
void Gfx3D_CmdEndVtxs(u32 p);
void Gfx3D_SubmitVertex();
void Gfx3D_CmdPolygonAttr(u32 p);
void Gfx3D_CmdViewport(u32 p);

// Lighting, material and texture coordinates.
void Gfx3D_CmdColor(u32 p);
void Gfx3D_CmdNormal(u32 p);
void Gfx3D_CmdDifAmb(u32 p);
void Gfx3D_CmdSpeEmi(u32 p);
void Gfx3D_CmdLightVector(u32 p);
void Gfx3D_CmdLightColor(u32 p);
void Gfx3D_CmdShininess(u32 p);
void Gfx3D_UpdateHalfVector(u32 light);
void Gfx3D_CmdTexCoord(u32 p);
void Gfx3D_CmdTexImageParam(u32 p);
void Gfx3D_CmdPlttBase(u32 p);
void Gfx3D_GenerateTexCoord();
void Gfx3D_MarkTexCoordForTextureMatrix();
u32 Gfx3D_GetLightColor(u32 i);
u32 Gfx3D_GetLightVector(u32 i);

// Box, position and vector tests.
void Gfx3D_CmdBoxTest(u32 p);
void Gfx3D_CmdPosTest(u32 p);
void Gfx3D_CmdVecTest(u32 p);
void Gfx3D_RunBoxTest();
u32 Gfx3D_GetPosTestWord(u32 i);

// Clipping and sorting.
s32 Gfx3D_ClipPolygon(ClipMode mode, u16 polygonIndex, u32 vertexCount, const Vertex3D* const* vertices,
                      ClippedPolygon3D& out);
u64 Gfx3D_ClipPolygonList(ClipMode mode, const GeometryLists3D& lists, ClippedPolygon3D* out);
void Gfx3D_ClipAndSortLists(ClipMode mode, const Gfx3DRenderState& state, GeometryLists3D& lists);
bool Gfx3D_PolygonSortLess(u32 a, u32 b);
// The sort keys by polygon index (top or bottom), kept for savestates.
s64* Gfx3D_PolygonSortKeys(bool bottom);

// Frame flush and render start.
void Gfx3D_CmdSwapBuffers(u32 p);
void Gfx3D_FlushLists();
void Gfx3D_SwapLists();
void Gfx3D_StartFrameRender(bool skip);
bool Gfx3D_IsFlushPending();
u32 Gfx3D_GetListVertexCount();
u32 Gfx3D_GetListPolygonCount();
GeometryLists3D& Gfx3D_CurrentLists();
GeometryLists3D& Gfx3D_LatchedLists();

// Initialisation and reset.
void Gfx3D_Init();
void Gfx3D_Reset();
void Gfx3D_ResetGeometryState();
