/*
 * Guards the GPU core's renderer calls so that a front end may use them before the core exists.
 */
#include "system/renderer.h"

#include "gfx3d/renderer.h"
#include "gpu/gpu.h"
#include "opengl/gl_context.h"

const char* Renderer_Name(int index) {
    return index >= 0 && index < RENDERER3D_LIST_SIZE && core3DList[index] ? core3DList[index]->name : "?";
}

int Renderer_Request(int index) {
    // Without a core the index comes back unchanged, though no renderer was made.
    return gpuCore ? gpuCore->Request3DRendererChange(index) : index;
}

bool Renderer_ChangeNow(int index) {
    return gpuCore && gpuCore->Change3DRendererNow(index);
}

void Renderer_InstallOpenGLContext() {
    EglContext_InstallHooks();
}

void Renderer_PrepareOpenGL() {
    EglContext_InstallHooks();
    Renderer3D_CreateGlobals();
}
