#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "addons/dldi/dldi.h"
#include "addons/slot1.h"
#include "test_images.h"
#include "testutil.h"
#include "utils/calendar_time.h"
#include "utils/fatimage.h"

namespace {
std::string RunCommand(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof(buf), p))
        out.append(buf, n);
    pclose(p);
    return out;
}

bool HaveMtools() {
    return std::system("command -v mdir >/dev/null 2>&1 && command -v mtype >/dev/null 2>&1") == 0;
}

void MakeTree(const ScratchDir& dir) {
    namespace fs = std::filesystem;
    fs::create_directories(dir / "src/sub folder/deeper");
    WriteBytes(dir / "src/HELLO.TXT", {'h', 'i', '\n'});
    WriteBytes(dir / "src/a long file name.dat", PatternBytes(70000, 9));
    WriteBytes(dir / "src/sub folder/deeper/x.bin", PatternBytes(1, 4));
    WriteBytes(dir / "src/sub folder/empty.txt", {});
    for (int i = 0; i < 40; i++)
        WriteBytes(dir / ("src/sub folder/file" + std::to_string(i) + ".txt"), {u8('0' + i % 10)});
}
} // namespace

TEST(FatImage, BuiltImageReadsBackWithMtools) {
    if (!HaveMtools()) GTEST_SKIP() << "mtools (mdir, mtype) not installed";
    for (FatImage::Kind kind : {FatImage::Kind::FAT16, FatImage::Kind::FAT32}) {
        SCOPED_TRACE(kind == FatImage::Kind::FAT16 ? "FAT16" : "FAT32");
        ScratchDir dir;
        MakeTree(dir);
        FatImage image;
        ASSERT_TRUE(FatImage::BuildFromDirectory(&image, dir / "src", kind));
        EXPECT_GE(image.Size(), FatImage::BUILD_FREE_SPACE);
        const std::string img = dir / "card.img";
        ASSERT_TRUE(image.SaveToFile(img));
        u8 boot[512];
        image.Read(0, boot, 512);
        EXPECT_EQ(
            std::string(reinterpret_cast<char*>(boot) + (kind == FatImage::Kind::FAT16 ? 0x36 : 0x52), 5),
            kind == FatImage::Kind::FAT16 ? "FAT16" : "FAT32");
        const std::string env = "MTOOLS_SKIP_CHECK=1 ";
        const std::string root = RunCommand(env + "mdir -i " + img + " -b ::/ 2>&1");
        EXPECT_NE(root.find("HELLO.TXT"), std::string::npos) << root;
        EXPECT_NE(root.find("a long file name.dat"), std::string::npos) << root;
        EXPECT_NE(root.find("sub folder"), std::string::npos) << root;
        EXPECT_EQ(RunCommand(env + "mtype -i " + img + " ::/HELLO.TXT"), "hi\n");
        const std::string sub = RunCommand(env + "mdir -i " + img + " -b '::/sub folder' 2>&1");
        EXPECT_NE(sub.find("file39.txt"), std::string::npos) << sub;
        EXPECT_NE(sub.find("empty.txt"), std::string::npos) << sub;
        // Byte-exact contents of a multi-cluster file and a nested one.
        RunCommand(env + "mcopy -n -i " + img + " '::/a long file name.dat' " + (dir / "out.dat"));
        EXPECT_EQ(ReadBytes(dir / "out.dat"), PatternBytes(70000, 9));
        RunCommand(env + "mcopy -n -i " + img + " '::/sub folder/deeper/x.bin' " + (dir / "x.bin"));
        EXPECT_EQ(ReadBytes(dir / "x.bin"), PatternBytes(1, 4));
        // The free room can be written to.
        WriteBytes(dir / "new.bin", PatternBytes(100000, 2));
        RunCommand(env + "mcopy -i " + img + " " + (dir / "new.bin") + " ::/NEW.BIN");
        EXPECT_NE(RunCommand(env + "mdir -i " + img + " -b ::/").find("NEW.BIN"), std::string::npos);
        // The volume is consistent.
        const std::string check =
            RunCommand("command -v fsck.fat >/dev/null && fsck.fat -n " + img + " 2>&1; true");
        EXPECT_EQ(check.find("differ"), std::string::npos) << check;
    }
}

