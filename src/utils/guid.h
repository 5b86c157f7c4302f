#pragma once
// 16-byte identifiers (movie files) and their text form.
#include <string>
#include "types.h"

struct Guid {
    u8 bytes[16] = {};

    // "%08X-%04X-%04X-%04X-%02X%02X%02X%02X%02X%02X": bytes 0-3, 4-5 and 6-7 as little-endian
    // numbers, bytes 8-15 in order.
    std::string ToString() const;
    // Reads exactly that form (hex digits of either case); false, leaving `out` as it was, otherwise.
    static bool Parse(const std::string& text, Guid& out);
    // A random identifier.
    static Guid Generate();

    bool operator==(const Guid& o) const;
    bool operator!=(const Guid& o) const { return !(*this == o); }
};
