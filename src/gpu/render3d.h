#pragma once
// The graphics core <-> 3D renderer interface. The main 2D engine shows the current renderer's
// finished frame as BG0 and display capture reads it; the graphics core completes a frame in
// flight, passes the output format and the scaled size on, and switches renderers between frames.
//
// The 3D engine owns everything behind this interface: the renderer classes (the base class is
// the "None" renderer), their frame outputs, the renderer list and the switch.
#include "gfx3d/renderer.h"
