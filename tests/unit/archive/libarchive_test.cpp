// 7-zip archives made by Debian's 7zz, and RAR archives written by hand: a stored RAR4 archive
// and a RAR5 signature.
#include <gtest/gtest.h>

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
};

// Stored (method 0x30) members, unpack version 20, made on MS-DOS.
std::vector<u8> MakeRar4(const std::vector<RarFile>& files) {
    std::vector<u8> out = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
    RarBlock(out, 0x73, 0, std::vector<u8>(6, 0));
    for (const RarFile& f : files) {
        std::vector<u8> body;
        PutLe(body, f.data.size(), 4);
        PutLe(body, f.data.size(), 4);
        body.push_back(0);
        PutLe(body, Crc32Of(f.data), 4);
        PutLe(body, 0x21210000, 4);
        body.push_back(20);
        body.push_back(0x30);
        PutLe(body, f.name.size(), 2);
        PutLe(body, (f.flags & 0xE0) == 0xE0 ? 0x10 : 0x20, 4);
        body.insert(body.end(), f.name.begin(), f.name.end());
        RarBlock(out, 0x74, (u16)(0x8000 | f.flags), body, f.data);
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
    EXPECT_STREQ(f.DisplayName(), "RAR archive");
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
    EXPECT_STREQ(f.DisplayName(), "7-zip archive");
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

} // namespace
