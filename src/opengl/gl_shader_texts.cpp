// The shader texts of both renderer paths. They carry no #version line: the builder puts the
// dialect's header in front (GLSL 1.10 for the legacy path, 1.50 or 3.30 for the 3.2 path) with
// the macros that hide the differences, and the #define lines of the variant.
#include "opengl/gl_shaders.h"

// Passes clip positions through and hands the fragment shader either interpolated attributes or,
// under USE_ROW_TABLE, values that belong to the whole polygon. In that variant every vertex of a
// polygon has to carry the same row base and the same inColor, since varyings are interpolated;
// the fragment shader rounds the ID, mode and flags back to integers. vtxTexCoord and vtxColor are
// still written there because both shaders declare them. isPolyDrawable is a sign, not a blend
// factor: mode 3 with polyDrawShadow false gives -1.0, and the fragment shader then skips its
// alpha discard and writes zero polygon ID and fog attributes.
const char* const GEOMETRY_VERTEX_TEXT = R"(
IN_VTX_POSITION vec4 inPosition;
IN_VTX_TEXCOORD0 vec2 inTexCoord0;
IN_VTX_COLOR vec4 inColor;

uniform int polyMode;
uniform bool polyDrawShadow;
uniform float polyAlpha;
uniform vec2 polyTexScale;

OUT_VARYING vec2 vtxTexCoord;
OUT_VARYING vec4 vtxColor;
OUT_VARYING float isPolyDrawable;
#if USE_ROW_TABLE
OUT_VARYING float vtxRowBase;
OUT_VARYING vec4 vtxPolygon;
#endif

void main()
{
    // Clip coordinates on the framebuffer's pixels, texel coordinates and the colour scaled to
    // 0-1: the renderer places the console's pixels itself. From the row table the vertex
    // carries the table entry of the polygon's row 0 instead, and the pixel reads its own.
#if USE_ROW_TABLE
    // The polygon's own values come with its vertices, so that polygons of other IDs, alphas
    // and modes are drawn together: ID, alpha, mode, flags (fog 1, wire frame 2, back face 8).
    vtxRowBase = inTexCoord0.x;
    vtxPolygon = inColor;
    vtxTexCoord = vec2(0.0);
    vtxColor = vec4(0.0);
    isPolyDrawable = (floor(inColor.z + 0.5) != 3.0 || polyDrawShadow) ? 1.0 : -1.0;
#else
    vtxTexCoord = polyTexScale * inTexCoord0;
    vtxColor = vec4(inColor.rgb, polyAlpha);
    isPolyDrawable = (polyMode != 3 || polyDrawShadow) ? 1.0 : -1.0;
#endif
    gl_Position = inPosition;
}
)";

// A row-table pixel is addressed by the polygon's base plus its own y, and rejected when its
// distance k from the run's start is outside 0 to count - 1. Attributes are stepped over w and
// then divided by invW; fragW is 2^32 / (2^44 / w), which is w / 4096. Wrapping works on whole
// texels: on an axis of 8, texel -1 becomes 0 when clamped, 7 when repeated, 0 when mirrored.
// Without w depth, the calculated depth keeps multiples of 4 out of 16777215, so 1.0 becomes
// 16777212 / 16777215 before the offset.
const char* const GEOMETRY_FRAGMENT_TEXT = R"(
IN_VARYING vec2 vtxTexCoord;
IN_VARYING vec4 vtxColor;
IN_VARYING float isPolyDrawable;
#if USE_ROW_TABLE
IN_VARYING float vtxRowBase;
IN_VARYING vec4 vtxPolygon;
uniform sampler2D rowTable;
uniform float rowTableRows;
uniform vec2 polyTexScale;
// Which of the run's pixels are drawn (edge marking's edges over edges): 0 all, 1 those inside
// the edges, 2 the edge pixels, 3 the edge pixels drawn over flagged ones.
uniform int drawEdgePixels;
#endif

uniform sampler2D texRenderObject;
uniform sampler2D texToonTable;
uniform sampler2D inDstBackFacing;

