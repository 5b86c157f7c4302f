// ROM loading: header validation, derived data, capacity and banner rules, and what a
// rejected image leaves behind.
#include <gtest/gtest.h>

#include "addons/loaded_rom.h"
#include "system_fixture.h"

using namespace systest;

namespace {

// Returns a whole image, not just a header, as a fresh copy that a test may damage. The code AVLE
// and the cleared homebrew flag make it count as a cartridge.
std::vector<u8> CartridgeHeader() {
    ImageSpec s;
    s.homebrew = false;
    std::memcpy(s.gameCode, "AVLE", 4);
    return MakeImage(s);
}

TEST(RomHeaderValidation, TableOfHeaders) {
    struct Case {
        const char* name;
        u32 offset;
        u8 value;
        bool homebrew;
        int expect;
    };
    // A row overwrites one byte of an otherwise valid image. The first row writes the letter the
    // title already starts with, so it checks the untouched image. The title rows pin both ends of
    // the printable range: 0x1F and 0x7F fail, 0x7E passes, and 0x00 passes as padding. Homebrew
    // is excused from the title check but not from the unit code limit of 3.
    const Case cases[] = {
        {"plain cartridge", 0, 'V', false, 0},
        {"unit code 3", 0x12, 3, false, 0},
        {"unit code 4", 0x12, 4, false, -1},
        {"unit code 4 on homebrew", 0x12, 4, true, -1},
        {"title byte 0x7F", 0x03, 0x7F, false, -1},
        {"title byte 0x80", 0x0B, 0x80, false, -1},
        {"title byte 0x1F", 0x00, 0x1F, false, -1},
        {"title byte 0x00", 0x05, 0x00, false, 0},
        {"title byte 0x7E", 0x05, 0x7E, false, 0},
        {"game code byte 0x19", 0x0E, 0x19, false, -1},
        {"homebrew title is not checked", 0x03, 0xFF, true, 0},
    };
    for (const Case& c : cases) {
        ImageSpec s;
        s.homebrew = c.homebrew;
        std::memcpy(s.gameCode, c.homebrew ? "####" : "AVLE", 4);
        std::vector<u8> img = MakeImage(s);
        img[c.offset] = c.value;
        EXPECT_EQ(Rom_ValidateHeader(img.data()), c.expect) << c.name;
    }
}

TEST(RomHeaderValidation, HomebrewRule) {
    std::vector<u8> h = CartridgeHeader();
    EXPECT_FALSE(Rom_IsHomebrew(h.data()));
    // The offset and the logo count together: a small ARM9 offset makes homebrew only once the
    // first two logo words are zero as well.
    WriteLE32(h.data(), 0x20, 0x200); // small ARM9 offset, standard logo: still a cartridge
    EXPECT_FALSE(Rom_IsHomebrew(h.data()));
    WriteLE32(h.data(), 0xC0, 0);
    WriteLE32(h.data(), 0xC4, 0);
    EXPECT_TRUE(Rom_IsHomebrew(h.data()));
    // A fresh image, so that the game code alone decides here and not the offset and logo changed
    // above.
    std::vector<u8> g = CartridgeHeader();
    std::memcpy(g.data() + 0x0C, "####", 4);
    EXPECT_TRUE(Rom_IsHomebrew(g.data()));
}

TEST(RomHeaderValidation, SerialRegions) {
    struct Case {
        char letter;
        const char* serial;
    };
    for (const Case c : {Case{'E', "NTR-AVLE-USA"}, Case{'V', "NTR-AVLV-EUU"}, Case{'J', "NTR-AVLJ-JPN"},
                         Case{'Z', "NTR-AVLZ-???"}}) {
        std::vector<u8> h = CartridgeHeader();
        h[0x0F] = (u8)c.letter;
        EXPECT_EQ(Rom_BuildSerial(h.data(), false), c.serial);
    }
    std::vector<u8> h = CartridgeHeader();
    EXPECT_EQ(Rom_BuildSerial(h.data(), true), "TWL-AVLE-USA");
    // The homebrew code replaces the whole serial, prefix and region included.
    std::memcpy(h.data() + 0x0C, "####", 4);
    EXPECT_EQ(Rom_BuildSerial(h.data(), false), "Homebrew");
}

TEST(RomHeaderValidation, CapacityArithmeticIsSafe) {
    // The size is 0x20000 shifted left by the capacity byte: 6 gives 8 MB. Shifting a 64-bit value
    // by 255 is undefined in C++, so the shift stops at 40.
    EXPECT_EQ(Rom_DeviceSize(0), 0x20000u);
    EXPECT_EQ(Rom_DeviceSize(6), 8u << 20);
    EXPECT_EQ(Rom_DeviceSize(0xFF), (u64)0x20000 << 40) << "clamped, no undefined shift";
    // Capacity 7 is 16 MB, and the second byte holds the megabytes less one, 0x0F. With the flag
    // set, the capacity leaves no trace in the id.
    EXPECT_EQ(Rom_ChipId(7, false), 0x00000FC2u);
    EXPECT_EQ(Rom_ChipId(9, true), 0xC2u);
}

class RomLoadTest : public ::testing::Test {
  protected:
    // A failed assertion in here makes googletest skip the test body, so no test runs on a system
    // that did not start.
    void SetUp() override { EnsureSystem(); }
};

TEST_F(RomLoadTest, BadFilesAreRejected) {
    struct Case {
        const char* name;
        std::vector<u8> bytes;
    };
    // The pattern starts with 0x91, no valid title byte, and puts 18 * 7 + 0x91 = 0x0F (mod 256)
    // at 0x12, a unit code above 3 that is refused for homebrew too.
    std::vector<u8> garbage(4096);
    for (size_t i = 0; i < garbage.size(); i++)
        garbage[i] = (u8)(i * 7 + 0x91);
    const Case cases[] = {
        {"empty.nds", {}},
        {"short.nds", std::vector<u8>(351, 0)},
        {"garbage.nds", garbage},
    };
    for (const Case& c : cases) {
        // Any result below 1 counts as a refusal here; the missing file and the null path below
        // must give exactly -1.
        EXPECT_LT(LoadRom(WriteTempFile(c.name, c.bytes).c_str()), 1) << c.name;
        EXPECT_FALSE(System_IsBooted()) << c.name;
        EXPECT_FALSE(loadedRom.IsOpen()) << c.name << ": a rejected image is closed";
    }
    EXPECT_EQ(LoadRom((testing::TempDir() + "vl_no_such_file.nds").c_str()), -1);
    EXPECT_EQ(LoadRom(nullptr), -1);
}

TEST_F(RomLoadTest, SmallestImageLoads) {
    ImageSpec s;
    // One byte more than the 351 of short.nds, which is refused.
    s.padTo = 352;
    ASSERT_EQ(LoadImage("min.nds", s), 1);
    EXPECT_TRUE(System_IsBooted());
    EXPECT_EQ(loadedRom.serial, "Homebrew");
    EXPECT_EQ(loadedRom.chipId, 0xC2u);
}

TEST_F(RomLoadTest, RejectedImageRestoresThePreviousGame) {
    // The path is kept because the loader must report it again after the refusal, and the file
    // must still be on disk when the reset reads it.
    const std::string good = WriteTempFile("good.nds", MakeImage(ImageSpec{}));
    ASSERT_EQ(LoadRom(good.c_str()), 1);
    ImageSpec bad;
    bad.unitCode = 9;
    EXPECT_EQ(LoadImage("bad.nds", bad), -1);
    EXPECT_FALSE(System_IsBooted());
    EXPECT_EQ(loadedRom.fileName, good);
    // The next reset reloads and boots the game that was there before.
    EXPECT_TRUE(ResetSystem());
    EXPECT_TRUE(loadedRom.IsOpen());
    EXPECT_TRUE(System_IsBooted());
}

TEST_F(RomLoadTest, DerivedDataOfACartridgeImage) {
    ImageSpec s;
    s.homebrew = false;
    std::memcpy(s.gameCode, "AVLP", 4);
    // Capacity 0 is 128 KB, the smallest device, so the mask is 0x20000 - 1. The image must fit in
    // that, or the loader would raise the capacity.
    s.capacity = 0;
    ASSERT_EQ(LoadImage("cart.nds", s), 1);
    EXPECT_EQ(loadedRom.serial, "NTR-AVLP-EUR");
    EXPECT_STREQ(loadedRom.internalName, "VLTESTIMAGE");
    EXPECT_EQ(loadedRom.deviceSize, 0x20000u);
    EXPECT_EQ(loadedRom.mask, 0x1FFFFu);
    const std::vector<u8> bytes = MakeImage(s);
    EXPECT_EQ(loadedRom.size, bytes.size());
    // Padded reads: the two last bytes, then 0xFF.
    const u32 last = (u32)bytes.size() - 2;
    EXPECT_EQ(ReadRomWordPadded(last), 0xFFFF0000u | ReadLE16(bytes.data(), last));
    EXPECT_EQ(ReadRomWordPadded((u32)bytes.size() + 100), 0xFFFFFFFFu);
}

TEST_F(RomLoadTest, UndersizedCapacityIsRaisedToFitTheFile) {
    ImageSpec s;
    s.capacity = 6;     // 8 MB
    s.padTo = 9u << 20; // 9 MB file
    ASSERT_EQ(LoadImage("big.nds", s), 1);
    // The loader changes its own copy of the header: 0x20000 << 6 is 8 MB, too small for 9 MB, and
    // the next step up is 16 MB.
    EXPECT_EQ(loadedRom.header.cardSize, 7);
    EXPECT_EQ(loadedRom.deviceSize, 16u << 20);
}

TEST_F(RomLoadTest, AVersionOneBannerAtTheImagesEndIsRead) {
    // 0x840 bytes: the icon and six titles, the image ending right after them.
    struct Case {
        u32 bannerBytes;
        // One byte short and the banner is dropped whole, not read in part. The short case comes
        // second, so its 0 also shows that the title of the load before is gone.
        u8 seen;
    } cases[] = {{0x840, 'E'}, {0x83F, 0}};
    for (const Case& c : cases) {
        std::vector<u8> img = MakeImage(ImageSpec{});
        img.resize(0x1000, 0);
        WriteLE32(img.data(), 0x68, 0x1000);
        img.resize(0x1000 + c.bannerBytes, 0);
        img[0x1000] = 1;           // version 1
        // Icon data and palette end at 0x240 and titles take 0x100 bytes; English is the second,
        // at 0x340.
        img[0x1000 + 0x340] = 'E'; // the English title's first character
        ASSERT_EQ(LoadRom(WriteTempFile("banner1.nds", img).c_str()), 1);
        EXPECT_EQ(loadedRom.banner[0x340], c.seen) << c.bannerBytes;
        EXPECT_EQ(loadedRom.banner[0x840], 0);
    }
}

TEST_F(RomLoadTest, HostileHeaderFieldsLoadSafely) {
    ImageSpec s;
    s.capacity = 0xFF;
    std::vector<u8> img = MakeImage(s);
    // In 32 bits the sum is 0x900, a small offset that would pass for a valid one.
    WriteLE32(img.data(), 0x68, 0xFFFFFF00); // banner offset + 0xA00 would wrap
    ASSERT_EQ(LoadRom(WriteTempFile("hostile.nds", img).c_str()), 1);
    EXPECT_EQ(loadedRom.banner[0], 0);
    // The loader caps the size at 2 GB, far below the 0x20000 << 40 that Rom_DeviceSize gives for
    // the same byte.
    EXPECT_EQ(loadedRom.deviceSize, 0x80000000u);
}

} // namespace