// Writes of the emulated program stay in the image; the host folder is never changed.
TEST(FatImage, WritesStayInTheImage) {
    ScratchDir dir;
    MakeTree(dir);
    FatImage image;
    ASSERT_TRUE(FatImage::BuildFromDirectory(&image, dir / "src"));
    std::vector<u8> before(1u << 20);
    image.Read(0, before.data(), static_cast<u32>(before.size()));
    // Overwrite the first megabyte in odd-sized pieces across sector edges.
    const std::vector<u8> fill = PatternBytes(before.size(), 17);
    for (u32 off = 0; off < fill.size(); off += 777)
        image.Write(off, fill.data() + off, static_cast<u32>(std::min<size_t>(777, fill.size() - off)));
    std::vector<u8> after(before.size());
    image.Read(0, after.data(), static_cast<u32>(after.size()));
    EXPECT_EQ(after, fill);
    EXPECT_EQ(ReadBytes(dir / "src/a long file name.dat"), PatternBytes(70000, 9));
    EXPECT_EQ(ReadBytes(dir / "src/HELLO.TXT"), (std::vector<u8>{'h', 'i', '\n'}));
    // Past the end nothing is read or written.
    u8 b[4] = {9, 9, 9, 9};
    EXPECT_EQ(image.Write(image.Size(), b, 4), 0u);
    EXPECT_EQ(image.Read(image.Size() - 2, b, 4), 2u);
}

// With a fixed start time the image is the same byte for byte whenever it is built: no host
// file date or clock reading gets in.
TEST(FatImage, AFixedStartTimeMakesTheImageRepeatable) {
    ScratchDir dir;
    MakeTree(dir);
    auto build = [&] {
        FatImage image;
        EXPECT_TRUE(FatImage::BuildFromDirectory(&image, dir / "src"));
        std::vector<u8> bytes(1u << 20);
        image.Read(0, bytes.data(), static_cast<u32>(bytes.size()));
        return bytes;
    };
    CalendarTime start;
    ASSERT_TRUE(CalendarTime::Parse("2011-03-04 05:06:08", start));
    CalendarTime::SetFixedNow(start);
    const std::vector<u8> first = build();
    std::filesystem::last_write_time(dir / "src/HELLO.TXT", std::filesystem::file_time_type::clock::now() -
                                                                std::chrono::hours(24 * 400));
    const std::vector<u8> second = build();
    CalendarTime::ClearFixedNow();
    EXPECT_TRUE(first == second) << "a file's host date leaked into the image";
    // The DOS date and time of 2011-03-04 05:06:08 appear as the entries' stamps.
    const u16 date = ((2011 - 1980) << 9) | (3 << 5) | 4, time = (5 << 11) | (6 << 5) | 4;
    const u8 stamp[4] = {(u8)time, (u8)(time >> 8), (u8)date, (u8)(date >> 8)};
    EXPECT_NE(std::search(first.begin(), first.end(), stamp, stamp + 4), first.end());
    EXPECT_FALSE(first == build()) << "without a fixed time the host dates are used again";
}

TEST(CalendarTime, ParsesOnlyWholeValidTimes) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"2024-02-29 23:59:59", true},   {"2024-02-29T00:00:00", true},
                 {"2023-02-29 00:00:00", false},  {"2024-13-01 00:00:00", false},
                 {"2024-01-01 24:00:00", false},  {"2024-01-01 00:00", false},
                 {"2024-01-01 00:00:00x", false}, {"", false},
                 {"2024-1-01 00:00:00", false},   {"2024-+5-29 23:59:59", false},
                 {"2024-05-29 2:59:59 ", false},  {"0000-01-01 00:00:00", false}};
    for (const Case& c : cases) {
        CalendarTime t;
        EXPECT_EQ(CalendarTime::Parse(c.text, t), c.ok) << c.text;
    }
    CalendarTime t;
    ASSERT_TRUE(CalendarTime::Parse("1999-12-31 08:09:10", t));
    EXPECT_EQ(t.Year(), 1999);
    EXPECT_EQ(t.Month(), 12);
    EXPECT_EQ(t.Day(), 31);
    EXPECT_EQ(t.Hour(), 8);
    EXPECT_EQ(t.Minute(), 9);
    EXPECT_EQ(t.Second(), 10);
}

