#pragma once
// A console started once for every benchmark of the binary that runs frames, with a game image
// loaded and run 60 frames in; false when the image is not available.
#include <fstream>
#include <string>

#include "core/settings.h"
#include "system/system.h"

inline bool Bench_BootImage(const std::string& image = std::string(VL_TESTROMS_DIR) +
                                                       "/homebrew/raycasting_example_4.nds") {
    static std::string loaded;
    if (loaded == image) return true;
    if (!std::ifstream(image).good()) return false;
    static const bool started = [] {
        SetDefaultSettings();
        return InitSystem() == INIT_OK;
    }();
    if (!started || LoadRom(image.c_str()) < 1) return false;
    for (int i = 0; i < 60; i++)
        ExecuteCoreFrame();
    loaded = image;
    return true;
}
