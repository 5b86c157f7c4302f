#pragma once
// The OpenGL 3D renderer: the legacy path (compatibility context, GLSL 1.10) and the OpenGL 3.2
// path (core context, GLSL 1.50/3.30) share one object; the path decides the context, the shader
// dialect, vertex arrays and the fenced geometry ring. Frames are drawn into framebuffer objects
// whose extra attachments carry polygon IDs, fog flags and facing for edge marking and fog, and
// are read back through pixel pack buffers into the frame output.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gfx3d/renderer.h"
#include "gfx3d/texture_cache.h"
#include "opengl/gl_functions.h"
#include "opengl/gl_settings.h"
#include "opengl/gl_shaders.h"
#include "rasterizer/soft_rasterizer.h"
#include "types.h"

#define GL_LOG(...) Log_Message(LOG_CHANNEL_CORE, "OGLRender", 0, __VA_ARGS__)

enum OpenGLError : u32 {
    OPENGL_ERROR_NONE = 0,
    OPENGL_ERROR_MINIMUM_FEATURES = 20000,
    OPENGL_ERROR_BEGIN_FAILED = 20001,
    OPENGL_ERROR_CLIENT_RESIZE = 20002,
    OPENGL_ERROR_FEATURE_UNSUPPORTED = 20003,
    OPENGL_ERROR_VBO_UNSUPPORTED = 20004,
    OPENGL_ERROR_PBO_UNSUPPORTED = 20005,
    OPENGL_ERROR_VERTEX_SHADER_MISSING = 20010,
    OPENGL_ERROR_FRAGMENT_SHADER_MISSING = 20011,
    OPENGL_ERROR_SHADER_BUILD = 20012,
    OPENGL_ERROR_FBO_CREATE = 20013,
};

// Version words: variant in bits 12-15 (1 legacy, 2 core profile), major 4-7, minor 0-3.
constexpr u32 GL_VERSION_WORD_12 = 0x1012;
constexpr u32 GL_VERSION_WORD_20 = 0x1020;
constexpr u32 GL_VERSION_WORD_21 = 0x1021;
constexpr u32 GL_VERSION_WORD_32 = 0x2032;

// For tests: the context reported as older than it is. A non-empty version stands for the
// context's version text, and the hidden extensions are left out of its extension list, so that
// a modern compatibility context takes the paths of an old driver (such as the fixed-function
// one of a 1.x context without shaders).
struct GLCapabilityOverride {
    std::string version;
    std::set<std::string> hiddenExtensions;
    bool geometryProgramsFail = false; // a driver that stops building the geometry programs
};
extern GLCapabilityOverride glCapabilityOverride;

struct GLCapabilities {
    u32 versionWord = 0;
    bool coreProfile = false;
    bool explicitLocations = false; // GLSL 3.30
    ConservativeDepth conservativeDepth = CONSERVATIVE_DEPTH_NONE;
    bool sampleShading = false; // the 3.2 path's per-sample post-processing
    bool multisampledFbo = false;
    GLint maxSamples = 0;
    GLfloat maxAnisotropy = 1.0f;
    bool anisotropy = false;
    // Without shaders the legacy renderer draws through the fixed-function pipeline: vertex
    // arrays in host memory, the alpha function and texture environment, no fog or edge marks.
    bool shaders = true;
    // Without buffer objects (before 1.5) the indices are drawn from host memory, and without
    // pixel buffers (before 2.1) the frame is read back at once.
    bool vertexBuffers = true, pixelBuffers = true;
    bool separateBlendFunctions = true, separateBlendEquations = true;
    GLint mirroredRepeat = GL_MIRRORED_REPEAT; // GL_REPEAT where the driver has no mirrored wrap
    bool floatTextures = false;                // the programs can read the frame's row table
    u64 maxRowTableRuns = 0;                   // the runs the largest row table holds
};

// One vertex of the frame's geometry, for the programs and the fixed-function arrays alike:
// clip coordinates on the framebuffer's pixels, texel coordinates (the programs and the texture
// matrix scale them) and the colour with the polygon's alpha.
struct GLVertex {
    float x, y, z, w;
    float s, t;
    float r, g, b, a;
};
static_assert(sizeof(GLVertex) == 40);

// A corner of a polygon's outline in framebuffer pixels.
struct GLOutlinePoint {
    s32 x, y;
};

