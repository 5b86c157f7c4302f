// The frames drawn when the renderer is made, before any of the game's: a driver that compiles
// its code for each new combination of program and state (Mesa's llvmpipe does, for tens of
// milliseconds each) compiles the common ones now, so a game's first frames draw at the speed
// of the later ones.
#include <algorithm>
#include <cstring>
#include <memory>

#include "opengl/gl_renderer.h"

namespace {
constexpr u32 ATTR_BOTH_FACES = 0xC0;
constexpr u32 ATTR_FOG = 1u << 15, ATTR_NEW_DEPTH = 1u << 11;
// Direct colour, 8 x 8 texels; the wrap bits (16-19) per texture.
constexpr u32 TEXTURE_DIRECT_8X8 = 7u << 26;

u32 Attributes(u32 alpha, u32 id, u32 mode, u32 extra) {
    return ATTR_BOTH_FACES | mode << 4 | alpha << 16 | id << 24 | extra;
}

struct WarmPolygon {
    u32 attributes;
    u32 textureParameters; // 0: none
};

// What games draw most: plain and textured polygons in both passes, translucent ones with and
// without depth writes. The programs wrap texels themselves (one sampler state for every wrap
// mode); the fixed-function path's samplers clamp or repeat. Each further state costs start-up
// time (on llvmpipe tens of milliseconds): frames without edge marking and fog, depth-equal
// polygons, shadow volumes and rear-plane images are compiled when a game first draws them.
constexpr u32 WRAP_MODES[] = {0x3, 0x0};
// llvmpipe compiles once more in the fourth frame of the fixed-function path (whatever the
// frame draws): the warm-up draws four.
constexpr int FIXED_FUNCTION_WARM_UP_FRAMES = 4;
} // namespace

