#pragma once
#include "types.h"

// The user's 3D options (ini section "3D" and command line).
struct Render3DSettings {
    bool highResolutionInterpolateColor = true;
    bool lineHack = true;
    bool txtHack = false;
    bool edgeMark = true;
    bool fog = true;
    bool texture = true;
    bool textureDeposterize = false;
    bool textureSmooth = false;
    u32 textureScalingFactor = 1;
};
extern Render3DSettings render3DSettings;