// Texture units of the renderer's textures (the programs' samplers are set to these).
enum : GLuint {
    UNIT_POLYGON_TEXTURE = 0,
    UNIT_WORKING = 1,
    UNIT_COLOR = 2,
    UNIT_DEPTH = 3,
    UNIT_POLY_ID = 4,
    UNIT_FOG_ATTRIBUTES = 5,
    UNIT_ROW_TABLE = 6, // the frame's runs of pixels, for the programs that draw from it
    UNIT_LOOKUP = 7,    // toon, edge colour and fog density tables
    UNIT_CLEAR_COLOR = 8,
    UNIT_CLEAR_DEPTH = 9,
    UNIT_CLEAR_FOG = 10,
};

constexpr u64 GL_VERTEX_BUFFER_BYTES = 2 * 1024 * 1024; // at first: grown when a frame needs more
constexpr u32 GL_TEXTURE_WORK_BYTES = 1024 * 1024 * 4;
constexpr u32 GL_GEOMETRY_RING_SLOTS = 3;
// The row table: five RGBA32F texels a run, this many runs a texture row.
constexpr u32 GL_ROW_TABLE_TEXELS_PER_RUN = 5;
constexpr u32 GL_ROW_TABLE_RUNS_PER_ROW = 512;
constexpr u32 GL_ROW_TABLE_WIDTH = GL_ROW_TABLE_TEXELS_PER_RUN * GL_ROW_TABLE_RUNS_PER_ROW;
// The fog key: offset in bits 0-15, shift in 16-20 (uniforms of the fog program); this bit marks
// the per-sample program.
constexpr u32 FOG_KEY_MULTISAMPLED = 1u << 31;
// Which of a run's pixels the programs draw (the uniform drawEdgePixels).
enum : GLint { EDGE_PIXELS_ALL = 0, EDGE_PIXELS_INSIDE = 1, EDGE_PIXELS_EDGES = 2, EDGE_PIXELS_OVER = 3 };
// Stencil bit 7 while the opaque polygons are drawn with edge marking: an edge pixel lies there.
constexpr GLuint STENCIL_EDGE_FLAG = 0x80;

class GLRenderer;

class GLTexture final : public RendererTexture {
  public:
    GLTexture(u32 textureParam, u32 paletteBase);
    ~GLTexture() override;
    // Unpacks, filters and uploads the texels (the renderer's work buffers, context current).
    void Load(GLRenderer& r, bool newStorage);

    GLuint name = 0;
    float invWidth, invHeight;
    bool storageAllocated = false;
    u64 loadedScale = 0; // the factor of the levels on the GPU, 0 before the first load
};

// Two pages as the software renderer's, drawn on the GPU and read back through pixel pack
// buffers: the read starts when a page is finished and is collected when the 2D engine takes it.
class GLFrameOutput final : public Gfx3DFrameOutputBase {
  public:
    GLFrameOutput(GLRenderer& owner, u64 w, u64 h);
    ~GLFrameOutput() override;
    bool IsUsable() const { return usable; }

    void FinishRenderPage(u64 index) override;
    u64 AcquireRead32() override;
    u32 SetSize(u64 w, u64 h) override;
    u32 ClearFramebuffer() override;
    u32 LoadFramebuffer(u32* source, bool nativeRgba8888) override;
    // The page read as 32-bit pixels at 256x192 (a copy of the scaled frame's nearest pixels).
    const u32* NativePage() const;

    GLRenderer& owner;
    bool gpuConversion = false; // RGBA6665 converted on the GPU before the read
    GLuint packBuffers[2] = {};
    GLuint nativePackBuffers[2] = {};
    bool readPending[2] = {};
    u32 readFormatOfPage[2] = {}; // what the pack buffer holds: 0 RGBA8888, 1 RGBA6665

  private:
    bool AllocatePages();
    void FreePages();
    void CollectPage(u64 page);
    void* block = nullptr;
    u32* nativePages[2] = {};
    bool usable = false;
};

class GLRenderer final : public Renderer3DSimd {
  public:
    explicit GLRenderer(u32 versionWord);
    ~GLRenderer() override;
    bool IsCore() const { return caps.coreProfile; }

    // Reads the driver's features and makes every GL object; 0 or an OpenGLError code.
    u32 DetectFeatures();

