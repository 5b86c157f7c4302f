#pragma once
// Boots small game images through the real ROM load path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "system/system.h"
#include "core/corestate.h"
#include "addons/loaded_rom.h"
#include "core/settings.h"
#include "support/image_builder.h"
#include "types.h"

namespace systest {

using support::ARM_B_SELF;
using support::ARM_NOP;
using support::ImageSpec;
using support::MakeImage;

inline std::string WriteTempFile(const std::string& name, const std::vector<u8>& bytes) {
    // Each test runs in its own process, possibly beside others: the pid keeps their files apart.
    const std::string path = testing::TempDir() + "vl_core_system_" + std::to_string(::getpid()) + "_" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// InitSystem once per test binary.
inline void EnsureSystem() {
    static const bool ok = [] {
        SetDefaultSettings();
        return InitSystem() == 0;
    }();
    ASSERT_TRUE(ok) << "InitSystem failed";
}

inline int LoadImage(const std::string& name, const ImageSpec& spec) {
    return LoadRom(WriteTempFile(name, MakeImage(spec)).c_str());
}

} // namespace systest
