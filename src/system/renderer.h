#pragma once
// The 3D renderer a front end chooses, by its index in the renderer list (RENDERER3D_*). A
// change asked for lands between frames; one made now, on a context without a window, is known
// to work or not before the first frame.
#include "gpu/renderer_index.h"

// The renderer's name ("?" for no renderer at that index).
const char* Renderer_Name(int index);
// The index in use after the request (the old one when the new one is not in this build).
int Renderer_Request(int index);
// Made now; false when it could not be (the OpenGL ones without a usable context).
bool Renderer_ChangeNow(int index);
// The OpenGL renderers' context hooks and the renderer objects, before the first OpenGL renderer.
void Renderer_PrepareOpenGL();
// Only the hooks: the OpenGL renderers then draw on a surfaceless context of their own when made.
void Renderer_InstallOpenGLContext();
