/*
 * Defines the shared 3D renderer link, all null before any static constructor runs.
 */
#include "gpu/render3d.h"

Renderer3DView* renderer3DView = nullptr;
Renderer3DChoice renderer3DChoice;
