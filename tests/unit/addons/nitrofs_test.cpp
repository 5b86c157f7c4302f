#include <cstring>
#include <filesystem>

#include "addons/nitrofs.h"
#include "addons/romreader.h"
#include "addons/slot1.h"
#include "testutil.h"

namespace {
// An image with a small file system:
//   file 0: overlay (ARM9 overlay table), root: "a.txt"(1), dir "sub", "../evil"(2), dir "..";
//   sub: "b.bin"(3); "..": "x"(4); file 5: FAT entry with end before start.
std::vector<u8> BuildImage(u32 dataOff = 0x1000) {
    std::vector<u8> fnt;
    auto put16 = [&](std::vector<u8>& v, u16 x) { v.push_back(u8(x)), v.push_back(u8(x >> 8)); };
    auto put32 = [&](std::vector<u8>& v, u32 x) { put16(v, u16(x)), put16(v, u16(x >> 16)); };
    std::vector<u8> root, sub, dots;
    auto file = [](std::vector<u8>& v, const char* n) {
        v.push_back(u8(std::strlen(n)));
        v.insert(v.end(), n, n + std::strlen(n));
    };
    auto dir = [&](std::vector<u8>& v, const char* n, u16 id) {
        v.push_back(u8(0x80 | std::strlen(n)));
        v.insert(v.end(), n, n + std::strlen(n));
        put16(v, id);
    };
    file(root, "a.txt");
    dir(root, "sub", 0xF001);
    file(root, "../evil");
    dir(root, "..", 0xF002);
    root.push_back(0);
    file(sub, "b.bin");
    sub.push_back(0);
    file(dots, "x");
    dots.push_back(0);
    const u32 base = 3 * 8;
    put32(fnt, base), put16(fnt, 1), put16(fnt, 3);
    put32(fnt, base + u32(root.size())), put16(fnt, 3), put16(fnt, 0xF000);
    put32(fnt, base + u32(root.size() + sub.size())), put16(fnt, 4), put16(fnt, 0xF000);
    fnt.insert(fnt.end(), root.begin(), root.end());
    fnt.insert(fnt.end(), sub.begin(), sub.end());
    fnt.insert(fnt.end(), dots.begin(), dots.end());

    std::vector<u8> image(dataOff + 0x3000, 0);
    const u32 fntOff = 0x200, fatOff = 0x400, ovtOff = 0x500;
    std::memcpy(image.data() + fntOff, fnt.data(), fnt.size());
    const u32 sizes[5] = {16, 300, 5, 4096, 1};
    u32 at = dataOff;
    for (u32 i = 0; i < 5; i++) {
        WriteLE32(image.data(), fatOff + i * 8, at);
        WriteLE32(image.data(), fatOff + i * 8 + 4, at + sizes[i]);
        for (u32 k = 0; k < sizes[i]; k++)
            image[at + k] = u8('A' + i);
        at += sizes[i];
    }
    WriteLE32(image.data(), fatOff + 40, 0x3000); // file 5 ends before it starts
    WriteLE32(image.data(), fatOff + 44, 0x2000);
    WriteLE32(image.data(), ovtOff + 0x18, 0); // overlay 0 is file 0
    WriteLE32(image.data(), 0x40, fntOff);
    WriteLE32(image.data(), 0x44, u32(fnt.size()));
    WriteLE32(image.data(), 0x48, fatOff);
    WriteLE32(image.data(), 0x4C, 48);
    WriteLE32(image.data(), 0x50, ovtOff);
    WriteLE32(image.data(), 0x54, 32);
    return image;
}
} // namespace

TEST(NitroFs, ReadsTablesAndClampsOffsets) {
    const std::vector<u8> image = BuildImage();
    const RomFileReader* r = RomFileReader_UseMemoryBuffer(image.data(), u32(image.size()));
    void* h = r->Open(nullptr);
    NitroFsReader fs(r, h);
    ASSERT_EQ(fs.loaded, 1);
    EXPECT_EQ(fs.fileCount, 6u);
    EXPECT_EQ(fs.dirCount, 3u);
    EXPECT_EQ(fs.FileName(1), "a.txt");
    EXPECT_EQ(fs.files[1].parentId, 0xF000);
    EXPECT_EQ(fs.FileName(3), "b.bin");
    EXPECT_EQ(fs.files[3].parentId, 0xF001);
    EXPECT_EQ(fs.DirName(0xF001), "sub");
    EXPECT_EQ(fs.dirs[1].parentId, 0xF000);
    EXPECT_EQ(fs.files[0].isOverlay, 1);
    EXPECT_EQ(fs.FileStart(1), 0x1010u);
    EXPECT_EQ(fs.FileEnd(1), 0x1010u + 300);
    EXPECT_EQ(fs.files[5].end, fs.files[5].start); // end before start: empty
    EXPECT_EQ(fs.files[5].size, 0u);
    EXPECT_EQ(fs.FileStart(999), 0u);
    EXPECT_EQ(fs.FileName(999), "");
    r->Close(h);
}

