#pragma once
// The hooks through which a host program supplies an OpenGL context, and the surfaceless EGL
// context layer that supplies one without a window (headless runner, tests).
#include "types.h"

enum OpenGLProfile : int {
    GL_PROFILE_COMPATIBILITY = 0, // the legacy renderer's context
    GL_PROFILE_CORE_32 = 1,       // a core context of version 3.2 or later
    GL_PROFILE_ES_30 = 2,         // an OpenGL ES context of version 3.0 or later
};

// Set by the host before a renderer is created; all null at start.
extern bool (*oglrender_init)(int profile);            // make the context once; true when it exists
extern bool (*oglrender_beginOpenGL)();                // make it current
extern void (*oglrender_endOpenGL)();                  // release it
extern void* (*oglrender_getProcAddress)(const char*); // look an entry point up by name

// The working copies the renderer calls between frames (copied from the hooks on creation).
bool BEGINGL();
void ENDGL();
void OpenGL_CopyBracketHooks();
void OpenGL_ClearBracketHooks();

// Installs the EGL hooks: a surfaceless Mesa display and one context per profile, made on first use.
void EglContext_InstallHooks();
// The current context, as a key of what lives in it (null when none is current).
const void* EglContext_Current();
