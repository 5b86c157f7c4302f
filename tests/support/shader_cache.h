#pragma once
// The tests that draw through the OpenGL renderers share one cache of what the driver compiles
// (Mesa's shader cache in the temporary folder): the programs and the driver's code for their
// states are compiled by the first test process that needs them, not by every one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

inline void UseSharedShaderCache() {
    static const std::string folder = testing::TempDir() + "vexlora_test_shader_cache";
    unsetenv("MESA_SHADER_CACHE_DISABLE");
    setenv("MESA_SHADER_CACHE_DIR", folder.c_str(), 1);
}