void GLRenderer::WarmUp() {
    // Room for a busy frame's runs from the start (2,000 polygons of 20 rows), so that the first
    // frames do not grow them.
    // Written once here as well: reserved pages are only mapped when first touched, and a busy
    // frame that touches them all costs the first one 10-20 ms of page faults.
    vertices.reserve(256 * 1024);
    vertices.assign(vertices.capacity(), GLVertex{});
    tracer.spans.reserve(48 * 1024);
    tracer.spans.assign(tracer.spans.capacity(), TracedSpan{});
    tracer.spans.clear();
    // The vertex buffers too: grown in a frame they would be new storage for the driver to fill.
    if (caps.vertexBuffers) {
        const u64 bytes = vertices.size() * sizeof(GLVertex);
        for (u32 i = 0; i < GL_GEOMETRY_RING_SLOTS; ++i) {
            if (!vertexBuffers[i]) continue;
            gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffers[i]);
            if (vertexBufferBytes[i] < bytes) {
                gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)bytes, nullptr, GL_STREAM_DRAW);
                vertexBufferBytes[i] = bytes;
            }
            gl.BufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)bytes, vertices.data());
        }
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    }
    vertices.clear();
    // And the row tables of every ring slot, at the size of a busy frame's.
    if (DrawsFromRowTable()) {
        rowData.reserve(48 * 1024 * 16);
        rowData.assign(rowData.capacity(), 0.0f);
        const u32 savedSlot = ringSlot;
        for (u32 i = 0; i < (caps.coreProfile ? GL_GEOMETRY_RING_SLOTS : 1); ++i) {
            ringSlot = i;
            UploadRowTable();
        }
        ringSlot = savedSlot;
        rowData.clear();
    }
    std::unique_ptr<GeometryLists3D> lists(new GeometryLists3D);
    std::vector<WarmPolygon> opaque = {{Attributes(31, 1, 0, ATTR_FOG), 0}};
    std::vector<WarmPolygon> translucent = {{Attributes(16, 4, 0, 0), 0},
                                            {Attributes(16, 5, 0, ATTR_NEW_DEPTH), 0}};
    for (const u32 wrap : WRAP_MODES) {
        if (!FixedFunction() && wrap != WRAP_MODES[0]) break;
        opaque.push_back({Attributes(31, 8, 0, ATTR_FOG), TEXTURE_DIRECT_8X8 | wrap << 16});
        translucent.push_back({Attributes(16, 9, 0, 0), TEXTURE_DIRECT_8X8 | wrap << 16});
    }
    std::vector<WarmPolygon> all = opaque;
    all.insert(all.end(), translucent.begin(), translucent.end());

    // One small triangle each, side by side in clip space (20.12), nearer ones later.
    u64 n = 0;
    for (const WarmPolygon& w : all) {
        Polygon3D& p = lists->polygonList[n];
        p = Polygon3D{};
        p.vertexCount = 3;
        p.primitive = PRIMITIVE_TRIANGLES;
        p.polygonAttributes = w.attributes;
        p.textureParameters = w.textureParameters;
        p.texturePalette = 0;
        const s32 x = -4096 + (s32)(n % 8) * 1024, y = -4096 + (s32)(n / 8) * 1024;
        const s32 corners[3][2] = {{x, y}, {x + 1024, y}, {x, y + 1024}};
        for (u32 k = 0; k < 3; ++k) {
            Vertex3D& v = lists->vertexList[3 * n + k];
            v = Vertex3D{};
            v.x = corners[k][0];
            v.y = corners[k][1];
            v.z = 1024 - (s32)n * 16;
            v.w = 4096;
            v.u = (s32)(k == 1) * 128;
            v.v = (s32)(k == 2) * 128;
            v.color[0] = v.color[1] = v.color[2] = 63;
            p.vertexIndices[k] = (u16)(3 * n + k);
        }
        ClippedPolygon3D& c = lists->clippedPolygons[n];
        c.polygonIndex = (u16)n;
        c.vertexCount = 3;
        // In pixels of the framebuffer (16.16, rows downwards) and 31-bit depth, as clipped.
        for (u32 k = 0; k < 3; ++k) {
            Vertex3D& v = c.vertices[k];
            v = lists->vertexList[3 * n + k];
            v.x = (s32)(((s64)v.x + 4096) * (s64)width * 65536 / 8192);
            v.y = (s32)((4096 - (s64)v.y) * (s64)height * 65536 / 8192);
            v.z = (s32)(((s64)v.z + 4096) << 18);
        }
        c.backFacing = (u8)(n & 1);
        ++n;
    }
    lists->vertexListCount = 3 * n;
    lists->polygonListCount = lists->clippedPolygonCount = n;
    lists->opaquePolygonCount = opaque.size();

    // The polygons' textures: white texels under each wrap mode, outside the texture cache.
    std::vector<std::unique_ptr<GLTexture>> textures;
    const std::vector<u32> white(8 * 8, 0xFFFFFFFFu);
    for (const WarmPolygon& w : all) {
        if (!w.textureParameters) continue;
        bool have = false;
        for (const auto& t : textures)
            have = have || t->textureParam == w.textureParameters;
        if (have) continue;
        textures.push_back(std::make_unique<GLTexture>(w.textureParameters, 0u));
        GLTexture& t = *textures.back();
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, t.name);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
        t.storageAllocated = true;
        t.isUnpackNeeded = 0;
        t.isEnabled = 1;
    }
    warmUpTextures.clear();
    for (const auto& t : textures)
        warmUpTextures.push_back(t.get());

    const bool savedEdge = edgeMarkEnabled, savedFog = fogEnabled, savedTexture = textureEnabled;
    const OutputPixelFormat savedFormat = glOutput->format;
    struct Frame {
        u32 disp3dControl, clearColor;
        bool postProcess;
        OutputPixelFormat format;
    } frames[] = {
        // Edge marks and fog over the empty rear plane (the zero-alpha pass), converted to RGBA6665.
        {DISP3DCNT_TEXTURE | DISP3DCNT_ALPHA_BLEND | DISP3DCNT_FOG | DISP3DCNT_EDGE_MARK, 0, true,
         PIXEL_FORMAT_RGBA6665},
    };
    const int warmUpFrames = FixedFunction() ? FIXED_FUNCTION_WARM_UP_FRAMES : 1;
    for (int pass = 0; pass < warmUpFrames; ++pass)
        for (const Frame& f : frames) {
            Gfx3DRenderState state;
            state.disp3dControl = f.disp3dControl;
            state.clearColor = f.clearColor;
            edgeMarkEnabled = fogEnabled = f.postProcess && !FixedFunction();
            textureEnabled = true;
            glOutput->format = f.format;
            Render(state, *lists);
        }
    gl.Finish();
    edgeMarkEnabled = savedEdge;
    fogEnabled = savedFog;
    textureEnabled = savedTexture;
    glOutput->format = savedFormat;
    warmUpTextures.clear();
    frameLists = nullptr;
    std::fill(polygonTexture, polygonTexture + n, nullptr);
}

GLTexture* GLRenderer::WarmUpTextureOf(const Polygon3D& p) const {
    if (!p.textureParameters) return nullptr;
    for (GLTexture* t : warmUpTextures)
        if (t->textureParam == p.textureParameters) return t;
    return nullptr;
}
