/*
 * Carries the 3D engine's state to and from savestates. Saving starts with Gfx3D_PrepareStateSave,
 * which finishes a frame in flight and fills the shared mirror from the engine;
 * Gfx3D_SaveStateTable then writes the tagged fields, and Gfx3D_SaveLists the versioned vertex,
 * polygon, matrix stack and FIFO data. For loading, Gfx3D_LoadStateTable fills the mirror,
 * Gfx3D_LoadState puts the lists and stacks straight into the engine, and Gfx3D_ApplyLoadedState
 * moves the mirror into the engine, the render states and the current renderer. Fixed-point
 * numbers in the lists travel as floats and are bounded on the way back.
 */
#include "gfx3d/savestate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/MMU.h"
#include "core/gxfifo.h"
#include "core/io_registers.h"
#include "gfx3d/gfx3d.h"
#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "utils/chunk_table.h"
#include "utils/emufile.h"

namespace {
constexpr u32 SAVED_FRAME_BYTES = 256 * 192 * 4;

// The geometry-command state and the render-state words in the chunk-90 layout.
struct SaveMirror {
    u32 inBegin, textureImageParam, texturePaletteBase, matrixMode;
    // Holds one of the three staging matrices, the one g.multKind selects when saving; on load it
    // is copied into all three.
    s32 multStaging[16];
    s32 current[64];
    u8 load4x4Index, load4x3Index, mult4x4Index, mult4x3Index, mult3x3Index;
    s16 vertexPosition[4];
    u8 vtx16Pending;
    u32 currentPrimitive;
    s32 trans[4];
    u8 transIndex;
    s32 scale[4];
    u8 scaleIndex;
    u32 texT, texS;
    s32 texResultV, texResultU;
    // Neither captured nor applied here, as is the pipe group further down. They keep their tags
    // in the table, and what a load puts in them goes out again with the next save.
    u32 reserved[3];
    u32 flushPending;
    u32 boxTestIndex, posTestIndex;
    float posTest[4];
    s16 boxTestParams[6];
    u8 pipeHead, pipeTail, pipeSize, pipeCommands[4];
    u32 pipeParams[4];
    u8 vertexColor[4];
    u32 lightColor[4], lightVector[4];
    u16 diffuse, ambient, specular, emission;
    u32 renderRequested;
    u32 liveBits[8], liveFogShift, liveHighlight, liveWBuffer, liveManualSort;
    u8 liveAlphaRef;
    u32 liveClearColor, liveClearDepth, liveFogColor[4], liveFogOffset;
    u16 liveToon[32];
    u8 shininessStaging[128];
    // Saving stores the same value in both copies of each pair. Loading takes only
    // latchedSwapParam from these; the live value comes from the register.
    u32 latchedSwapParam, liveSwapParam;
    u32 latchedBits[8], latchedFogShift, latchedHighlight, latchedWBuffer, latchedManualSort;
    u8 latchedAlphaRef;
    u32 latchedClearColor, latchedClearDepth, latchedFogColor[4], latchedFogOffset;
    u16 latchedToon[32];
    u8 shininessTable[128];
    u32 latchedSwapParam2, liveSwapParam2;
    u32 viewportWord;
    u8 shininessIndex, stripOddPolygon;
    u32 primitiveVertexCount;
    u32 primitiveVertexIndices[4];
    u32 firstStripPolygon;
    u8 savedFrame[SAVED_FRAME_BYTES];
};
// The shared middle step between engine and stream: the field table points into it, so it must be
// filled before a table save and applied after a table load.
SaveMirror mirror;

// DISP3DCNT bits in the order of the GSET..GSEO fields: texture, alpha test, blending, anti-alias,
// edge marking, clear image, fog, fog alpha only.
constexpr u32 CONTROL_BITS[8] = {0, 2, 3, 4, 5, 14, 7, 6};

// F describes an array by element size and count, F1 a single object with count 1: GMCU becomes 4
// bytes x 64, GINB 4 bytes x 1.
#define F(tag, field)                                                                                        \
    { {tag[0], tag[1], tag[2], tag[3]}, sizeof(*(field)), sizeof(field) / sizeof(*(field)), (void*)(field) }
#define F1(tag, field)                                                                                       \
    { {tag[0], tag[1], tag[2], tag[3]}, sizeof(field), 1, (void*)&(field) }

// The table is built once and stores addresses, not values, so saving and loading see the present
// contents. Tags differ by case: GSET belongs to the live state, gSET to the latched one. GCTL,
// GPAT, GPAP and the FIFO tags point straight at engine data and skip the mirror.
const SaveChunkField* Fields(u32& count) {
    GeometryState& g = gfx3d.geo;
    SaveMirror& m = mirror;
    static const SaveChunkField fields[] = {
        F1("GCTL", liveRenderState.disp3dControl),
        F1("GPAT", g.polygonAttributesInForce),
        F1("GPAP", g.pendingPolygonAttributes),
        F1("GINB", m.inBegin),
        F1("GTFM", m.textureImageParam),
        F1("GTPA", m.texturePaletteBase),
        F1("GMOD", m.matrixMode),
        F("GMTM", m.multStaging),
        F("GMCU", m.current),
        F1("ML4I", m.load4x4Index),
        F1("ML3I", m.load4x3Index),
        F1("MM4I", m.mult4x4Index),
        F1("MM3I", m.mult4x3Index),
        F1("MMxI", m.mult3x3Index),
        F("GSCO", m.vertexPosition),
        F1("GCOI", m.vtx16Pending),
        F1("GVFM", m.currentPrimitive),
        F("GTRN", m.trans),
        F1("GTRI", m.transIndex),
        F("GSCA", m.scale),
        F1("GSCI", m.scaleIndex),
        F1("G_T_", m.texT),
        F1("G_S_", m.texS),
        F1("GL_T", m.texResultV),
        F1("GL_S", m.texResultU),
        F1("GLCM", m.reserved[0]),
        F1("GLIN", m.reserved[1]),
        F1("GLI2", m.reserved[2]),
        F1("GLSB", m.flushPending),
        F1("GLBT", m.boxTestIndex),
        F1("GLPT", m.posTestIndex),
        F("GLPC", m.posTest),
        F("GBTC", m.boxTestParams),
        F1("GFHE", gxFifo.head),
        F1("GFTA", gxFifo.tail),
        F1("GFSZ", gxFifo.size),
        F1("GFMS", gxFifo.matrixStackOpCount),
        F("GFCM", gxFifo.command),
        F("GFPM", gxFifo.parameter),
        F1("GPHE", m.pipeHead),
        F1("GPTA", m.pipeTail),
        F1("GPSZ", m.pipeSize),
        F("GPCM", m.pipeCommands),
        F("GPPM", m.pipeParams),
        F("GCOL", m.vertexColor),
        F("GLCO", m.lightColor),
        F("GLDI", m.lightVector),
        F1("GMDI", m.diffuse),
        F1("GMAM", m.ambient),
        F1("GMSP", m.specular),
        F1("GMEM", m.emission),
        F1("GDRP", m.renderRequested),
        F1("GSET", m.liveBits[0]),
        F1("GSEA", m.liveBits[1]),
        F1("GSEB", m.liveBits[2]),
        F1("GSEX", m.liveBits[3]),
        F1("GSEE", m.liveBits[4]),
        F1("GSEC", m.liveBits[5]),
        F1("GSEF", m.liveBits[6]),
        F1("GSEO", m.liveBits[7]),
        F1("GFSH", m.liveFogShift),
        F1("GSSH", m.liveHighlight),
        F1("GSWB", m.liveWBuffer),
        F1("GSSM", m.liveManualSort),
        F1("GSAR", m.liveAlphaRef),
        F1("GSCC", m.liveClearColor),
        F1("GSCD", m.liveClearDepth),
        F("GSFC", m.liveFogColor),
        F1("GSFO", m.liveFogOffset),
        F("GST4", m.liveToon),
        F("GSSU", m.shininessStaging),
        F1("GSAF", m.latchedSwapParam),
        F1("GSPF", m.liveSwapParam),
        F1("gSET", m.latchedBits[0]),
        F1("gSEA", m.latchedBits[1]),
        F1("gSEB", m.latchedBits[2]),
        F1("gSEX", m.latchedBits[3]),
        F1("gSEE", m.latchedBits[4]),
        F1("gSEC", m.latchedBits[5]),
        F1("gSEF", m.latchedBits[6]),
        F1("gSEO", m.latchedBits[7]),
        F1("gFSH", m.latchedFogShift),
        F1("gSSH", m.latchedHighlight),
        F1("gSWB", m.latchedWBuffer),
        F1("gSSM", m.latchedManualSort),
        F1("gSAR", m.latchedAlphaRef),
        F1("gSCC", m.latchedClearColor),
        F1("gSCD", m.latchedClearDepth),
        F("gSFC", m.latchedFogColor),
        F1("gSFO", m.latchedFogOffset),
        F("gST4", m.latchedToon),
        F("gSSU", m.shininessTable),
        F1("gSAF", m.latchedSwapParam2),
        F1("gSPF", m.liveSwapParam2),
        F1("GSVP", m.viewportWord),
        F1("GSSI", m.shininessIndex),
        F1("GTST", m.stripOddPolygon),
        F1("GTVC", m.primitiveVertexCount),
        F("GTVM", m.primitiveVertexIndices),
        F1("GTVF", m.firstStripPolygon),
        F("G3CX", m.savedFrame),
    };
    static_assert(sizeof(fields) / sizeof(fields[0]) == 101);
    count = 101;
    return fields;
}
#undef F
#undef F1

// A float from outside data as a bounded integer: NaN and infinities become 0.
s32 FromFloat(float f, float scale) {
    // For example, 1.5 at scale 4096 gives 6144. The limits are tested before rounding because a
    // value that does not fit has no usable lround result.
    const double v = (double)f * scale;
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0) return 0x7FFFFFFF;
    if (v <= -2147483648.0) return (s32)0x80000000u;
    return (s32)std::lround(v);
}

