#pragma once
#include "types.h"

// The ini section "3D" switches of the OpenGL renderers.
struct GLRenderSettings {
    bool enableShadowPolygon = true;
    bool enableSpecialZeroAlphaBlending = true;
    bool enableNDSDepthCalculation = true;
    bool enableDepthLEqualPolygonFacing = false;
    u32 multisampleSize = 0;
};
extern GLRenderSettings glRenderSettings;
