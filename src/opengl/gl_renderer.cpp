// The OpenGL renderer object: features, GL objects, programs, options and size.
#include "opengl/gl_renderer.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "opengl/gl_context.h"
#include "opengl/gl_version.h"
#include "utils/aligned_alloc.h"
#include "utils/log.h"

// Sets up, resizes and tears down the GL side of the renderer, while drawing itself is mostly left
// to the base class Renderer3D. The constructor only notes the context kind and gets a work
// buffer; DetectFeatures then fills caps, creates buffers, targets and programs, and needs the
// context current. Options and sizes change later through ApplyRenderOptions and ResizeTargets,
// which rebuild just what depends on them. At scaled sizes a second GLRenderer, nativeTwin,
// redraws the same polygon lists at 256x192, but only once somebody asks for those pixels.
// twinFramePending marks such an undrawn frame, so whatever replaces the shown frame must clear
// it.
GLRenderSettings glRenderSettings;
// Read while features are detected and while geometry programs are built: it hides extension names
// or makes geometry builds fail. Each renderer keeps the value it was detected with in
// detectedWith, so that its twin can be made under the same conditions.
GLCapabilityOverride glCapabilityOverride;

namespace {
// The framebuffer size is a uniform: a new size keeps the programs and what the driver compiled
// for them.
const char* const SIZE_UNIFORM =
    "uniform vec2 framebufferSize;\n#define FRAMEBUFFER_SIZE_X framebufferSize.x\n"
    "#define FRAMEBUFFER_SIZE_Y framebufferSize.y\n\n";
// Four corners for a triangle strip: the first eight floats are x,y positions, the last eight the
// matching texture coordinates. The second half therefore starts at byte 8 * 4 = 32, the offset
// CreateBuffers gives to the texture coordinate attribute.
constexpr float QUAD[16] = {-1, -1, 1, -1, -1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 1, 1};

// Creates the texture on the given unit and leaves it bound there with that unit active, so a
// caller that needs another unit afterwards has to select it. Null data allocates storage with
// undefined contents. The filter matters even for targets without mipmaps: GL's default minifying
// filter wants mipmaps, and the texture would count as incomplete.
GLuint MakeTexture(GLuint unit, GLint internal, GLsizei w, GLsizei h, GLenum format, GLenum type,
                   const void* data, GLint filter) {
    GLuint t = 0;
    gl.GenTextures(1, &t);
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    gl.BindTexture(GL_TEXTURE_2D, t);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Depth values are to be read as plain numbers by the shaders, not compared with a reference.
    if (format == GL_DEPTH_STENCIL) gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, type, data);
    return t;
}

// Takes the name by reference and zeroes it, so deleting the same member a second time does
// nothing.
void DeleteTexture(GLuint& t) {
    if (t) gl.DeleteTextures(1, &t);
    t = 0;
}

// Returns the names as a set. Contexts from 3.0 on are asked name by name, because a core profile
// no longer answers GL_EXTENSIONS through glGetString; older ones return one string separated by
// spaces, which is split here.
std::set<std::string> ReadExtensionNames(bool useIndexed) {
    std::set<std::string> names;
    if (useIndexed) {
        GLint n = 0;
        gl.GetIntegerv(GL_NUM_EXTENSIONS, &n);
        for (GLint i = 0; i < n; ++i)
            if (const GLubyte* e = gl.GetStringi(GL_EXTENSIONS, (GLuint)i))
                names.insert(reinterpret_cast<const char*>(e));
        return names;
    }
    const char* all = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
    if (!all) return names;
    const std::string text(all);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        // Skips empty pieces from doubled or trailing spaces. For "A  B" the passes see 0 to 1
        // (A), 2 to 2 (nothing) and 3 to 4 (B); start then becomes 5, past the end, and the loop
        // stops.
        if (end > start) names.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}
} // namespace

// Makes no GL calls, so it needs no current context. The bits of the version word above the low
// twelve choose the profile: any word from 0x2000 to 0x2FFF gives a core profile. A failed
// allocation of textureWork is not reported here but by DetectFeatures.
GLRenderer::GLRenderer(u32 versionWord) {
    caps.versionWord = versionWordMade = versionWord;
    caps.coreProfile = (versionWord >> 12) == 2;
    id = caps.coreProfile ? 1002 : 1001;
    name = "OpenGL";
    internalFormat = PIXEL_FORMAT_RGBA8888;
    dialect.core = caps.coreProfile;
    textureWork = static_cast<u8*>(AllocAlignedPage(GL_TEXTURE_WORK_BYTES));
}

// Frees the GL objects only if the context can be made current. Memory and the output object are
// released either way.
GLRenderer::~GLRenderer() {
    if (BEGINGL()) {
        gl.Finish();
        TextureCacheMap_Reset();
        // A context without shaders may have no such entry point, hence the test on the function
        // pointer; the same goes for BindVertexArray below.
        if (gl.UseProgram) gl.UseProgram(0);
        FreeGeometryPrograms();
        FreeShaderProgram(zeroAlphaProgram, false);
        FreeShaderProgram(clearImageProgram, false);
        FreeShaderProgram(edgeMarkProgram, false);
        FreeShaderProgram(msaaZeroAlphaProgram, false);
        FreeShaderProgram(msaaEdgeMarkProgram, false);
        FreeShaderProgram(outputProgram, false);
        FreeFogPrograms();
        DestroyMsaaTarget();
        DestroyRenderTargets();
        if (gl.BindVertexArray) gl.BindVertexArray(0);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        for (u32 i = 0; i < GL_GEOMETRY_RING_SLOTS; ++i) {
            if (ringFences[i]) gl.DeleteSync(ringFences[i]);
            if (vertexBuffers[i]) gl.DeleteBuffers(1, &vertexBuffers[i]);
            if (geometryVaos[i]) gl.DeleteVertexArrays(1, &geometryVaos[i]);
            DeleteTexture(rowTextures[i]);
        }
        if (quadVao) gl.DeleteVertexArrays(1, &quadVao);
        if (quadBuffer) gl.DeleteBuffers(1, &quadBuffer);
        glOutput.reset();
        gl.Finish();
        ENDGL();
    } else {
        // Without the context the GL objects die with it; the memory is ours to free.
        TextureCacheMap_Reset();
        glOutput.reset();
    }
    // frameOutput pointed at glOutput, which has just been destroyed, so it goes back to the
    // output used when no GL output exists.
    frameOutput = frameOutput3D;
    FreeAligned(textureWork);
}

