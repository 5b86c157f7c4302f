// Opening "archive|member" paths: the automatic pick, the chooser, nesting and refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "archive/open_archived.h"
#include "archive/temp_files.h"
#include "support/temp_dir.h"
#include "unit/archive/archive_fixtures.h"

namespace {

const std::vector<std::string> ROM_IGNORE = {"txt", "nfo", "sav", "gs*"};

struct Fixture {
    TempDir dir;
    std::string folder = dir / "tmp";
    Fixture() { TempFiles_SetFolder(folder); }
    ~Fixture() {
        TempFiles_ReleaseAll();
        TempFiles_SetFolder("");
    }
    size_t TempCount() const {
        size_t n = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec))
            if (e.path().filename() != TEMP_RECORD_FILE_NAME) n++;
        return n;
    }
    bool Open(const std::string& source, std::string& logical, std::string& physical, std::string& why,
              const ArchiveChooser& chooser = nullptr) {
        return OpenFileMaybeArchived(source, logical, physical, "rom", ROM_IGNORE, chooser, &why);
    }
};

const std::vector<u8> GAME = RomLike(1024, 0x11);
const std::vector<u8> OTHER = RomLike(1024, 0x22);

TEST(OpenArchived, PlainFilesPassStraightThrough) {
    Fixture f;
    WriteBytes(f.dir / "game.nds", GAME);
    WriteBytes(f.dir / "script.lua", Bytes("print(1)"));
    for (const char* name : {"game.nds", "script.lua"}) {
        std::string logical, physical, why;
        EXPECT_TRUE(f.Open(f.dir / name, logical, physical, why)) << why;
        EXPECT_EQ(physical, f.dir / name);
        EXPECT_EQ(logical, f.dir / name);
    }
    std::string logical, physical, why;
    EXPECT_FALSE(f.Open(f.dir / "missing.nds", logical, physical, why));
    EXPECT_EQ(f.TempCount(), 0u);
}

TEST(OpenArchived, OneCandidateIsPickedOthersNamedOrChosen) {
    Fixture f;
    WriteBytes(f.dir / "one.zip", MakeZip({{.name = "readme.txt", .data = Bytes("hi")},
                                           {.name = "game.nds", .data = GAME, .deflate = true},
                                           {.name = "cheats.gs3", .data = Bytes("gs")}}));
    std::string logical, physical, why;
    ASSERT_TRUE(f.Open(f.dir / "one.zip", logical, physical, why)) << why;
    EXPECT_EQ(logical, f.dir / "one.zip|game.nds");
    EXPECT_EQ(ReadBytes(physical), GAME);
    EXPECT_EQ(physical.substr(0, f.folder.size() + 4), f.folder + "/rom");
    EXPECT_EQ(physical.substr(physical.size() - 4), ".nds");

    WriteBytes(f.dir / "two.zip",
               MakeZip({{.name = "set/b.nds", .data = OTHER}, {.name = "set/a.nds", .data = GAME}}));
    EXPECT_FALSE(f.Open(f.dir / "two.zip", logical, physical, why));
    // Named with their folder, as they must be asked for.
    EXPECT_EQ(why,
              "the archive holds several candidates: 'set/a.nds', 'set/b.nds'; name one as 'archive|member'");
    ASSERT_TRUE(f.Open(f.dir / "two.zip|set/a.nds", logical, physical, why)) << why;
    EXPECT_EQ(ReadBytes(physical), GAME);
    ASSERT_TRUE(f.Open(f.dir / "two.zip|SET/B.NDS", logical, physical, why)) << why;
    EXPECT_EQ(ReadBytes(physical), OTHER);
    EXPECT_EQ(logical, f.dir / "two.zip|set/b.nds");

    // The chooser sees the candidates sorted, without their shared folder; cancelling leaves nothing.
    std::vector<std::string> shown;
    const size_t before = f.TempCount();
    auto cancel = [&](const ArchiveFile&, const ArchiveMemberList& list) {
        for (const auto& e : list.entries)
            shown.push_back(e.displayName);
        return -1;
    };
    EXPECT_FALSE(f.Open(f.dir / "two.zip", logical, physical, why, cancel));
    EXPECT_EQ(shown, (std::vector<std::string>{"a.nds", "b.nds"}));
    EXPECT_EQ(f.TempCount(), before);
    auto pickB = [](const ArchiveFile&, const ArchiveMemberList& list) {
        return list.entries[1].memberIndex;
    };
    ASSERT_TRUE(f.Open(f.dir / "two.zip", logical, physical, why, pickB));
    EXPECT_EQ(ReadBytes(physical), OTHER);

    EXPECT_FALSE(f.Open(f.dir / "two.zip|c.nds", logical, physical, why));
    EXPECT_EQ(why, "the ZIP archive has no member 'c.nds'");
}

