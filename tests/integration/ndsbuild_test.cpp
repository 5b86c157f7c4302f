// The image builder: header fields, CRC-16 and its refusal of bad input; and a header check of
// every guest program image the build produced.
#include "ndsimage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

using namespace ndsbuild;

// Builds images in memory from an ImageSpec and reads the resulting bytes back at fixed header
// offsets. The CRC routine is checked against fixed values, and the header and logo CRC checks run
// both on a freshly built image and on hello.nds from disk. BuildImage reports refusal as an empty
// result with a text in error, which the accepting and the refusing cases both rely on. The tests
// share no state, so they can run in any order.
TEST(NdsBuild, Crc16MatchesKnownValues) {
    struct Case {
        const char* text;
        std::uint16_t crc;
    };
    // CRC-16/MODBUS check value and two short strings.
    const Case cases[] = {{"123456789", 0x4B37}, {"", 0xFFFF}, {"A", 0x707F}};
    // strlen leaves out the terminating zero, so the zero-length case gets back the CRC's starting
    // value, 0xFFFF.
    for (const Case& c : cases)
        EXPECT_EQ(Crc16(reinterpret_cast<const std::uint8_t*>(c.text), std::strlen(c.text)), c.crc) << c.text;
}

TEST(NdsBuild, ImageHeaderFieldsAndCrcs) {
    ImageSpec spec;
    spec.title = "HELLO";
    spec.arm9.assign(0x123, 0xAA); // odd size: padded to a word
    spec.arm7.assign(0x40, 0x55);
    spec.arm9RamAddress = spec.arm9Entry = 0x02000000;
    spec.arm7RamAddress = 0x037F8000;
    // Kept 0x10 above the load address so that swapped entry and load fields would show below.
    spec.arm7Entry = 0x037F8010;
    std::string error;
    const auto img = BuildImage(spec, &error);
    ASSERT_FALSE(img.empty()) << error;
    const std::uint8_t* h = img.data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h), 5), "HELLO");
    EXPECT_EQ(h[5], 0);
    // The spec sets neither game code nor unit code, so this and the next check pin their
    // defaults.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 0x0C), 4), "####");
    EXPECT_EQ(h[0x12], 0);
    EXPECT_EQ(Read32(h + 0x20), 0x200u);
    EXPECT_EQ(Read32(h + 0x24), 0x02000000u);
    EXPECT_EQ(Read32(h + 0x28), 0x02000000u);
    EXPECT_EQ(Read32(h + 0x2C), 0x124u);
    const std::uint32_t arm7Offset = Read32(h + 0x30);
    EXPECT_EQ(arm7Offset % 0x200, 0u);
    // The padded ARM9 data ends at 0x200 + 0x124 = 0x324, so the first 0x200 boundary that fits is
    // 0x400.
    EXPECT_GE(arm7Offset, 0x200u + 0x124u);
    EXPECT_EQ(Read32(h + 0x34), 0x037F8010u);
    EXPECT_EQ(Read32(h + 0x38), 0x037F8000u);
    EXPECT_EQ(Read32(h + 0x3C), 0x40u);
    // The byte at 0x14 is a shift giving the capacity; the 64-bit operand keeps a large shift from
    // overflowing.
    EXPECT_GE(std::uint64_t(0x20000) << h[0x14], img.size());
    EXPECT_EQ(img[0x200], 0xAA);
    EXPECT_EQ(img[arm7Offset], 0x55);
    EXPECT_TRUE(HeaderCrcValid(img.data(), img.size()));
    EXPECT_TRUE(LogoCrcValid(img.data(), img.size()));

    // Any change inside the covered range breaks the header CRC; the CRC field itself is outside.
    auto broken = img;
    // The last byte before the CRC field at 0x15E, so a range ending one byte early would be
    // caught.
    broken[0x15D] ^= 1;
    EXPECT_FALSE(HeaderCrcValid(broken.data(), broken.size()));
    // A buffer shorter than the header must be refused, not read past its end.
    EXPECT_FALSE(HeaderCrcValid(img.data(), 0x100));
}

TEST(NdsBuild, RefusesBadInput) {
    struct Case {
        const char* what;
        void (*edit)(ImageSpec&);
    };
    // With the 0x100-byte binaries set below, 0x023FFFF0 ends at 0x024000F0, past 0x02400000, and
    // 0xFFFFFFF0 wraps to 0xF0 in 32 bits. The oversized case adds 4, not 1, so its size stays a
    // whole number of words.
    const Case cases[] = {
        {"long title", [](ImageSpec& s) { s.title = "THIRTEENCHARS"; }},
        {"title byte 0x7F", [](ImageSpec& s) { s.title = "A\x7F"; }},
        {"game code length", [](ImageSpec& s) { s.gameCode = "ABC"; }},
        {"unit code", [](ImageSpec& s) { s.unitCode = 4; }},
        {"empty ARM7", [](ImageSpec& s) { s.arm7.clear(); }},
        {"ARM9 outside RAM", [](ImageSpec& s) { s.arm9RamAddress = 0x04000000; }},
        {"ARM9 past main RAM end", [](ImageSpec& s) { s.arm9RamAddress = 0x023FFFF0; }},
        {"ARM7 address wraps", [](ImageSpec& s) { s.arm7RamAddress = 0xFFFFFFF0; }},
        {"unaligned load", [](ImageSpec& s) { s.arm7RamAddress = 0x03800002; }},
        {"oversized binary", [](ImageSpec& s) { s.arm9.assign(MAX_BINARY_SIZE + 4, 0); }},
    };
    for (const Case& c : cases) {
        // A fresh spec per case keeps one edit from leaking into the next.
        ImageSpec spec;
        spec.arm9.assign(0x100, 0);
        spec.arm7.assign(0x100, 0);
        c.edit(spec);
        std::string error;
        EXPECT_TRUE(BuildImage(spec, &error).empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(NdsBuild, GuestProgramImagesHaveValidHeaders) {
    if (std::string(VL_GUEST_TOOLCHAIN_MISSING).size())
        GTEST_SKIP() << "guest programs not built: " << VL_GUEST_TOOLCHAIN_MISSING;
    const std::string path = std::string(VL_GUEST_ROMS_DIR) + "/hello.nds";
    std::ifstream f(path, std::ios::binary);
    // With the toolchain present, a missing image is a failure and not a skip.
    ASSERT_TRUE(f) << "missing " << path << " (build target vl_guest_roms)";
    const std::vector<std::uint8_t> img((std::istreambuf_iterator<char>(f)),
                                        std::istreambuf_iterator<char>());
    // Fatal, because the checks below index into the header.
    ASSERT_GE(img.size(), HEADER_SIZE);
    EXPECT_TRUE(HeaderCrcValid(img.data(), img.size()));
    EXPECT_TRUE(LogoCrcValid(img.data(), img.size()));
    EXPECT_EQ(Read32(img.data() + 0x24), 0x02000000u);
    EXPECT_EQ(Read32(img.data() + 0x34), 0x03800000u);
    // The first ARM9 instruction is the start-up code's first MSR (condition AL).
    EXPECT_EQ(Read32(img.data() + Read32(img.data() + 0x20)) >> 28, 0xEu);
}