// Must run between BEGINGL and ENDGL, as UpdateNativeTwin does for the twin. Returns
// OPENGL_ERROR_NONE or the reason this context can't be used. The order matters: caps first, then
// the options, since the programs are built from both, then targets and programs, then the
// multisampled target, and last the output and the warm-up.
u32 GLRenderer::DetectFeatures() {
    detectedWith = glCapabilityOverride;
    if (!textureWork) {
        GL_LOG("OpenGL: Could not allocate the texture working buffer.\n");
        return OPENGL_ERROR_MINIMUM_FEATURES;
    }
    const bool gl30 = OpenGL_VersionAtLeast(3, 0);
    std::set<std::string> ext = ReadExtensionNames(gl30 && gl.GetStringi);
    // Hiding a name affects only the has() tests below; whatever is decided from the context
    // version stays as it is.
    for (const std::string& hidden : glCapabilityOverride.hiddenExtensions)
        ext.erase(hidden);
    auto has = [&](const char* n) { return ext.count(n) != 0; };
    if (!caps.coreProfile && !has("GL_ARB_multitexture")) return OPENGL_ERROR_MINIMUM_FEATURES;
    GLint units = 0;
    // GL_MAX_TEXTURE_UNITS counts fixed-function units and does not exist in a core profile, so
    // the core path asks for the units of the fragment shader instead.
    gl.GetIntegerv(caps.coreProfile ? GL_MAX_TEXTURE_IMAGE_UNITS : GL_MAX_TEXTURE_UNITS, &units);
    if (units < 4) return OPENGL_ERROR_MINIMUM_FEATURES;
    caps.mirroredRepeat =
        OpenGL_VersionAtLeast(1, 4) || has("GL_ARB_texture_mirrored_repeat") ? GL_MIRRORED_REPEAT : GL_REPEAT;
    caps.separateBlendFunctions = OpenGL_VersionAtLeast(1, 4) || has("GL_EXT_blend_func_separate");
    caps.separateBlendEquations =
        (openglVersionMajor >= 2 || has("GL_EXT_blend_equation_separate")) && gl.BlendEquationSeparate;
    // A core context lists no extension of what its version has.
    caps.vertexBuffers = caps.coreProfile || has("GL_ARB_vertex_buffer_object");
    // Below 1.5 a missing extension merely leaves vertex buffers off. From 1.5 on they are part of
    // GL, and a context that does not name them is refused. Pixel buffers follow the same pattern
    // with 2.1 as the limit.
    if (!caps.vertexBuffers && OpenGL_VersionAtLeast(1, 5)) return OPENGL_ERROR_VBO_UNSUPPORTED;
    caps.pixelBuffers = caps.vertexBuffers && (caps.coreProfile || has("GL_ARB_pixel_buffer_object") ||
                                               has("GL_EXT_pixel_buffer_object"));
    if (!caps.pixelBuffers && OpenGL_VersionAtLeast(2, 1)) return OPENGL_ERROR_PBO_UNSUPPORTED;
    // The context has no window framebuffer: frames are drawn into framebuffer objects only.
    const bool fbo = gl30 || (has("GL_EXT_framebuffer_object") && has("GL_EXT_packed_depth_stencil") &&
                              has("GL_EXT_framebuffer_blit"));
    GLint attachments = 0, drawBuffers = 0, imageUnits = 0;
    gl.GetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    // Four colour attachments are the minimum because fboRender carries colour, working buffer,
    // polygon IDs and fog attributes at the same time.
    if (!fbo || attachments < 4) {
        GL_LOG("OpenGL: FBOs are unsupported. Some emulation features will be disabled.\n");
        return OPENGL_ERROR_FBO_CREATE;
    }
    // Shaders: the 3.2 path always; the legacy one where the driver has them (and every entry
    // the shader path calls), else the fixed-function pipeline of a 1.x context.
    caps.shaders = OpenGL_HasOptionalEntryPoints() && caps.vertexBuffers &&
                   (caps.coreProfile || (has("GL_ARB_shader_objects") && has("GL_ARB_vertex_shader") &&
                                         has("GL_ARB_fragment_shader") && has("GL_ARB_vertex_program")));
    if (caps.shaders) {
        gl.GetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
        gl.GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &imageUnits);
        if (drawBuffers < 4 || imageUnits < 8) {
            GL_LOG("OpenGL: Driver does not support at least 4 color attachments, 4 draw buffers, and 8 "
                   "texture image units.\n");
            caps.shaders = false;
        }
    }
    // What a lack of shaders means depends on the context: a core one has no other way to draw, a
    // 2.x or later compatibility one is refused with a shader error, and a 1.x one goes on with
    // the fixed-function pipeline.
    if (!caps.shaders && (caps.coreProfile || openglVersionMajor >= 2)) {
        if (caps.coreProfile) return OPENGL_ERROR_MINIMUM_FEATURES;
        GL_LOG("OpenGL: Shaders are unsupported. Disabling shaders and using fixed-function pipeline. Some "
               "emulation features will be disabled.\n");
        return OPENGL_ERROR_SHADER_BUILD;
    }
    GLint maxTextureSize = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // The row table is a float texture of fixed width, so a driver whose largest texture is
    // narrower than GL_ROW_TABLE_WIDTH goes without it, even if it has float textures.
    caps.floatTextures =
        caps.shaders && (gl30 || has("GL_ARB_texture_float")) && maxTextureSize >= (GLint)GL_ROW_TABLE_WIDTH;
    // The table can have as many texture rows as the largest texture is high, and each holds
    // GL_ROW_TABLE_RUNS_PER_ROW runs. Clamping at 0 before the cast keeps a negative answer from
    // turning into a huge unsigned limit.
    caps.maxRowTableRuns = (u64)std::max<GLint>(maxTextureSize, 0) * GL_ROW_TABLE_RUNS_PER_ROW;
    caps.explicitLocations = caps.coreProfile && OpenGL_VersionAtLeast(3, 3);
    dialect.explicitLocations = caps.explicitLocations;
    if (caps.coreProfile && openglVersionMajor >= 4)
        caps.conservativeDepth = has("GL_AMD_conservative_depth")   ? CONSERVATIVE_DEPTH_AMD
                                 : has("GL_ARB_conservative_depth") ? CONSERVATIVE_DEPTH_ARB
                                                                    : CONSERVATIVE_DEPTH_NONE;
    // Copied before conservativeDepth is set, so only the geometry programs ask for that
    // extension; the full-screen passes keep the plain dialect.
    geometryDialect = dialect;
    geometryDialect.conservativeDepth = caps.conservativeDepth;
    caps.anisotropy = OpenGL_VersionAtLeast(4, 6) || has("GL_EXT_texture_filter_anisotropic") ||
                      has("GL_ARB_texture_filter_anisotropic");
    if (caps.anisotropy) gl.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &caps.maxAnisotropy);
    caps.sampleShading = caps.coreProfile && has("GL_ARB_sample_shading");
    // Starts from the plain dialect as well, and differs from it only in asking for sample
    // shading. Just the per-sample post passes are built with it.
    msaaDialect = dialect;
    msaaDialect.sampleShading = true;

    // ApplyRenderOptions copies these again for later frames, but the programs built below already
    // depend on them.
    emulateShadowPolygon = glRenderSettings.enableShadowPolygon;
    emulateSpecialZeroAlpha = glRenderSettings.enableSpecialZeroAlphaBlending;
    ndsDepthCalculation = glRenderSettings.enableNDSDepthCalculation;
    depthLEqualFacing = glRenderSettings.enableDepthLEqualPolygonFacing;
    textureSmoothing = render3DSettings.textureSmooth;

    // The programs are built for the multisampling asked for, made after them.
    GLint samplesAvailable = 0;
    gl.GetIntegerv(GL_MAX_SAMPLES, &samplesAvailable);
    // Tells BuildGeometryPrograms to leave out the row table although no multisampled target
    // exists yet. With multisampleSize 4 and a driver limit of 8 the programs are built once,
    // without rows. If the target then can't be made, MatchProgramsToMultisampling below sees the
    // difference and builds them again.
    multisamplingExpected = samplesAvailable >= 2 && glRenderSettings.multisampleSize >= 2 && !isNativeTwin;
    if (caps.vertexBuffers) CreateBuffers();
    if (u32 r = CreateRenderTargets(); r != 0) return r;
    u32 r = 0;
    if (caps.shaders) {
        r = BuildGeometryPrograms();
        // Has to come before CreateMsaaTarget, which makes the framebuffer for the multisampled
        // rear-plane image only if this program exists.
        if (r == 0 && caps.coreProfile) r = BuildClearImageProgram();
        if (r == 0) {
            // Built ahead of the post-pass programs, because BuildPostPassPrograms sets this
            // program's sampler.
            const AttachmentIndices none{0, 0, 0};
            r = BuildShaderProgram(zeroAlphaProgram, dialect, FULLSCREEN_VERTEX_TEXT,
                                   std::string("#define MULTISAMPLED 0\n") + ZERO_ALPHA_FRAGMENT_TEXT, none,
                                   "GEOMETRY ZERO DST ALPHA");
        }
        if (r == 0) {
            if (!isNativeTwin) GL_LOG("OpenGL: Successfully created geometry shaders.\n");
            r = BuildPostPassPrograms();
        }
        // Nothing may stay in use while it is deleted: GL would only mark a current program for
        // deletion and keep it alive until another one is selected.
        if (r != 0) {
            gl.UseProgram(0);
            FreeGeometryPrograms();
            FreeShaderProgram(clearImageProgram, false);
            FreeShaderProgram(zeroAlphaProgram, false);
            FreeShaderProgram(edgeMarkProgram, false);
            FreeShaderProgram(outputProgram, false);
            // A 2.0 or later context must have working shaders; a 1.x one goes on without them.
            if (caps.coreProfile || openglVersionMajor >= 2) return r;
            caps.shaders = false;
        }
    }
    if (FixedFunction() && !isNativeTwin) {
        GL_LOG("OpenGL: Shaders are unsupported. Disabling shaders and using fixed-function pipeline. Some "
               "emulation features will be disabled.\n");
    }
    gl.GetIntegerv(GL_MAX_SAMPLES, &caps.maxSamples);
    if (caps.maxSamples < 2) {
        GL_LOG("OpenGL: Driver does not support at least 2x multisampled FBOs.\n");
        GL_LOG("OpenGL: Multisampled FBOs are unsupported. Multisample antialiasing will be disabled.\n");
    } else {
        caps.multisampledFbo = true;
    }
    // The 256x192 twin draws the console's pixels, never smoothed.
    requestedSamples = isNativeTwin ? 0 : glRenderSettings.multisampleSize;
    // The request is brought within the driver's limit first. A failure to make the target is not
    // an error here: fboMsaa stays 0 and frames are drawn with one sample per pixel.
    if (caps.multisampledFbo && requestedSamples >= 2)
        CreateMsaaTarget(OpenGL_ClampSampleCount(requestedSamples, (u32)caps.maxSamples));
    UpdateMultisampling();
    // Cleared before the check that follows, since a rebuild started from there must go by the
    // multisampling really in use, not by the one hoped for.
    multisamplingExpected = false;
    if (caps.shaders) {
        if (u32 m = MatchProgramsToMultisampling(); m != 0) return m;
    }

    // Made at the current size and used only if its storage could be had. Until frameOutput is set
    // below, the base class has no GL output to write frames to.
    glOutput = std::make_unique<GLFrameOutput>(*this, width, height);
    if (!glOutput->IsUsable()) {
        glOutput.reset();
        GL_LOG("OpenGL: Could not allocate the frame output.\n");
        return OPENGL_ERROR_MINIMUM_FEATURES;
    }
    frameOutput = glOutput.get();
    glOutput->renderer = this;
    // The warm-up draws with the state of the frames (Reset sets it again).
    if (FixedFunction()) EnableFixedFunctionState();
    WarmUp();
    return OPENGL_ERROR_NONE;
}