// A card image the user names must be a regular file: a pipe would block every sector read.
TEST(FatImage, OnlyRegularFilesOpenAsImages) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe.img").c_str(), 0600), 0);
    WriteBytes(dir / "disk.img", std::vector<u8>(4096, 0));
    FatImage image;
    EXPECT_FALSE(image.OpenFile(dir / "pipe.img"));
    EXPECT_FALSE(image.OpenFile(dir.path));
    EXPECT_FALSE(image.OpenFile(dir / "missing.img"));
    EXPECT_TRUE(image.OpenFile(dir / "disk.img"));
    EXPECT_EQ(image.Size(), 4096u);
}

// As root too: a saved image never replaces a file without write bits, nor blocks on a pipe.
TEST(FatImage, SaveToFileRefusesWhatItMustNotReplace) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "src");
    WriteBytes(dir / "src/A.TXT", {'a'});
    FatImage image;
    ASSERT_TRUE(FatImage::BuildFromDirectory(&image, dir / "src"));
    WriteBytes(dir / "locked.img", {9});
    ASSERT_EQ(chmod((dir / "locked.img").c_str(), 0444), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.img").c_str(), 0600), 0);
    EXPECT_FALSE(image.SaveToFile(dir / "locked.img"));
    EXPECT_FALSE(image.SaveToFile(dir / "pipe.img"));
    EXPECT_EQ(ReadBytes(dir / "locked.img"), std::vector<u8>{9});
    EXPECT_TRUE(image.SaveToFile(dir / "card.img"));
}

TEST(FatImage, MissingFolderGivesNoImage) {
    ScratchDir dir;
    FatImage image;
    EXPECT_FALSE(FatImage::BuildFromDirectory(&image, dir / "missing"));
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_FALSE(FatImage::BuildFromDirectory(nullptr, dir.path));
    u8 buf[4] = {1, 2, 3, 4};
    EXPECT_EQ(image.Read(0, buf, 4), 0u);
    EXPECT_EQ(buf[0], 0);
}

// The R4 card serves its FAT image through the sector commands of its driver.
TEST(FatImage, R4CardReadsAndWritesSectors) {
    ScratchDir dir;
    MakeTree(dir);
    Slot1_CreateDevices();
    fatImageSourceFolder = dir / "src";
    fatImageUsesRomFolder = 0;
    Slot1_SelectDevice(NDS_SLOT1_NONE);
    ASSERT_TRUE(Slot1_SelectDevice(NDS_SLOT1_R4)); // connecting builds the image
    FatImage reference;
    ASSERT_TRUE(FatImage::BuildFromDirectory(&reference, dir / "src"));
    Slot1Device* d = slot1Device;
    auto cmd = [&](u8 c, u32 a) {
        const u8 bytes[8] = {c, u8(a >> 24), u8(a >> 16), u8(a >> 8), u8(a), 0, 0, 0};
        d->WriteCommand(0, bytes);
    };
    cmd(0xB0, 0);
    EXPECT_EQ(d->ReadData(0), 0x1F4u);
    cmd(0xB9, 0); // boot sector
    std::vector<u8> sector(512);
    for (u32 i = 0; i < 512; i += 4)
        WriteLE32(sector.data(), i, d->ReadData(0));
    std::vector<u8> expected(512);
    reference.Read(0, expected.data(), 512);
    EXPECT_EQ(sector, expected);
    EXPECT_EQ(sector[510], 0x55);
    // Write a sector at 1 MB and read it back.
    cmd(0xBB, 0x100000);
    for (u32 i = 0; i < 128; i++)
        d->WriteData(0, 0xA5A50000u + i);
    cmd(0xBC, 0);
    EXPECT_EQ(d->ReadData(0), 0u);
    cmd(0xB9, 0x100000);
    for (u32 i = 0; i < 128; i++)
        ASSERT_EQ(d->ReadData(0), 0xA5A50000u + i);
    Slot1_SelectDevice(NDS_SLOT1_RETAIL_MCROM);
    fatImageSourceFolder.clear();
}