// Stores the shown picture as 256 x 192 RGBA8888. The native-size buffer is preferred; otherwise
// one pixel is taken from each block of the larger picture. With no picture at all the frame stays
// zero.
void CaptureFrame() {
    std::memset(mirror.savedFrame, 0, SAVED_FRAME_BYTES);
    Renderer3D* r = currentRenderer3D;
    const u32* native = r ? r->GetNativeReadBuffer32() : nullptr;
    const u32* src = native ? native : r ? r->GetReadBuffer32() : nullptr;
    if (!src) return;
    const u64 sx = native ? 1 : r->width / 256, sy = native ? 1 : r->height / 192;
    const u64 rowPixels = native ? 256 : r->width;
    const bool from6665 = r->outputFormat != PIXEL_FORMAT_RGBA8888;
    for (u32 y = 0; y < 192; ++y)
        for (u32 x = 0; x < 256; ++x) {
            // At 1024 x 768, sx and sy are 4, so pixel (10, 5) comes from index 5 * 4 * 1024 + 10
            // * 4 = 20520.
            u32 p = src[(u64)y * sy * rowPixels + (u64)x * sx];
            if (from6665) Gfx3D_ConvertColor6665To8888(&p, &p, 1);
            WriteLE32(mirror.savedFrame, 4 * (y * 256 + x), p);
        }
}

