#include "opengl/gl_functions.h"

#include <cstring>

#include "opengl/gl_context.h"
#include "utils/log.h"

GLFunctionTable gl;

bool OpenGL_LoadEntryPoints() {
    gl = GLFunctionTable{};
    if (!oglrender_getProcAddress) return false;
    bool complete = true;
#define VL_GL_LOAD(ret, name, params)                                                                        \
    gl.name = reinterpret_cast<ret(*) params>(oglrender_getProcAddress("gl" #name));                         \
    if (!gl.name) {                                                                                          \
        VL_LOG("OpenGL: the driver lacks gl" #name ".\n");                                                   \
        complete = false;                                                                                    \
    }
    VL_GL_FUNCTIONS(VL_GL_LOAD)
#undef VL_GL_LOAD
    return complete;
}
