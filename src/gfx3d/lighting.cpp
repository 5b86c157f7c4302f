// Vertex colour, lighting and material; texture coordinates and texture parameters.
#include <cmath>

#include "gfx3d/gfx3d.h"

namespace {
// Keeps the colour, material, light and texture-coordinate state that vertices draw on. Colour and
// normal commands both end in vertexColor, and the normal command evaluates the enabled lights at
// once with the material, light and direction-matrix state of that moment. Work is avoided through
// flags: vertexColorChanged and texCoordChanged are raised when a result may differ, and a half
// vector is rebuilt only when a lit normal first needs it. Texture coordinates are generated
// separately from one of four sources.
GeometryState& G() {
    return gfx3d.geo;
}

VL_FORCEINLINE s32 SignedField10x8(u32 p, u32 shift) {
    // The left shift drops the bits above the field and the arithmetic right shift extends its
    // sign; times 8 turns 9 fraction bits into 12. Thus 0x1FF gives 4088 and 0x200 gives -4096.
    return ((s32)(p << (22 - shift)) >> 22) * 8;
}

struct Rgb5 {
    s32 r, g, b;
};
VL_FORCEINLINE Rgb5 Channels(u32 c) {
    return {(s32)(c & 0x1F), (s32)((c >> 5) & 0x1F), (s32)((c >> 10) & 0x1F)};
}

void SetVertexColorFromWord(u32 p) {
    GeometryState& g = G();
    // This shortcut holds only while vertexColor15 matches vertexColor, so code that writes one
    // must write the other.
    if ((p & 0x7FFF) == g.vertexColor15) return;
    g.vertexColor15 = p & 0x7FFF;
    g.vertexColor[0] = (u8)(p & 0x1F);
    g.vertexColor[1] = (u8)((p >> 5) & 0x1F);
    g.vertexColor[2] = (u8)((p >> 10) & 0x1F);
    g.vertexColorChanged = true;
}

VL_FORCEINLINE s32 Dot3Shift12(const s32* a, const s32* b) {
    // The products are added unsigned so that an overflowing sum wraps instead of being undefined.
    const u64 s = (u64)((s64)a[0] * b[0]) + (u64)((s64)a[1] * b[1]) + (u64)((s64)a[2] * b[2]);
    return (s32)((s64)s >> 12);
}
} // namespace

void Gfx3D_CmdColor(u32 p) {
    SetVertexColorFromWord(p);
}

