/*
 * Lets a renderer bracket its OpenGL calls without knowing who owns the context, and supplies
 * those brackets from EGL where there is no window. EglContext_InstallHooks fills the four public
 * hooks; the init hook opens the display and makes a context per profile. OpenGL_CopyBracketHooks
 * must run after that, because BEGINGL and ENDGL call the copies and not the hooks. The nesting
 * count is kept per thread, while the display, the contexts and the chosen profile are shared by
 * all threads.
 */
#include "opengl/gl_context.h"
#include "opengl/gl_shaders.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <initializer_list>

#include "utils/log.h"

bool (*oglrender_init)(int) = nullptr;
bool (*oglrender_beginOpenGL)() = nullptr;
void (*oglrender_endOpenGL)() = nullptr;
void* (*oglrender_getProcAddress)(const char*) = nullptr;

namespace {
// While these are null, BEGINGL succeeds without making anything current.
bool (*beginCopy)() = nullptr;
void (*endCopy)() = nullptr;
// Brackets nest (a renderer deleted inside another operation's bracket): only the outermost end
// releases the context.
thread_local int bracketDepth = 0;

struct EglState {
    // Set only once initialisation and API binding have both succeeded, so a value here means a
    // usable display.
    EGLDisplay display = EGL_NO_DISPLAY;
    // Latched by the first failure, so that later calls return at once instead of trying and
    // logging again.
    bool displayFailed = false;
    // Indexed by the OpenGLProfile value.
    EGLContext contexts[3] = {EGL_NO_CONTEXT, EGL_NO_CONTEXT, EGL_NO_CONTEXT};
    int current = -1; // the profile whose context the renderer uses
} egl;

bool EglOpenDisplay() {
    if (egl.display != EGL_NO_DISPLAY) return true;
    if (egl.displayFailed) return false;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Without the extension's entry point this stays EGL_NO_DISPLAY and takes the failure branch
    // below.
    EGLDisplay d = getPlatformDisplay
                       ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                       : EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
        VL_LOG("OpenGL: no surfaceless EGL display (EGL error 0x%04X).\n", (unsigned)eglGetError());
        egl.displayFailed = true;
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        VL_LOG("OpenGL: EGL cannot bind the desktop OpenGL API.\n");
        eglTerminate(d);
        egl.displayFailed = true;
        return false;
    }
    egl.display = d;
    return true;
}

// EGL keeps one current context per API and thread: the ES context is made, bound and released
// with the ES API selected, everything else with desktop OpenGL.
void EglSelectApi(int profile) {
    eglBindAPI(profile == GL_PROFILE_ES_30 ? EGL_OPENGL_ES_API : EGL_OPENGL_API);
}

bool EglInit(int profile) {
    // An unknown profile becomes compatibility, which also keeps the index into contexts within 0
    // to 2.
    if (profile != GL_PROFILE_CORE_32 && profile != GL_PROFILE_ES_30) profile = GL_PROFILE_COMPATIBILITY;
    if (!EglOpenDisplay()) return false;
    // Chosen before the context exists: if creation fails, EglBegin finds EGL_NO_CONTEXT here and
    // returns false.
    egl.current = profile;
    if (egl.contexts[profile] != EGL_NO_CONTEXT) return true;
    const EGLint core[] = {EGL_CONTEXT_MAJOR_VERSION,
                           3,
                           EGL_CONTEXT_MINOR_VERSION,
                           2,
                           EGL_CONTEXT_OPENGL_PROFILE_MASK,
                           EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                           EGL_NONE};
    const EGLint compat[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                             EGL_NONE};
    const EGLint es[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    static const char* const NAMES[3] = {"compatibility", "3.2 core", "OpenGL ES 3"};
    const EGLint* const attributes[3] = {compat, core, es};
    EglSelectApi(profile);
    EGLContext c = eglCreateContext(egl.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes[profile]);
    // Read before the API is switched back, since every EGL call replaces the stored error.
    const EGLint error = eglGetError();
    EglSelectApi(GL_PROFILE_COMPATIBILITY);
    if (c == EGL_NO_CONTEXT) {
        VL_LOG("OpenGL: EGL could not create the %s context (EGL error 0x%04X).\n", NAMES[profile],
               (unsigned)error);
        return false;
    }
    egl.contexts[profile] = c;
    return true;
}

bool EglBegin() {
    if (egl.current < 0 || egl.contexts[egl.current] == EGL_NO_CONTEXT) return false;
    // Must precede the query below, which answers for the selected API only.
    EglSelectApi(egl.current);
    if (eglGetCurrentContext() == egl.contexts[egl.current]) return true;
    if (eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl.contexts[egl.current]) == EGL_TRUE)
        return true;
    EglSelectApi(GL_PROFILE_COMPATIBILITY);
    return false;
}

// Released after every bracket, so that another thread holding the emulation lock (the desktop's
// window thread resizing the frame) can make it current in turn.
void EglEnd() {
    // Needs the API that EglBegin selected: switching to desktop OpenGL first would leave an ES
    // context current.
    eglMakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    EglSelectApi(GL_PROFILE_COMPATIBILITY);
}

void* EglGetProcAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
} // namespace

// Begin, begin, end, end takes the depth through 1, 2, 1, 0 and calls each hook once. A failed
// begin leaves the depth at 0.
bool BEGINGL() {
    if (bracketDepth > 0) {
        ++bracketDepth;
        return true;
    }
    if (beginCopy && !beginCopy()) return false;
    bracketDepth = 1;
    return true;
}

void ENDGL() {
    // An end without its begin (a frame whose start failed) changes nothing.
    if (bracketDepth == 0) return;
    if (--bracketDepth == 0 && endCopy) endCopy();
}

void OpenGL_CopyBracketHooks() {
    // Hooks assigned later take effect only after another copy.
    beginCopy = oglrender_beginOpenGL;
    endCopy = oglrender_endOpenGL;
}

void OpenGL_ClearBracketHooks() {
    beginCopy = nullptr;
    endCopy = nullptr;
}

void EglContext_InstallHooks() {
    oglrender_init = EglInit;
    oglrender_beginOpenGL = EglBegin;
    oglrender_endOpenGL = EglEnd;
    oglrender_getProcAddress = EglGetProcAddress;
}

const void* EglContext_Current() {
    // Null until the EGL layer has opened its display, even if a host's own hooks have made a
    // context current.
    return egl.display == EGL_NO_DISPLAY ? nullptr : (const void*)eglGetCurrentContext();
}
