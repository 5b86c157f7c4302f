#pragma once
// A native 256x192 RGBA5551 screen against a picture computed by the test.
#include "types.h"

#include <string>

// Pixels (without the opacity bit) that differ from expected(x, y); the first one is described.
template <typename F> inline int CountWrong(const u16* screen, F expected, std::string* first) {
    int wrong = 0;
    for (u32 y = 0; y < 192; ++y)
        for (u32 x = 0; x < 256; ++x) {
            const u16 got = screen[y * 256 + x] & 0x7FFF, want = expected(x, y);
            if (got == want) continue;
            if (wrong++ == 0)
                *first = "(" + std::to_string(x) + "," + std::to_string(y) + ") got " + std::to_string(got) +
                         " want " + std::to_string(want);
        }
    return wrong;
}