// Creates the streaming vertex buffers and the static quad of the full-screen passes. A core
// context gets a ring of buffers, each with its own vertex array object; others use slot 0 alone.
void GLRenderer::CreateBuffers() {
    const u32 slots = caps.coreProfile ? GL_GEOMETRY_RING_SLOTS : 1;
    for (u32 i = 0; i < slots; ++i) {
        gl.GenBuffers(1, &vertexBuffers[i]);
        gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffers[i]);
        // Null data reserves the space without filling it. The size is also kept per slot in
        // vertexBufferBytes, so each buffer's capacity is known separately.
        gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)GL_VERTEX_BUFFER_BYTES, nullptr, GL_STREAM_DRAW);
        vertexBufferBytes[i] = GL_VERTEX_BUFFER_BYTES;
        // The fixed-function path points its arrays into the buffer itself.
        if (FixedFunction()) continue;
        gl.GenVertexArrays(1, &geometryVaos[i]);
        gl.BindVertexArray(geometryVaos[i]);
        gl.EnableVertexAttribArray(ATTRIBUTE_POSITION);
        gl.EnableVertexAttribArray(ATTRIBUTE_TEXCOORD0);
        gl.EnableVertexAttribArray(ATTRIBUTE_COLOR);
        // A vertex array object remembers the buffer bound at the time of this call, so the slot's
        // buffer must already be bound. The offsets follow from the fields before: four position
        // floats end at byte 16, and two texture coordinate floats end at byte 24, where the
        // colour starts.
        gl.VertexAttribPointer(ATTRIBUTE_POSITION, 4, GL_FLOAT, GL_FALSE, sizeof(GLVertex), nullptr);
        gl.VertexAttribPointer(ATTRIBUTE_TEXCOORD0, 2, GL_FLOAT, GL_FALSE, sizeof(GLVertex),
                               reinterpret_cast<const void*>(16));
        gl.VertexAttribPointer(ATTRIBUTE_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(GLVertex),
                               reinterpret_cast<const void*>(24));
        gl.BindVertexArray(0);
    }
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.GenBuffers(1, &quadBuffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    gl.BufferData(GL_ARRAY_BUFFER, sizeof QUAD, QUAD, GL_STATIC_DRAW);
    gl.GenVertexArrays(1, &quadVao);
    gl.BindVertexArray(quadVao);
    gl.EnableVertexAttribArray(ATTRIBUTE_POSITION);
    gl.EnableVertexAttribArray(ATTRIBUTE_TEXCOORD0);
    // Stride 0 means tightly packed, which holds because QUAD keeps all positions together and
    // then all texture coordinates, instead of interleaving them.
    gl.VertexAttribPointer(ATTRIBUTE_POSITION, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl.VertexAttribPointer(ATTRIBUTE_TEXCOORD0, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(32));
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// Gives the five size-dependent textures new storage under their old names, so the attachments of
// fboRender stay as they are after a resize. Formats must match those in CreateRenderTargets. The
// old contents are lost. The 256x192 clear-image and native textures don't depend on the size and
// are left alone.
void GLRenderer::SpecifyTargetStorage() {
    const GLsizei w = (GLsizei)width, h = (GLsizei)height;
    auto spec = [&](GLuint unit, GLuint tex, GLint internal, GLenum format, GLenum type) {
        gl.ActiveTexture(GL_TEXTURE0 + unit);
        gl.BindTexture(GL_TEXTURE_2D, tex);
        gl.TexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, type, nullptr);
    };
    spec(UNIT_WORKING, texWorking, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    spec(UNIT_DEPTH, texDepthStencil, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    spec(UNIT_COLOR, texColor, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    spec(UNIT_POLY_ID, texPolyId, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    spec(UNIT_FOG_ATTRIBUTES, texFogAttr, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    gl.ActiveTexture(GL_TEXTURE0);
}

// Creates the single-sampled targets and lookup textures, then the framebuffers on top of them. On
// failure it frees everything it made and returns an error, so the caller has nothing to clean up.
u32 GLRenderer::CreateRenderTargets() {
    const GLsizei w = (GLsizei)width, h = (GLsizei)height;
    texWorking = MakeTexture(UNIT_WORKING, GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_NEAREST);
    texDepthStencil = MakeTexture(UNIT_DEPTH, GL_DEPTH24_STENCIL8, w, h, GL_DEPTH_STENCIL,
                                  GL_UNSIGNED_INT_24_8, nullptr, GL_NEAREST);
    texColor = MakeTexture(UNIT_COLOR, GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_NEAREST);
    texPolyId = MakeTexture(UNIT_POLY_ID, GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_NEAREST);
    texFogAttr =
        MakeTexture(UNIT_FOG_ATTRIBUTES, GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_NEAREST);
    // One zero block serves all three clear textures. It has four bytes per pixel, 196608 in all;
    // the 16-bit colour upload reads only the first half. Being static, it takes no room on the
    // stack.
    static const u32 zero[256 * 192] = {};
    texClearColor = MakeTexture(UNIT_CLEAR_COLOR, GL_RGBA8, 256, 192, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
                                zero, GL_NEAREST);
    texClearDepth = MakeTexture(UNIT_CLEAR_DEPTH, GL_DEPTH24_STENCIL8, 256, 192, GL_DEPTH_STENCIL,
                                GL_UNSIGNED_INT_24_8, zero, GL_NEAREST);
    texClearFog = MakeTexture(UNIT_CLEAR_FOG, GL_RGBA8, 256, 192, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, zero,
                              GL_NEAREST);
    texNative = MakeTexture(11, GL_RGBA8, 256, 192, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_NEAREST);
    // The toon, edge colour and fog density tables share UNIT_LOOKUP. Only the one bound last can
    // be read there, so a pass has to bind its own table before it draws.
    texToon = MakeTexture(UNIT_LOOKUP, GL_RGBA8, 32, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_NEAREST);
    texEdgeColor = MakeTexture(UNIT_LOOKUP, GL_RGBA8, 8, 1, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, GL_NEAREST);
    // A core profile has no luminance formats, so the single channel is stored as red there. This
    // is the one table with linear filtering, which gives values between two neighbouring entries.
    texFogDensity = MakeTexture(UNIT_LOOKUP, caps.coreProfile ? GL_R8 : GL_LUMINANCE, 32, 1, GL_RED,
                                GL_UNSIGNED_BYTE, nullptr, GL_LINEAR);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, 0);

    bool complete = true;
    // Attaches the colours in list order from attachment 0 upwards; depth 0 means no
    // depth-stencil. One incomplete framebuffer keeps complete false for the rest, so a single
    // test after the three calls is enough.
    auto attach = [&](GLuint& fbo, std::initializer_list<GLuint> colors, GLuint depth) {
        gl.GenFramebuffers(1, &fbo);
        gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        GLenum point = GL_COLOR_ATTACHMENT0;
        for (GLuint c : colors)
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, point++, GL_TEXTURE_2D, c, 0);
        if (depth)
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
        complete = complete && gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    };
    attach(fboClearImage, {texClearColor, texClearFog}, texClearDepth);
    attach(fboNative, {texNative}, 0);
    // Attached last on purpose of the state it leaves: fboRender remains bound, which the
    // DrawBuffer call below and selectedFbo rely on. The order of the colours is fixed too,
    // because the attachment numbers in the shaders refer to it.
    attach(fboRender, {texColor, texWorking, texPolyId, texFogAttr}, texDepthStencil);
    if (!complete) {
        GL_LOG("OpenGL: Failed to create FBOs!\n");
        DestroyRenderTargets();
        return OPENGL_ERROR_FBO_CREATE;
    }
    gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
    selectedFbo = fboRender;
    if (!isNativeTwin) GL_LOG("OpenGL: Successfully created FBOs.\n");
    return OPENGL_ERROR_NONE;
}

// Can be called on half-made or already freed targets, since names that are 0 are skipped and
// deleted ones are set to 0.
void GLRenderer::DestroyRenderTargets() {
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    for (GLuint* f : {&fboRender, &fboClearImage, &fboNative})
        if (*f) {
            gl.DeleteFramebuffers(1, f);
            *f = 0;
        }
    for (GLuint* t : {&texColor, &texWorking, &texPolyId, &texFogAttr, &texDepthStencil, &texClearColor,
                      &texClearFog, &texClearDepth, &texNative, &texToon, &texEdgeColor, &texFogDensity})
        DeleteTexture(*t);
}

// Replaces any multisampled target by one with the given sample count; below 2 it only removes the
// old one. It returns nothing: success shows as fboMsaa and usedSamples being non-zero. The early
// return leaves out UpdateMultisampling, so a caller that may pass less than 2 has to call it
// itself.
void GLRenderer::CreateMsaaTarget(u32 samples) {
    DestroyMsaaTarget();
    if (samples < 2) return;
    // Colour, working buffer, polygon IDs, fog attributes, depth-stencil. With sample shading
    // they are textures that the post-processing programs read sample by sample, on the units of
    // their single-sampled twins; otherwise renderbuffers resolved before post-processing.
    static const GLenum FORMATS[5] = {GL_RGBA8, GL_RGBA8, GL_RGBA8, GL_RGBA8, GL_DEPTH24_STENCIL8};
    static const GLuint UNITS[5] = {UNIT_COLOR, UNIT_WORKING, UNIT_POLY_ID, UNIT_FOG_ATTRIBUTES, UNIT_DEPTH};
    // Remembers which kind of object msaaStorage holds, because caps.sampleShading may change
    // later and DestroyMsaaTarget must delete with the matching call. For that reason the old
    // target is destroyed before this line overwrites the flag.
    msaaTextures = caps.sampleShading;
    auto attach = [&](GLenum point, int i) {
        if (msaaTextures)
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D_MULTISAMPLE, msaaStorage[i], 0);
        else
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, msaaStorage[i]);
    };
    if (msaaTextures)
        gl.GenTextures(5, msaaStorage);
    else
        gl.GenRenderbuffers(5, msaaStorage);
    gl.GenFramebuffers(1, &fboMsaa);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fboMsaa);
    for (int i = 0; i < 5; ++i) {
        if (msaaTextures) {
            gl.ActiveTexture(GL_TEXTURE0 + UNITS[i]);
            gl.BindTexture(GL_TEXTURE_2D_MULTISAMPLE, msaaStorage[i]);
            // The final GL_TRUE asks for fixed sample locations. GL wants the same setting and the
            // same sample count on all attached textures, or the framebuffer is incomplete.
            gl.TexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, (GLsizei)samples, FORMATS[i], (GLsizei)width,
                                     (GLsizei)height, GL_TRUE);
        } else {
            gl.BindRenderbuffer(GL_RENDERBUFFER, msaaStorage[i]);
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, (GLsizei)samples, FORMATS[i], (GLsizei)width,
                                              (GLsizei)height);
        }
        // Storage 0 to 3 becomes colour attachment 0 to 3, storage 4 the depth-stencil attachment.
        attach(i < 4 ? GL_COLOR_ATTACHMENT0 + i : GL_DEPTH_STENCIL_ATTACHMENT, i);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // This second framebuffer shares storage with the first and owns none. It puts the fog
    // attributes, storage 3, at colour attachment 1, where BuildClearImageProgram has its shader
    // write them.
    if (complete && clearImageProgram.program) {
        // Where the rear-plane image is drawn: colour 0, fog attributes 1, depth and stencil.
        gl.GenFramebuffers(1, &fboMsaaClearImage);
        gl.BindFramebuffer(GL_FRAMEBUFFER, fboMsaaClearImage);
        attach(GL_COLOR_ATTACHMENT0, 0);
        attach(GL_COLOR_ATTACHMENT1, 3);
        attach(GL_DEPTH_STENCIL_ATTACHMENT, 4);
        complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    if (!complete) {
        GL_LOG("OpenGL: Failed to create multisampled FBO!\n");
        DestroyMsaaTarget();
    } else {
        GL_LOG("OpenGL: Successfully created multisampled FBO.\n");
        usedSamples = samples;
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, fboRender);
    UpdateMultisampling();
}

// Frees the target with the call that fits msaaTextures. It does not touch multisamplingActive,
// which stays out of date until UpdateMultisampling runs.
void GLRenderer::DestroyMsaaTarget() {
    if (fboMsaa) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &fboMsaa);
        if (fboMsaaClearImage) gl.DeleteFramebuffers(1, &fboMsaaClearImage);
        if (msaaTextures)
            gl.DeleteTextures(5, msaaStorage);
        else
            gl.DeleteRenderbuffers(5, msaaStorage);
    }
    fboMsaa = fboMsaaClearImage = 0;
    std::memset(msaaStorage, 0, sizeof msaaStorage);
    usedSamples = 0;
}

