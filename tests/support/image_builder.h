#pragma once
// Small game images built in memory: a header, ARM9 and ARM7 code, optional padding.
#include <cstring>
#include <vector>

#include "types.h"

namespace support {

// ARM words used by the test programs.
constexpr u32 ARM_B_SELF = 0xEAFFFFFE; // b .
constexpr u32 ARM_NOP = 0xE1A00000;    // mov r0, r0

struct ImageSpec {
    bool homebrew = true; // "####" game code, ARM9 code right behind the header
    std::vector<u32> arm9Code = {ARM_B_SELF};
    std::vector<u32> arm7Code = {ARM_B_SELF};
    u32 arm9Ram = 0x02000000;
    u32 arm7Ram = 0x02380000;
    char gameCode[5] = "####";
    u8 unitCode = 0;
    u8 capacity = 0;
    u32 padTo = 0; // grow the file to at least this many bytes
};

inline void Put32(std::vector<u8>& v, u32 off, u32 val) {
    if (v.size() < off + 4) v.resize(off + 4, 0);
    WriteLE32(v.data(), off, val);
}

inline std::vector<u8> MakeImage(const ImageSpec& s) {
    std::vector<u8> img(0x200, 0);
    std::memcpy(img.data(), "VLTESTIMAGE", 11);
    std::memcpy(img.data() + 0x0C, s.gameCode, 4);
    img[0x12] = s.unitCode;
    img[0x14] = s.capacity;
    const u32 arm9Off = s.homebrew ? 0x200 : 0x4000;
    const u32 arm9Size = (u32)s.arm9Code.size() * 4;
    const u32 arm7Off = arm9Off + arm9Size;
    const u32 arm7Size = (u32)s.arm7Code.size() * 4;
    Put32(img, 0x20, arm9Off);
    Put32(img, 0x24, s.arm9Ram);
    Put32(img, 0x28, s.arm9Ram);
    Put32(img, 0x2C, arm9Size);
    Put32(img, 0x30, arm7Off);
    Put32(img, 0x34, s.arm7Ram);
    Put32(img, 0x38, s.arm7Ram);
    Put32(img, 0x3C, arm7Size);
    if (!s.homebrew) {
        Put32(img, 0xC0, 0x51AEFF24);
        Put32(img, 0xC4, 0x699AA221);
    }
    Put32(img, 0x15C, 0x1234CF56); // logo and header checksums: any value
    for (size_t i = 0; i < s.arm9Code.size(); i++)
        Put32(img, arm9Off + (u32)i * 4, s.arm9Code[i]);
    for (size_t i = 0; i < s.arm7Code.size(); i++)
        Put32(img, arm7Off + (u32)i * 4, s.arm7Code[i]);
    if (img.size() < s.padTo) img.resize(s.padTo, 0);
    return img;
}

} // namespace support
