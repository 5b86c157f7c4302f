#pragma once
// The records through which geometry reaches a renderer: transformed vertices, assembled
// polygons, their clipped screen-space form, and the list set that holds one frame of them.
#include "types.h"

constexpr u32 VERTEX_LIST_CAPACITY = 65536;
constexpr u32 POLYGON_LIST_CAPACITY = 16384;
constexpr u32 CLIPPED_POLYGON_CAPACITY = 32768;
constexpr u32 CLIPPED_VERTEX_CAPACITY = 10; // a convex quadrilateral cut by all six planes

enum PolygonPrimitive : u32 {
    PRIMITIVE_TRIANGLES = 0,
    PRIMITIVE_QUADS = 1,
    PRIMITIVE_TRIANGLE_STRIP = 2,
    PRIMITIVE_QUAD_STRIP = 3,
    PRIMITIVE_LINE_FLAG = 4, // added when the polygon collapsed to a line
};

// One transformed vertex. The 32-byte layout is bound unchanged by graphics-API renderers.
struct Vertex3D {
    s32 x, y, z, w; // clip space 20.12; after clipping: 16.16 pixels, depth, w
    s32 u, v;       // 12.4 texels
    u8 color[4];    // 6-bit r, g, b; byte 3 is 0
    u8 reserved[4];
};
static_assert(sizeof(Vertex3D) == 32);

struct Viewport3D {
    u16 x = 0;
    s16 y = 0;
    u16 width = 256;
    u16 height = 192;
};

struct Polygon3D {
    u32 vertexCount;
    u32 primitive;
    u16 vertexIndices[4];
    u32 polygonAttributes;
    u32 textureParameters;
    u32 texturePalette;
    Viewport3D viewport;

    u32 Alpha() const { return (polygonAttributes >> 16) & 0x1F; }
    u32 Mode() const { return (polygonAttributes >> 4) & 3; }
    u32 TextureFormat() const { return (textureParameters >> 26) & 7; }
    u32 PolygonId() const { return (polygonAttributes >> 24) & 0x3F; }
    bool IsOpaqueAlpha() const { return Alpha() == 31; }
    bool IsWireframe() const { return Alpha() == 0; }
    // Alpha 1-30, or a per-texel-alpha texture outside decal and shadow mode.
    bool IsTranslucent() const {
        const u32 a = Alpha();
        if (a != 0 && a != 31) return true;
        const u32 f = TextureFormat(), mode = Mode();
        return (f == 1 || f == 6) && mode != 1 && mode != 3;
    }
};

enum ClipMode : u32 {
    CLIP_MODE_VISIBILITY_ONLY = 0,
    CLIP_MODE_FULL = 1,
    CLIP_MODE_FULL_HIGH_RES_COLOR = 2,
};

struct ClippedPolygon3D {
    u16 polygonIndex;
    s32 vertexCount;
    u8 backFacing;
    Vertex3D vertices[CLIPPED_VERTEX_CAPACITY];
};

struct GeometryLists3D {
    Vertex3D vertexList[VERTEX_LIST_CAPACITY];
    Polygon3D polygonList[POLYGON_LIST_CAPACITY];
    ClippedPolygon3D clippedPolygons[CLIPPED_POLYGON_CAPACITY];
    u64 vertexListCount;
    u64 polygonListCount;
    u64 clippedPolygonCount;
    u64 opaquePolygonCount;
};

Viewport3D Gfx3D_DecodeViewport(u32 word);