uniform float stateAlphaTestRef;
uniform bool stateEnableAlphaTest;
uniform bool stateToonShadingMode;
#if !USE_ROW_TABLE
uniform int polyMode;
uniform bool polyIsWireframe;
uniform int polyID;
uniform bool polyEnableFog;
uniform bool polyIsBackFacing;
#endif
uniform bool polySetNewDepthForTranslucent;
uniform bool polyEnableTexture;
uniform bool texSingleBitAlpha;
uniform bool texDrawOpaque;
uniform bool drawModeDepthEqualsTest;
uniform bool polyDrawShadow;
uniform float polyDepthOffset;
// The sampled level's size in texels and the wrap of each axis (0 clamp, 1 repeat, 2 mirrored
// repeat): without smoothing the texel is chosen here and the sampler always repeats, so a new
// wrap mode is no new sampler state for the driver to compile.
uniform vec2 polyTexTexels;
uniform vec2 polyTexWrap;

vec2 WrappedTexCoord(vec2 t)
{
#if USE_TEXTURE_SMOOTHING
    return t;
#else
    vec2 i = floor(t * polyTexTexels);
    vec2 twice = 2.0 * polyTexTexels;
    vec2 repeated = i - polyTexTexels * floor(i / polyTexTexels);
    vec2 m = i - twice * floor(i / twice);
    vec2 mirrored = mix(m, twice - 1.0 - m, step(polyTexTexels, m));
    vec2 clamped = clamp(i, vec2(0.0), polyTexTexels - 1.0);
    vec2 texel = mix(clamped, mix(repeated, mirrored, step(1.5, polyTexWrap)), step(0.5, polyTexWrap));
    return (texel + 0.5) / polyTexTexels;
#endif
}

#if IS_CONSERVATIVE_DEPTH_SUPPORTED && (USE_NDS_DEPTH_CALCULATION || ENABLE_FOG) && !ENABLE_W_DEPTH && !USE_ROW_TABLE
// The depth written drops the low bits of the rasterised one: never more than it.
layout (depth_less) out float gl_FragDepth;
#endif

#if USE_ROW_TABLE
vec4 RowTexel(float entry, float texel)
{
    float row = floor(entry / float(RUNS_PER_ROW));
    float column = entry - row * float(RUNS_PER_ROW);
    return SAMPLE4_TEX_2D(rowTable, vec2((column * float(TEXELS_PER_RUN) + texel + 0.5) / float(TEXELS_PER_RUN * RUNS_PER_ROW), (row + 0.5) / rowTableRows));
}
#endif

