/*
 * Checks the ROM readers and the decoding of the card header. A reader is a table of functions
 * that work on an opaque handle from Open, and the tests take the plain, gzip and memory readers
 * through the same Size, Seek, Read, Write and Close calls, expecting equal results. The header
 * tests place values at raw offsets in a 0x200 byte block and compare them with the fields of the
 * decoded struct. The last test turns two-character maker codes into company names.
 */
#include <zlib.h>

#include <cstring>

#include "addons/romheader.h"
#include "addons/romreader.h"
#include "testutil.h"

namespace {
// Sizes the buffer from Size and rewinds first, so the handle may stand anywhere on entry. It is
// left at the end of the image and stays open for the caller.
std::vector<u8> ReadAllThrough(const RomFileReader* r, void* h) {
    std::vector<u8> out(r->Size(h));
    r->Seek(h, 0, SEEK_SET);
    EXPECT_EQ(r->Read(h, out.data(), static_cast<u32>(out.size())), out.size());
    return out;
}

void WriteGzip(const std::string& path, const std::vector<u8>& bytes) {
    gzFile f = gzopen(path.c_str(), "wb");
    // A fatal assertion needs a function returning void, and it leaves this helper alone: the
    // calling test carries on after a failure here.
    ASSERT_NE(f, nullptr);
    gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
    // gzclose writes out the remaining compressed data and the trailer, so the file is complete
    // only after this call.
    gzclose(f);
}
} // namespace

TEST(RomReader, ChoosesGzipByExtensionInAnyCase) {
    // Gzip is chosen by a final ".gz" in either letter case. "gz" lacks the dot, "game.tgz" has
    // another letter after it, and "game.gzip" goes on beyond it.
    struct Case {
        const char* path;
        const RomFileReader* expected;
    } cases[] = {{"game.nds", &StdRomReader},     {"game.nds.gz", &GzipRomReader},
                 {"GAME.NDS.GZ", &GzipRomReader}, {"game.Gz", &GzipRomReader},
                 {"gz", &StdRomReader},           {"game.tgz", &StdRomReader},
                 {"game.gzip", &StdRomReader}};
    for (const Case& c : cases)
        EXPECT_EQ(RomFileReader_ChooseForPath(c.path), c.expected) << c.path;
    EXPECT_EQ(RomFileReader_ChooseForPath(nullptr), &StdRomReader);
    EXPECT_STREQ(StdRomReader.name, "Standard ROM Reader");
    EXPECT_STREQ(GzipRomReader.name, "Gzip ROM Reader");
    EXPECT_STREQ(MemRomReader.name, "Memory ROM Reader");
}

// Every reader delivers the same bytes, sizes and seeks for one image.
TEST(RomReader, AllReadersAgreeOnContentSeekAndShortReads) {
    ScratchDir dir;
    const std::vector<u8> image = PatternBytes(300000, 7);
    WriteBytes(dir / "a.nds", image);
    WriteGzip(dir / "a.nds.gz", image);

    // The memory reader gets its image from RomFileReader_UseMemoryBuffer instead of a path.
    // Braced initializers are evaluated from left to right, so the buffer is set before
    // Open(nullptr) runs.
    struct Opened {
        const RomFileReader* reader;
        void* handle;
    } readers[] = {{&StdRomReader, StdRomReader.Open((dir / "a.nds").c_str())},
                   {&GzipRomReader, GzipRomReader.Open((dir / "a.nds.gz").c_str())},
                   {RomFileReader_UseMemoryBuffer(image.data(), static_cast<u32>(image.size())),
                    MemRomReader.Open(nullptr)}};
    for (const Opened& o : readers) {
        ASSERT_NE(o.handle, nullptr) << o.reader->name;
        EXPECT_EQ(o.reader->Size(o.handle), image.size()) << o.reader->name;
        EXPECT_EQ(ReadAllThrough(o.reader, o.handle), image) << o.reader->name;
        // Seek back, relative and from the end; a read across the end is short.
        u8 buf[16];
        ASSERT_EQ(o.reader->Seek(o.handle, 1000, SEEK_SET), 0);
        // 1000 from the start plus 24 from there gives offset 1024, which the compare below uses.
        ASSERT_EQ(o.reader->Seek(o.handle, 24, SEEK_CUR), 0);
        ASSERT_EQ(o.reader->Read(o.handle, buf, 16), 16u);
        EXPECT_EQ(0, std::memcmp(buf, image.data() + 1024, 16)) << o.reader->name;
        // This stands at 299996 of 300000, so a request for 16 bytes yields 4, and the next one
        // yields 0.
        ASSERT_EQ(o.reader->Seek(o.handle, -4, SEEK_END), 0);
        EXPECT_EQ(o.reader->Read(o.handle, buf, 16), 4u) << o.reader->name;
        EXPECT_EQ(0, std::memcmp(buf, image.data() + image.size() - 4, 4));
        EXPECT_EQ(o.reader->Read(o.handle, buf, 16), 0u);
        EXPECT_EQ(o.reader->Write(o.handle, buf, 4), 0u);
        o.reader->Close(o.handle);
    }
}

