// 7-zip archives made by Debian's 7zz, and RAR archives written by hand: a stored RAR4 archive
// and a RAR5 signature.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <memory>

#include "archive/archive_file.h"
#include "archive/libarchive_extractor.h"
#include "support/temp_dir.h"
#include "unit/archive/archive_fixtures.h"

namespace {

// One RAR4 block: CRC-16 (the low half of the CRC-32 of the rest), type, flags, size, body.
void RarBlock(std::vector<u8>& out, u8 type, u16 flags, const std::vector<u8>& body,
              const std::vector<u8>& data = {}) {
    std::vector<u8> head;
    head.push_back(type);
    PutLe(head, flags, 2);
    PutLe(head, 7 + body.size(), 2);
    head.insert(head.end(), body.begin(), body.end());
    PutLe(out, Crc32Of(head) & 0xFFFF, 2);
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), data.begin(), data.end());
}

struct RarFile {
    std::string name;
    std::vector<u8> data;
    u16 flags = 0; // 0x04 encrypted, 0x01/0x02 split, 0xE0 a folder
    u8 version = 20;
    bool damaged = false; // a byte of the data changed after its CRC-32 was taken
    u32 statedSize = 0;   // an unpacked size other than the data's
};

// Stored (method 0x30) members, unpack version 20 unless told, made on MS-DOS.
std::vector<u8> MakeRar4(const std::vector<RarFile>& files) {
    std::vector<u8> out = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
    RarBlock(out, 0x73, 0, std::vector<u8>(6, 0));
    for (const RarFile& f : files) {
        std::vector<u8> body;
        PutLe(body, f.data.size(), 4);
        PutLe(body, f.statedSize ? f.statedSize : f.data.size(), 4);
        body.push_back(0);
        PutLe(body, Crc32Of(f.data), 4);
        PutLe(body, 0x21210000, 4);
        body.push_back(f.version);
        body.push_back(0x30);
        PutLe(body, f.name.size(), 2);
        PutLe(body, (f.flags & 0xE0) == 0xE0 ? 0x10 : 0x20, 4);
        body.insert(body.end(), f.name.begin(), f.name.end());
        std::vector<u8> data = f.data;
        if (f.damaged) data[data.size() / 2] ^= 0x20;
        RarBlock(out, 0x74, (u16)(0x8000 | f.flags), body, data);
    }
    RarBlock(out, 0x7B, 0x4000, {});
    return out;
}

std::vector<std::pair<std::string, std::string>> Listing(const ArchiveFile& f) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < f.Count(); i++) {
        std::vector<u8> bytes((size_t)f.members[(size_t)i].size);
        std::string why;
        const s64 n = ArchiveFile_ExtractToMemory(f, i, bytes.data(), (s64)bytes.size(), &why);
        out.emplace_back(f.members[(size_t)i].name,
                         n ? std::string(bytes.begin(), bytes.end()) : "error: " + why);
    }
    return out;
}

TEST(RarExtractor, StoredRar4MembersListedEncryptedAndFoldersSkipped) {
    TempDir dir;
    WriteBytes(dir / "set.rar", MakeRar4({{"readme.txt", Bytes("read me")},
                                          {"secret.nds", Bytes("locked"), 0x04},
                                          {"sub", {}, 0xE0},
                                          {"game.nds", Bytes("GAME BYTES")}}));
    const ArchiveFile f = ArchiveFile_Open(dir / "set.rar");
    EXPECT_STREQ(f.DisplayName(), "RAR");
    EXPECT_STREQ(f.Noun(), "RAR archive");
    const std::vector<std::pair<std::string, std::string>> expected = {{"readme.txt", "read me"},
                                                                       {"game.nds", "GAME BYTES"}};
    EXPECT_EQ(Listing(f), expected) << f.ListError();

    // Cut inside the member's data: the member is refused, nothing read past the file.
    std::vector<u8> cut = MakeRar4({{"game.nds", Bytes("GAME BYTES")}});
    cut.resize(cut.size() - 12);
    WriteBytes(dir / "cut.rar", cut);
    const ArchiveFile c = ArchiveFile_Open(dir / "cut.rar");
    for (const auto& [name, result] : Listing(c))
        EXPECT_EQ(result.substr(0, 6), "error:") << name;
}