TEST(NitroFs, ExtractionRejectsNamesThatLeaveTheFolder) {
    ScratchDir dir;
    const std::vector<u8> image = BuildImage();
    const RomFileReader* r = RomFileReader_UseMemoryBuffer(image.data(), u32(image.size()));
    void* h = r->Open(nullptr);
    NitroFsReader fs(r, h);
    std::vector<u32> progress;
    ASSERT_TRUE(fs.ExtractAll(dir / "out", [&](u32 i) { progress.push_back(i); }));
    EXPECT_EQ(ReadBytes(dir / "out/data/a.txt"), std::vector<u8>(300, 'B'));
    EXPECT_EQ(ReadBytes(dir / "out/data/sub/b.bin"), std::vector<u8>(4096, 'D'));
    EXPECT_EQ(ReadBytes(dir / "out/overlay/overlay9_0000.bin"), std::vector<u8>(16, 'A'));
    EXPECT_EQ(progress, (std::vector<u32>{1, 3}));
    // Nothing was written outside the destination.
    EXPECT_FALSE(std::filesystem::exists(dir / "out/evil"));
    EXPECT_FALSE(std::filesystem::exists(dir / "evil"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out/x"));
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    EXPECT_FALSE(fs.ExtractFile(2, dir / "out"));
    EXPECT_TRUE(fs.ExtractFile(1, dir.path));
    EXPECT_EQ(ReadBytes(dir / "a.txt").size(), 300u);
    for (const char* bad : {"..", ".", "a/b", "a\\b", "c:x", "x..y", ""})
        EXPECT_FALSE(NitroFsReader::IsSafeName(bad)) << bad;
    EXPECT_TRUE(NitroFsReader::IsSafeName("file.bin"));
    r->Close(h);
}

TEST(NitroFs, ImageWithoutTablesIsNotLoaded) {
    std::vector<u8> image(0x1000, 0);
    const RomFileReader* r = RomFileReader_UseMemoryBuffer(image.data(), u32(image.size()));
    void* h = r->Open(nullptr);
    NitroFsReader fs(r, h);
    EXPECT_EQ(fs.loaded, 0);
    EXPECT_FALSE(fs.ExtractAll("/nonexistent"));
    EXPECT_FALSE(fs.ExtractFile(0, "/nonexistent"));
    EXPECT_EQ(fs.FileEnd(0), 0u);
    // Tables pointing past the image are not read.
    WriteLE32(image.data(), 0x40, 0xFFFFFF00);
    WriteLE32(image.data(), 0x44, 0x100);
    WriteLE32(image.data(), 0x48, 0x100);
    WriteLE32(image.data(), 0x4C, 0x100);
    NitroFsReader past(r, h);
    EXPECT_EQ(past.loaded, 0);
    r->Close(h);
}

namespace {
std::vector<u8> debugCardImage;
u32 DebugCardWord(u32 offset) {
    return offset + 4 <= debugCardImage.size() ? ReadLE32(debugCardImage.data(), offset) : 0xFFFFFFFF;
}
} // namespace

// The Retail DEBUG card serves the image's files from its folder of game files, each in its
// place in the image; what the folder lacks comes from the image.
TEST(NitroFs, RetailDebugCardServesFilesFromItsFolder) {
    ScratchDir dir;
    debugCardImage = BuildImage(0x8000); // card reads below 0x8000 do not reach the files
    std::memcpy(debugCardImage.data() + 0x0C, "DBGE", 4);
    debugCardImage[0x14] = 0;
    const std::string imagePath = dir / "game.nds";
    WriteBytes(imagePath, debugCardImage);
    std::filesystem::create_directories(dir / "files/data/sub");
    WriteBytes(dir / "files/data/a.txt", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'});
    WriteBytes(dir / "files/data/sub/b.bin", std::vector<u8>(8192, 0x5A)); // longer than its place
    WriteBytes(dir / "files/evil", std::vector<u8>(16, 0x11));             // where "data/../evil" points
    Slot1CardSource src;
    src.readWord = DebugCardWord;
    src.header = debugCardImage.data();
    src.size = static_cast<u32>(debugCardImage.size());
    src.romPath = imagePath;
    Slot1_SetCardSource(src);
    slot1DebugFolder = dir / "files";
    Slot1_CreateDevices();
    Slot1_SelectDevice(NDS_SLOT1_RETAIL_DEBUG);
    Slot1Device* d = slot1Device;
    d->Disconnect();
    d->Connect();
    d->PostBoot(0);

    const u32 a = ReadLE32(debugCardImage.data(), 0x400 + 8),
              aEnd = ReadLE32(debugCardImage.data(), 0x400 + 12);
    const u32 b = ReadLE32(debugCardImage.data(), 0x400 + 24),
              bEnd = ReadLE32(debugCardImage.data(), 0x400 + 28);
    const u32 evil = ReadLE32(debugCardImage.data(), 0x400 + 16);
    auto readAt = [&](u32 addr) {
        const u8 cmd[8] = {0xB7, u8(addr >> 24), u8(addr >> 16), u8(addr >> 8), u8(addr), 0, 0, 0};
        d->WriteCommand(0, cmd);
        return d->ReadData(0);
    };
    auto byteAt = [&](u32 addr) { return static_cast<u8>(readAt(addr & ~3u) >> (8 * (addr & 3))); };
    EXPECT_EQ(byteAt(a), 'h');
    EXPECT_EQ(byteAt(a + 11), '!');
    EXPECT_EQ(byteAt(a + 12), 0xFF) << "past the shorter host file";
    EXPECT_EQ(byteAt(aEnd), debugCardImage[aEnd]) << "the next file is the image's";
    EXPECT_EQ(byteAt(b), 0x5A);
    EXPECT_EQ(byteAt(bEnd - 1), 0x5A);
    EXPECT_EQ(byteAt(bEnd), debugCardImage[bEnd]) << "a longer host file keeps to its place";
    EXPECT_EQ(byteAt(evil), debugCardImage[evil]) << "a name that leaves the folder is never looked up";

    // Without a folder the card is a plain retail card again.
    slot1DebugFolder.clear();
    d->Disconnect();
    d->Connect();
    d->PostBoot(0);
    EXPECT_EQ(byteAt(a), debugCardImage[a]);
    Slot1_SelectDevice(NDS_SLOT1_RETAIL_MCROM);
}
