#pragma once
// Shader texts and the program builder shared by both renderer paths.
#include <string>

#include "opengl/gl_functions.h"
#include "types.h"

extern const char* const GEOMETRY_VERTEX_TEXT;
extern const char* const GEOMETRY_FRAGMENT_TEXT;
extern const char* const FULLSCREEN_VERTEX_TEXT;
extern const char* const ZERO_ALPHA_FRAGMENT_TEXT;
extern const char* const CLEAR_IMAGE_FRAGMENT_TEXT;
extern const char* const EDGE_MARK_VERTEX_TEXT;
extern const char* const EDGE_MARK_FRAGMENT_TEXT;
extern const char* const FOG_FRAGMENT_TEXT;
extern const char* const OUTPUT_6665_FRAGMENT_TEXT;

// Attribute locations of every program.
constexpr GLuint ATTRIBUTE_POSITION = 0;
constexpr GLuint ATTRIBUTE_COLOR = 3;
constexpr GLuint ATTRIBUTE_TEXCOORD0 = 8;

// The bits of a geometry program variant.
enum GeometryProgramFlags : u8 {
    PROGRAM_FOG = 1u << 0,
    PROGRAM_EDGE_MARK = 1u << 1,
    PROGRAM_OPAQUE = 1u << 2,
    PROGRAM_W_DEPTH = 1u << 3,
    PROGRAM_ALPHA_TEST = 1u << 4,
    PROGRAM_TEXTURE = 1u << 5,
    PROGRAM_HIGHLIGHT = 1u << 6,
};
constexpr u32 GEOMETRY_PROGRAM_COUNT = 128;
// The flags that make programs of their own: the outputs (fog, edge mark, opaque) and the depth
// written (W). The others are uniforms of these programs, so that a frame with new flags finds
// its program built and its state compiled by the driver.
constexpr u32 GEOMETRY_PROGRAM_VARIANTS = 16;
VL_FORCEINLINE constexpr u32 GeometryProgramOf(u8 flags) {
    return flags & (GEOMETRY_PROGRAM_VARIANTS - 1);
}

// Fragment-data index of the working buffer, polygon-ID and fog-attribute outputs by flags & 7.
struct AttachmentIndices {
    u8 working, polyId, fog;
};
extern const AttachmentIndices ATTACHMENT_INDICES[8];
// The draw-buffer list by flags & 7, always four entries.
extern const GLenum DRAW_BUFFER_LISTS[8][4];

// How the texts are turned into the context's shading language.
enum ConservativeDepth : u8 { CONSERVATIVE_DEPTH_NONE, CONSERVATIVE_DEPTH_ARB, CONSERVATIVE_DEPTH_AMD };

struct ShaderDialect {
    bool core = false;              // GLSL 1.50/3.30 (in/out, texture()) instead of 1.10
    bool explicitLocations = false; // GLSL 3.30 layout qualifiers
    // GLSL 4.00 with the extension that lets a shader promise how it moves the depth (the
    // geometry programs' dialect only).
    ConservativeDepth conservativeDepth = CONSERVATIVE_DEPTH_NONE;
    bool sampleShading = false; // the post-processing programs that run once per sample
    std::string VersionLines() const;
    std::string VertexHeader() const;
    // outputs: the fragment-data indices of the colour, working, polygon-ID and fog outputs.
    std::string FragmentHeader(const AttachmentIndices& outputs) const;
};

struct ShaderProgram {
    GLuint vertex = 0, fragment = 0, program = 0;
};

// Compiles both texts (a non-zero vertex name is reused), creates, binds the attribute and output
// locations, links. 0 or an OpenGLError code; the messages name the program. On failure nothing
// of the program is left except a reused vertex shader.
u32 BuildShaderProgram(ShaderProgram& p, const ShaderDialect& dialect, const std::string& vertexText,
                       const std::string& fragmentText, const AttachmentIndices& outputs, const char* what);
// Deletes the program and its fragment shader; the vertex shader too unless shared.
void FreeShaderProgram(ShaderProgram& p, bool keepVertex);
// Deletes a shader unless a kept program uses it.
void ReleaseShader(GLuint shader);

// Programs are kept for the life of their context, by their texts: a renderer made again (another
// renderer chosen and this one again, a test's next case) finds them built, and the driver's code
// compiled for them (the freeing functions leave kept programs alone).
extern u32 shaderCompileCount; // shaders compiled in this process, for the tests