// libarchive checks no CRC-32 of stored RAR 4 data and lists what it cannot unpack: a damaged
// member is refused, split entries and packing versions outside 13-29 are not listed. 7-zip
// data carries CRCs too, and damaged data there is refused as well.
TEST(RarExtractor, DamagedStoredDataIsRefusedAndUnpackableEntriesAreNotListed) {
    TempDir dir;
    WriteBytes(dir / "set.rar", MakeRar4({{"first.nds", Bytes("first game")},
                                          {"bad.nds", Bytes("a damaged game"), 0, 20, true},
                                          {"from_before.nds", Bytes("second half"), 0x01},
                                          {"to_next.nds", Bytes("first half"), 0x02},
                                          {"v10.nds", Bytes("too old"), 0, 10},
                                          {"v13.nds", Bytes("oldest kept"), 0, 13},
                                          {"v29.nds", Bytes("newest kept"), 0, 29},
                                          {"v36.nds", Bytes("too new"), 0, 36},
                                          {"last.nds", Bytes("last game")}}));
    const ArchiveFile f = ArchiveFile_Open(dir / "set.rar");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"first.nds", "first game"},
        {"bad.nds", "error: corrupt file; CRC-32 mismatch"},
        {"v13.nds", "oldest kept"},
        {"v29.nds", "newest kept"},
        {"last.nds", "last game"}};
    EXPECT_EQ(Listing(f), expected) << f.ListError();

    std::filesystem::create_directories(dir.path / "in");
    WriteBytes(dir / "in/g.nds", Bytes(std::string(3000, 'g')));
    const std::string cmd =
        "cd '" + (dir / "in") + "' && 7zz a -bd -bb0 -mx0 '" + (dir / "set.7z") + "' g.nds > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "7zz (package 7zip) is needed";
    std::vector<u8> seven = ReadBytes(dir / "set.7z");
    seven[32 + 1500] ^= 0x20; // stored data follows the 32-byte signature header
    WriteBytes(dir / "bad.7z", seven);
    const ArchiveFile s7 = ArchiveFile_Open(dir / "bad.7z");
    ASSERT_EQ(s7.Count(), 1) << s7.ListError();
    const auto got = Listing(s7);
    EXPECT_EQ(got[0].second.substr(0, 19), "error: corrupt file") << got[0].second;
}

// A header's unpacked size is a claim: 12 stored bytes that claim 2 GiB end as corrupt, and the
// buffer grew only with the data that came.
TEST(RarExtractor, AClaimedSizeIsNotAllocatedBeforeTheDataComes) {
    TempDir dir;
    WriteBytes(dir / "liar.rar", MakeRar4({{"g.nds", Bytes("twelve bytes"), 0, 20, false, 0x7FFFFFF0}}));
    const ArchiveFile f = ArchiveFile_Open(dir / "liar.rar");
    ASSERT_EQ(f.Count(), 1) << f.ListError();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::string why;
    EXPECT_EQ(ArchiveFile_ExtractToFile(f, 0, dir / "out", &why), 0);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(why.substr(0, 12), "corrupt file") << why;
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes more at the peak";
}

TEST(RarExtractor, Rar5SignatureIsIdentifiedAndDamageListsNothing) {
    TempDir dir;
    std::vector<u8> rar5 = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x01, 0x00};
    rar5.resize(64, 0x55);
    WriteBytes(dir / "new.bin", rar5);
    const ArchiveType* type = nullptr;
    ASSERT_EQ(Archive_IdentifyFile(dir / "new.bin", type), nullptr);
    EXPECT_EQ(type, &ARCHIVE_TYPES[ARCHIVE_TYPE_RAR]);
    const ArchiveFile f = ArchiveFile_Open(dir / "new.bin");
    EXPECT_EQ(f.Count(), 0);
}

