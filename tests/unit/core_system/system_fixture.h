#pragma once
// Boots small game images through the real ROM load path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "addons/loaded_rom.h"
#include "core/corestate.h"
#include "core/settings.h"
#include "support/image_builder.h"
#include "system/system.h"
#include "types.h"

namespace systest {

using support::ARM_B_SELF;
using support::ARM_NOP;
using support::ImageSpec;
using support::MakeImage;

// The files a test process wrote, removed when it exits (thousands of test processes run per suite).
struct TempFiles {
    std::vector<std::string> paths;
    ~TempFiles() {
        for (const std::string& p : paths)
            std::remove(p.c_str());
    }
};

inline std::string WriteTempFile(const std::string& name, const std::vector<u8>& bytes) {
    // Each test runs in its own process, possibly beside others: the pid keeps their files apart.
    static TempFiles written;
    const std::string path = testing::TempDir() + "vl_core_system_" + std::to_string(::getpid()) + "_" + name;
    if (std::find(written.paths.begin(), written.paths.end(), path) == written.paths.end())
        written.paths.push_back(path);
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
