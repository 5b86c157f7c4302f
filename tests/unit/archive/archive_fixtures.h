/*
 * Builds gzip and zip images in memory for the archive tests, with a ROM-like image and whole-file
 * helpers beside them. PutLe appends the little-endian fields, Deflate the packed data and Crc32Of
 * the checksums; MakeZip joins the three into an archive, and Gzip is Deflate with another
 * wrapper. Each builder returns a fresh vector and shares no state, so a test can damage single
 * bytes of a result.
 */
#pragma once
// Archives built byte by byte in the tests, so that each fixture shows exactly the field at fault.
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "types.h"

// Fixtures name only the fields that differ; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

inline void PutLe(std::vector<u8>& v, u64 value, int bytes) {
    // Low byte first: 0x04034B50 in 4 bytes becomes 50 4B 03 04, the "PK\3\4" of a zip member.
    for (int i = 0; i < bytes; i++)
        v.push_back((u8)(value >> (8 * i)));
}

inline std::vector<u8> Bytes(const std::string& s) {
    return std::vector<u8>(s.begin(), s.end());
}

// windowBits picks the wrapper: -15 gives the bare deflate stream that zip stores, 31 (15 + 16)
// adds the gzip header and trailer.
inline std::vector<u8> Deflate(const std::vector<u8>& data, int windowBits) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // The single Z_FINISH call below has to fit the whole stream, hence deflateBound.
    std::vector<u8> out(deflateBound(&zs, (uLong)data.size()) + 32);
    zs.next_in = const_cast<u8*>(data.data());
    zs.avail_in = (uInt)data.size();
    zs.next_out = out.data();
    zs.avail_out = (uInt)out.size();
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

inline std::vector<u8> Gzip(const std::vector<u8>& data) {
    return Deflate(data, 31);
}

inline u32 Crc32Of(const std::vector<u8>& data) {
    return (u32)crc32(0, data.data(), (uInt)data.size());
}

// Tests use designated initializers, which must follow declaration order, so reordering these
// fields breaks them.
struct ZipEntry {
    std::string name;
    std::vector<u8> data;
    bool deflate = false;
    u8 host = 0;         // 3: made on Unix
    u16 flags = 0;       // bit 0 encrypted, bit 11 UTF-8 name
    u16 method = 0xFFFF; // forced method; 0xFFFF takes stored or deflate
    u16 version = 20;
    bool badCrc = false;
    u32 statedSize = 0xFFFFFFFF; // forced uncompressed size; all ones keeps the real one
};

inline std::vector<u8> MakeZip(const std::vector<ZipEntry>& entries) {
    std::vector<u8> out, central;
    for (const ZipEntry& e : entries) {
        // A forced method changes only the label; the bytes still follow e.deflate.
        const std::vector<u8> packed = e.deflate ? Deflate(e.data, -15) : e.data;
        const u16 method = e.method != 0xFFFF ? e.method : (e.deflate ? 8 : 0);
        const u32 crc = Crc32Of(e.data) ^ (e.badCrc ? 0x1234u : 0u);
        const u32 usize = e.statedSize != 0xFFFFFFFF ? e.statedSize : (u32)e.data.size();
        // Taken before the local header is written, since the central record must point at that
        // header's first byte.
        const u32 offset = (u32)out.size();
        PutLe(out, 0x04034B50, 4);
        PutLe(out, e.version, 2);
        PutLe(out, e.flags, 2);
        PutLe(out, method, 2);
        PutLe(out, 0x21210000, 4);
        PutLe(out, crc, 4);
        PutLe(out, packed.size(), 4);
        PutLe(out, usize, 4);
        PutLe(out, e.name.size(), 2);
        PutLe(out, 0, 2);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), packed.begin(), packed.end());
        PutLe(central, 0x02014B50, 4);
        central.push_back(20);
        // Only the central record carries the host, as the high byte of its made-by version.
        central.push_back(e.host);
        PutLe(central, e.version, 2);
        PutLe(central, e.flags, 2);
        PutLe(central, method, 2);
        PutLe(central, 0x21210000, 4);
        PutLe(central, crc, 4);
        PutLe(central, packed.size(), 4);
        PutLe(central, usize, 4);
        PutLe(central, e.name.size(), 2);
        PutLe(central, 0, 2);
        PutLe(central, 0, 2);
        PutLe(central, 0, 2);
        PutLe(central, 0, 2);
        PutLe(central, 0, 4);
        PutLe(central, offset, 4);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    // With no entries just the end record remains: 4+4+2+2+4+4+2 = 22 bytes.
    const u32 centralAt = (u32)out.size();
    out.insert(out.end(), central.begin(), central.end());
    PutLe(out, 0x06054B50, 4);
    PutLe(out, 0, 4);
    PutLe(out, entries.size(), 2);
    PutLe(out, entries.size(), 2);
    PutLe(out, central.size(), 4);
    PutLe(out, centralAt, 4);
    PutLe(out, 0, 2);
    return out;
}

inline void WriteBytes(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

inline std::vector<u8> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

// A file the cartridge loader takes: the header size, the logo's first byte and its CRC-16.
inline std::vector<u8> RomLike(size_t size, u8 fill) {
    // The size must be at least 0x15E, as the bytes below are set without a bounds check.
    std::vector<u8> v(size, fill);
    v[0x84] = 0x00;
    v[0x85] = 0x40;
    v[0x86] = v[0x87] = 0;
    v[0xC0] = 0x24;
    v[0x15C] = 0x56;
    v[0x15D] = 0xCF;
    return v;
}