void main()
{
#if USE_ROW_TABLE
    // The run of this pixel's row: x and count, then 1/w (2^44 / w), z (depth << 19) and u, v,
    // r, g, b over w at its first pixel, then their steps per pixel (the software renderer's
    // fixed forms).
    int polyMode = int(floor(vtxPolygon.z + 0.5));
    int polyID = int(floor(vtxPolygon.x + 0.5));
    float polygonFlags = floor(vtxPolygon.w + 0.5);
    bool polyEnableFog = mod(polygonFlags, 2.0) >= 1.0;
    bool polyIsWireframe = mod(floor(polygonFlags / 2.0), 2.0) >= 1.0;
    bool polyIsBackFacing = polygonFlags >= 8.0;
    float entry = floor(vtxRowBase + 0.5) + floor(gl_FragCoord.y);
    vec4 run0 = RowTexel(entry, 0.0);
    float k = floor(gl_FragCoord.x) - run0.x;
    if (k < 0.0 || k >= run0.y) discard;
    if (drawEdgePixels != 0) {
        // The run's pixels outside edges.x..y are its edge pixels; edges.z..w those drawn over.
        vec4 edges = RowTexel(entry, 4.0);
        float x = floor(gl_FragCoord.x);
        bool edge = x < edges.x || x > edges.y;
        bool over = edge && x >= edges.z && x <= edges.w;
        if (drawEdgePixels == 1 ? edge : drawEdgePixels == 2 ? !edge : !over) discard;
    }
    vec4 run1 = RowTexel(entry, 1.0);
    vec4 run2 = RowTexel(entry, 2.0);
    vec4 run3 = RowTexel(entry, 3.0);
    float invW = run0.z + run2.y * k;
    if (invW <= 0.0) invW = 1.0;
    vec2 fragTexCoord = polyTexScale * (vec2(run1.x + run2.w * k, run1.y + run3.x * k) / invW);
    vec4 fragColor = vec4(vec3(run1.z + run3.y * k, run1.w + run3.z * k, run2.x + run3.w * k) / (invW * 63.0), vtxPolygon.y);
    float fragDepth = (run0.w + run2.z * k) / (524288.0 * 16777215.0);
    float fragW = 4294967296.0 / invW;
#else
    vec2 fragTexCoord = vtxTexCoord;
    vec4 fragColor = vtxColor;
    float fragDepth = gl_FragCoord.z;
    float fragW = 1.0 / gl_FragCoord.w;
#endif
#if USE_DEPTH_LEQUAL_POLYGON_FACING && !DRAW_MODE_OPAQUE
    bool dstBackFacing = SAMPLE4_TEX_2D(inDstBackFacing, vec2(gl_FragCoord.x / FRAMEBUFFER_SIZE_X, gl_FragCoord.y / FRAMEBUFFER_SIZE_Y)).r > 0.5;
    if (drawModeDepthEqualsTest && (polyIsBackFacing || !dstBackFacing)) discard;
#endif
    bool sampled = polyEnableTexture;
    vec4 texel = vec4(1.0, 1.0, 1.0, 1.0);
    if (sampled) texel = SAMPLE4_TEX_2D(texRenderObject, WrappedTexCoord(fragTexCoord));
    if (!texSingleBitAlpha) {
        if (texDrawOpaque && polyMode != 1 && texel.a <= 0.999) discard;
    }
#if USE_TEXTURE_SMOOTHING
    else {
        if (texel.a < 0.5) {
            texel.a = 0.0;
        } else {
            texel.rgb = texel.rgb / texel.a;
            texel.a = 1.0;
        }
    }
#endif
    vec4 color = texel * fragColor;
    if (polyMode == 1) {
        color.rgb = sampled ? mix(fragColor.rgb, texel.rgb, texel.a) : fragColor.rgb;
        color.a = fragColor.a;
    } else if (polyMode == 2) {
        vec3 toon = SAMPLE4_TEX_2D(texToonTable, vec2((floor(fragColor.r * 31.0 + 0.5) + 0.5) / 32.0, 0.5)).rgb;
        color.rgb = stateToonShadingMode ? min(texel.rgb * fragColor.r + toon, 1.0) : texel.rgb * toon;
    } else if (polyMode == 3 && polyDrawShadow) {
        color = fragColor;
    }
    if (isPolyDrawable > 0.0 && (color.a < 0.001 || (stateEnableAlphaTest && color.a < stateAlphaTestRef))) discard;

    OUT_FRAG_COLOR = color;
#if ENABLE_EDGE_MARK
    // Opaque fragments only (a translucent one leaves the ID under it, blended with alpha 0);
    // blue marks an opaque fragment of a translucent polygon, which draws no edge.
#if DRAW_MODE_OPAQUE
    float translucentPolygon = 0.0;
#else
    float translucentPolygon = 1.0;
#endif
    OUT_POLY_ID = isPolyDrawable > 0.0 && color.a > 0.999 ? vec4(float(polyID) / 63.0, polyIsWireframe ? 1.0 : 0.0, translucentPolygon, 1.0) : vec4(0.0);
#endif
#if ENABLE_FOG
    OUT_FOG_ATTRIBUTES = isPolyDrawable > 0.0 ? vec4(polyEnableFog ? 1.0 : 0.0, 0.0, 0.0, color.a > 0.999 ? 1.0 : 0.5) : vec4(0.0);
#endif
#if DRAW_MODE_OPAQUE
    OUT_WORKING_BUFFER = vec4(polyIsBackFacing ? 1.0 : 0.0, 0.0, 0.0, 1.0);
#endif
#if USE_NDS_DEPTH_CALCULATION || ENABLE_FOG
#if ENABLE_W_DEPTH
    gl_FragDepth = clamp(fragW * (4096.0 / 16777215.0) + polyDepthOffset, 0.0, 1.0);
#else
    gl_FragDepth = clamp((floor(fragDepth * 4194303.0) * 4.0) / 16777215.0 + polyDepthOffset, 0.0, 1.0);
#endif
#elif USE_ROW_TABLE
    gl_FragDepth = clamp(fragDepth + polyDepthOffset, 0.0, 1.0);
#endif
}
)";

// Does no transformation: the quad's corners have to arrive in clip coordinates already, -1 to 1
// on both axes to cover the viewport, and the constant w of 1 keeps the interpolation of texCoord
// linear across the target. The varying's name and type are a contract with the fragment texts
// that declare a plain vec2 texCoord, so renaming it here means renaming it in each of them. Their
// MULTISAMPLED variants read by gl_FragCoord instead and leave this output unused. Edge marking
// needs an array of coordinates and therefore brings its own vertex text.
const char* const FULLSCREEN_VERTEX_TEXT = R"(
IN_VTX_POSITION vec2 inPosition;
IN_VTX_TEXCOORD0 vec2 inTexCoord0;
OUT_VARYING vec2 texCoord;