    u32 Render(const Gfx3DRenderState& state, const GeometryLists3D& lists) override;
    u32 StartFrame(const Gfx3DRenderState& state, const GeometryLists3D& lists) override;
    u32 DrawPolygonLists() override;
    u32 PostProcess() override;
    u32 CloseFrame() override;
    u32 ClearFromImage(const u16* color, const u32* depth, const u8* fog, u8 polyId) override;
    u32 ClearToValues(u32 color, const FragmentAttributes& attr) override;
    u32 ApplyRenderOptions(const Gfx3DRenderState& state) override;
    u32 Reset() override;
    u32 ClearFramebuffer() override;
    u32 LoadFramebuffer(u32* source, bool nativeRgba8888) override;
    u32 FlushFrame(bool want32, bool want16) override;
    u32 ResizeTargets(u64 w, u64 h) override;
    u32 SkipFrame() override;
    u32 ClearForFrame(const Gfx3DRenderState& state) override;
    void BeforeListsSwap() override;
    const u32* GetNativeReadBuffer32() override;
    OutputPixelFormat SelectOutputFormat(OutputPixelFormat f) override;
    // The polygons in pixels, as the software renderer takes them: its edge walk gives the pixels.
    ClipMode QueryClipMode() override { return CLIP_MODE_FULL; }

    GLCapabilities caps;
    ShaderDialect dialect, geometryDialect; // the second with conservative depth where offered
    ShaderDialect msaaDialect;              // the per-sample programs
    u8* textureWork = nullptr;              // the unpack target of every texture, 4 MB
    // The frame's vertices: each polygon's runs of console pixels as quads (their attributes
    // those the software renderer gives the pixels), or with multisampling its clipped outline
    // as a fan of triangles (lines and wire frames keep their runs).
    std::vector<GLVertex> vertices;
    SpanTracer tracer;
    // Where the programs draw from the row table (without multisampling), a polygon whose rows
    // each hold one run is one primitive, the convex outline of its runs' pixels, and the
    // programs take each pixel's run from the table: whether the run covers it and the
    // attributes the software renderer gives it. The vertices carry the table entry of the
    // polygon's row 0 (in s); others (wire frames) draw a quad per run from the table.
    // Per run: x, count, the 7 attributes at its first pixel, their steps, its edge ranges.
    std::vector<float> rowData;
    GLuint rowTextures[GL_GEOMETRY_RING_SLOTS] = {};
    u32 rowTextureRows[GL_GEOMETRY_RING_SLOTS] = {};
    float frameRowTableRows = 1;
    std::vector<GLOutlinePoint> outlinePoints, outlineHull; // a polygon's, reused
    bool DrawsFromRowTable() const { return !FixedFunction() && geometryProgramsBuiltWithRows; }
    // Above 256x192 the frame is also drawn at 256x192 by a second renderer on the same context,
    // so that what the machine reads back of the 3D picture (display capture, savestates) is the
    // console's whatever the multiplier. The twin takes the owner's lists, whose positions are
    // whole multiples of its own (listScaleX, listScaleY), and draws without multisampling.
    // The twin draws a frame only when something first reads its picture (GetNativeReadBuffer32),
    // from what the owner drew with: the frame's state, its lists (copied when they are reused
    // before the read), the owner's clear image and textures. A frame nothing read is never drawn.
    std::unique_ptr<GLRenderer> nativeTwin;
    u32 listScaleX = 1, listScaleY = 1;
    bool isNativeTwin = false;
    GLRenderer* twinOwner = nullptr; // in a twin
    bool twinFramePending = false;   // in the owner: the twin has not drawn the owner's last frame
    Gfx3DRenderState twinFrameState;
    const GeometryLists3D* twinFrameLists = nullptr;
    std::unique_ptr<GeometryLists3D> twinListsCopy;
    u32 twinDrawCount = 0; // frames the twin drew, for the tests
    // Draws the owner's last frame in the twin now unless it did already (context not current).
    void DrawPendingTwinFrame();
    GLCapabilityOverride detectedWith; // the override in force when the features were read
    u32 versionWordMade = 0;           // the word the renderer was made for
    // Makes, resizes or drops the twin as the size asks (context not current).
    void UpdateNativeTwin();
    bool FixedFunction() const { return !caps.shaders; }

    // GL objects.
    GLuint vertexBuffers[GL_GEOMETRY_RING_SLOTS] = {};
    u64 vertexBufferBytes[GL_GEOMETRY_RING_SLOTS] = {};
    GLsync ringFences[GL_GEOMETRY_RING_SLOTS] = {};
    u32 ringSlot = 0;
    GLuint quadBuffer = 0, geometryVaos[GL_GEOMETRY_RING_SLOTS] = {}, quadVao = 0;
    GLuint texColor = 0, texWorking = 0, texPolyId = 0, texFogAttr = 0, texDepthStencil = 0;
    GLuint texClearColor = 0, texClearFog = 0, texClearDepth = 0;
    GLuint texToon = 0, texEdgeColor = 0, texFogDensity = 0;
    GLuint fboRender = 0, fboClearImage = 0, fboMsaa = 0, fboNative = 0, texNative = 0;
    GLuint msaaStorage[5] = {}; // renderbuffers, or textures with sample shading
    bool msaaTextures = false;
    GLuint fboMsaaClearImage = 0; // the multisampled colour, fog attributes and depth-stencil
    GLuint selectedFbo = 0;