void CaptureGeometry() {
    const GeometryState& g = gfx3d.geo;
    SaveMirror& m = mirror;
    m.inBegin = g.inBegin;
    m.textureImageParam = g.textureImageParam;
    m.texturePaletteBase = g.texturePaletteBase;
    m.matrixMode = g.matrixMode;
    const u32 kind = g.multKind <= 2 ? g.multKind : 0;
    std::memcpy(m.multStaging, g.multStaging[kind], sizeof m.multStaging);
    for (int i = 0; i < 4; ++i)
        std::memcpy(m.current + 16 * i, g.matrix[i], 64);
    m.load4x4Index = (u8)g.loadIndex[0];
    m.load4x3Index = (u8)g.loadIndex[1];
    m.mult4x4Index = (u8)g.multIndex[0];
    m.mult4x3Index = (u8)g.multIndex[1];
    m.mult3x3Index = (u8)g.multIndex[2];
    for (int i = 0; i < 3; ++i)
        m.vertexPosition[i] = g.vertexPosition[i];
    m.vertexPosition[3] = 0;
    m.vtx16Pending = g.vtx16HighHalfPending;
    m.currentPrimitive = g.currentPrimitive;
    for (int i = 0; i < 3; ++i) {
        m.trans[i] = g.transStaging[i];
        m.scale[i] = g.scaleStaging[i];
    }
    m.trans[3] = m.scale[3] = 0;
    m.transIndex = (u8)g.transIndex;
    m.scaleIndex = (u8)g.scaleIndex;
    // Stored without sign extension: -1 becomes 0xFFFF, and the cast to s16 in ApplyGeometry turns
    // it back into -1.
    m.texS = (u16)g.texCoord[0];
    m.texT = (u16)g.texCoord[1];
    m.texResultU = g.texCoordResult[0];
    m.texResultV = g.texCoordResult[1];
    m.boxTestIndex = g.boxTestParamIndex;
    m.posTestIndex = g.posTestParamIndex;
    for (int i = 0; i < 4; ++i)
        m.posTest[i] = (float)g.posTestVector[i] / 4096.0f;
    std::memcpy(m.boxTestParams, g.boxTestParams, sizeof m.boxTestParams);
    std::memcpy(m.vertexColor, g.vertexColor, 4);
    std::memcpy(m.lightColor, g.lightColor, sizeof m.lightColor);
    std::memcpy(m.lightVector, g.lightVectorWord, sizeof m.lightVector);
    m.diffuse = g.diffuseColor;
    m.ambient = g.ambientColor;
    m.specular = g.specularColor;
    m.emission = g.emissionColor;
    std::memcpy(m.shininessStaging, g.shininessStaging, 128);
    std::memcpy(m.shininessTable, g.shininessTable, 128);
    m.viewportWord = g.viewportWord;
    m.shininessIndex = g.shininessIndex;
    m.stripOddPolygon = g.stripOddPolygon;
    m.primitiveVertexCount = (u32)g.primitiveVertexCount;
    for (int i = 0; i < 4; ++i)
        m.primitiveVertexIndices[i] = g.primitiveVertexIndices[i];
    m.firstStripPolygon = g.firstStripPolygon;
}

// References to one half of the mirror, live or latched, so that CaptureRenderState can fill
// either.
struct StateWords {
    u32* bits;
    u32 &fogShift, &highlight, &wBuffer, &manualSort;
    u8& alphaRef;
    u32 &clearColor, &clearDepth, *fogColor, &fogOffset;
    u16* toon;
};

