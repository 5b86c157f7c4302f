#pragma once
// Builds a cartridge image (.nds) from raw ARM9 and ARM7 binaries: a 0x200-byte header with
// the fields the console's loaders read, the logo and its CRC, the header CRC, then the two
// binaries. No secure area: the ARM9 binary starts right after the header, as in homebrew.
// Header-only so tests can check images with the same code that wrote them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ndsbuild {

constexpr std::size_t HEADER_SIZE = 0x200;
constexpr std::size_t LOGO_OFFSET = 0xC0;
constexpr std::size_t LOGO_SIZE = 156;
constexpr std::size_t LOGO_CRC_OFFSET = 0x15C;
constexpr std::size_t HEADER_CRC_OFFSET = 0x15E;
constexpr std::size_t HEADER_CRC_SPAN = 0x15E; // the CRC covers bytes 0x000-0x15D
constexpr std::uint32_t MAX_BINARY_SIZE = 0x3BFE00;
constexpr std::uint32_t BINARY_ALIGN = 0x200;

// CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final xor.
inline std::uint16_t Crc16(const std::uint8_t* data, std::size_t len, std::uint16_t crc = 0xFFFF) {
    for (std::size_t i = 0; i < len; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

inline std::uint32_t Read32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline std::uint16_t Read16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
inline void Write32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}
inline void Write16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

// True when [addr, addr + size) lies inside main RAM (4 MB) or the ARM7-side work RAM
// (shared WRAM at 0x037F8000 followed by ARM7 WRAM up to 0x03810000).
inline bool LoadRangeValid(std::uint32_t addr, std::uint32_t size) {
    const std::uint64_t end = std::uint64_t(addr) + size;
    const bool inMainRam = addr >= 0x02000000 && end <= 0x02400000;
    const bool inWram = addr >= 0x037F8000 && end <= 0x03810000;
    return inMainRam || inWram;
}

struct ImageSpec {
    std::string title = "VEXLORATEST";
    std::string gameCode = "####";
    std::string makerCode = "00";
    std::uint8_t unitCode = 0;
    std::vector<std::uint8_t> arm9, arm7;
    std::uint32_t arm9RamAddress = 0x02000000;
    std::uint32_t arm9Entry = 0x02000000;
    std::uint32_t arm7RamAddress = 0x03800000;
    std::uint32_t arm7Entry = 0x03800000;
    // Copied to header 0xC0; zeros by default (the image then counts as homebrew).
    std::array<std::uint8_t, LOGO_SIZE> logo{};
};

inline std::size_t AlignUp(std::size_t v, std::size_t a) {
    return (v + a - 1) / a * a;
}

// Builds the image; on bad input returns an empty vector and sets *error.
inline std::vector<std::uint8_t> BuildImage(const ImageSpec& spec, std::string* error) {
    auto fail = [&](const std::string& msg) {
        if (error) *error = msg;
        return std::vector<std::uint8_t>{};
    };
    if (spec.title.size() > 12) return fail("title longer than 12 characters");
    for (char c : spec.title)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return fail("title has a character outside 0x20-0x7E");
    if (spec.gameCode.size() != 4) return fail("game code must be 4 characters");
    if (spec.makerCode.size() != 2) return fail("maker code must be 2 characters");
    if (spec.unitCode > 3) return fail("unit code must be 0-3");
    if (spec.arm9.empty() || spec.arm7.empty()) return fail("ARM9 and ARM7 binaries must not be empty");
    if (spec.arm9.size() > MAX_BINARY_SIZE || spec.arm7.size() > MAX_BINARY_SIZE)
        return fail("binary larger than 0x3BFE00 bytes");
    const std::uint32_t arm9Size = static_cast<std::uint32_t>(AlignUp(spec.arm9.size(), 4));
    const std::uint32_t arm7Size = static_cast<std::uint32_t>(AlignUp(spec.arm7.size(), 4));
    if (!LoadRangeValid(spec.arm9RamAddress, arm9Size))
        return fail("ARM9 load range outside main RAM / WRAM");
    if (!LoadRangeValid(spec.arm7RamAddress, arm7Size))
        return fail("ARM7 load range outside main RAM / WRAM");
    if ((spec.arm9RamAddress | spec.arm7RamAddress) & 3) return fail("load addresses must be word aligned");

    const std::size_t arm9Offset = HEADER_SIZE;
    const std::size_t arm7Offset = AlignUp(arm9Offset + arm9Size, BINARY_ALIGN);
    const std::size_t usedSize = arm7Offset + arm7Size;
    std::uint8_t capacity = 0;
    while ((std::uint64_t(0x20000) << capacity) < usedSize)
        ++capacity;
    const std::size_t fileSize = AlignUp(usedSize, BINARY_ALIGN);

    std::vector<std::uint8_t> img(fileSize, 0);
    std::uint8_t* h = img.data();
    std::memcpy(h + 0x00, spec.title.data(), spec.title.size());
    std::memcpy(h + 0x0C, spec.gameCode.data(), 4);
    std::memcpy(h + 0x10, spec.makerCode.data(), 2);
    h[0x12] = spec.unitCode;
    h[0x14] = capacity;
    Write32(h + 0x20, static_cast<std::uint32_t>(arm9Offset));
    Write32(h + 0x24, spec.arm9Entry);
    Write32(h + 0x28, spec.arm9RamAddress);
    Write32(h + 0x2C, arm9Size);
    Write32(h + 0x30, static_cast<std::uint32_t>(arm7Offset));
    Write32(h + 0x34, spec.arm7Entry);
    Write32(h + 0x38, spec.arm7RamAddress);
    Write32(h + 0x3C, arm7Size);
    Write32(h + 0x60, 0x00586000); // card control for normal commands
    Write32(h + 0x64, 0x001808F8); // card control for KEY1 commands
    Write16(h + 0x6E, 0x051E);     // secure-area delay
    Write32(h + 0x80, static_cast<std::uint32_t>(usedSize));
    Write32(h + 0x84, static_cast<std::uint32_t>(HEADER_SIZE));
    std::memcpy(h + LOGO_OFFSET, spec.logo.data(), LOGO_SIZE);
    Write16(h + LOGO_CRC_OFFSET, Crc16(h + LOGO_OFFSET, LOGO_SIZE));
    Write16(h + HEADER_CRC_OFFSET, Crc16(h, HEADER_CRC_SPAN));

    std::memcpy(img.data() + arm9Offset, spec.arm9.data(), spec.arm9.size());
    std::memcpy(img.data() + arm7Offset, spec.arm7.data(), spec.arm7.size());
    return img;
}

inline bool HeaderCrcValid(const std::uint8_t* image, std::size_t size) {
    return size >= HEADER_SIZE && Read16(image + HEADER_CRC_OFFSET) == Crc16(image, HEADER_CRC_SPAN);
}

inline bool LogoCrcValid(const std::uint8_t* image, std::size_t size) {
    return size >= HEADER_SIZE && Read16(image + LOGO_CRC_OFFSET) == Crc16(image + LOGO_OFFSET, LOGO_SIZE);
}

} // namespace ndsbuild