    // Programs.
    ShaderProgram geometry[GEOMETRY_PROGRAM_VARIANTS];
    GLuint geometryVertexShader = 0;
    ShaderProgram zeroAlphaProgram, edgeMarkProgram, outputProgram;
    ShaderProgram clearImageProgram; // the 3.2 path's: the rear plane into multisampled buffers
    ShaderProgram msaaZeroAlphaProgram, msaaEdgeMarkProgram;
    GLuint fogVertexShader = 0;
    std::map<u32, ShaderProgram> fogPrograms;
    struct GeometryUniforms {
        GLint alphaTestRef, enableAlphaTest, toonShadingMode, texScale, texTexels, texWrap, mode, isWireframe,
            setNewDepth, alpha, id, enableTexture, enableFog, singleBitAlpha, drawOpaque, depthEqualsTest,
            isBackFacing, depthOffset, drawShadow, rowTableRows, edgePixels;
    } uniforms[GEOMETRY_PROGRAM_VARIANTS] = {};
    GLint edgeClearPolyIdLoc = -1, edgeClearDepthLoc = -1, fogAlphaOnlyLoc = -1;
    GLint msaaEdgeClearPolyIdLoc = -1, msaaEdgeClearDepthLoc = -1;

    // Switches of the frame and of the settings.
    bool emulateShadowPolygon = true, emulateSpecialZeroAlpha = true, ndsDepthCalculation = true;
    bool depthLEqualFacing = false;
    // Edge marking: an opaque polygon's edge pixels are flagged (stencil bit 7 while the opaque
    // polygons are drawn), and a later polygon's edge pixels are drawn over flagged pixels
    // whatever the depths, the earlier depth kept. Each opaque polygon is then drawn alone.
    bool edgesOverEdges = false;
    bool multisamplingActive = false;
    bool multisamplingExpected = false; // while the renderer is made, before its buffers
    // Multisampled buffers that the post-processing programs read sample by sample: the frame is
    // resolved only when it is finished.
    bool multisampleShading = false;
    u32 requestedSamples = 0, usedSamples = 0;
    bool needsZeroDstAlphaPass = true;
    bool alphaBlending = true;
    u8 programFlags = 0;
    u32 fogProgramKey = 0;
    float fogColor[4] = {};
    float alphaTestRef = 0, clearDepthF = 1;
    u8 clearPolyId = 0;
    bool antialias = false, fogAlphaOnly = false;
    u64 renderSlot = PAGE_NONE;
    const GeometryLists3D* frameLists = nullptr;
    u32 polygonFirstVertex[CLIPPED_POLYGON_CAPACITY]; // of each clipped polygon in vertices
    u32 polygonVertexCount[CLIPPED_POLYGON_CAPACITY];
    // With edge flags: the cells (of a 32 x 24 grid over the frame) of each clipped polygon's
    // pixels, first past last where it has none. A batch of opaque polygons holds polygons
    // whose cells lie apart, so that each pixel's flag is read in polygon order.
    struct PolygonCells {
        u8 left, right, top, bottom;
    };
    static constexpr u32 EDGE_GRID_COLUMNS = 32, EDGE_GRID_ROWS = 24;
    PolygonCells polygonCells[CLIPPED_POLYGON_CAPACITY];
    void FindPolygonCells();
    bool frameDrawable = true; // false when the GPU held the geometry buffers too long
    bool frameHasShadows = false;
    bool clearFogUploaded = false;
    u16 lastClearColor[256 * 192] = {};
    u32 clearDepthStaging[2][256 * 192] = {};
    u32 clearFogStaging[2][256 * 192] = {};
    u32 clearStagingIndex = 0;
    bool clearImageUploaded = false;
    u32 uploadCount = 0; // clear-image texture uploads, for the tests

    // Per-polygon operations of the range walkers.
    void ApplyPolygonState(const Polygon3D& p, bool translucent, bool configure, bool backFacing);
    void ApplyPolygonTexture(u64 clippedIndex);
    void SelectGeometryProgram(u8 flags);
    void DrawShadowVolume(GLsizei count, u64 first, bool depthEqual, bool newDepth, bool translucent, u32 id);
    void SetDrawBuffersOfFlags();
    void SetDepthOffset(float offset);
    void SetUniformBool(GLint GeometryUniforms::*which, bool value);
    const GeometryUniforms& CurrentUniforms() const { return uniforms[GeometryProgramOf(programFlags)]; }
    GLTexture* FetchPolygonTexture(const Polygon3D& p);
    GLTexture* TextureOf(u64 clippedIndex) const {
        return static_cast<GLTexture*>(polygonTexture[clippedIndex]);
    }