// Builds all variants and records the options they were built with; ApplyRenderOptions and
// MatchProgramsToMultisampling compare these records with the current options. Free the old
// programs first, because BuildGeometryProgram leaves existing ones untouched and the records
// would no longer describe them. It stops at the first error and leaves the earlier variants for
// the caller to free.
u32 GLRenderer::BuildGeometryPrograms() {
    geometryProgramsBuiltWithSmoothing = textureSmoothing;
    geometryProgramsBuiltWithDepth = ndsDepthCalculation;
    geometryProgramsBuiltWithFacing = depthLEqualFacing;
    // Multisampled frames smooth the polygons' outlines, which the row table has no part in.
    geometryProgramsBuiltWithRows = caps.floatTextures && !multisamplingActive && !multisamplingExpected;
    std::memset(geometryBuildFailed, 0, sizeof geometryBuildFailed);
    // All of them now: a frame never waits for a build.
    u32 r = 0;
    for (u32 n = 0; n < GEOMETRY_PROGRAM_VARIANTS && r == 0; ++n)
        r = BuildGeometryProgram(n);
    if (r == 0) SetSizeUniforms();
    gl.UseProgram(0);
    return r;
}

// Uniform values belong to each program, so every program using the size must be given it again
// after a link or a resize. Programs not built are skipped, and GL ignores the location -1 of a
// program that doesn't use the uniform. No program is in use afterwards.
void GLRenderer::SetSizeUniforms() {
    auto set = [this](GLuint p) {
        if (!p) return;
        gl.UseProgram(p);
        gl.Uniform2f(gl.GetUniformLocation(p, "framebufferSize"), (float)width, (float)height);
    };
    for (const ShaderProgram& p : geometry)
        set(p.program);
    set(edgeMarkProgram.program);
    set(msaaEdgeMarkProgram.program);
    gl.UseProgram(0);
}

