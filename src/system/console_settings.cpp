#include "system/console_settings.h"

#include "gfx3d/renderer.h"
#include "opengl/gl_renderer.h"
#include "recompiler/jit.h"

CoreSettings& ConsoleSettings_Core() {
    return coreSettings;
}

Render3DSettings& ConsoleSettings_3D() {
    return render3DSettings;
}

GLRenderSettings& ConsoleSettings_OpenGL() {
    return glRenderSettings;
}

void ConsoleSettings_ResetRecompiler(bool enabled, bool quiet) {
    Jit_Reset(enabled, quiet);
}