void CaptureRenderState(const Gfx3DRenderState& s, const StateWords& w) {
    // Unpacks single bits into words of 0 or 1; entry 5, for instance, takes bit 14. Highlight is
    // not in CONTROL_BITS and gets its own word.
    for (int i = 0; i < 8; ++i)
        w.bits[i] = (s.disp3dControl >> CONTROL_BITS[i]) & 1;
    w.fogShift = s.fogShift;
    w.highlight = (s.disp3dControl >> 1) & 1;
    w.wBuffer = (s.swapBuffersParam >> 1) & 1;
    w.manualSort = s.swapBuffersParam & 1;
    w.alphaRef = s.alphaTestRef;
    w.clearColor = s.clearColor;
    w.clearDepth = s.clearDepth;
    // The format has four fog color words; all get the same value, and loading reads the first.
    for (int i = 0; i < 4; ++i)
        w.fogColor[i] = s.fogColor;
    w.fogOffset = s.fogOffset;
    std::memcpy(w.toon, s.toonTable, sizeof s.toonTable);
}

// Initialised by position: the order must match StateWords, as two swapped u32 references would
// still compile.
StateWords LiveWords() {
    SaveMirror& m = mirror;
    return {m.liveBits,       m.liveFogShift,  m.liveHighlight,  m.liveWBuffer,
            m.liveManualSort, m.liveAlphaRef,  m.liveClearColor, m.liveClearDepth,
            m.liveFogColor,   m.liveFogOffset, m.liveToon};
}
StateWords LatchedWords() {
    SaveMirror& m = mirror;
    return {m.latchedBits,       m.latchedFogShift,  m.latchedHighlight,  m.latchedWBuffer,
            m.latchedManualSort, m.latchedAlphaRef,  m.latchedClearColor, m.latchedClearDepth,
            m.latchedFogColor,   m.latchedFogOffset, m.latchedToon};
}

// Moves the loaded mirror into the geometry engine. Loaded numbers may be anything, so counters
// and modes are masked or replaced by 0 before they are stored, and flags are reduced to true or
// false.
void ApplyGeometry() {
    GeometryState& g = gfx3d.geo;
    const SaveMirror& m = mirror;
    g.inBegin = m.inBegin != 0;
    g.textureImageParam = m.textureImageParam;
    // The top two bits of the texture parameter, kept apart in the engine but not saved
    // separately; 0xC0000000 gives 3.
    g.texCoordSource = m.textureImageParam >> 30;
    g.texturePaletteBase = m.texturePaletteBase;
    g.matrixMode = m.matrixMode & 3;
    // The state does not record which kind the staged words belong to, so each staging matrix gets
    // them and the command that continues finds its own.
    for (auto& staging : g.multStaging)
        std::memcpy(staging, m.multStaging, sizeof m.multStaging);
    for (int i = 0; i < 4; ++i)
        std::memcpy(g.matrix[i], m.current + 16 * i, 64);
    // Staging counters index 16-element arrays; the 3x3 form ends at 12.
    g.loadIndex[0] = m.load4x4Index & 15;
    g.loadIndex[1] = m.load4x3Index & 15;
    g.multIndex[0] = m.mult4x4Index & 15;
    g.multIndex[1] = m.mult4x3Index & 15;
    g.multIndex[2] = m.mult3x3Index < 12 ? m.mult3x3Index : 0;
    for (int i = 0; i < 3; ++i)
        g.vertexPosition[i] = m.vertexPosition[i];
    g.vtx16HighHalfPending = m.vtx16Pending != 0;
    g.currentPrimitive = m.currentPrimitive & 3;
    for (int i = 0; i < 3; ++i) {
        g.transStaging[i] = m.trans[i];
        g.scaleStaging[i] = m.scale[i];
    }
    g.transIndex = m.transIndex < 3 ? m.transIndex : 0;
    g.scaleIndex = m.scaleIndex < 3 ? m.scaleIndex : 0;
    g.texCoord[0] = (s16)m.texS;
    g.texCoord[1] = (s16)m.texT;
    g.texCoordResult[0] = m.texResultU;
    g.texCoordResult[1] = m.texResultV;
    // Each box-test parameter word fills two entries, so the index must be even: 5 becomes 4, and
    // 6 or more restarts at 0.
    g.boxTestParamIndex = (u8)(m.boxTestIndex < 6 ? m.boxTestIndex & 6 : 0);
    g.posTestParamIndex = (u8)(m.posTestIndex & 2);
    for (int i = 0; i < 4; ++i)
        g.posTestVector[i] = FromFloat(m.posTest[i], 4096.0f);
    std::memcpy(g.boxTestParams, m.boxTestParams, sizeof g.boxTestParams);
    for (int i = 0; i < 3; ++i)
        g.vertexColor[i] = m.vertexColor[i] & 0x1F;
    g.vertexColor[3] = 0;
    // The packed form is rebuilt from the three 5-bit parts: red 31, green 0 and blue 1 give 31 +
    // 1024 = 1055.
    g.vertexColor15 = (u32)g.vertexColor[0] | (u32)g.vertexColor[1] << 5 | (u32)g.vertexColor[2] << 10;
    g.vertexColorChanged = true;
    std::memcpy(g.lightColor, m.lightColor, sizeof g.lightColor);
    std::memcpy(g.lightVectorWord, m.lightVector, sizeof g.lightVectorWord);
    g.diffuseColor = m.diffuse;
    g.ambientColor = m.ambient;
    g.specularColor = m.specular;
    g.emissionColor = m.emission;
    std::memcpy(g.shininessStaging, m.shininessStaging, 128);
    std::memcpy(g.shininessTable, m.shininessTable, 128);
    // The comparison has to come before the assignment, or a changed viewport would go unnoticed.
    if (m.viewportWord != g.viewportWord) g.viewportChanged = true;
    g.viewportWord = m.viewportWord;
    // Keeps the index a multiple of 4 below 128, so a four-byte write stays inside the table: 0x7F
    // becomes 124.
    g.shininessIndex = m.shininessIndex & 0x7C;
    g.stripOddPolygon = m.stripOddPolygon != 0;
    g.primitiveVertexCount = m.primitiveVertexCount < 4 ? m.primitiveVertexCount : 0;
    for (int i = 0; i < 4; ++i)
        g.primitiveVertexIndices[i] = (u16)m.primitiveVertexIndices[i];
    g.firstStripPolygon = m.firstStripPolygon != 0;
    g.texCoordChanged = true;
}