// Builds variant n, whose bits are fog (0), edge mark (1), opaque (2) and W depth (3). For n = 13,
// binary 1101, fog, opaque and W depth are on and edge marking is off. An existing program is
// kept, and a variant that failed is not tried again until BuildGeometryPrograms clears the
// failure flags.
u32 GLRenderer::BuildGeometryProgram(u32 n) {
    ShaderProgram& p = geometry[n];
    if (p.program) return OPENGL_ERROR_NONE;
    if (glCapabilityOverride.geometryProgramsFail) geometryBuildFailed[n] = true;
    if (geometryBuildFailed[n]) return OPENGL_ERROR_SHADER_BUILD;
    // These defines go into both the vertex and the fragment text, so the two stages agree on
    // whether and how the row table is laid out.
    const std::string rows = std::string("#define USE_ROW_TABLE ") +
                             (geometryProgramsBuiltWithRows ? "1" : "0") + "\n#define RUNS_PER_ROW " +
                             std::to_string(GL_ROW_TABLE_RUNS_PER_ROW) + "\n#define TEXELS_PER_RUN " +
                             std::to_string(GL_ROW_TABLE_TEXELS_PER_RUN) + "\n";
    const std::string vertexText =
        "#define DEPTH_EQUALS_TEST_TOLERANCE 255.0\n" + rows + "\n" + std::string(GEOMETRY_VERTEX_TEXT);
    auto bit = [n](u32 b) { return (n >> b) & 1 ? "1" : "0"; };
    const bool facing = geometryProgramsBuiltWithFacing;
    std::string header = SIZE_UNIFORM + rows;
    header += std::string("#define USE_TEXTURE_SMOOTHING ") +
              (geometryProgramsBuiltWithSmoothing ? "1" : "0") + "\n";
    header += std::string("#define USE_NDS_DEPTH_CALCULATION ") +
              (geometryProgramsBuiltWithDepth ? "1" : "0") + "\n";
    header += std::string("#define USE_DEPTH_LEQUAL_POLYGON_FACING ") + (facing ? "1" : "0") + "\n\n";
    header += std::string("#define ENABLE_W_DEPTH ") + bit(3) + "\n";
    header += std::string("#define ENABLE_FOG ") + bit(0) + "\n";
    header += std::string("#define ENABLE_EDGE_MARK ") + bit(1) + "\n";
    header += std::string("#define DRAW_MODE_OPAQUE ") + bit(2) + "\n\n";
    // All variants have the same vertex text, so the shader is compiled for the first and handed
    // on through geometryVertexShader to the others. As that text depends on the row table
    // setting, the shared shader must be dropped when the setting changes, which
    // FreeGeometryPrograms does.
    p.vertex = geometryVertexShader;
    // The attachment layout depends on the lower three bits only: variants 5 and 13 differ in W
    // depth and share entry 5.
    const u32 r = BuildShaderProgram(p, geometryDialect, vertexText, header + GEOMETRY_FRAGMENT_TEXT,
                                     ATTACHMENT_INDICES[n & 7], "GEOMETRY");
    if (r != 0) {
        // The shared shader stays owned by geometryVertexShader, so the failed entry must not keep
        // a reference to it.
        p.vertex = 0;
        geometryBuildFailed[n] = true;
        return r;
    }
    geometryVertexShader = p.vertex;
    ++geometryBuildCount;
    const GLuint prog = p.program;
    gl.UseProgram(prog);
    gl.Uniform1i(gl.GetUniformLocation(prog, "texRenderObject"), UNIT_POLYGON_TEXTURE);
    gl.Uniform1i(gl.GetUniformLocation(prog, "texToonTable"), UNIT_LOOKUP);
    if (geometryProgramsBuiltWithRows) gl.Uniform1i(gl.GetUniformLocation(prog, "rowTable"), UNIT_ROW_TABLE);
    if (facing && !(n & PROGRAM_OPAQUE))
        gl.Uniform1i(gl.GetUniformLocation(prog, "inDstBackFacing"), UNIT_WORKING);
    // Locations can differ from one linked program to the next and are kept per variant. A variant
    // that doesn't use a uniform gets -1, which glUniform calls ignore, so drawing code need not
    // ask which variant has which uniform.
    GeometryUniforms& u = uniforms[n];
    u.alphaTestRef = gl.GetUniformLocation(prog, "stateAlphaTestRef");
    u.enableAlphaTest = gl.GetUniformLocation(prog, "stateEnableAlphaTest");
    u.toonShadingMode = gl.GetUniformLocation(prog, "stateToonShadingMode");
    u.texScale = gl.GetUniformLocation(prog, "polyTexScale");
    u.texTexels = gl.GetUniformLocation(prog, "polyTexTexels");
    u.texWrap = gl.GetUniformLocation(prog, "polyTexWrap");
    u.mode = gl.GetUniformLocation(prog, "polyMode");
    u.isWireframe = gl.GetUniformLocation(prog, "polyIsWireframe");
    u.setNewDepth = gl.GetUniformLocation(prog, "polySetNewDepthForTranslucent");
    u.alpha = gl.GetUniformLocation(prog, "polyAlpha");
    u.id = gl.GetUniformLocation(prog, "polyID");
    u.enableTexture = gl.GetUniformLocation(prog, "polyEnableTexture");
    u.enableFog = gl.GetUniformLocation(prog, "polyEnableFog");
    u.singleBitAlpha = gl.GetUniformLocation(prog, "texSingleBitAlpha");
    u.drawOpaque = gl.GetUniformLocation(prog, "texDrawOpaque");
    u.depthEqualsTest = gl.GetUniformLocation(prog, "drawModeDepthEqualsTest");
    u.isBackFacing = gl.GetUniformLocation(prog, "polyIsBackFacing");
    u.depthOffset = gl.GetUniformLocation(prog, "polyDepthOffset");
    u.drawShadow = gl.GetUniformLocation(prog, "polyDrawShadow");
    u.rowTableRows = gl.GetUniformLocation(prog, "rowTableRows");
    u.edgePixels = gl.GetUniformLocation(prog, "drawEdgePixels");
    return OPENGL_ERROR_NONE;
}