    // Frames of a made-up scene drawn when the renderer is made (nothing reaches the frame
    // output): the driver compiles the state of the common draws before the game's first frame.
    void WarmUp();
    std::vector<GLTexture*> warmUpTextures; // the textures of those frames while they are drawn
    GLTexture* WarmUpTextureOf(const Polygon3D& p) const;

    // Builds geometry program n unless it exists (or failed before): 0 or the build's error.
    u32 BuildGeometryProgram(u32 n);
    u32 geometryBuildCount = 0; // programs compiled, for the tests

  private:
    void EnableFixedFunctionState();
    // After a failed rebuild of the geometry programs: a legacy context goes on drawing through
    // the fixed-function pipeline (0); a core one keeps the build's error.
    u32 ContinueWithoutShaders(u32 buildError);
    // The frame's vertices of every clipped polygon.
    void BuildVertices(const Gfx3DRenderState& state, const GeometryLists3D& lists, u64 polygonCount);
    void UploadVertices();
    void UploadRowTable();
    // The programs' form for the current multisampling (a rebuild where it changed): 0 or an error.
    u32 MatchProgramsToMultisampling();
    void UploadForShaders(const Gfx3DRenderState& state, bool toonNeeded);
    // Frees the programs and builds them all with the current switches.
    u32 BuildGeometryPrograms();
    void FreeGeometryPrograms();
    void SetSizeUniforms(); // of the programs that read neighbouring pixels
    u32 BuildPostPassPrograms();
    u32 BuildClearImageProgram();
    void UpdateMultisampling();
    void DrawClearImageMultisampled(u8 polyId);
    u32 BuildFogProgram(u32 key);
    void FreeFogPrograms();
    u32 CreateRenderTargets();
    void DestroyRenderTargets();
    void SpecifyTargetStorage();
    void CreateMsaaTarget(u32 samples);
    void DestroyMsaaTarget();
    void CreateBuffers();
    void BindGeometryArrays();
    void UnbindGeometryArrays();
    void BindQuad();
    void UnbindQuad();
    void BeginGeometryPass();
    void EndGeometryPass();
    void ResolveMultisampled();
    void ResolveMultisampledColor();
    void ZeroAlphaTranslucentPass(u64 vertexOffset);
    enum PolygonPass { POLYGON_PASS_OPAQUE, POLYGON_PASS_TRANSLUCENT, POLYGON_PASS_ZERO_DST_ALPHA };
    // Draws clipped polygons first..last in batches of equal state; vertexOffset advances.
    void DrawPolygonRange(PolygonPass pass, u64 first, u64 last, u64& vertexOffset);
    void DrawBatch(PolygonPass pass, const Polygon3D& p, bool frontFacing, GLsizei count, u64 first);
    // An opaque polygon under edge marking (edgesOverEdges), its ID in the stencil as the other
    // opaque draws leave it; mark sets stencil bit 6 where it lies within the depth tolerance.
    template <typename MarkWithinTolerance>
    void DrawOpaqueWithEdgeFlags(const Polygon3D& p, bool tolerance, MarkWithinTolerance mark, GLsizei count,
                                 u64 first);
    void ClearDepthAndAttributes(u8 polyId);
    void RefreshClearImage(const u16* color, const u32* depth, const u8* fog, u8 polyId);
    void UploadLookupTables(const Gfx3DRenderState& state, bool toonNeeded);
    bool geometryBuildFailed[GEOMETRY_PROGRAM_VARIANTS] = {};
    bool geometryProgramsBuiltWithSmoothing = false, geometryProgramsBuiltWithDepth = true,
         geometryProgramsBuiltWithFacing = false, geometryProgramsBuiltWithRows = false;
    std::unique_ptr<GLFrameOutput> glOutput;
};

// Entries of the renderer list.
std::unique_ptr<Renderer3D> OpenGL_Create32();
std::unique_ptr<Renderer3D> OpenGL_CreateAuto();
// Opens an OpenGL ES 3 context and checks its version; there is no ES renderer, so the result is
// null (a context too old says so).
std::unique_ptr<Renderer3D> OpenGL_CreateEs30();
void OpenGL_Destroy();
// Makes these entries the makers of "OpenGL 3.2" and "OpenGL Old" in the renderer list.
void OpenGL_Install();