TEST(SevenZipExtractor, MembersOfA7zzArchive) {
    TempDir dir;
    std::filesystem::create_directories(dir.path / "in" / "only_a_folder");
    WriteBytes(dir / "in/b.nds", std::vector<u8>(5000, 'b'));
    WriteBytes(dir / "in/a.txt", Bytes("notes"));
    const std::string cmd = "cd '" + (dir / "in") + "' && 7zz a -bd -bb0 '" + (dir / "set.7z") +
                            "' a.txt b.nds only_a_folder > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "7zz (package 7zip) is needed";
    const ArchiveFile f = ArchiveFile_Open(dir / "set.7z");
    EXPECT_STREQ(f.DisplayName(), "7-Zip");
    EXPECT_STREQ(f.Noun(), "7-zip archive");
    const std::vector<std::pair<std::string, std::string>> expected = {{"a.txt", "notes"},
                                                                       {"b.nds", std::string(5000, 'b')}};
    EXPECT_EQ(Listing(f), expected) << f.ListError();

    // Half a member, then the rest, gives the bytes of one whole read.
    std::unique_ptr<ArchiveExtractor> x;
    ASSERT_EQ(Archive_Open(x, dir / "set.7z"), nullptr);
    ASSERT_EQ(x->Next(), nullptr);
    std::string bytes(5000, '\0');
    ASSERT_EQ(x->ReadMember(bytes.data(), 2500), nullptr);
    ASSERT_EQ(x->ReadMember(bytes.data() + 2500, 2500), nullptr);
    EXPECT_EQ(bytes, std::string(5000, 'b'));

    std::vector<u8> cut = ReadBytes(dir / "set.7z");
    cut.resize(cut.size() - 20);
    WriteBytes(dir / "cut.7z", cut);
    EXPECT_EQ(ArchiveFile_Open(dir / "cut.7z").Count(), 0);
}

// A 7-zip file around a next header: the signature header with its CRCs, packed bytes before
// the header, the header itself.
std::vector<u8> Make7z(const std::vector<u8>& header, const std::vector<u8>& packed = {},
                       u64 statedSize = 0) {
    std::vector<u8> start;
    PutLe(start, packed.size(), 8);
    PutLe(start, statedSize ? statedSize : header.size(), 8);
    PutLe(start, Crc32Of(header), 4);
    std::vector<u8> out = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
    PutLe(out, Crc32Of(start), 4);
    out.insert(out.end(), start.begin(), start.end());
    out.insert(out.end(), packed.begin(), packed.end());
    out.insert(out.end(), header.begin(), header.end());
    return out;
}

// The format's numbers: 0xFF and eight bytes for any value.
std::vector<u8> Num7z(u64 v) {
    std::vector<u8> out = {0xFF};
    PutLe(out, v, 8);
    return out;
}