// Edge colors and the fog table have no tags in the table chunk, so both states take them from the
// I/O registers, which must be restored by then.
void ApplyRenderStateTables(Gfx3DRenderState& s) {
    for (u32 i = 0; i < EDGE_COLOR_COUNT; ++i)
        s.edgeColors[i] = ReadLE16(mmu.arm9Io, REG_EDGE_COLOR + 2 * i);
    for (u32 i = 0; i < FOG_TABLE_SIZE; ++i)
        s.fogTable[i] = mmu.arm9Io[REG_FOG_TABLE + i] & FOG_TABLE_ENTRY_MASK;
}

// Float fields of chunk 91: unreadable as 0.
float ReadFloat(EMUFILE& is) {
    u32 w = 0;
    if (!is.ReadU32(w)) return 0.0f;
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
void WriteFloat(EMUFILE& os, float f) {
    u32 w;
    std::memcpy(&w, &f, 4);
    os.WriteU32(w);
}
void ReadS32Into(EMUFILE& is, s32& v) {
    s32 t;
    if (is.ReadS32(t)) v = t;
}
} // namespace

// Has to run before Gfx3D_SaveStateTable, which writes from the mirror this fills. A frame in
// flight is finished first, or the captured picture would be an older one. renderStarted stays
// set, so the usual completion still takes place later.
void Gfx3D_PrepareStateSave() {
    Renderer3D* r = currentRenderer3D;
    if (r && r->renderStarted) {
        r->WaitForFrame();
        r->FlushFrame(true, true);
    }
    CaptureFrame();
    CaptureGeometry();
    mirror.flushPending = gfx3d.flushPending;
    mirror.renderRequested = gfx3d.renderRequested;
    CaptureRenderState(liveRenderState, LiveWords());
    CaptureRenderState(latchedRenderState, LatchedWords());
    mirror.latchedSwapParam = mirror.latchedSwapParam2 = latchedRenderState.swapBuffersParam;
    mirror.liveSwapParam = mirror.liveSwapParam2 = liveRenderState.swapBuffersParam;
}

void Gfx3D_SaveStateTable(EMUFILE& os) {
    // The command ring goes into chunk 91 by its used part; the reader still knows the whole
    // ring's fields, so older states load.
    static const std::vector<SaveChunkField> written = [] {
        u32 count;
        const SaveChunkField* fields = Fields(count);
        std::vector<SaveChunkField> out;
        // Tags have four characters and no terminator, hence memcmp. Leaving out the two ring
        // arrays takes 101 fields to 99.
        for (u32 i = 0; i < count; ++i)
            if (std::memcmp(fields[i].tag, "GFCM", 4) != 0 && std::memcmp(fields[i].tag, "GFPM", 4) != 0)
                out.push_back(fields[i]);
        return out;
    }();
    Savestate_WriteTableFields(os, written.data(), (u32)written.size());
}

bool Gfx3D_LoadStateTable(EMUFILE& is, u32 size) {
    u32 count;
    const SaveChunkField* fields = Fields(count);
    // The result is only returned at the end: the FIFO bounds below apply after a failed read too,
    // since part of the fields may have changed.
    const bool ok = Savestate_ReadTableChunk(is, size, fields, count);
    // The ring positions and counts index the FIFO arrays.
    gxFifo.head %= GXFIFO_CAPACITY;
    gxFifo.tail %= GXFIFO_CAPACITY;
    if (gxFifo.size > GXFIFO_CAPACITY) gxFifo.size = GXFIFO_CAPACITY;
    if (gxFifo.matrixStackOpCount > gxFifo.size) gxFifo.matrixStackOpCount = gxFifo.size;
    return ok;
}

