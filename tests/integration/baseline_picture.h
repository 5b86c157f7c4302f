#pragma once
// Comparison of a screen with a regression picture (both screens, upper above lower, 256x384, as
// the headless runner's --screenshot writes them).
#include "png_read.h"
#include "rom_runner.h"

#include <string>

inline u8 Expand5(u32 v) {
    return static_cast<u8>((v << 3) | (v >> 2));
}

// Pixels of `screen` (0 upper, 1 lower) that differ from the baseline picture.
inline int CountBaselineDifferences(const RomRunner& runner, const std::string& baseline, int screen,
                                    std::string* why) {
    int w = 0, h = 0, ch = 0;
    std::vector<u8> px;
    if (!ReadPng(baseline, w, h, ch, px) || w != 256 || h != 384) {
        *why = "cannot read a 256x384 picture from " + baseline;
        return -1;
    }
    const u16* s = runner.Screen(screen);
    int wrong = 0;
    for (u32 y = 0; y < 192; ++y)
        for (u32 x = 0; x < 256; ++x) {
            const u16 c = s[y * 256 + x];
            const u8* b = px.data() + ((screen * 192 + y) * 256 + x) * ch;
            if (b[0] != Expand5(c & 31) || b[1] != Expand5((c >> 5) & 31) ||
                b[2] != Expand5((c >> 10) & 31)) {
                if (wrong++ == 0) *why = "first at (" + std::to_string(x) + "," + std::to_string(y) + ")";
            }
        }
    return wrong;
}