// A file whose own name holds a bar is that file, a plain one or an archive; a folder, and an
// archive of a kind without a reader, are refused by what they are.
TEST(OpenArchived, NamesWithBarsFoldersAndUnsupportedArchives) {
    Fixture f;
    WriteBytes(f.dir / "a|b.nds", Bytes("not a game, but a file"));
    WriteBytes(f.dir / "x|y.zip", MakeZip({{.name = "game.nds", .data = GAME}}));
    std::string logical, physical, why;
    ASSERT_TRUE(f.Open(f.dir / "a|b.nds", logical, physical, why)) << why;
    EXPECT_EQ(physical, f.dir / "a|b.nds");
    ASSERT_TRUE(Archive_ResolveGame(f.dir / "a|b.nds", logical, physical, nullptr, why)) << why;
    EXPECT_EQ(physical, f.dir / "a|b.nds");
    ASSERT_TRUE(Archive_ResolveGame(f.dir / "x|y.zip", logical, physical, nullptr, why)) << why;
    EXPECT_EQ(logical, f.dir / "x|y.zip|game.nds");
    EXPECT_EQ(ReadBytes(physical), GAME);
    TempFiles_Release(physical);
    // The name it is listed by opens it again.
    const std::string listed = logical;
    ASSERT_TRUE(Archive_ResolveGame(listed, logical, physical, nullptr, why)) << why;
    EXPECT_EQ(ReadBytes(physical), GAME);
    TempFiles_Release(physical);

    std::filesystem::create_directories(f.dir.path / "folder.nds");
    WriteBytes(f.dir / "set.tgz", Gzip(GAME));
    WriteBytes(f.dir / "game.nds.bz2", Bytes("BZh91AY&SY and more of it"));
    WriteBytes(f.dir / "game.bz2", GAME); // a game's header wins over any name
    const struct {
        const char* name;
        const char* why; // empty: handed to the loader
    } cases[] = {
        {"folder.nds", "it is a folder, not a file"},
        {"set.tgz", "it is an unsupported archive (zip, 7-zip, RAR and gzip archives are read)"},
        {"game.nds.bz2", "it is an unsupported archive (zip, 7-zip, RAR and gzip archives are read)"},
        {"game.bz2", ""},
    };
    for (const auto& c : cases) {
        why.clear();
        const bool ok = Archive_ResolveGame(f.dir / c.name, logical, physical, nullptr, why);
        EXPECT_EQ(ok, !*c.why) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
    EXPECT_EQ(f.TempCount(), 0u);
}

TEST(OpenArchived, OnlyIgnoredMembersGoToTheChooserEvenWhenSingle) {
    Fixture f;
    WriteBytes(f.dir / "notes.zip", MakeZip({{.name = "readme.txt", .data = Bytes("hi")}}));
    bool asked = false;
    auto take = [&](const ArchiveFile&, const ArchiveMemberList& list) {
        asked = true;
        return list.entries[0].memberIndex;
    };
    std::string logical, physical, why;
    ASSERT_TRUE(f.Open(f.dir / "notes.zip", logical, physical, why, take));
    EXPECT_TRUE(asked);
    EXPECT_EQ(ReadBytes(physical), Bytes("hi"));
}

TEST(OpenArchived, NestedArchivesKeepOnlyTheInnermostMember) {
    Fixture f;
    const std::vector<u8> inner = MakeZip({{.name = "game.nds", .data = GAME}});
    WriteBytes(f.dir / "outer.zip", MakeZip({{.name = "inner.zip", .data = inner}}));
    std::string logical, physical, why;
    ASSERT_TRUE(f.Open(f.dir / "outer.zip|inner.zip|game.nds", logical, physical, why)) << why;
    EXPECT_EQ(logical, f.dir / "outer.zip|inner.zip|game.nds");
    EXPECT_EQ(ReadBytes(physical), GAME);
    EXPECT_EQ(f.TempCount(), 1u);
    // Without names: one candidate at every level.
    ASSERT_TRUE(f.Open(f.dir / "outer.zip", logical, physical, why)) << why;
    EXPECT_EQ(logical, f.dir / "outer.zip|inner.zip|game.nds");
    WriteBytes(f.dir / "g.gz", Gzip(inner));
    ASSERT_TRUE(f.Open(f.dir / "g.gz", logical, physical, why)) << why;
    EXPECT_EQ(ReadBytes(physical), GAME);
}

TEST(OpenArchived, RefusalsSayWhyAndLeaveNoTemporaryFile) {
    Fixture f;
    Archive_SetMemberSizeLimit(4096);
    // An archive holding itself: each level's only member is the same archive again.
    std::vector<u8> self =
        MakeZip({{.name = "self.zip", .data = MakeZip({{.name = "x.nds", .data = GAME}})}});
    for (int i = 0; i < ARCHIVE_MAX_NESTING + 2; i++)
        self = MakeZip({{.name = "self.zip", .data = self}});
    WriteBytes(f.dir / "self.zip", self);
    std::vector<u8> truncated = MakeZip({{.name = "game.nds", .data = GAME, .deflate = true}});
    truncated.resize(truncated.size() - 30);
    WriteBytes(f.dir / "cut.zip", truncated);
    WriteBytes(f.dir / "bomb.zip",
               MakeZip({{.name = "game.nds", .data = std::vector<u8>(100000, 0), .deflate = true}}));
    WriteBytes(f.dir / "locked.zip", MakeZip({{.name = "game.nds", .data = GAME, .flags = 1}}));
    WriteBytes(f.dir / "crc.zip", MakeZip({{.name = "game.nds", .data = GAME, .badCrc = true}}));
    WriteBytes(f.dir / "escape.zip", MakeZip({{.name = "../../evil.nds", .data = GAME}}));
    WriteBytes(f.dir / "abs.zip", MakeZip({{.name = "/etc/evil.nds", .data = GAME}}));
    WriteBytes(f.dir / "empty.zip", MakeZip({}));
    // Made on Unix, where a name's first dot marks a hidden file: backslashes separate here too.
    WriteBytes(f.dir / "back.zip", MakeZip({{.name = "..\\..\\x.nds", .data = GAME, .host = 3}}));
    WriteBytes(f.dir / "hollow.zip", MakeZip({{.name = "x.nds", .data = {}}}));
    WriteBytes(f.dir / "hollows.zip",
               MakeZip({{.name = "x.nds", .data = {}}, {.name = "y.nds", .data = {}}}));
    const struct {
        const char* source;
        const char* why;
    } cases[] = {
        {"self.zip", "archives are nested more than 8 levels deep"},
        {"cut.zip", "it is an unreadable ZIP archive: wrong file type"},
        {"bomb.zip",
         "cannot extract 'game.nds': exceeded limitation; member larger than the image size limit"},
        {"locked.zip", "cannot extract 'game.nds': unsupported file feature; password-protected member"},
        {"crc.zip", "cannot extract 'game.nds': corrupt file; CRC-32 mismatch"},
        {"escape.zip",
         "the archive holds only members whose names leave its folder (.. or an absolute path)"},
        {"escape.zip|../../evil.nds",
         "the member '../../evil.nds' has a name that leaves the archive's folder"},
        {"abs.zip", "the archive holds only members whose names leave its folder (.. or an absolute path)"},
        {"empty.zip", "the archive holds no file"},
        {"back.zip", "the archive holds only members whose names leave its folder (.. or an absolute path)"},
        {"hollow.zip", "the archive's only file, 'x.nds', is empty"},
        {"hollows.zip", "every file in the archive is empty"},
    };
    for (const auto& c : cases) {
        std::string logical, physical, why;
        EXPECT_FALSE(f.Open(f.dir / c.source, logical, physical, why)) << c.source;
        EXPECT_EQ(why, c.why) << c.source;
        EXPECT_EQ(f.TempCount(), 0u) << c.source;
    }
    EXPECT_FALSE(std::filesystem::exists(f.dir / "evil.nds"));
    Archive_SetMemberSizeLimit(ARCHIVE_DEFAULT_MEMBER_LIMIT);
}

TEST(OpenArchived, IgnorePatterns) {
    const struct {
        const char* ext;
        bool ignored;
    } cases[] = {{"TXT", true}, {"gs3", true}, {"gs", true}, {"g", false}, {"nds", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(Archive_MatchesIgnorePattern(c.ext, ROM_IGNORE), c.ignored) << c.ext;
    EXPECT_TRUE(Archive_IsUnsafeMemberName("a\\..\\b"));
    EXPECT_TRUE(Archive_IsUnsafeMemberName("C:game.nds"));
    EXPECT_FALSE(Archive_IsUnsafeMemberName("a..b/c.nds"));
}

} // namespace
