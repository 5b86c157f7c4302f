// The renderer list's OpenGL entries: context checks, version gate, construction and the one
// place where a failed initialisation becomes a message.
#include <cstring>

#include "opengl/gl_context.h"
#include "opengl/gl_renderer.h"
#include "opengl/gl_version.h"
#include "utils/log.h"

namespace {
// Appended to other format strings, so its three arguments come last, in this order.
const char* const CONTEXT_INFO = "[ Context Info -\n    Version: %s\n    Vendor: %s\n    Renderer: %s ]\n";

// Borrowed pointers to the driver's strings, the override's text or literals; nothing here frees
// them.
struct ContextStrings {
    const char* version = "";
    const char* vendor = "";
    const char* renderer = "";
};

void LogWithContext(const char* lead, const char* name, const ContextStrings& s) {
    // The lead becomes part of the format, so a percent sign in it would be read as a conversion.
    // The name fills the first one.
    const std::string format = std::string("%s: ") + lead + CONTEXT_INFO;
    GL_LOG(format.c_str(), name, s.version, s.vendor, s.renderer);
}

// Core32 and Es30 ask for a profile of their own; Legacy takes the compatibility context and lets
// its version decide what is built.
enum class Kind { Core32, Legacy, Es30 };

// Steps 2 to 6 of every creation: hooks, context, strings, known-bad driver, version.
bool OpenContext(const char* earlyName, int profile, ContextStrings& s) {
    // True leaves the bracket open, and the caller must end it. Each false return has either
    // closed the bracket or never opened it.
    const bool es = profile == GL_PROFILE_ES_30;
    if (!oglrender_init) {
        GL_LOG(
            "%s: oglrender_init is unassigned. Clients must assign this function pointer and have a working "
            "context before running OpenGL.\n",
            earlyName);
        return false;
    }
    if (!oglrender_beginOpenGL) {
        GL_LOG("%s: oglrender_beginOpenGL is unassigned. Clients must assign this function pointer before "
               "running "
               "OpenGL.\n",
               earlyName);
        return false;
    }
    if (!oglrender_endOpenGL) {
        GL_LOG(
            "%s: oglrender_endOpenGL is unassigned. Clients must assign this function pointer before running "
            "OpenGL.\n",
            earlyName);
        return false;
    }
    if (!oglrender_init(profile)) return false;
    // BEGINGL calls the copies, so they are refreshed from the hooks first.
    OpenGL_CopyBracketHooks();
    if (!BEGINGL()) {
        GL_LOG("%s: Could not initialize -- BEGINGL() failed.\n", earlyName);
        return false;
    }
    if (!OpenGL_LoadEntryPoints()) {
        GL_LOG("%s: Renderer did not initialize. Disabling 3D renderer.\n", earlyName);
        ENDGL();
        return false;
    }
    // A null string becomes an empty one, so that the comparisons and the log formats below get a
    // valid pointer.
    auto text = [](GLenum e) {
        const GLubyte* t = gl.GetString(e);
        return t ? reinterpret_cast<const char*>(t) : "";
    };
    s = {text(GL_VERSION), text(GL_VENDOR), text(GL_RENDERER)};
    // Replaces the text only. The version parsed from it then drives the checks here and the
    // choice of renderer in Create.
    if (!glCapabilityOverride.version.empty()) s.version = glCapabilityOverride.version.c_str();
    // Both tests must hold: the vendor has to match exactly, the renderer only has to contain the
    // number.
    if (std::strcmp(s.vendor, "Intel") == 0 && std::strstr(s.renderer, "965")) {
        GL_LOG("%s: Incompatible graphic card detected. Disabling OpenGL support.\n", earlyName);
        ENDGL();
        return false;
    }
    // The numbers go into globals, which Create reads after this function has returned.
    OpenGL_ParseVersion(s.version, &openglVersionMajor, &openglVersionMinor, &openglVersionRevision);
    // Ends the bracket and gives false, so that a check can return its result directly. For 1 and
    // 2 the message reads "v1.2.0 or later".
    auto tooOld = [&](const char* api, u32 major, u32 minor) {
        const std::string format = std::string("%s: This context does not support ") + api +
                                   " v%u.%u.%u or later. Disabling 3D renderer.\n" + CONTEXT_INFO;
        GL_LOG(format.c_str(), earlyName, major, minor, 0u, s.version, s.vendor, s.renderer);
        ENDGL();
        return false;
    };
    if (es && openglVersionMajor < 3) return tooOld("OpenGL ES", 3, 0);
    if (!es && !OpenGL_VersionAtLeast(1, 2)) return tooOld("OpenGL", 1, 2);
    return true;
}

void LogFailure(u32 versionWord, u32 e, const ContextStrings& s) {
    // The low byte holds the version as two hex digits. Each early return below drops the errors
    // about features that version does not demand: for 0x20 a shader failure is reported and a PBO
    // failure is not, and for 0x12 only missing minimum features are.
    const u32 v = versionWord & 0xFF;
    const char* name = "OpenGL";
    if (e == OPENGL_ERROR_MINIMUM_FEATURES)
        LogWithContext("This driver does not support the minimum feature set required to run this renderer. "
                       "Disabling 3D renderer.\n",
                       name, s);
    else if (v < 0x15)
        return;
    else if (e == OPENGL_ERROR_VBO_UNSUPPORTED)
        LogWithContext(
            "VBOs are not available, even though this version of OpenGL requires them. Disabling 3D "
            "renderer.\n",
            name, s);
    else if (v < 0x20)
        return;
    else if (e >= OPENGL_ERROR_VERTEX_SHADER_MISSING && e <= OPENGL_ERROR_SHADER_BUILD)
        LogWithContext(
            "Shaders are not working, even though they should be on this version of OpenGL. Disabling 3D "
            "renderer.\n",
            name, s);
    else if (v < 0x21)
        return;
    else if (e == OPENGL_ERROR_PBO_UNSUPPORTED)
        LogWithContext(
            "PBOs are not available, even though this version of OpenGL requires them. Disabling 3D "
            "renderer.\n",
            name, s);
    else if (e == OPENGL_ERROR_FBO_CREATE)
        LogWithContext(
            "FBOs are not available, even though this version of OpenGL requires them. Disabling 3D "
            "renderer.\n",
            name, s);
}

// Gives null on every failure. The bracket that OpenContext opened is closed on each way out, with
// or without a renderer.
std::unique_ptr<Renderer3D> Create(Kind kind, const char* earlyName) {
    ContextStrings s;
    const int profile = kind == Kind::Core32 ? GL_PROFILE_CORE_32
                        : kind == Kind::Es30 ? GL_PROFILE_ES_30
                                             : GL_PROFILE_COMPATIBILITY;
    if (!OpenContext(earlyName, profile, s)) return nullptr;
    u32 word = 0;
    if (kind == Kind::Es30) {
        // The context and its version are checked; no renderer draws through OpenGL ES here.
        ENDGL();
        return nullptr;
    }
    if (kind == Kind::Core32) {
        // The 3.2 renderer only on a 3.2 context or later; silently nothing otherwise.
        if (!OpenGL_VersionAtLeast(3, 2)) {
            ENDGL();
            return nullptr;
        }
        word = GL_VERSION_WORD_32;
    } else if (openglVersionMajor >= 3 || (openglVersionMajor == 2 && openglVersionMinor != 0)) {
        // Versions 2.1, 3.0 and 4.6 all land here; among versions from 2 up only 2.0 takes the
        // next branch.
        word = GL_VERSION_WORD_21;
    } else if (openglVersionMajor == 2) {
        word = GL_VERSION_WORD_20;
    } else {
        // 1.2 to 1.x: shaders only where the driver has them as extensions, else fixed function.
        word = GL_VERSION_WORD_12;
    }
    std::unique_ptr<GLRenderer> r;
    try {
        r = std::make_unique<GLRenderer>(word);
    } catch (const std::bad_alloc&) {
        LogWithContext("Renderer did not initialize. Disabling 3D renderer.\n", earlyName, s);
        ENDGL();
        return nullptr;
    }
    const u32 e = r->DetectFeatures();
    if (e != OPENGL_ERROR_NONE) {
        LogFailure(word, e, s);
        // Destroyed before the bracket ends, so that its destructor runs with the context current.
        r.reset();
        ENDGL();
        return nullptr;
    }
    ENDGL();
    // Runs outside the bracket, so this function promises it no current context.
    r->Reset();
    const std::string format =
        std::string("%s: Renderer initialized successfully (v%i.%i.%i).\n") + CONTEXT_INFO;
    // The version printed is the renderer's and not the context's: a low byte of 0x21 gives 2 and
    // 1, shown as v2.1.0.
    GL_LOG(format.c_str(), "OpenGL", (int)((word >> 4) & 0xF), (int)(word & 0xF), 0, s.version, s.vendor,
           s.renderer);
    return r;
}
} // namespace

std::unique_ptr<Renderer3D> OpenGL_Create32() {
    return Create(Kind::Core32, "OpenGL 3.2 (forced)");
}

std::unique_ptr<Renderer3D> OpenGL_CreateAuto() {
    return Create(Kind::Legacy, "OpenGL (auto)");
}

std::unique_ptr<Renderer3D> OpenGL_CreateEs30() {
    return Create(Kind::Es30, "OpenGL ES 3.0");
}

void OpenGL_Destroy() {
    // When no context can be made current, nothing is released and the copied hooks stay in place.
    if (!BEGINGL()) return;
    Renderer3D_ReleaseCurrent();
    ENDGL();
    // Comes last, because ENDGL still needs the copied end hook to release the context.
    OpenGL_ClearBracketHooks();
}

void OpenGL_Install() {
    // Both entries share one destroy function, which acts on the current renderer and so needs no
    // kind.
    Renderer3D_SetEntryMaker(RENDERER3D_OPENGL_32, OpenGL_Create32, OpenGL_Destroy);
    Renderer3D_SetEntryMaker(RENDERER3D_OPENGL_OLD, OpenGL_CreateAuto, OpenGL_Destroy);
}
