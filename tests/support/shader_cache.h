#pragma once
// The tests that draw through the OpenGL renderers share one cache of what the driver compiles
// (Mesa's shader cache, beside the test program in the build tree): the programs and the driver's
// code for their states are compiled by the first test process that needs them, not by every one.
// Another clone's suite keeps a cache of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline void UseSharedShaderCache() {
    static const std::string folder = [] {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return (ec ? std::filesystem::path(testing::TempDir()) : self.parent_path()) /
               "vexlora_test_shader_cache";
    }();
    unsetenv("MESA_SHADER_CACHE_DISABLE");
    setenv("MESA_SHADER_CACHE_DIR", folder.c_str(), 1);
}
