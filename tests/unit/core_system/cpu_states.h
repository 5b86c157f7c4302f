#pragma once
// A game image whose processors run in both instruction sets, and a field's place in a state.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/image_builder.h"
#include "types.h"

namespace systest {

// ARM9: add r1, r1, #1; b .-4. ARM7: add r0, pc, #1; bx r0; then in Thumb: add r1, #1; b .-2.
inline support::ImageSpec BothStatesSpec() {
    support::ImageSpec s;
    s.arm9Code = {0xE2811001, 0xEAFFFFFD};
    s.arm7Code = {0xE28F0001, 0xE12FFF10, 0xE7FD3101};
    return s;
}

// Where a field's data lies in a state or its body ("7CPS"): behind its tag, size and count.
inline u32 FieldData(const std::vector<u8>& state, const char* tag) {
    for (u32 p = 0; p + 12 <= state.size(); p++)
        if (std::memcmp(state.data() + p, tag, 4) == 0) return p + 12;
    ADD_FAILURE() << "no field " << tag;
    return 0;
}

} // namespace systest