TEST(RomReader, MissingAndCorruptFilesDoNotOpen) {
    ScratchDir dir;
    EXPECT_EQ(StdRomReader.Open((dir / "missing.nds").c_str()), nullptr);
    EXPECT_EQ(GzipRomReader.Open((dir / "missing.nds.gz").c_str()), nullptr);
    std::vector<u8> bad = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x12};
    WriteBytes(dir / "bad.gz", bad);
    void* h = GzipRomReader.Open((dir / "bad.gz").c_str());
    if (h) { // zlib may accept a stream that only ends early; it must then read what is there
        u8 buf[64];
        // The count goes unchecked because it depends on how far zlib gets with this data. The
        // call just has to return, and an opened handle still has to be closed.
        GzipRomReader.Read(h, buf, sizeof(buf));
        GzipRomReader.Close(h);
    }
}

TEST(RomHeader, FieldsSitAtTheirOffsets) {
    // Bytes that are not set stay zero and the values written below differ from each other, so a
    // field read from a wrong offset shows up as a mismatch.
    std::vector<u8> raw(0x200, 0);
    std::memcpy(raw.data(), "TESTGAMETITL", 12);
    std::memcpy(raw.data() + 0x0C, "ABCE", 4);
    // The characters are 0x30 and 0x31. Read as a little-endian halfword they give 0x3130, with
    // the first character in the low byte.
    raw[0x10] = '0', raw[0x11] = '1';
    raw[0x12] = 2;
    raw[0x14] = 6;
    WriteLE32(raw.data(), 0x20, 0x4000);
    WriteLE32(raw.data(), 0x24, 0x02000800);
    WriteLE32(raw.data(), 0x28, 0x02000000);
    WriteLE32(raw.data(), 0x2C, 0x1234);
    WriteLE32(raw.data(), 0x30, 0x30000);
    WriteLE32(raw.data(), 0x3C, 0x5678);
    WriteLE32(raw.data(), 0x40, 0x11111);
    WriteLE32(raw.data(), 0x4C, 0x22222);
    WriteLE32(raw.data(), 0x68, 0x33333);
    WriteLE16(raw.data(), 0x6C, 0xBEEF);
    WriteLE32(raw.data(), 0x80, 0x44444);
    raw[0xC0] = 0x24;
    WriteLE16(raw.data(), 0x15C, 0xCF56);
    WriteLE16(raw.data(), 0x15E, 0xABCD);
    WriteLE32(raw.data(), 0x180, ROM_DSI_MBK_WORD0);
    WriteLE32(raw.data(), 0x184, ROM_DSI_MBK_WORD1);
    const RomHeader h = RomHeader_FromBytes(raw.data());
    // The title fills its 12 bytes and the code its 4, with no terminator, so the length has to be
    // passed.
    EXPECT_EQ(std::string(h.gameTitle, 12), "TESTGAMETITL");
    EXPECT_EQ(std::string(h.gameCode, 4), "ABCE");
    EXPECT_EQ(h.makerCode, 0x3130);
    EXPECT_EQ(h.unitCode, 2);
    // The capacity byte is a shift count: 128 KB << 6 is 8 MB.
    EXPECT_EQ(RomHeader_DeviceSize(h.cardSize), 8u * 1024 * 1024);
    EXPECT_EQ(h.arm9RomOffset, 0x4000u);
    EXPECT_EQ(h.arm9EntryAddress, 0x02000800u);
    EXPECT_EQ(h.arm9RamAddress, 0x02000000u);
    EXPECT_EQ(h.arm9Size, 0x1234u);
    EXPECT_EQ(h.arm7RomOffset, 0x30000u);
    EXPECT_EQ(h.arm7Size, 0x5678u);
    EXPECT_EQ(h.fntOffset, 0x11111u);
    EXPECT_EQ(h.fatSize, 0x22222u);
    EXPECT_EQ(h.bannerOffset, 0x33333u);
    EXPECT_EQ(h.secureAreaCrc, 0xBEEF);
    EXPECT_EQ(h.usedRomSize, 0x44444u);
    EXPECT_EQ(h.logo[0], 0x24);
    EXPECT_EQ(h.logoCrc, 0xCF56);
    EXPECT_EQ(h.headerCrc, 0xABCD);
    EXPECT_EQ(h.dsiMbkWord0, ROM_DSI_MBK_WORD0);
    EXPECT_EQ(h.dsiMbkWord1, ROM_DSI_MBK_WORD1);
    // A corrupt capacity byte stays defined.
    EXPECT_EQ(RomHeader_DeviceSize(0xFF), RomHeader_DeviceSize(15));
}

TEST(RomHeader, MakerNamesFromTheLicenseeList) {
    // Packs the characters as the header does, the first one in the low byte, so "01" becomes
    // 0x3130.
    auto code = [](const char* c) { return static_cast<u16>(c[0] | (c[1] << 8)); };
    struct Case {
        const char* code;
        const char* name;
    } cases[] = {{"01", "Nintendo"}, {"08", "Capcom"}, {"41", "Ubisoft Entertainment"}, {"52", "Activision"},
                 {"78", "THQ"},      {"A4", "Konami"}, {"GD", "Square-Enix"},           {"IH", "Yojigen"},
                 {"ZZ", "Unknown"},  {"10", "Unknown"}};
    for (const Case& c : cases)
        EXPECT_STREQ(LookupMakerName(code(c.code)), c.name) << c.code;
    // Byte order matters: "10" is not "01".
    EXPECT_STRNE(LookupMakerName(code("10")), LookupMakerName(code("01")));
    // A header of zero bytes carries maker code 0, which has to yield a name as well.
    EXPECT_STREQ(LookupMakerName(0), "Unknown");
}
