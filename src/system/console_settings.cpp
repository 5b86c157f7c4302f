#include "system/console_settings.h"

#include <optional>

#include "gfx3d/renderer.h"
#include "opengl/gl_renderer.h"
#include "recompiler/jit.h"
#include "system/frame_step.h"
#include "utils/threads.h"

namespace {

// Changes made inside a frame step, waiting for its end (the step's queued calls run there).
std::optional<CoreSettings> pendingCore;
std::optional<Render3DSettings> pending3D;
std::optional<GLRenderSettings> pendingOpenGL;

void LandCore(const CoreSettings& s) {
    GameHacks& hacks = coreSettings.gameHacks;
    auto patches = hacks.patches;
    const bool extraVBlankLines = hacks.extraVBlankLines, jitterTouch = hacks.jitterTouch;
    coreSettings = s;
    hacks.patches = std::move(patches);
    hacks.extraVBlankLines = extraVBlankLines;
    hacks.jitterTouch = jitterTouch;
}

void LandPending() {
    if (pendingCore) LandCore(*pendingCore);
    if (pending3D) render3DSettings = *pending3D;
    if (pendingOpenGL) glRenderSettings = *pendingOpenGL;
    pendingCore.reset();
    pending3D.reset();
    pendingOpenGL.reset();
}

// Lands at once outside a frame step; inside one, at its end (one queued call for all changes).
template <class T> void Change(std::optional<T>& pending, const T& s, void (*land)(const T&)) {
    if (!FrameStep_InsideStep()) {
        LandPending();
        land(s);
        return;
    }
    const bool queued = pendingCore || pending3D || pendingOpenGL;
    pending = s;
    if (!queued) FrameStep_Queue(LandPending);
}

} // namespace

CoreSettings ConsoleSettings_Core() {
    return pendingCore ? *pendingCore : coreSettings;
}

Render3DSettings ConsoleSettings_3D() {
    return pending3D ? *pending3D : render3DSettings;
}

GLRenderSettings ConsoleSettings_OpenGL() {
    return pendingOpenGL ? *pendingOpenGL : glRenderSettings;
}

void ConsoleSettings_ApplyCore(const CoreSettings& s) {
    Change<CoreSettings>(pendingCore, s, LandCore);
}

void ConsoleSettings_Apply3D(const Render3DSettings& s) {
    Change<Render3DSettings>(pending3D, s, [](const Render3DSettings& r) { render3DSettings = r; });
}

void ConsoleSettings_ApplyOpenGL(const GLRenderSettings& s) {
    Change<GLRenderSettings>(pendingOpenGL, s, [](const GLRenderSettings& g) { glRenderSettings = g; });
}

void ConsoleSettings_ResetRecompiler(bool enabled, bool quiet) {
    // After the settings queued before it, inside a step.
    const auto reset = [enabled, quiet] {
        std::lock_guard<EmulationLock> hold(emulationLock);
        Jit_Reset(enabled, quiet);
    };
    if (FrameStep_InsideStep()) return FrameStep_Queue(reset);
    reset();
}
