/*
 * Forwards the viewers' queries to the graphics engines and keeps no state. Matrix, stack and
 * light arguments pass through as given, so out needs room for 16 words.
 */
#include "inspect/engine_view.h"

#include "gfx3d/gfx3d.h"
#include "gpu/gpu.h"

Engine2D* Inspect_Engine2D(int engine) {
    return gpuCore ? &gpuCore->EngineOf(engine) : nullptr;
}

void Inspect_Matrix(u32 mode, s32* out) {
    Gfx3D_GetMatrix(mode, out);
}

void Inspect_StackMatrix(u32 kind, u32 entry, s32* out) {
    Gfx3D_GetStackMatrix(kind, entry, out);
}

u32 Inspect_LightColor(u32 light) {
    return Gfx3D_GetLightColor(light);
}

u32 Inspect_LightVector(u32 light) {
    return Gfx3D_GetLightVector(light);
}