void Gfx3D_CmdNormal(u32 p) {
    GeometryState& g = G();
    g.normalVector[0] = SignedField10x8(p, 0);
    g.normalVector[1] = SignedField10x8(p, 10);
    g.normalVector[2] = SignedField10x8(p, 20);
    g.normalVector[3] = FX_ONE;
    // Source 2 builds the coordinate from the normal, so the previous result is stale.
    if (g.texCoordSource == 2) g.texCoordChanged = true;

    // The transform works on a copy because source 2 needs the untransformed normal later.
    s32 n[4] = {g.normalVector[0], g.normalVector[1], g.normalVector[2], g.normalVector[3]};
    Matrix_MultVec3x3(g.matrix[2], n);

    const Rgb5 d = Channels(g.diffuseColor), a = Channels(g.ambientColor), s = Channels(g.specularColor),
               e = Channels(g.emissionColor);
    // 64-bit: the diffuse level of a light through a large matrix reaches 2^31.
    s64 sum[3] = {e.r, e.g, e.b};
    const s32 dc[3] = {d.r, d.g, d.b}, ac[3] = {a.r, a.g, a.b}, sc[3] = {s.r, s.g, s.b};
    for (u32 i = 0; i < 4; ++i) {
        // The low four polygon attribute bits enable the lights one by one.
        if (!(g.polygonAttributesInForce & (1u << i))) continue;
        const Rgb5 l = Channels(g.lightColor[i]);
        const s32 lc[3] = {l.r, l.g, l.b};
        // A negative product means the light travels against the normal and so hits the surface; a
        // positive one gives no diffuse light.
        const s32 t = Dot3Shift12(g.lightDirection[i], n);
        const s64 diffuse = t < 0 ? -(s64)t : 0;
        if (g.halfVectorStale[i]) Gfx3D_UpdateHalfVector(i);
        const s32 h = Dot3Shift12(g.halfVector[i], n);
        s32 specular = 0;
        // This is 2cos² - 1 with 12 fraction bits. h = 4096 gives 4096, clamped to 4095; h = 2896
        // gives 2 * 2047 - 4096 = -2, clamped to 0.
        if (h > 0) specular = (s32)((((s64)h * h) >> 12) * 2 - 4096);
        specular = specular < 0 ? 0 : specular > 4095 ? 4095 : specular;
        // Bit 15 of the specular colour selects the table. The clamp above keeps the index within
        // 0-127: 4095 >> 5 = 127, and an entry of 255 becomes level 4080.
        if (g.specularColor & 0x8000) specular = g.shininessTable[specular >> 5] * 16;
        // Shifting by 17 removes 12 fraction bits and 5 bits of colour scale. Full specular gives
        // 31 * 31 * 4095 >> 17 = 30, and full ambient 961 >> 5 = 30.
        for (int c = 0; c < 3; ++c)
            sum[c] += ((sc[c] * lc[c] * specular) >> 17) + ((ac[c] * lc[c]) >> 5) +
                      (((s64)dc[c] * lc[c] * diffuse) >> 17);
    }
    u8 color[4];
    for (int c = 0; c < 3; ++c)
        color[c] = (u8)(sum[c] > 31 ? 31 : sum[c] < 0 ? 0 : sum[c]);
    color[3] = 0;
    if (color[0] == g.vertexColor[0] && color[1] == g.vertexColor[1] && color[2] == g.vertexColor[2] &&
        g.vertexColor[3] == 0)
        return;
    for (int c = 0; c < 4; ++c)
        g.vertexColor[c] = color[c];
    // Kept in step so that a later colour command is compared with the lit colour, not with the
    // last colour word.
    g.vertexColor15 = (u32)color[0] | (u32)color[1] << 5 | (u32)color[2] << 10;
    g.vertexColorChanged = true;
}

// Adds the view line (0, 0, -4096) to the light direction, scales the sum to unit length and
// negates it. For direction (0, 0, -4096), hz is -8192, q is 16384 and m is 128, so the stored z
// is 4096.
void Gfx3D_UpdateHalfVector(u32 light) {
    GeometryState& g = G();
    // 64-bit until stored: the direction's z less one, and the negations, leave 32 bits at the
    // ends of the range; the stored words keep their low 32 bits.
    s64 x = g.lightDirection[light][0], y = g.lightDirection[light][1],
        hz = (s64)g.lightDirection[light][2] - 4096, w = g.lightDirection[light][3];
    const u64 q64 = (u64)(x * x) + (u64)(y * y) + (u64)(hz * hz);
    const s32 q = (s32)((s64)q64 >> 12);
    // q has 12 fraction bits and its root 6, which is why the components are multiplied by 64
    // before the division. A light along +z cancels the view line; m is then 0 and the division is
    // skipped.
    const s32 m = q > 0 ? (s32)std::sqrt((double)q) : 0;
    const s32 m64 = (s32)((u32)m * 64);
    if (m64 != 0 && m != 0) {
        x = (x * 64) / m;
        y = (y * 64) / m;
        hz = (hz * 64) / m;
        w = (w * 64) / m;
    }
    g.halfVector[light][0] = (s32)-x;
    g.halfVector[light][1] = (s32)-y;
    g.halfVector[light][2] = (s32)-hz;
    g.halfVector[light][3] = (s32)-w;
    g.halfVectorStale[light] = false;
}

void Gfx3D_CmdDifAmb(u32 p) {
    GeometryState& g = G();
    g.diffuseColor = (u16)(p & 0xFFFF);
    g.ambientColor = (u16)(p >> 16);
    // Bit 15 of the diffuse half also makes that colour the vertex colour.
    if (p & 0x8000) SetVertexColorFromWord(p);
}

void Gfx3D_CmdSpeEmi(u32 p) {
    GeometryState& g = G();
    g.specularColor = (u16)(p & 0xFFFF);
    g.emissionColor = (u16)(p >> 16);
}

