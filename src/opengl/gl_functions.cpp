/*
 * Fills the global table of OpenGL function pointers by expanding the header's two lists, so that
 * loading and checking follow whatever those lists name. Each entry goes through one lookup that
 * tries the plain name and then the extension suffixes. A gap in the required list makes the load
 * fail, while a gap in the optional list just leaves a null pointer. The optional check reads the
 * pointers the load stored, so it has a meaning only after a load.
 */
#include "opengl/gl_functions.h"

#include <string>

#include "opengl/gl_context.h"
#include "utils/log.h"

GLFunctionTable gl;

namespace {
// The entry under its own name, else under the ARB or EXT name of the extension it came from.
void* Look(const char* name) {
    // The plain name goes first, so a suffixed version is used only when the lookup returns null
    // for it.
    if (void* f = oglrender_getProcAddress(name)) return f;
    // For glBindBuffer the tries are glBindBuffer, glBindBufferARB, then glBindBufferEXT, and the
    // first pointer that is not null ends the search. The temporary string lives until the call
    // returns, which keeps its c_str() valid for the lookup.
    for (const char* suffix : {"ARB", "EXT"})
        if (void* f = oglrender_getProcAddress((std::string(name) + suffix).c_str())) return f;
    return nullptr;
}
} // namespace

bool OpenGL_LoadEntryPoints() {
    // Clearing comes before the early return below, so after a second load no pointer of an
    // earlier context is left, even when that load fails at once.
    gl = GLFunctionTable{};
    // The lookup is itself a pointer that may be null, and Look calls it without a check of its
    // own.
    if (!oglrender_getProcAddress) return false;
    bool complete = true;
// A missing entry does not stop the load: the rest are still looked up, so one run logs every
// absent name. A false result can therefore leave a partly filled table. The # operator turns the
// list's name into text, so Enable becomes "gl" "Enable", joined to "glEnable". The cast takes the
// type from the list and nothing checks it against the driver's function.
#define VL_GL_LOAD(ret, name, params)                                                                        \
    gl.name = reinterpret_cast<ret(*) params>(Look("gl" #name));                                             \
    if (!gl.name) {                                                                                          \
        VL_LOG("OpenGL: the driver lacks gl" #name ".\n");                                                   \
        complete = false;                                                                                    \
    }
    VL_GL_FUNCTIONS(VL_GL_LOAD)
#undef VL_GL_LOAD
#define VL_GL_LOAD_OPTIONAL(ret, name, params) gl.name = reinterpret_cast<ret(*) params>(Look("gl" #name));
    VL_GL_OPTIONAL_FUNCTIONS(VL_GL_LOAD_OPTIONAL)
#undef VL_GL_LOAD_OPTIONAL
    return complete;
}

// Looks nothing up: it tests the stored pointers, so before a load, or after one that had no
// lookup, the result is false.
bool OpenGL_HasOptionalEntryPoints() {
    bool all = true;
// Each list entry becomes one statement, and once one pointer is null the && keeps the result
// false for the rest.
#define VL_GL_CHECK(ret, name, params) all = all && gl.name != nullptr;
    VL_GL_OPTIONAL_FUNCTIONS(VL_GL_CHECK)
#undef VL_GL_CHECK
    return all;
}