void main()
{
    texCoord = inTexCoord0;
    gl_Position = vec4(inPosition, 0.0, 1.0);
}
)";

// The rear-plane image drawn into the multisampled buffers: colour, fog flags and depth.
const char* const CLEAR_IMAGE_FRAGMENT_TEXT = R"(
IN_VARYING vec2 texCoord;
uniform sampler2D texCIColor;
uniform sampler2D texCIFogAttr;
uniform sampler2D texCIDepth;

void main()
{
    OUT_FRAG_COLOR = SAMPLE4_TEX_2D(texCIColor, texCoord);
    OUT_FOG_ATTRIBUTES = SAMPLE4_TEX_2D(texCIFogAttr, texCoord);
    gl_FragDepth = SAMPLE4_TEX_2D(texCIDepth, texCoord).r;
}
)";

// MULTISAMPLED 1: run once per sample, reading that sample of the multisampled buffers.
const char* const ZERO_ALPHA_FRAGMENT_TEXT = R"(
#if MULTISAMPLED
uniform sampler2DMS texInFragColor;
#define FETCH_COLOR() texelFetch(texInFragColor, ivec2(gl_FragCoord.xy), gl_SampleID)
#else
IN_VARYING vec2 texCoord;
uniform sampler2D texInFragColor;
#define FETCH_COLOR() SAMPLE4_TEX_2D(texInFragColor, texCoord)
#endif

void main()
{
    if (FETCH_COLOR().a <= 0.001) discard;
    OUT_FRAG_COLOR = vec4(0.0);
}
)";

// Works out the five sampling positions per vertex rather than per pixel: the offsets are constant
// and w is 1, so interpolation keeps each exactly one texel from the centre. With a framebuffer
// 256 wide, xOffset is 1/256 and a centre at 10.5/256 gets its neighbour at 11.5/256. The order is
// part of the contract with the edge fragment text, whose border flags use the same indices: 0
// centre, 1 x + 1, 2 y + 1, 3 x - 1, 4 y - 1. Changing one order without the other would test the
// wrong border.
const char* const EDGE_MARK_VERTEX_TEXT = R"(
IN_VTX_POSITION vec2 inPosition;
IN_VTX_TEXCOORD0 vec2 inTexCoord0;
OUT_VARYING vec2 texCoord[5];

void main()
{
    vec2 xOffset = vec2(1.0 / FRAMEBUFFER_SIZE_X, 0.0);
    vec2 yOffset = vec2(0.0, 1.0 / FRAMEBUFFER_SIZE_Y);
    texCoord[0] = inTexCoord0;
    texCoord[1] = inTexCoord0 + xOffset;
    texCoord[2] = inTexCoord0 + yOffset;
    texCoord[3] = inTexCoord0 - xOffset;
    texCoord[4] = inTexCoord0 - yOffset;
    gl_Position = vec4(inPosition, 0.0, 1.0);
}
)";

// IDs are stored as ID / 63, and the added 0.5 undoes the rounding of the buffer: in an 8-bit
// channel ID 20 becomes 81, which reads back as 20.01 and truncates to 20. Eight consecutive IDs
// share a colour, so ID 20 takes entry 20 / 8 = 2, sampled at its centre 2.5 / 8. Depths are
// compared strictly, hence two polygons meeting at equal depth draw no edge. The loop may stop at
// the first hit because the colour depends on the centre's ID alone. Pixels without an edge output
// all zeros.
const char* const EDGE_MARK_FRAGMENT_TEXT = R"(
#if MULTISAMPLED
uniform sampler2DMS texInFragDepth;
uniform sampler2DMS texInPolyID;
// The centre and its neighbours right, down, left and up, kept inside the buffers (a border
// neighbour is not compared).
const ivec2 NEIGHBOUR[5] = ivec2[5](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(-1, 0), ivec2(0, -1));
#define FETCH(t, i) texelFetch(t, clamp(ivec2(gl_FragCoord.xy) + NEIGHBOUR[i], ivec2(0, 0), ivec2(int(FRAMEBUFFER_SIZE_X) - 1, int(FRAMEBUFFER_SIZE_Y) - 1)), gl_SampleID)
#else
IN_VARYING vec2 texCoord[5];
uniform sampler2D texInFragDepth;
uniform sampler2D texInPolyID;
#define FETCH(t, i) SAMPLE4_TEX_2D(t, texCoord[i])
#endif
uniform sampler2D texEdgeColor;
uniform int clearPolyID;
uniform float clearDepth;

