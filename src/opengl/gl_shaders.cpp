/*
 * Turns the shared shader texts into linked programs for whichever GLSL dialect the context
 * offers. A ShaderDialect supplies the header that gives the texts' macros their meaning,
 * BuildShaderProgram joins header and text, compiles, binds locations and links, and the result is
 * kept for the context that was current. A later request with identical sources and outputs gets
 * the kept program back without compiling. The freeing functions consult the same kept sets, so
 * releasing a kept program only clears the caller's handles while the GL objects live on.
 */
#include "opengl/gl_shaders.h"

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "opengl/gl_context.h"
#include "opengl/gl_renderer.h"
#include "utils/log.h"

// The index is a bit mask of the optional outputs, and outputs are numbered without gaps after the
// colour at 0. A zero means absent. Entry 5 is {1, 0, 2}: the first and third are present and take
// slots 1 and 2.
const AttachmentIndices ATTACHMENT_INDICES[8] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 2},
                                                 {1, 0, 0}, {1, 0, 2}, {1, 2, 0}, {1, 2, 3}};

// Same index as ATTACHMENT_INDICES, and the two must stay in step. Each optional output has a
// fixed attachment but a varying slot: in entry 5 slot 2 leads to attachment 3.
const GLenum DRAW_BUFFER_LISTS[8][4] = {
    {GL_COLOR_ATTACHMENT0, GL_NONE, GL_NONE, GL_NONE},
    {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT3, GL_NONE, GL_NONE},
    {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT2, GL_NONE, GL_NONE},
    {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3, GL_NONE},
    {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_NONE, GL_NONE},
    {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT3, GL_NONE},
    {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_NONE},
    {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3},
};

// GLSL wants #version ahead of everything but comments and white space, so these lines must stay
// at the very start of both headers.
std::string ShaderDialect::VersionLines() const {
    if (sampleShading)
        return std::string(explicitLocations ? "#version 330\n" : "#version 150\n") +
               "#extension GL_ARB_sample_shading : require\n";
    if (conservativeDepth == CONSERVATIVE_DEPTH_AMD)
        return "#version 400\n#extension GL_AMD_conservative_depth : require\n";
    if (conservativeDepth == CONSERVATIVE_DEPTH_ARB)
        return "#version 400\n#extension GL_ARB_conservative_depth : require\n";
    return explicitLocations ? "#version 330\n" : "#version 150\n";
}

std::string ShaderDialect::VertexHeader() const {
    if (!core)
        return "#define IN_VTX_POSITION attribute\n#define IN_VTX_TEXCOORD0 attribute\n"
               "#define IN_VTX_COLOR attribute\n#define OUT_VARYING varying\n\n";
    std::string h = VersionLines();
    if (explicitLocations)
        h += "#define IN_VTX_POSITION layout (location = 0) in\n#define IN_VTX_TEXCOORD0 layout (location = "
             "8) in\n"
             "#define IN_VTX_COLOR layout (location = 3) in\n";
    else
        h += "#define IN_VTX_POSITION in\n#define IN_VTX_TEXCOORD0 in\n#define IN_VTX_COLOR in\n";
    return h + "#define OUT_VARYING out\n\n";
}