// Each program borrows the shared vertex shader while it is freed, and the shader itself is
// released once after the loop. Releasing it per program would delete it while others still refer
// to it.
void GLRenderer::FreeGeometryPrograms() {
    for (ShaderProgram& p : geometry) {
        p.vertex = geometryVertexShader;
        FreeShaderProgram(p, true);
        p.vertex = 0;
    }
    ReleaseShader(geometryVertexShader);
    geometryVertexShader = 0;
}

// Rebuilds the geometry programs if the row table setting they were built with no longer fits.
// With float textures available, switching multisampling on changes the wanted value from true to
// false and causes a rebuild; without them it is always false and nothing happens. Needs an
// up-to-date multisamplingActive.
u32 GLRenderer::MatchProgramsToMultisampling() {
    if (geometryProgramsBuiltWithRows == (caps.floatTextures && !multisamplingActive)) return 0;
    gl.UseProgram(0);
    FreeGeometryPrograms();
    return BuildGeometryPrograms();
}

// Derives both flags from the target that exists, not from the setting. To be called after fboMsaa
// or caps.sampleShading changes. Multisampling without sample shading means the frame is resolved
// before the post passes.
void GLRenderer::UpdateMultisampling() {
    multisamplingActive = fboMsaa != 0;
    multisampleShading = multisamplingActive && msaaTextures && caps.sampleShading;
}

u32 GLRenderer::BuildClearImageProgram() {
    // The last field moves the fog output to attachment 1, since the framebuffers for the
    // rear-plane image have only colour and fog attributes.
    const AttachmentIndices fogAtOne{0, 0, 1};
    FreeShaderProgram(clearImageProgram, false);
    const u32 r = BuildShaderProgram(clearImageProgram, dialect, FULLSCREEN_VERTEX_TEXT,
                                     CLEAR_IMAGE_FRAGMENT_TEXT, fogAtOne, "CLEAR_IMAGE");
    if (r != 0) return r;
    const GLuint p = clearImageProgram.program;
    gl.UseProgram(p);
    // Sampler uniforms keep their value for the life of the program, so it is enough to set them
    // once after linking.
    gl.Uniform1i(gl.GetUniformLocation(p, "texCIColor"), UNIT_CLEAR_COLOR);
    gl.Uniform1i(gl.GetUniformLocation(p, "texCIFogAttr"), UNIT_CLEAR_FOG);
    gl.Uniform1i(gl.GetUniformLocation(p, "texCIDepth"), UNIT_CLEAR_DEPTH);
    gl.UseProgram(0);
    return OPENGL_ERROR_NONE;
}

// Builds edge marking, fog and output conversion, and the per-sample forms where possible. Only a
// failure of the single-sampled edge mark or of a fog program is returned. Old programs are freed
// before each build, so it can be run again.
u32 GLRenderer::BuildPostPassPrograms() {
    const std::string size = SIZE_UNIFORM;
    const AttachmentIndices none{0, 0, 0};
    FreeShaderProgram(edgeMarkProgram, false);
    u32 r =
        BuildShaderProgram(edgeMarkProgram, dialect, size + EDGE_MARK_VERTEX_TEXT,
                           size + "#define MULTISAMPLED 0\n" + EDGE_MARK_FRAGMENT_TEXT, none, "EDGE MARK");
    if (r != 0) return r;
    // Shared by both edge mark programs: sets the texture units and hands back the two locations
    // that change with the frame. They go into separate members because the programs are linked
    // separately.
    auto edgeSamplers = [this](GLuint e, GLint& clearIdLoc, GLint& clearDepthLoc) {
        gl.UseProgram(e);
        gl.Uniform1i(gl.GetUniformLocation(e, "texInFragDepth"), UNIT_DEPTH);
        gl.Uniform1i(gl.GetUniformLocation(e, "texInPolyID"), UNIT_POLY_ID);
        gl.Uniform1i(gl.GetUniformLocation(e, "texEdgeColor"), UNIT_LOOKUP);
        clearIdLoc = gl.GetUniformLocation(e, "clearPolyID");
        clearDepthLoc = gl.GetUniformLocation(e, "clearDepth");
    };
    edgeSamplers(edgeMarkProgram.program, edgeClearPolyIdLoc, edgeClearDepthLoc);
    gl.UseProgram(zeroAlphaProgram.program);
    gl.Uniform1i(gl.GetUniformLocation(zeroAlphaProgram.program, "texInFragColor"), UNIT_COLOR);
    // The per-sample forms (both depend on the size); without them multisampled frames are
    // resolved before post-processing.
    FreeShaderProgram(msaaZeroAlphaProgram, false);
    FreeShaderProgram(msaaEdgeMarkProgram, false);
    if (caps.sampleShading) {
        u32 m = BuildShaderProgram(msaaZeroAlphaProgram, msaaDialect, FULLSCREEN_VERTEX_TEXT,
                                   std::string("#define MULTISAMPLED 1\n") + ZERO_ALPHA_FRAGMENT_TEXT, none,
                                   "MULTISAMPLED GEOMETRY ZERO DST ALPHA");
        if (m == 0)
            m = BuildShaderProgram(msaaEdgeMarkProgram, msaaDialect, FULLSCREEN_VERTEX_TEXT,
                                   size + "#define MULTISAMPLED 1\n" + EDGE_MARK_FRAGMENT_TEXT, none,
                                   "EDGE MARK");
        // The two per-sample programs are used together or not at all. If either fails, sample
        // shading is switched off as a capability, and a multisampled target made later uses
        // renderbuffers.
        if (m != 0) {
            FreeShaderProgram(msaaZeroAlphaProgram, false);
            caps.sampleShading = false;
        } else {
            gl.UseProgram(msaaZeroAlphaProgram.program);
            gl.Uniform1i(gl.GetUniformLocation(msaaZeroAlphaProgram.program, "texInFragColor"), UNIT_COLOR);
            edgeSamplers(msaaEdgeMarkProgram.program, msaaEdgeClearPolyIdLoc, msaaEdgeClearDepthLoc);
        }
        UpdateMultisampling();
    }
    // The fog programs take the frame's offset and step as uniforms: built once here.
    FreeFogPrograms();
    r = BuildFogProgram(0);
    if (r == 0 && caps.sampleShading) r = BuildFogProgram(FOG_KEY_MULTISAMPLED);
    if (r != 0) return r;
    FreeShaderProgram(outputProgram, false);
    r = BuildShaderProgram(outputProgram, dialect, FULLSCREEN_VERTEX_TEXT, OUTPUT_6665_FRAGMENT_TEXT, none,
                           "FRAMEBUFFER OUTPUT RGBA6665");
    // Not an error, as the conversion can also be done on the CPU; the function still returns
    // success.
    if (r != 0) {
        GL_LOG("OpenGL: Cannot convert the framebuffer color on the GPU due to missing OpenGL features.\n"
               "        Will convert the framebuffer color on the CPU instead.\n");
    } else {
        gl.UseProgram(outputProgram.program);
        gl.Uniform1i(gl.GetUniformLocation(outputProgram.program, "texInFragColor"), UNIT_COLOR);
    }
    // The edge mark programs are new, so they have not been given the size yet.
    SetSizeUniforms();
    if (!isNativeTwin) GL_LOG("OpenGL: Successfully created postprocess shaders.\n");
    return OPENGL_ERROR_NONE;
}