void main()
{
    int id[5];
    float depth[5];
    bool translucentPolygon = FETCH(texInPolyID, 0).b > 0.5;
    for (int i = 0; i < 5; i++) {
        id[i] = int(FETCH(texInPolyID, i).r * 63.0 + 0.5);
        depth[i] = FETCH(texInFragDepth, i).r;
    }
    // An opaque pixel is an edge where a neighbour of another ID lies farther (the rear plane
    // beyond the frame's border); it takes its own ID's colour.
    vec4 color = vec4(0.0);
    if (!translucentPolygon) {
        bool atBorder[5];
        atBorder[1] = gl_FragCoord.x >= FRAMEBUFFER_SIZE_X - 1.0;
        atBorder[2] = gl_FragCoord.y >= FRAMEBUFFER_SIZE_Y - 1.0;
        atBorder[3] = gl_FragCoord.x < 1.0;
        atBorder[4] = gl_FragCoord.y < 1.0;
        for (int n = 1; n < 5; n++) {
            bool hit;
            if (atBorder[n])
                hit = id[0] != clearPolyID && depth[0] < clearDepth;
            else
                hit = id[0] != id[n] && depth[0] < depth[n];
            if (hit) {
                color = SAMPLE4_TEX_2D(texEdgeColor, vec2((float(id[0] / 8) + 0.5) / 8.0, 0.5));
                break;
            }
        }
    }
    OUT_FRAG_COLOR = color;
}
)";

// Writes a fog weight, not a fogged colour; pixels whose flag in attributes.r is unset output
// zero. For a nonzero step the coordinate puts the centre of entry i at the depth, in units of
// 1/32768, of fogOffset + fogStep * (i + 1). With offset 4096 and step 1024, depth 0.25 is 8192: 8
// - 4 - 0.5 = 3.5, and 3.5 / 32 is the centre of entry 3. A step of zero would divide by zero, so
// it becomes a hard switch between the table's two ends at fogOffsetF. Alpha-only fog leaves the
// colour channels at zero.
const char* const FOG_FRAGMENT_TEXT = R"(
#if MULTISAMPLED
uniform sampler2DMS texInFragDepth;
uniform sampler2DMS texInFogAttributes;
#define FETCH(t) texelFetch(t, ivec2(gl_FragCoord.xy), gl_SampleID)
#else
IN_VARYING vec2 texCoord;
uniform sampler2D texInFragDepth;
uniform sampler2D texInFogAttributes;
#define FETCH(t) SAMPLE4_TEX_2D(t, texCoord)
#endif
uniform sampler2D texFogDensityTable;
uniform bool stateEnableFogAlphaOnly;
// The fog offset (15 bits and as a depth) and the depth step of one density entry (0: none).
uniform int fogOffset;
uniform float fogOffsetF;
uniform int fogStep;

void main()
{
    float depth = FETCH(texInFragDepth).r;
    vec4 attributes = FETCH(texInFogAttributes);
    vec4 color = vec4(0.0);
    if (attributes.r > 0.999) {
        float coord;
        if (fogStep == 0)
            coord = depth <= fogOffsetF ? 0.0 : 1.0;
        else
            coord = depth * (1024.0 / float(fogStep)) + ((-float(fogOffset) / float(fogStep)) - 0.5) / 32.0;
        float weight = SAMPLE4_TEX_2D(texFogDensityTable, vec2(coord, 0.5)).r;
        color = stateEnableFogAlphaOnly ? vec4(0.0, 0.0, 0.0, weight) : vec4(weight);
    }
    OUT_FRAG_COLOR = color;
}
)";

// Reduces 8-bit channels to 6 bits of colour and 5 of alpha, leaving each as a small integer in
// the low bits of its byte. The first floor with 0.5 restores the exact byte; without it a 128
// sampled as 127.999 would fall to 31 instead of 32 after the division by 4. A pixel of (255, 130,
// 0, 255) becomes (63, 32, 0, 31). The final division by 255 makes a normalised 8-bit target store
// just those integers, so the result is packed data and looks nearly black if shown directly.
const char* const OUTPUT_6665_FRAGMENT_TEXT = R"(
IN_VARYING vec2 texCoord;
uniform sampler2D texInFragColor;

void main()
{
    vec4 c = floor(SAMPLE4_TEX_2D(texInFragColor, texCoord) * 255.0 + 0.5);
    OUT_FRAG_COLOR = vec4(floor(c.rgb / 4.0), floor(c.a / 8.0)) / 255.0;
}
)";
