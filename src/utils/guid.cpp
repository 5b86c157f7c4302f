/*
 * Turns 16 identifier bytes into dashed hexadecimal text and back, and makes random ones. Writing
 * and parsing share one byte order: the first three groups are little-endian numbers, the rest is
 * in byte order, so the text parses back to the same bytes. Parse works on locals and assigns its
 * result last.
 */
#include "utils/guid.h"

#include <cstdio>
#include <cstring>
#include <random>

std::string Guid::ToString() const {
    char text[40];
    std::snprintf(text, sizeof(text), "%08X-%04X-%04X-%04X-%02X%02X%02X%02X%02X%02X", ReadLE32(bytes, 0),
                  ReadLE16(bytes, 4), ReadLE16(bytes, 6), (bytes[8] << 8) | bytes[9], bytes[10], bytes[11],
                  bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

namespace {
// Returns -1 for anything that is no hex digit, a sign or a blank included; 'c' gives 12.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `digits` hex digits at text[at]; false on any other character.
bool ReadHex(const std::string& text, size_t at, int digits, u32& value) {
    value = 0;
    for (int i = 0; i < digits; i++) {
        // Parse has checked for 36 characters, so at + i stays inside the text.
        const int d = HexDigit(text[at + i]);
        if (d < 0) return false;
        value = (value << 4) | static_cast<u32>(d);
    }
    return true;
}
} // namespace

bool Guid::Parse(const std::string& text, Guid& out) {
    // 8-4-4-4-12
    if (text.size() != 36) return false;
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return false;
    u32 d1, d2, d3, d4;
    if (!ReadHex(text, 0, 8, d1) || !ReadHex(text, 9, 4, d2) || !ReadHex(text, 14, 4, d3) ||
        !ReadHex(text, 19, 4, d4))
        return false;
    u8 tail[6];
    for (int i = 0; i < 6; i++) {
        u32 b;
        if (!ReadHex(text, 24 + 2 * i, 2, b)) return false;
        tail[i] = static_cast<u8>(b);
    }
    Guid g;
    // The text "00112233" becomes the bytes 33 22 11 00, while the fourth group "0102" becomes 01
    // 02.
    WriteLE32(g.bytes, 0, d1);
    WriteLE16(g.bytes, 4, static_cast<u16>(d2));
    WriteLE16(g.bytes, 6, static_cast<u16>(d3));
    g.bytes[8] = static_cast<u8>(d4 >> 8);
    g.bytes[9] = static_cast<u8>(d4);
    std::memcpy(g.bytes + 10, tail, 6);
    out = g;
    return true;
}

Guid Guid::Generate() {
    // One generator per thread, seeded at that thread's first call, so no lock is needed.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    Guid g;
    WriteLE64(g.bytes, 0, rng());
    WriteLE64(g.bytes, 8, rng());
    return g;
}

bool Guid::operator==(const Guid& o) const {
    return std::memcmp(bytes, o.bytes, 16) == 0;
}
