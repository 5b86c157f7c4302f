/*
 * Turns two lists of OpenGL functions into a single table of function pointers, through which the
 * renderers make their calls, as in gl.Enable(...) for glEnable. The lists are macros that take
 * another macro, X, and apply it to each entry; the table expands them into members, and the
 * loader expands them again to fill and test those members. A new function therefore needs one new
 * line in one list. The context must be current first, then OpenGL_LoadEntryPoints fills the
 * table, and only then may callers use it. Which list holds an entry decides whether its absence
 * fails the load.
 */
#pragma once
// The OpenGL entry points the renderers call, looked up by name once a context is current (the
// library is reached only through the context layer's lookup, nothing is linked directly).
#include <GL/gl.h>
#include <GL/glext.h>

#include "types.h"

// X(return type, name, parameter list)
// Every path calls these: OpenGL 1.x with the buffer, framebuffer and pixel-buffer extensions (an
// entry missing under its own name is looked up with the ARB and EXT suffixes).
#define VL_GL_FUNCTIONS(X)                                                                                   \
    X(const GLubyte*, GetString, (GLenum))                                                                   \
    X(void, GetIntegerv, (GLenum, GLint*))                                                                   \
    X(void, GetFloatv, (GLenum, GLfloat*))                                                                   \
    X(GLenum, GetError, ())                                                                                  \
    X(void, Enable, (GLenum))                                                                                \
    X(void, Disable, (GLenum))                                                                               \
    X(void, Finish, ())                                                                                      \
    X(void, Flush, ())                                                                                       \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))                                                      \
    X(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                                       \
    X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                                \
    X(void, ClearDepth, (GLdouble))                                                                          \
    X(void, ClearStencil, (GLint))                                                                           \
    X(void, Clear, (GLbitfield))                                                                             \
    X(void, ColorMask, (GLboolean, GLboolean, GLboolean, GLboolean))                                         \
    X(void, DepthMask, (GLboolean))                                                                          \
    X(void, DepthFunc, (GLenum))                                                                             \
    X(void, StencilFunc, (GLenum, GLint, GLuint))                                                            \
    X(void, StencilOp, (GLenum, GLenum, GLenum))                                                             \
    X(void, StencilMask, (GLuint))                                                                           \
    X(void, BlendFunc, (GLenum, GLenum))                                                                     \
    X(void, BlendFuncSeparate, (GLenum, GLenum, GLenum, GLenum))                                             \
    X(void, BlendColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                                \
    X(void, ReadBuffer, (GLenum))                                                                            \
    X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                             \
    X(void, PixelStorei, (GLenum, GLint))                                                                    \
    X(void, GenTextures, (GLsizei, GLuint*))                                                                 \
    X(void, DeleteTextures, (GLsizei, const GLuint*))                                                        \
    X(void, BindTexture, (GLenum, GLuint))                                                                   \
    X(void, ActiveTexture, (GLenum))                                                                         \
    X(void, TexParameteri, (GLenum, GLenum, GLint))                                                          \
    X(void, TexParameterf, (GLenum, GLenum, GLfloat))                                                        \
    X(void, TexImage1D, (GLenum, GLint, GLint, GLsizei, GLint, GLenum, GLenum, const void*))                 \
    X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))        \
    X(void, TexSubImage1D, (GLenum, GLint, GLint, GLsizei, GLenum, GLenum, const void*))                     \
    X(void, TexSubImage2D, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))     \
    X(void, DrawArrays, (GLenum, GLint, GLsizei))                                                            \
    X(void, DrawElements, (GLenum, GLsizei, GLenum, const void*))                                            \
    X(void, GenBuffers, (GLsizei, GLuint*))                                                                  \
    X(void, DeleteBuffers, (GLsizei, const GLuint*))                                                         \
    X(void, BindBuffer, (GLenum, GLuint))                                                                    \
    X(void, BufferData, (GLenum, GLsizeiptr, const void*, GLenum))                                           \
    X(void, BufferSubData, (GLenum, GLintptr, GLsizeiptr, const void*))                                      \
    X(GLboolean, UnmapBuffer, (GLenum))                                                                      \
    X(void, GenFramebuffers, (GLsizei, GLuint*))                                                             \
    X(void, DeleteFramebuffers, (GLsizei, const GLuint*))                                                    \
    X(void, BindFramebuffer, (GLenum, GLuint))                                                               \
    X(void, FramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint))                                   \
    X(void, FramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint))                                       \
    X(GLenum, CheckFramebufferStatus, (GLenum))                                                              \
    X(void, BlitFramebuffer, (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum))   \
    X(void, GenRenderbuffers, (GLsizei, GLuint*))                                                            \
    X(void, DeleteRenderbuffers, (GLsizei, const GLuint*))                                                   \
    X(void, BindRenderbuffer, (GLenum, GLuint))                                                              \
    X(void, RenderbufferStorageMultisample, (GLenum, GLsizei, GLenum, GLsizei, GLsizei))                     \
    X(void, DrawBuffer, (GLenum))                                                                            \
    X(void, MatrixMode, (GLenum))                                                                            \
    X(void, LoadIdentity, ())                                                                                \
    X(void, LoadMatrixf, (const GLfloat*))                                                                   \
    X(void, AlphaFunc, (GLenum, GLfloat))                                                                    \
    X(void, TexEnvi, (GLenum, GLenum, GLint))                                                                \
    X(void, EnableClientState, (GLenum))                                                                     \
    X(void, DisableClientState, (GLenum))                                                                    \
    X(void, VertexPointer, (GLint, GLenum, GLsizei, const void*))                                            \
    X(void, TexCoordPointer, (GLint, GLenum, GLsizei, const void*))                                          \
    X(void, ColorPointer, (GLint, GLenum, GLsizei, const void*))                                             \
    X(void*, MapBuffer, (GLenum, GLenum))

