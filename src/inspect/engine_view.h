#pragma once
// The graphics engines as the map, sprite and matrix windows show them: a 2D engine's state
// (Engine2D: its BG layers, and a layer drawn whole for the viewer) and the 3D engine's
// matrices and lights.
#include "gpu/engine2d.h"
#include "types.h"

// 0 main, 1 sub; null before InitSystem.
Engine2D* Inspect_Engine2D(int engine);
// The current matrix of a mode, or a stack entry (16 words, 20.12 fixed point).
void Inspect_Matrix(u32 mode, s32* out);
void Inspect_StackMatrix(u32 kind, u32 entry, s32* out);
u32 Inspect_LightColor(u32 light);
u32 Inspect_LightVector(u32 light);