std::vector<u8> Cat(std::initializer_list<std::vector<u8>> parts) {
    std::vector<u8> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A coded header: one packed stream at 0 of packedSize, one folder of one coder (id) giving
// unpackSize bytes.
std::vector<u8> Encoded7z(u64 packedSize, std::vector<u8> id, u64 unpackSize) {
    return Cat({{0x17, 0x06, 0x00, 0x01, 0x09},
                Num7z(packedSize),
                {0x00, 0x07, 0x0B, 0x01, 0x00, 0x01},
                {(u8)id.size()},
                id,
                {0x0C},
                Num7z(unpackSize),
                {0x00, 0x00}});
}

// libarchive allocates what a header claims before it finds the claim false: each of these is
// refused with its reason before libarchive reads it, and sound headers, plain or LZMA-coded as
// 7zz writes them, still list their members.
TEST(SevenZipExtractor, FalseHeadersAreRefusedBeforeLibarchiveReadsThem) {
    TempDir dir;
    std::filesystem::create_directories(dir.path / "in");
    WriteBytes(dir / "in/a.nds", std::vector<u8>(3000, 'a'));
    for (const char* options : {"", "-mhc=off", "-m0=lzma2 -mhc=on"}) {
        std::filesystem::remove(dir / "set.7z");
        const std::string cmd = "cd '" + (dir / "in") + "' && 7zz a -bd -bb0 " + options + " '" +
                                (dir / "set.7z") + "' a.nds > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "7zz (package 7zip) is needed";
        const ArchiveFile f = ArchiveFile_Open(dir / "set.7z");
        ASSERT_EQ(f.Count(), 1) << options << ": " << f.ListError();
        EXPECT_EQ(f.members[0].size, 3000) << options;
    }

    const std::vector<u8> manyFiles = {0x01, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00};
    std::vector<u8> pastEnd = Make7z({0x01, 0x00}, {}, 0xFFFFFFFB00000052ull);
    std::vector<u8> badCrc = Make7z({0x01, 0x00});
    badCrc.back() ^= 1;
    const struct {
        const char* name;
        std::vector<u8> bytes;
        const char* says;
    } cases[] = {
        {"header size past the end", pastEnd, "reaches past the end"},
        {"header fails its CRC", badCrc, "fails its CRC"},
        {"files beyond the header", Make7z(manyFiles), "more entries than it holds"},
        {"folders beyond the header", Make7z(Cat({{0x01, 0x04, 0x07, 0x0B}, Num7z(1ull << 40), {0, 0, 0}})),
         "more entries than it holds"},
        {"packed stream past the end",
         Make7z(Cat({{0x01, 0x04, 0x06, 0x00, 0x01, 0x09}, Num7z(1000), {0, 0, 0}})), "reaches past the end"},
        {"LZMA dictionary of 4 GiB for 100 bytes",
         Make7z({0x01, 0x04, 0x06, 0x00, 0x01, 0x09, 0x01, 0x00, 0x07, 0x0B, 0x01, 0x00, 0x01, 0x23,
                 0x03, 0x01, 0x01, 0x05, 0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0x0C, 0x64, 0x00, 0x00, 0x00},
                {0x00}),
         "more memory to unpack"},
        {"coded header too large", Make7z(Encoded7z(1, {0x00}, 1ull << 40), {0x01}), "larger than 64 MiB"},
        {"coded header of another coder", Make7z(Encoded7z(4, {0x04, 0x01, 0x08}, 4), {1, 2, 3, 4}),
         "does not read"},
        // The coded header is decoded and walked as well: a copy of the false one above.
        {"coded header with files beyond it",
         Make7z(Encoded7z(manyFiles.size(), {0x00}, manyFiles.size()), manyFiles),
         "more entries than it holds"},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / "bad.7z", c.bytes);
        const ArchiveFile f = ArchiveFile_Open(dir / "bad.7z");
        EXPECT_EQ(f.Count(), 0) << c.name;
        EXPECT_NE(f.ListError().find(c.says), std::string::npos) << c.name << ": " << f.ListError();
    }

    // Substream sizes beyond their folder's leave libarchive a negative size for the last
    // member: that one is not listed.
    const std::string hex =
        "0104060001091200070b010001212501000c0e00080d0209140a0138dcbe1507e6c2460000050219040000000011"
        "190067002e006e0000007300000072002e00741904000000001119006700141201004ea74e09f895dd014ea74e09"
        "f895dd01150a01002080a4812080a4810000";
    std::vector<u8> header;
    for (size_t i = 0; i < hex.size(); i += 2)
        header.push_back((u8)std::stoi(hex.substr(i, 2), nullptr, 16));
    WriteBytes(dir / "negative.7z",
               Make7z(header, Cat({{0x01, 0x00, 0x0D}, Bytes("GAMEnotes here"), {0x00}})));
    const ArchiveFile negative = ArchiveFile_Open(dir / "negative.7z");
    for (const ArchiveMember& m : negative.members)
        EXPECT_GE(m.size, 0) << m.name;
}

} // namespace