// Writes each section in the order Gfx3D_LoadState reads it; a section may only be added at the
// end, under a higher version.
void Gfx3D_SaveLists(EMUFILE& os) {
    const GeometryLists3D& l = Gfx3D_CurrentLists();
    const GeometryState& g = gfx3d.geo;
    os.WriteU32(GFX3D_LISTS_VERSION);
    const u32 n = (u32)std::min<u64>(l.vertexListCount, VERTEX_LIST_CAPACITY);
    os.WriteU32(n);
    for (u32 i = 0; i < n; ++i) {
        const Vertex3D& v = l.vertexList[i];
        // Positions use 4096 as one and texture coordinates 16, so x = 6144 goes out as 1.5 and u
        // = 24 as 1.5 as well.
        WriteFloat(os, (float)v.x / 4096.0f);
        WriteFloat(os, (float)v.y / 4096.0f);
        WriteFloat(os, (float)v.z / 4096.0f);
        WriteFloat(os, (float)v.w / 4096.0f);
        WriteFloat(os, (float)v.u / 16.0f);
        WriteFloat(os, (float)v.v / 16.0f);
        // The color goes out twice, as bytes and as floats; loading uses the bytes and reads past
        // the floats.
        os.Write(v.color, 3);
        for (int k = 0; k < 3; ++k)
            WriteFloat(os, (float)v.color[k]);
    }
    const u32 p = (u32)std::min<u64>(l.polygonListCount, POLYGON_LIST_CAPACITY);
    os.WriteU32(p);
    for (u32 i = 0; i < p; ++i) {
        const Polygon3D& poly = l.polygonList[i];
        os.WriteU32(poly.vertexCount);
        for (u16 idx : poly.vertexIndices)
            os.WriteU16(idx);
        os.WriteU32(poly.polygonAttributes);
        os.WriteU32(poly.textureParameters);
        os.WriteU32(poly.texturePalette);
        os.WriteU32(gfx3d.polygonViewportRegister[i]);
        WriteFloat(os, (float)Gfx3D_PolygonSortKeys(false)[i] / 4096.0f);
        WriteFloat(os, (float)Gfx3D_PolygonSortKeys(true)[i] / 4096.0f);
    }
    os.WriteU32(g.projectionLevel);
    for (s32 v : g.projectionStack)
        os.WriteS32(v);
    os.WriteU32(g.positionLevel);
    for (const auto& m : g.positionStack)
        for (s32 v : m)
            os.WriteS32(v);
    os.WriteU32(g.directionLevel);
    for (const auto& m : g.directionStack)
        for (s32 v : m)
            os.WriteS32(v);
    os.WriteU32(g.textureLevel);
    for (s32 v : g.textureStack)
        os.WriteS32(v);
    os.WriteU32(2);
    os.WriteU32(gxFifo.packedCommands);
    os.WriteU32(gxFifo.paramsRemaining);
    for (u32 i = 0; i < 4; ++i) {
        // Half vectors are updated lazily. Stale ones are computed now, since loading marks all of
        // them as up to date.
        if (gfx3d.geo.halfVectorStale[i]) Gfx3D_UpdateHalfVector(i);
    }
    for (const auto& d : g.lightDirection)
        for (s32 v : d)
            os.WriteS32(v);
    // Stored with the sign turned, 5 as -5, and turned back on load. The unsigned subtraction also
    // copes with the lowest s32, whose negation would overflow.
    for (const auto& h : g.halfVector)
        for (s32 v : h)
            os.WriteS32((s32)(0u - (u32)v));
    // The queued commands from the head, commands then parameters, each in at most two runs.
    const u32 head = gxFifo.head % GXFIFO_CAPACITY, size = std::min(gxFifo.size, GXFIFO_CAPACITY);
    // With the head two slots before the end and 5 entries queued, first is 2 and the other 3 come
    // from slot 0. Unless the ring wraps, the second run is empty.
    const u32 first = std::min(size, GXFIFO_CAPACITY - head);
    os.WriteU32(head);
    os.WriteU32(size);
    os.Write(gxFifo.command + head, first);
    os.Write(gxFifo.command, size - first);
    os.Write(gxFifo.parameter + head, 4 * first);
    os.Write(gxFifo.parameter, 4 * (size - first));
}