// The shader path and the 3.x entries: a driver may lack them (a context older than 2.0); each
// path checks for what it calls before it is chosen.
#define VL_GL_OPTIONAL_FUNCTIONS(X)                                                                          \
    X(const GLubyte*, GetStringi, (GLenum, GLuint))                                                          \
    X(void, BlendEquationSeparate, (GLenum, GLenum))                                                         \
    X(GLuint, CreateShader, (GLenum))                                                                        \
    X(void, ShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*))                             \
    X(void, CompileShader, (GLuint))                                                                         \
    X(void, GetShaderiv, (GLuint, GLenum, GLint*))                                                           \
    X(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                                          \
    X(void, DeleteShader, (GLuint))                                                                          \
    X(GLuint, CreateProgram, ())                                                                             \
    X(void, AttachShader, (GLuint, GLuint))                                                                  \
    X(void, DetachShader, (GLuint, GLuint))                                                                  \
    X(void, LinkProgram, (GLuint))                                                                           \
    X(void, GetProgramiv, (GLuint, GLenum, GLint*))                                                          \
    X(void, GetProgramInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                                         \
    X(void, UseProgram, (GLuint))                                                                            \
    X(void, DeleteProgram, (GLuint))                                                                         \
    X(void, BindAttribLocation, (GLuint, GLuint, const GLchar*))                                             \
    X(void, BindFragDataLocation, (GLuint, GLuint, const GLchar*))                                           \
    X(GLint, GetUniformLocation, (GLuint, const GLchar*))                                                    \
    X(void, Uniform1i, (GLint, GLint))                                                                       \
    X(void, Uniform1f, (GLint, GLfloat))                                                                     \
    X(void, Uniform2f, (GLint, GLfloat, GLfloat))                                                            \
    X(void, Uniform4fv, (GLint, GLsizei, const GLfloat*))                                                    \
    X(void, DrawBuffers, (GLsizei, const GLenum*))                                                           \
    X(void, EnableVertexAttribArray, (GLuint))                                                               \
    X(void, DisableVertexAttribArray, (GLuint))                                                              \
    X(void, VertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))                   \
    X(void*, MapBufferRange, (GLenum, GLintptr, GLsizeiptr, GLbitfield))                                     \
    X(void, GenVertexArrays, (GLsizei, GLuint*))                                                             \
    X(void, DeleteVertexArrays, (GLsizei, const GLuint*))                                                    \
    X(void, BindVertexArray, (GLuint))                                                                       \
    X(void, TexImage2DMultisample, (GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLboolean))                   \
    X(void, ClearBufferfv, (GLenum, GLint, const GLfloat*))                                                  \
    X(void, ClearBufferfi, (GLenum, GLint, GLfloat, GLint))                                                  \
    X(void, ClearBufferiv, (GLenum, GLint, const GLint*))                                                    \
    X(GLsync, FenceSync, (GLenum, GLbitfield))                                                               \
    X(GLenum, ClientWaitSync, (GLsync, GLbitfield, GLuint64))                                                \
    X(void, DeleteSync, (GLsync))

// Holds plain pointers and nothing else, so GLFunctionTable{} sets them all to null, which the
// loader relies on to reset the table. The type does not show which members are optional: a call
// through a null one is undefined behaviour, so a path that uses an entry of the second list has
// to know first that it was found. The pointers belong to the driver, and nothing here has to be
// released.
struct GLFunctionTable {
// Builds one member per entry: X(void, DepthMask, (GLboolean)) becomes
// void(*DepthMask)(GLboolean);, and an entry with an empty list such as GetError becomes
// GLenum(*GetError)();. The parameter list carries its own parentheses in the lists, so its commas
// do not split it into more macro arguments and it can be pasted straight after the pointer. The
// loader casts to a type built from the same three parts, so the member and the cast agree as long
// as both come from the same entry.
#define VL_GL_MEMBER(ret, name, params) ret(*name) params;
    // Both lists expand into the same struct, so a name may stand in only one of them; repeated,
    // it would declare the same member twice and not compile. Moving an entry from one list to the
    // other leaves its calls as they are, but changes what its absence does: in the first list it
    // is logged and OpenGL_LoadEntryPoints returns false, in the second it stays null without a
    // message and OpenGL_HasOptionalEntryPoints returns false.
    VL_GL_FUNCTIONS(VL_GL_MEMBER)
    VL_GL_OPTIONAL_FUNCTIONS(VL_GL_MEMBER)
#undef VL_GL_MEMBER
};

// The table of the current context (its pointers stay null until OpenGL_LoadEntryPoints).
extern GLFunctionTable gl;

// Fills the table through the context layer's lookup; false when a function every path calls
// is missing (the names are logged).
bool OpenGL_LoadEntryPoints();
// True when every optional entry is there (the shader path and the 3.2 renderer need them all).
bool OpenGL_HasOptionalEntryPoints();