namespace {
// A homebrew image with an empty DLDI area of 16 KB at offset 0x2000, loaded at 0x02004000.
std::vector<u8> HomebrewWithDldiArea(u32 areaRam = 0x02004000, u8 allocatedLog = 14) {
    std::vector<u8> image(0x8000, 0);
    u8* a = image.data() + 0x2000;
    const u8 magic[12] = {0xED, 0xA5, 0x8D, 0xBF, ' ', 'C', 'h', 'i', 's', 'h', 'm', 0};
    std::memcpy(a, magic, 12);
    a[0x0F] = allocatedLog;
    WriteLE32(a, 0x40, areaRam);
    WriteLE32(a, 0x68, areaRam + 0x80);
    std::memcpy(a + 0x10, "Default (No interface)", 22);
    return image;
}
} // namespace

TEST(Dldi, PatchInstallsTheDriverAtTheAreasAddress) {
    struct Case {
        int slot;
        const char* ioType;
        u32 features;
    } cases[] = {{DLDI_SLOT1, "VLR4", 0x23}, {DLDI_SLOT2, "VLCF", 0x13}};
    for (const Case& c : cases) {
        std::vector<u8> image = HomebrewWithDldiArea();
        const std::vector<u8> before = image;
        ASSERT_TRUE(Dldi_AutoPatch(image.data(), static_cast<u32>(image.size()), c.slot));
        const u8* a = image.data() + 0x2000;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(a + 0x60), 4), c.ioType);
        EXPECT_EQ(ReadLE32(a, 0x64), c.features);
        EXPECT_EQ(a[0x0F], 14); // the image's own space byte is kept
        EXPECT_EQ(ReadLE32(a, 0x40), 0x02004000u);
        // Every function pointer now points into the installed copy.
        for (u32 f = 0x68; f <= 0x7C; f += 4) {
            const u32 p = ReadLE32(a, f);
            EXPECT_GE(p, 0x02004080u);
            EXPECT_LT(p, 0x02004000u + 1024);
        }
        EXPECT_EQ(ReadLE32(a, 0x68) - 0x02004000u, ReadLE32(a, 0x68) & 0x3FF);
        // Nothing outside the area changed; no word still points into the driver's link range.
        EXPECT_EQ(0, std::memcmp(image.data(), before.data(), 0x2000));
        for (u32 off = 4; off < 1024; off += 4)
            EXPECT_NE(ReadLE32(a, off) >> 20, 0xBF8u) << off;
    }
}

TEST(Dldi, RejectsDamagedOrMissingAreas) {
    struct Case {
        const char* what;
        std::vector<u8> image;
    } cases[] = {
        {"no area", std::vector<u8>(0x4000, 0)},
        {"area too small for the driver", HomebrewWithDldiArea(0x02004000, 9)},
        {"space byte out of range", HomebrewWithDldiArea(0x02004000, 31)},
        {"area past the end", HomebrewWithDldiArea()},
    };
    cases[3].image.resize(0x2100);
    for (Case& c : cases) {
        const std::vector<u8> before = c.image;
        EXPECT_FALSE(Dldi_AutoPatch(c.image.data(), static_cast<u32>(c.image.size()), DLDI_SLOT1)) << c.what;
        EXPECT_EQ(c.image, before) << c.what;
    }
    EXPECT_FALSE(Dldi_AutoPatch(nullptr, 0, DLDI_SLOT1));
}

TEST(Dldi, PublicHomebrewHasAnArea) {
    const std::string path = std::string(VL_TESTROMS_DIR) + "/homebrew/ToolchainGenericDS-UnitTest.nds";
    VL_REQUIRE_TEST_IMAGE(path);
    std::vector<u8> image = ReadBytes(path);
    EXPECT_GE(Dldi_FindArea(image.data(), static_cast<u32>(image.size())), 0);
    EXPECT_TRUE(Dldi_AutoPatch(image.data(), static_cast<u32>(image.size()), DLDI_SLOT1));
}