// Only the multisampled bit of the key counts, both for the text and for the map entry. The
// program is stored after a successful build, so a failed one never gets into fogPrograms. Like
// the geometry variants, the fog programs share one vertex shader.
u32 GLRenderer::BuildFogProgram(u32 key) {
    const bool multisampled = (key & FOG_KEY_MULTISAMPLED) != 0;
    const std::string header = std::string("#define MULTISAMPLED ") + (multisampled ? "1" : "0") + "\n\n";
    ShaderProgram p;
    p.vertex = fogVertexShader;
    const u32 r = BuildShaderProgram(p, multisampled ? msaaDialect : dialect, FULLSCREEN_VERTEX_TEXT,
                                     header + FOG_FRAGMENT_TEXT, {0, 0, 0}, "FOG");
    if (r != 0) return r;
    fogVertexShader = p.vertex;
    gl.UseProgram(p.program);
    gl.Uniform1i(gl.GetUniformLocation(p.program, "texInFragDepth"), UNIT_DEPTH);
    gl.Uniform1i(gl.GetUniformLocation(p.program, "texInFogAttributes"), UNIT_FOG_ATTRIBUTES);
    gl.Uniform1i(gl.GetUniformLocation(p.program, "texFogDensityTable"), UNIT_LOOKUP);
    fogAlphaOnlyLoc = gl.GetUniformLocation(p.program, "stateEnableFogAlphaOnly");
    fogPrograms[key & FOG_KEY_MULTISAMPLED] = p;
    return OPENGL_ERROR_NONE;
}

// Same ownership as in FreeGeometryPrograms: the programs go first, the shared vertex shader last
// and once.
void GLRenderer::FreeFogPrograms() {
    for (auto& [key, p] : fogPrograms) {
        p.vertex = fogVertexShader;
        FreeShaderProgram(p, true);
    }
    fogPrograms.clear();
    ReleaseShader(fogVertexShader);
    fogVertexShader = 0;
}

// Takes over the current settings and rebuilds what depends on them. The multisampled target is
// dealt with before the programs, because the row table setting follows from it; one rebuild then
// covers both kinds of change, and the final match finds nothing left to do.
u32 GLRenderer::ApplyRenderOptions(const Gfx3DRenderState& state) {
    if (!BEGINGL()) return OPENGL_ERROR_BEGIN_FAILED;
    // Has to be worked out before requestedSamples takes the new value below. A twin ignores the
    // setting and stays at 0 samples.
    const bool samplesChanged = !isNativeTwin && requestedSamples != glRenderSettings.multisampleSize;
    emulateShadowPolygon = glRenderSettings.enableShadowPolygon;
    emulateSpecialZeroAlpha = glRenderSettings.enableSpecialZeroAlphaBlending;
    ndsDepthCalculation = glRenderSettings.enableNDSDepthCalculation;
    depthLEqualFacing = glRenderSettings.enableDepthLEqualPolygonFacing;
    if (!isNativeTwin) requestedSamples = glRenderSettings.multisampleSize;
    u32 r = Renderer3D::ApplyRenderOptions(state);
    // Comes after the base class has applied the frame's state, so that nothing set there turns
    // these back on.
    if (FixedFunction()) {
        // Fog, edge marks and smoothed textures are drawn by the shaders only.
        edgeMarkEnabled = fogEnabled = textureSmoothing = false;
        depthLEqualFacing = false;
    }
    if (r == 0 && samplesChanged && caps.multisampledFbo) {
        CreateMsaaTarget(OpenGL_ClampSampleCount(requestedSamples, (u32)caps.maxSamples));
        UpdateMultisampling();
    }
    if (r == 0 && caps.shaders &&
        (ndsDepthCalculation != geometryProgramsBuiltWithDepth ||
         textureSmoothing != geometryProgramsBuiltWithSmoothing ||
         depthLEqualFacing != geometryProgramsBuiltWithFacing)) {
        gl.UseProgram(0);
        FreeGeometryPrograms();
        r = BuildGeometryPrograms();
        // In a compatibility context this returns success with caps.shaders cleared, which also
        // skips the match below. In a core context the error stays in r and is returned after
        // ENDGL.
        if (r != 0) r = ContinueWithoutShaders(r);
    }
    if (r == 0 && caps.shaders) {
        r = MatchProgramsToMultisampling();
        if (r != 0) r = ContinueWithoutShaders(r);
    }
    ENDGL();
    return r;
}

void GLRenderer::EnableFixedFunctionState() {
    gl.Enable(GL_NORMALIZE);
    gl.Enable(GL_TEXTURE_1D);
    gl.Enable(GL_TEXTURE_2D);
    // Together with the alpha test this drops fragments of alpha 0, so they write neither colour
    // nor depth.
    gl.AlphaFunc(GL_GREATER, 0.0f);
    gl.Enable(GL_ALPHA_TEST);
    gl.Enable(GL_BLEND);
}

// Falls back after a failed rebuild. A core profile has no fixed-function pipeline and gets the
// build error back; otherwise the renderer goes on and reports success, so callers must look at
// caps.shaders, not just at the result.
u32 GLRenderer::ContinueWithoutShaders(u32 buildError) {
    gl.UseProgram(0);
    FreeGeometryPrograms();
    if (caps.coreProfile) return buildError;
    caps.shaders = false;
    GL_LOG("OpenGL: The geometry shaders could not be rebuilt. Disabling shaders and using fixed-function "
           "pipeline. Some emulation features will be disabled.\n");
    // The frame is converted on the CPU as without shaders from the start.
    if (glOutput) glOutput->gpuConversion = false;
    edgeMarkEnabled = fogEnabled = textureSmoothing = depthLEqualFacing = false;
    EnableFixedFunctionState();
    gl.Finish();
    return OPENGL_ERROR_NONE;
}

// Sizes below 256x192 are ignored and return 0 like a success. An unchanged size is ignored only
// once glOutput exists; before that the call still records the size.
u32 GLRenderer::ResizeTargets(u64 w, u64 h) {
    if (w < 256 || h < 192) return 0;
    if (w == width && h == height && glOutput) return 0;
    // The twin's lists were made for this size.
    DrawPendingTwinFrame();
    if (!BEGINGL()) return OPENGL_ERROR_BEGIN_FAILED;
    gl.Finish();
    width = w;
    height = h;
    pixelCount = w * h;
    // Rounded down to a multiple of 16: 300 x 201 gives 60300 pixels and 60288 here. At 256x192
    // both are 49152.
    pixelCount16 = pixelCount & ~u64(15);
    byteSize = pixelCount * 4;
    u32 r = 0;
    if (glOutput && glOutput->SetSize(w, h) != 0) r = OPENGL_ERROR_MINIMUM_FEATURES;
    if (fboRender) SpecifyTargetStorage();
    // DestroyMsaaTarget sets usedSamples to 0 on the way, but the count was passed by value, so
    // the new target gets the same number of samples.
    if (fboMsaa) CreateMsaaTarget(usedSamples);
    if (r == 0 && geometryVertexShader) SetSizeUniforms();
    gl.Finish();
    ENDGL();
    // Called after ENDGL, as it takes the context itself when it has to make a twin.
    if (r == 0) UpdateNativeTwin();
    return r;
}

