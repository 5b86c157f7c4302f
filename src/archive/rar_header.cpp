/*
 * Reads RAR 4 block headers directly from a FileReader to learn a member's flags, CRC-32 and
 * unpack version. Both entry points restore the reader's position through PositionKeeper, so they
 * can be called while another parser is using the same reader.
 */
#include "archive/rar_header.h"

#include <cstring>

namespace {
constexpr u8 SIGNATURE[7] = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
constexpr u8 BLOCK_FILE = 0x74;
constexpr u16 FLAG_LONG_BLOCK = 0x8000; // a 32-bit data size follows the header
constexpr int MAX_BLOCKS_BEFORE_FILE = 256;

u16 Le16(const u8* p) {
    return (u16)(p[0] | p[1] << 8);
}
u32 Le32(const u8* p) {
    return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

// Restores the reader's position whatever happens.
struct PositionKeeper {
    FileReader& r;
    s64 at;
    explicit PositionKeeper(FileReader& reader) : r(reader), at(reader.Position()) {}
    // A destructor cannot report a failed seek, so the result is dropped.
    ~PositionKeeper() { (void)r.Seek(at); }
};
} // namespace

bool Rar4_IsArchive(FileReader& reader) {
    PositionKeeper keep(reader);
    u8 sig[sizeof(SIGNATURE)];
    return !reader.Seek(0) && !reader.Read(sig, sizeof(sig)) && std::memcmp(sig, SIGNATURE, sizeof(sig)) == 0;
}

bool Rar4_FileHeaderFrom(FileReader& reader, s64 offset, RarFileHeader& out) {
    PositionKeeper keep(reader);
    s64 at = offset;
    u8 sig[sizeof(SIGNATURE)];
    if (!reader.Seek(at) && !reader.Read(sig, sizeof(sig)) && std::memcmp(sig, SIGNATURE, sizeof(sig)) == 0)
        at += (s64)sizeof(SIGNATURE);
    for (int i = 0; i < MAX_BLOCKS_BEFORE_FILE; i++) {
        // CRC-16, type, flags, header size; then for a file: packed size, unpacked size, host,
        // CRC-32, time, unpack version.
        u8 h[7 + 25];
        if (reader.Seek(at) || reader.Read(h, 7)) return false;
        const u8 type = h[2];
        const u16 flags = Le16(h + 3), headerSize = Le16(h + 5);
        // Every header counts its own first 7 bytes; this also makes each turn move forward.
        if (headerSize < 7) return false;
        if (type == BLOCK_FILE) {
            if (headerSize < sizeof(h) || reader.Read(h + 7, 25)) return false;
            out.flags = flags;
            // Offsets after the common 7 bytes: two sizes and the host take 4 + 4 + 1 = 9, then
            // CRC-32 and time bring the version to 17.
            out.crc = Le32(h + 7 + 9);
            out.unpackVersion = h[7 + 17];
            return true;
        }
        s64 data = 0;
        if (flags & FLAG_LONG_BLOCK) {
            u8 d[4];
            if (headerSize < 11 || reader.Read(d, 4)) return false;
            data = Le32(d);
        }
        // headerSize includes the four size bytes: a header of 11 with 100 data bytes moves on by
        // 111.
        at += headerSize + data;
    }
    return false;
}