// Each version adds a section: 1 the lists, 2 the matrix stacks, 3 the packed command, 4 the light
// vectors, 5 the queued commands. Sections an older state lacks leave the engine's values as they
// are, and a version newer than this code knows is refused.
bool Gfx3D_LoadState(EMUFILE& is, u32 size) {
    u32 version = 0;
    if (!is.ReadU32(version) || version > GFX3D_LISTS_VERSION) return false;
    // A chunk of eight bytes is taken as version 0, so no section is read from it.
    if (size == 8) version = 0;
    Renderer3D* r = currentRenderer3D;
    // The renderer may still be drawing from the lists, so it has to finish before they are
    // overwritten. Neither output is asked for.
    if (r && r->renderStarted) {
        r->WaitForFrame();
        r->FlushFrame(false, false);
    }
    Gfx3D_LatchDisp3dControl();
    // Computed here again because Gfx3D_LatchDisp3dControl returns early when the loaded control
    // word already equals the register, which would leave the fog shift from before the load.
    const u32 shift = (liveRenderState.disp3dControl >> 8) & 0xF;
    liveRenderState.fogShift = (u8)(shift > 10 ? 11 : shift);
    GeometryLists3D& cur = Gfx3D_CurrentLists();
    // The list not in use gets the same contents, so it does not matter which one is drawn after
    // the load.
    GeometryLists3D& other = gfx3d.lists[(gfx3d.currentListIndex ^ 1) & 1];
    if (version >= 1) {
        u32 n = 0;
        is.ReadU32(n);
        // Vertices beyond the list's capacity are read and dropped.
        const u32 kept = n < VERTEX_LIST_CAPACITY ? n : VERTEX_LIST_CAPACITY;
        for (u32 i = 0; i < n && !is.Fail(); ++i) {
            Vertex3D v{};
            v.x = FromFloat(ReadFloat(is), 4096.0f);
            v.y = FromFloat(ReadFloat(is), 4096.0f);
            v.z = FromFloat(ReadFloat(is), 4096.0f);
            v.w = FromFloat(ReadFloat(is), 4096.0f);
            v.u = FromFloat(ReadFloat(is), 16.0f);
            v.v = FromFloat(ReadFloat(is), 16.0f);
            if (is.Read(v.color, 3) != 3) v.color[0] = v.color[1] = v.color[2] = 0;
            for (int k = 0; k < 3; ++k)
                ReadFloat(is);
            if (i < kept) cur.vertexList[i] = other.vertexList[i] = v;
        }
        cur.vertexListCount = other.vertexListCount = kept;
        u32 p = 0;
        is.ReadU32(p);
        const u32 keptP = p < POLYGON_LIST_CAPACITY ? p : POLYGON_LIST_CAPACITY;
        for (u32 i = 0; i < p && !is.Fail(); ++i) {
            Polygon3D poly{};
            u32 vc = 3, attr = 0, tex = 0, pal = 0, vp = 0;
            is.ReadU32(vc);
            for (u16& idx : poly.vertexIndices)
                is.ReadU16(idx);
            is.ReadU32(attr);
            is.ReadU32(tex);
            is.ReadU32(pal);
            is.ReadU32(vp);
            // Declarators are initialised from left to right, so the top key is read before the
            // bottom one, as they were written.
            const s64 top = FromFloat(ReadFloat(is), 4096.0f), bottom = FromFloat(ReadFloat(is), 4096.0f);
            if (i >= keptP) continue;
            // Only triangles and quadrilaterals exist; their indices must name loaded vertices.
            poly.vertexCount = vc == 4 ? 4 : 3;
            for (u16& idx : poly.vertexIndices)
                if (idx >= kept) idx = 0;
            poly.polygonAttributes = attr;
            poly.textureParameters = tex;
            poly.texturePalette = pal;
            poly.viewport = Gfx3D_DecodeViewport(vp);
            gfx3d.polygonViewportRegister[i] = vp;
            Gfx3D_PolygonSortKeys(false)[i] = top;
            Gfx3D_PolygonSortKeys(true)[i] = bottom;
            cur.polygonList[i] = other.polygonList[i] = poly;
        }
        // Replaced indices point at vertex 0, which does not exist when no vertex was kept; then
        // no polygon is kept either.
        cur.polygonListCount = other.polygonListCount = kept == 0 ? 0 : keptP;
    }
    GeometryState& g = gfx3d.geo;
    if (version >= 2) {
        // Stores the masked level but returns the unmasked word, which serves as the next level's
        // default. With mask 63, a stored 64 becomes 0 and 64 is returned.
        auto level = [&](u8& dst, u32 prev, u32 mask) {
            u32 v = prev;
            is.ReadU32(v);
            dst = (u8)(v & mask);
            return v;
        };
        u32 prev = level(g.projectionLevel, 0, 1);
        for (s32& v : g.projectionStack)
            ReadS32Into(is, v);
        prev = level(g.positionLevel, prev, 63);
        for (auto& m : g.positionStack)
            for (s32& v : m)
                ReadS32Into(is, v);
        prev = level(g.directionLevel, prev, 63);
        for (auto& m : g.directionStack)
            for (s32& v : m)
                ReadS32Into(is, v);
        level(g.textureLevel, prev, 1);
        for (s32& v : g.textureStack)
            ReadS32Into(is, v);
    }
    if (version >= 3) {
        u32 packedVersion = 0, packed = 0, pending = 0;
        is.ReadU32(packedVersion);
        if (packedVersion == 2 && is.ReadU32(packed) && is.ReadU32(pending)) {
            gxFifo.packedCommands = packed;
            // No command takes more than 32 parameter words.
            gxFifo.paramsRemaining = pending <= 32 ? pending : 0;
        }
    }
    if (version >= 4) {
        for (auto& d : g.lightDirection)
            for (s32& v : d)
                ReadS32Into(is, v);
        for (auto& h : g.halfVector) {
            for (s32& v : h)
                ReadS32Into(is, v);
            for (s32& v : h)
                v = (s32)(0u - (u32)v);
        }
        for (bool& stale : g.halfVectorStale)
            stale = false;
    }
    if (version >= 5) {
        u32 head = 0, count = 0;
        if (!is.ReadU32(head) || !is.ReadU32(count) || head >= GXFIFO_CAPACITY || count > GXFIFO_CAPACITY)
            return false;
        const u32 first = std::min(count, GXFIFO_CAPACITY - head);
        // The same two runs as in Gfx3D_SaveLists; || evaluates left to right, which keeps the
        // reads in that order.
        if (is.Read(gxFifo.command + head, first) != first ||
            is.Read(gxFifo.command, count - first) != count - first ||
            is.Read(gxFifo.parameter + head, 4 * first) != 4 * first ||
            is.Read(gxFifo.parameter, 4 * (count - first)) != 4 * (count - first))
            return false;
        // The ring's positions change only after all four runs were read. An empty and a full ring
        // both have tail equal to head; size tells them apart.
        gxFifo.head = head;
        gxFifo.size = count;
        gxFifo.tail = (head + count) % GXFIFO_CAPACITY;
        if (gxFifo.matrixStackOpCount > count) gxFifo.matrixStackOpCount = count;
    }
    return true;
}

