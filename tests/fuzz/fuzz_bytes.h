// A fuzz input read a byte at a time: past its end every read gives -1 (or zero bytes), so a
// target can build structured calls from any length of input.
#pragma once

#include <cstddef>
#include <cstring>

#include "types.h"

struct FuzzBytes {
    const u8* data;
    size_t size;
    size_t at = 0;
    int Next() { return at < size ? data[at++] : -1; }
    double Double() {
        u8 raw[8] = {};
        for (u8& b : raw)
            b = (u8)(Next() & 0xFF);
        double d;
        std::memcpy(&d, raw, 8);
        return d;
    }
};