// The variant's #define lines must agree with the indices. An absent output aliases the colour in
// the legacy dialect and has no macro at all in the core one, so text that still writes it would
// overwrite the colour or fail to compile.
std::string ShaderDialect::FragmentHeader(const AttachmentIndices& o) const {
    if (!core) {
        return "#define IS_CONSERVATIVE_DEPTH_SUPPORTED 0\n"
               "#define SAMPLE4_TEX_2D(t,c) texture2D(t,c)\n#define IN_VARYING varying\n"
               "#define OUT_FRAG_COLOR gl_FragData[0]\n"
               "#define OUT_WORKING_BUFFER gl_FragData[" +
               std::to_string(o.working) + "]\n#define OUT_POLY_ID gl_FragData[" + std::to_string(o.polyId) +
               "]\n#define OUT_FOG_ATTRIBUTES gl_FragData[" + std::to_string(o.fog) + "]\n\n";
    }
    std::string h = VersionLines();
    h += std::string("#define IS_CONSERVATIVE_DEPTH_SUPPORTED ") +
         (conservativeDepth != CONSERVATIVE_DEPTH_NONE ? "1" : "0") + "\n";
    h += "#define SAMPLE4_TEX_2D(t,c) texture(t,c)\n#define IN_VARYING in\n";
    auto out = [&](const char* name, const char* macro, u32 index) {
        h += explicitLocations ? "layout (location = " + std::to_string(index) + ") out vec4 " + name + ";\n"
                               : std::string("out vec4 ") + name + ";\n";
        h += std::string("#define ") + macro + " " + name + "\n";
    };
    out("outFragColor", "OUT_FRAG_COLOR", 0);
    // Outputs sharing an index with another are only declared once they are used (the header of
    // a variant leaves the unused ones at index 0 with the colour, which GLSL refuses twice).
    if (o.working != 0) out("outDstBackFacing", "OUT_WORKING_BUFFER", o.working);
    if (o.polyId != 0) out("outPolyID", "OUT_POLY_ID", o.polyId);
    if (o.fog != 0) out("outFogAttributes", "OUT_FOG_ATTRIBUTES", o.fog);
    return h + "\n";
}

// Counts failed compilations too, but not programs served from the kept ones.
u32 shaderCompileCount = 0;