// Finishes a load: needs the mirror filled by Gfx3D_LoadStateTable and the I/O registers restored,
// as both are read here.
void Gfx3D_ApplyLoadedState() {
    // A renderer chosen before the load (taken at the next render start otherwise) is made now:
    // the restored picture goes to the renderer that shows the coming frames.
    if (gpuCore) gpuCore->ApplyPending3DRendererChange();
    if (currentRenderer3D) {
        // Static to keep 196608 bytes off the stack. The copy also gives LoadFramebuffer properly
        // aligned words it may write to, with the mirror untouched.
        static u32 frame[256 * 192];
        std::memcpy(frame, mirror.savedFrame, sizeof frame);
        currentRenderer3D->LoadFramebuffer(frame, true);
    }
    ApplyGeometry();
    gfx3d.flushPending = mirror.flushPending != 0;
    gfx3d.renderRequested = mirror.renderRequested != 0;
    const SaveMirror& m = mirror;
    Gfx3DRenderState& live = liveRenderState;
    live.disp3dControl = ReadLE16(mmu.arm9Io, REG_DISP3DCNT);
    const u32 shift = (live.disp3dControl >> 8) & 0xF;
    live.fogShift = (u8)(shift > 10 ? 11 : shift);
    live.swapBuffersParam = ReadLE32(mmu.arm9Io, REG_SWAP_BUFFERS);
    live.clearColor = m.liveClearColor;
    live.clearDepth = m.liveClearDepth & 0xFFFFFF;
    live.fogColor = m.liveFogColor[0];
    live.fogOffset = (u16)(m.liveFogOffset & FOG_OFFSET_MASK);
    live.alphaTestRef = m.liveAlphaRef & ALPHA_TEST_REF_MASK;
    std::memcpy(live.toonTable, m.liveToon, sizeof live.toonTable);
    ApplyRenderStateTables(live);
    Gfx3DRenderState& lat = latchedRenderState;
    // Rebuilt from single bits; highlight is added apart because CONTROL_BITS lacks it. Texture,
    // highlight and fog on give 1 + 2 + 0x80 = 0x83.
    lat.disp3dControl = (m.latchedHighlight ? 1u << 1 : 0);
    for (int i = 0; i < 8; ++i)
        if (m.latchedBits[i]) lat.disp3dControl |= 1u << CONTROL_BITS[i];
    // The rebuilt control word has no shift bits, so the shift is restored from its own field,
    // limited to 11.
    lat.fogShift = (u8)(m.latchedFogShift <= 11 ? m.latchedFogShift : 11);
    lat.clearColor = m.latchedClearColor;
    lat.clearDepth = m.latchedClearDepth & 0xFFFFFF;
    lat.fogColor = m.latchedFogColor[0];
    lat.fogOffset = (u16)(m.latchedFogOffset & FOG_OFFSET_MASK);
    lat.alphaTestRef = m.latchedAlphaRef & ALPHA_TEST_REF_MASK;
    lat.swapBuffersParam = m.latchedSwapParam;
    std::memcpy(lat.toonTable, m.latchedToon, sizeof lat.toonTable);
    ApplyRenderStateTables(lat);
}