void Gfx3D_CmdLightVector(u32 p) {
    GeometryState& g = G();
    const u32 i = p >> 30;
    g.lightVectorWord[i] = p;
    s32* d = g.lightDirection[i];
    d[0] = SignedField10x8(p, 0);
    d[1] = SignedField10x8(p, 10);
    d[2] = SignedField10x8(p, 20);
    d[3] = 0;
    // The direction matrix is applied now, so later matrix changes leave this light as it is until
    // its vector is sent again.
    Matrix_MultVec3x3(g.matrix[2], d);
    g.halfVectorStale[i] = true;
}

void Gfx3D_CmdLightColor(u32 p) {
    G().lightColor[p >> 30] = p;
}

void Gfx3D_CmdShininess(u32 p) {
    GeometryState& g = G();
    for (int b = 0; b < 4; ++b)
        g.shininessStaging[(g.shininessIndex + b) & 127] = (u8)(p >> (8 * b));
    g.shininessIndex = (u8)(g.shininessIndex + 4);
    // The table is replaced as a whole after 32 words; until then lighting keeps reading the old
    // one.
    if (g.shininessIndex >= 128) {
        for (int i = 0; i < 128; ++i)
            g.shininessTable[i] = g.shininessStaging[i];
        g.shininessIndex = 0;
    }
}

u32 Gfx3D_GetLightColor(u32 i) {
    return G().lightColor[i & 3];
}
u32 Gfx3D_GetLightVector(u32 i) {
    return G().lightVectorWord[i & 3];
}

void Gfx3D_CmdTexCoord(u32 p) {
    GeometryState& g = G();
    const u32 held = (u32)(u16)g.texCoord[0] | (u32)(u16)g.texCoord[1] << 16;
    if (p == held) return;
    g.texCoord[0] = (s16)(p & 0xFFFF);
    g.texCoord[1] = (s16)(p >> 16);
    g.texCoordChanged = true;
}

void Gfx3D_CmdTexImageParam(u32 p) {
    GeometryState& g = G();
    g.textureImageParam = p;
    // Only the source in the top two bits affects coordinate generation, so changing other texture
    // bits raises no flag.
    if ((p >> 30) != g.texCoordSource) {
        g.texCoordSource = p >> 30;
        g.texCoordChanged = true;
    }
}

void Gfx3D_CmdPlttBase(u32 p) {
    G().texturePaletteBase = p;
}

void Gfx3D_MarkTexCoordForTextureMatrix() {
    GeometryState& g = G();
    // Source 0 passes coordinates through without the matrix.
    if (g.texCoordSource != 0) g.texCoordChanged = true;
}

void Gfx3D_GenerateTexCoord() {
    GeometryState& g = G();
    const s32* m = g.matrix[3];
    const s64 s = g.texCoord[0], t = g.texCoord[1];
    switch (g.texCoordSource) {
    case 0:
        g.texCoordResult[0] = (s32)s;
        g.texCoordResult[1] = (s32)t;
        break;
    case 1:
        // The matrix has 12 fraction bits, so with m[0] = 4096 and the other terms 0, s = 16 comes
        // out as 16.
        g.texCoordResult[0] = (s32)((s * m[0] + t * m[4] + m[8] + m[12]) >> 12);
        g.texCoordResult[1] = (s32)((s * m[1] + t * m[5] + m[9] + m[13]) >> 12);
        break;
    case 2: {
        const s64 nx = g.normalVector[0], ny = g.normalVector[1], nz = g.normalVector[2];
        // Normal and matrix each carry 12 fraction bits, so the product has 24; s is raised by 24
        // to be added as an offset. nx = 4096 with m[0] = 65536 adds 16.
        g.texCoordResult[0] = (s32)((nx * m[0] + ny * m[4] + nz * m[8] + (s << 24)) >> 24);
        g.texCoordResult[1] = (s32)((nx * m[1] + ny * m[5] + nz * m[9] + (t << 24)) >> 24);
        break;
    }
    default: {
        // Source 3 uses the position as submitted, before any matrix.
        const s64 x = g.vertexPosition[0], y = g.vertexPosition[1], z = g.vertexPosition[2];
        g.texCoordResult[0] = (s32)((x * m[0] + y * m[4] + z * m[8] + (s << 24)) >> 24);
        g.texCoordResult[1] = (s32)((x * m[1] + y * m[5] + z * m[9] + (t << 24)) >> 24);
        break;
    }
    }
}