namespace {
using ProgramKey = std::tuple<const void*, std::string, std::string, u32>;
// Entries are not removed in this code, so a kept program outlasts the renderer that built it.
std::map<ProgramKey, ShaderProgram> keptPrograms;
std::set<GLuint> keptShaders, keptProgramNames;

bool CheckShaderCompiled(GLuint shader, GLenum kind) {
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    GLint length = 0;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // One byte more than the log needs, so the text stays terminated; with a reported length of 0
    // the buffer is 2 bytes and prints as empty.
    std::vector<char> log((size_t)(length > 0 ? length : 1) + 1, '\0');
    gl.GetShaderInfoLog(shader, (GLsizei)log.size() - 1, nullptr, log.data());
    if (kind == GL_FRAGMENT_SHADER)
        GL_LOG("OpenGL: FAILED TO COMPILE FRAGMENT SHADER:\n%s\n", log.data());
    else
        GL_LOG("OpenGL: FAILED TO COMPILE VERTEX SHADER:\n%s\n", log.data());
    return false;
}

bool CheckProgramLinked(GLuint program) {
    GLint ok = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    GLint length = 0;
    gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log((size_t)(length > 0 ? length : 1) + 1, '\0');
    gl.GetProgramInfoLog(program, (GLsizei)log.size() - 1, nullptr, log.data());
    GL_LOG("OpenGL: FAILED TO LINK SHADER PROGRAM:\n%s\n", log.data());
    return false;
}

// Returns 0 on failure, with the log written and the shader object already deleted, so the caller
// has nothing to clean up.
GLuint CompileShader(GLenum kind, const std::string& text) {
    const GLuint s = gl.CreateShader(kind);
    if (s == 0) {
        GL_LOG(kind == GL_VERTEX_SHADER ? "OpenGL: Failed to create the vertex shader.\n"
                                        : "OpenGL: Failed to create the fragment shader.\n");
        return 0;
    }
    const char* source = text.c_str();
    gl.ShaderSource(s, 1, &source, nullptr);
    gl.CompileShader(s);
    ++shaderCompileCount;
    if (!CheckShaderCompiled(s, kind)) {
        gl.DeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

// A nonzero p.vertex on entry is a shared vertex shader: it is used as it is, and survives a
// failure. p.program and p.fragment must be zero on entry, because a failed compile is recognised
// only by p.program still being 0.
u32 BuildShaderProgram(ShaderProgram& p, const ShaderDialect& dialect, const std::string& vertexText,
                       const std::string& fragmentText, const AttachmentIndices& outputs, const char* what) {
    const std::string vertexSource = dialect.VertexHeader() + vertexText;
    const std::string fragmentSource = dialect.FragmentHeader(outputs) + fragmentText;
    // The output indices join the key because a core header without explicit locations names the
    // outputs but not their slots. They are packed a byte each: working 1 and fog 2 give 1 + (2 <<
    // 16) = 131073.
    const ProgramKey key{EglContext_Current(), vertexSource, fragmentSource,
                         (u32)outputs.working | (u32)outputs.polyId << 8 | (u32)outputs.fog << 16};
    if (auto kept = keptPrograms.find(key); kept != keptPrograms.end()) {
        // A shared vertex shader asked for is the one the kept program was linked with.
        p = kept->second;
        return OPENGL_ERROR_NONE;
    }
    const bool sharedVertex = p.vertex != 0;
    if (!sharedVertex) p.vertex = CompileShader(GL_VERTEX_SHADER, vertexSource);
    if (p.vertex != 0) p.fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
    if (p.vertex != 0 && p.fragment != 0) p.program = gl.CreateProgram();
    if (p.program == 0) {
        GL_LOG("OpenGL: Failed to create the %s shader program.\n", what);
        FreeShaderProgram(p, sharedVertex);
        return OPENGL_ERROR_SHADER_BUILD;
    }
    gl.AttachShader(p.program, p.vertex);
    gl.AttachShader(p.program, p.fragment);
    // Location bindings take effect only at the next link, so they have to come before
    // LinkProgram. Names the shader does not declare are ignored, which lets every program share
    // these three calls.
    gl.BindAttribLocation(p.program, ATTRIBUTE_POSITION, "inPosition");
    gl.BindAttribLocation(p.program, ATTRIBUTE_TEXCOORD0, "inTexCoord0");
    gl.BindAttribLocation(p.program, ATTRIBUTE_COLOR, "inColor");
    // The other dialects fix their outputs in the text, by gl_FragData index or by layout
    // qualifier.
    if (dialect.core && !dialect.explicitLocations) {
        gl.BindFragDataLocation(p.program, 0, "outFragColor");
        if (outputs.working) gl.BindFragDataLocation(p.program, outputs.working, "outDstBackFacing");
        if (outputs.polyId) gl.BindFragDataLocation(p.program, outputs.polyId, "outPolyID");
        if (outputs.fog) gl.BindFragDataLocation(p.program, outputs.fog, "outFogAttributes");
    }
    gl.LinkProgram(p.program);
    if (!CheckProgramLinked(p.program)) {
        GL_LOG("OpenGL: Failed to link the %s shader program.\n", what);
        gl.UseProgram(0);
        FreeShaderProgram(p, sharedVertex);
        return OPENGL_ERROR_SHADER_BUILD;
    }
    // Without a current EGL context there is nothing to tie the program to; it is not kept, and
    // FreeShaderProgram really deletes it.
    if (std::get<0>(key)) {
        keptPrograms[key] = p;
        keptShaders.insert({p.vertex, p.fragment});
        keptProgramNames.insert(p.program);
    }
    return OPENGL_ERROR_NONE;
}

// Kept shaders stay, since other programs handed out later carry the same names.
void ReleaseShader(GLuint shader) {
    if (shader && !keptShaders.count(shader)) gl.DeleteShader(shader);
}

// keepVertex leaves p.vertex set for the programs that share it. The handles of p are cleared on
// both paths, so freeing twice does no harm.
void FreeShaderProgram(ShaderProgram& p, bool keepVertex) {
    if (p.program && keptProgramNames.count(p.program)) {
        p.program = p.fragment = 0;
        if (!keepVertex) p.vertex = 0;
        return;
    }
    if (p.program) {
        if (p.vertex) gl.DetachShader(p.program, p.vertex);
        if (p.fragment) gl.DetachShader(p.program, p.fragment);
        gl.DeleteProgram(p.program);
    }
    ReleaseShader(p.fragment);
    if (p.vertex && !keepVertex) {
        ReleaseShader(p.vertex);
        p.vertex = 0;
    }
    p.program = p.fragment = 0;
}