// Keeps a twin exactly while the size is scaled. The first test stops a twin from making one of
// its own.
void GLRenderer::UpdateNativeTwin() {
    if (isNativeTwin) return;
    if (IsNativeSize()) {
        // ResizeTargets has drawn any pending twin frame by now, so nothing refers to the copied
        // lists any more.
        nativeTwin.reset();
        twinListsCopy.reset();
        return;
    }
    if (!nativeTwin) {
        // The owner's path: the capability override it was made with.
        auto twin = std::make_unique<GLRenderer>(versionWordMade);
        // Set before DetectFeatures, which reads it to leave out multisampling and repeated log
        // lines.
        twin->isNativeTwin = true;
        const GLCapabilityOverride saved = glCapabilityOverride;
        glCapabilityOverride = detectedWith;
        u32 e = OPENGL_ERROR_BEGIN_FAILED;
        if (BEGINGL()) {
            e = twin->DetectFeatures();
            ENDGL();
        }
        glCapabilityOverride = saved;
        if (e != OPENGL_ERROR_NONE) {
            GL_LOG(
                "OpenGL: The 256x192 copy of the frame could not be made; display capture reads the scaled "
                "frame.\n");
            // The unfinished twin is destroyed here and nativeTwin stays null.
            // GetNativeReadBuffer32 then uses the output's own native page, and the next call of
            // this function tries again.
            return;
        }
        twin->Reset();
        twin->SelectOutputFormat(outputFormat);
        twin->twinOwner = this;
        twin->drawsWithOwnersTextures = true;
        nativeTwin = std::move(twin);
    }
    // Set on each call, since a twin outlives changes from one scaled size to another. The lists
    // hold coordinates at the owner's size: 1024x768 gives 4 and 4. The division drops any
    // remainder, so a width of 600 gives 2.
    nativeTwin->listScaleX = (u32)(width / 256);
    nativeTwin->listScaleY = (u32)(height / 192);
}

// Draws the owner's frame and only notes the twin's. The state is copied, but the lists are kept
// as a pointer and must stay unchanged until DrawPendingTwinFrame runs or BeforeListsSwap copies
// them.
u32 GLRenderer::Render(const Gfx3DRenderState& state, const GeometryLists3D& lists) {
    twinFramePending = false; // the frame before is no longer shown
    const u32 r = Renderer3D::Render(state, lists);
    if (nativeTwin) {
        // The options of this frame, as the owner took them.
        nativeTwin->ApplyRenderOptions(state);
        twinFrameState = state;
        twinFrameLists = &lists;
        twinFramePending = true;
    }
    return r;
}

// Draws the noted frame on the twin, at most once because the flag is cleared first. Without a
// pending frame it does nothing, so it can be called before any read.
void GLRenderer::DrawPendingTwinFrame() {
    if (!twinFramePending || !nativeTwin) return;
    twinFramePending = false;
    nativeTwin->Render(twinFrameState, *twinFrameLists);
    ++twinDrawCount;
    // Marks both formats as not yet flushed, though only the 32-bit one is asked for right away.
    nativeTwin->pendingFlush32 = nativeTwin->pendingFlush16 = true;
    nativeTwin->FlushFrame(true, false);
}

// To be called before the lists noted by Render are reused. It copies them so the twin can still
// draw later; a second call finds the pointer already at the copy and returns. The copy's memory
// is allocated once and reused for later frames.
void GLRenderer::BeforeListsSwap() {
    if (!twinFramePending || twinFrameLists == twinListsCopy.get()) return;
    if (!twinListsCopy) twinListsCopy = std::make_unique<GeometryLists3D>();
    const GeometryLists3D& from = *twinFrameLists;
    GeometryLists3D& to = *twinListsCopy;
    // What the renderers read of the lists: the polygons and their clipped forms.
    to.vertexListCount = 0;
    // The counts are limited to the array capacities because they set the number of bytes copied
    // below.
    to.polygonListCount = std::min<u64>(from.polygonListCount, POLYGON_LIST_CAPACITY);
    to.clippedPolygonCount = std::min<u64>(from.clippedPolygonCount, CLIPPED_POLYGON_CAPACITY);
    to.opaquePolygonCount = from.opaquePolygonCount;
    std::memcpy(to.polygonList, from.polygonList, to.polygonListCount * sizeof(Polygon3D));
    std::memcpy(static_cast<void*>(to.clippedPolygons), from.clippedPolygons,
                to.clippedPolygonCount * sizeof(ClippedPolygon3D));
    twinFrameLists = &to;
}

// If the image can't be used, the twin clears to the plain colour and attributes instead. The
// owner's Render drops a pending twin frame before starting the next one, so the twin doesn't
// combine an older frame with newer clear-image arrays.
u32 GLRenderer::ClearForFrame(const Gfx3DRenderState& state) {
    // A twin may draw after VRAM changed: the clear image as its owner read it for the frame.
    if (!twinOwner || !(state.disp3dControl & DISP3DCNT_CLEAR_IMAGE)) return Renderer3D::ClearForFrame(state);
    const GLRenderer& o = *twinOwner;
    const u32 r =
        ClearFromImage(o.clearImageColor, o.clearImageDepth, o.clearImageFog, clearAttributes.opaquePolyId);
    return r == 0 ? 0 : ClearToValues(clearColor, clearAttributes);
}

u32 GLRenderer::ClearFramebuffer() {
    twinFramePending = false;
    if (nativeTwin) nativeTwin->ClearFramebuffer();
    return Renderer3D::ClearFramebuffer();
}

u32 GLRenderer::LoadFramebuffer(u32* source, bool nativeRgba8888) {
    twinFramePending = false;
    // The twin takes the pixels only when the source is at native size in RGBA8888.
    if (nativeTwin && nativeRgba8888) nativeTwin->LoadFramebuffer(source, true);
    return Renderer3D::LoadFramebuffer(source, nativeRgba8888);
}

// Drops the pending frame, restores the GL state frames rely on and marks the clear image as not
// uploaded, so it is sent again. The twin is reset after ENDGL because its own Reset takes the
// context.
u32 GLRenderer::Reset() {
    twinFramePending = false;
    if (!BEGINGL()) return OPENGL_ERROR_BEGIN_FAILED;
    gl.Finish();
    if (FixedFunction()) {
        EnableFixedFunctionState();
    } else if (!caps.coreProfile) {
        // A compatibility context tests alpha after the programs too (the output conversion
        // writes alpha 0 where nothing was drawn): off, whatever a renderer before left on.
        gl.Disable(GL_ALPHA_TEST);
    }
    Renderer3D::Reset();
    ENDGL();
    renderSlot = PAGE_NONE;
    clearImageUploaded = false;
    if (nativeTwin) nativeTwin->Reset();
    return 0;
}

// Flushes the twin too, but does not draw a frame still pending for it; that is left to
// DrawPendingTwinFrame.
u32 GLRenderer::FlushFrame(bool want32, bool want16) {
    if (!BEGINGL()) return OPENGL_ERROR_BEGIN_FAILED;
    Renderer3D::FlushFrame(want32, want16);
    if (nativeTwin) nativeTwin->FlushFrame(want32, want16);
    ENDGL();
    return 0;
}

u32 GLRenderer::SkipFrame() {
    twinFramePending = false;
    if (!BEGINGL()) return OPENGL_ERROR_BEGIN_FAILED;
    Renderer3D::SkipFrame();
    if (nativeTwin) nativeTwin->SkipFrame();
    ENDGL();
    return 0;
}

// Returns the frame at 256x192, or null if there is none. At native size this is the ordinary read
// buffer, with a twin it is the twin's frame, drawn now if still pending, and otherwise the page
// glOutput keeps at native size.
const u32* GLRenderer::GetNativeReadBuffer32() {
    if (IsNativeSize()) return GetReadBuffer32();
    if (nativeTwin) {
        // The owner's read comes first: if it has no frame to give, the twin isn't drawn.
        if (!GetReadBuffer32()) return nullptr;
        DrawPendingTwinFrame();
        return nativeTwin->GetReadBuffer32();
    }
    return glOutput && GetReadBuffer32() ? glOutput->NativePage() : nullptr;
}

// The base class may settle on another format than the one asked for; the output takes the chosen
// one, while the twin gets the request and goes through the same choice itself.
OutputPixelFormat GLRenderer::SelectOutputFormat(OutputPixelFormat f) {
    // The pages hold this format from now on, a restored frame too (before any frame is drawn).
    const OutputPixelFormat chosen = Renderer3D::SelectOutputFormat(f);
    if (glOutput) glOutput->format = chosen;
    if (nativeTwin) nativeTwin->SelectOutputFormat(f);
    return chosen;
}
