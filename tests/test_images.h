#pragma once
// The public test images are not part of this repository: they sit in VL_TESTROMS_DIR (the
// shared folder beside the clone, or -DVL_SHARED_DIR). A test whose image is missing is skipped
// and names the folder it looked in; in CI (CI=true or 1) it fails, so that a run without the images
// can never pass.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

// CI=true in any case, or CI=1: the one rule of every test, the desktop tests' too
// (tests/desktop/desktop_test.py).
inline bool TestImages_InCi() {
    std::string ci = std::getenv("CI") ? std::getenv("CI") : "";
    for (char& c : ci)
        c = (char)std::tolower((unsigned char)c);
    return ci == "true" || ci == "1";
}

inline std::string TestImages_Missing(const std::string& path) {
    const std::filesystem::path p(path);
    return "missing test image " + p.filename().string() + ": looked for it in the folder " +
           p.parent_path().string() + " (the public test images: -DVL_SHARED_DIR=FOLDER or ../shared)";
}

// Returns from the test (skipped, or failed in CI) unless the file at path exists.
#define VL_REQUIRE_TEST_IMAGE(path)                                                                          \
    do {                                                                                                     \
        const std::string vlImagePath_ = (path);                                                             \
        std::error_code vlImageError_;                                                                       \
        if (!std::filesystem::is_regular_file(vlImagePath_, vlImageError_)) {                                \
            if (TestImages_InCi())                                                                           \
                GTEST_FAIL() << TestImages_Missing(vlImagePath_) << "; CI runs every test";                  \
            GTEST_SKIP() << TestImages_Missing(vlImagePath_);                                                \
        }                                                                                                    \
    } while (0)

// A guest program of tests/roms: a build that does not build them (the sanitizer and fuzz presets)
// skips the test, CI included; a build that does must have it.
#if defined(VL_GUEST_ROMS_BUILT) && !VL_GUEST_ROMS_BUILT
#define VL_REQUIRE_GUEST_IMAGE(path) GTEST_SKIP() << "guest programs are not built in this build"
#else
#define VL_REQUIRE_GUEST_IMAGE(path) VL_REQUIRE_TEST_IMAGE(path)
#endif
