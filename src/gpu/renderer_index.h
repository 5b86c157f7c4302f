#pragma once
// The 3D renderers by their index in the renderer list (the ini's and the menus' numbers).
constexpr int RENDERER3D_NONE = 0;
constexpr int RENDERER3D_OPENGL_32 = 1;
constexpr int RENDERER3D_SOFT = 2;
constexpr int RENDERER3D_OPENGL_OLD = 3;
constexpr int RENDERER3D_LIST_SIZE = 4;
