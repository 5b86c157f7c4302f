// Temporary files: exclusive names in a private folder, the record file, and the cleanup that
// deletes only our own files.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>

#include "archive/temp_files.h"
#include "support/temp_dir.h"
#include "unit/archive/archive_fixtures.h"

namespace {

struct TempFolder {
    TempDir dir;
    std::string folder = dir / "tmp";
    TempFolder() { TempFiles_SetFolder(folder); }
    ~TempFolder() {
        TempFiles_ReleaseAll();
        TempFiles_SetFolder("");
    }
};

bool Exists(const std::string& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0;
}

// The low 16 bits of the millisecond timer the names count from.
unsigned TimerNow() {
    return (unsigned)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count() &
           0xFFFF;
}

// How far y lies after x, counting modulo 65536.
unsigned After(unsigned x, unsigned y) {
    return (y - x) & 0xFFFF;
}

TEST(TempFiles, NamesAreExclusiveReadOnlyAndSanitised) {
    TempFolder t;
    const unsigned before = TimerNow();
    const TempFileRecord a = TempFiles_CreateRegistered("rom", "nds");
    const TempFileRecord b = TempFiles_CreateRegistered("rom", "nds");
    const unsigned after = TimerNow();
    ASSERT_FALSE(a.path.empty());
    ASSERT_FALSE(b.path.empty());
    const auto number = [](const std::string& p) {
        return (unsigned)std::stoul(p.substr(p.size() - 8, 4), nullptr, 16);
    };
    // Each name is the timer + 1 at its creation, or the next free one after it: a counts from a
    // time between the two readings, b from the same millisecond (then a's name is passed over and
    // b is a + 1) or a later one (a loaded machine), never beyond the second reading + 1.
    const unsigned na = number(a.path), nb = number(b.path);
    EXPECT_LE(After(before + 1, na), After(before, after)) << na << " from " << before << "-" << after;
    EXPECT_GE(After(na, nb), 1u) << na << ", " << nb;
    EXPECT_LE(After(na, nb), std::max(1u, After(na, after + 1))) << na << ", " << nb << " by " << after;
    EXPECT_EQ(a.path.substr(0, t.folder.size() + 4), t.folder + "/rom");
    EXPECT_EQ(a.path.substr(a.path.size() - 4), ".nds");
    struct stat st {};
    ASSERT_EQ(stat(t.folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(a.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0400u);
    EXPECT_EQ(TempFiles_RecordedPaths(), (std::vector<std::string>{a.path, b.path}));

    // The extension comes from a member's name: only letters and digits survive.
    const TempFileRecord odd = TempFiles_Create("../rom", "/../x y;z");
    EXPECT_EQ(std::filesystem::path(odd.path).parent_path().string(), t.folder);
    EXPECT_EQ(odd.path.substr(odd.path.size() - 4), ".xyz");
    const TempFileRecord plain = TempFiles_Create("", "");
    EXPECT_EQ(plain.path.substr(plain.path.size() - 4), ".tmp");
    EXPECT_NE(plain.path.find("/vexlora"), std::string::npos);
}

TEST(TempFiles, ALinkAtTheNextNameIsPassedOverNotFollowed) {
    TempFolder t;
    const TempFileRecord a = TempFiles_Create("rom", "nds");
    const std::string victim = t.dir / "victim";
    WriteBytes(victim, Bytes("keep me"));
    // Plant links at the following names: creation must skip them.
    const unsigned n = std::stoul(a.path.substr(a.path.size() - 8, 4), nullptr, 16);
    for (unsigned k = 1; k <= 3; k++) {
        char name[32];
        std::snprintf(name, sizeof(name), "/rom%04X.nds", (n + k) & 0xFFFF);
        ASSERT_EQ(symlink(victim.c_str(), (t.folder + name).c_str()), 0);
    }
    std::string p = a.path;
    TempFiles_Delete(p, true);
    for (int i = 0; i < 4; i++) {
        const TempFileRecord r = TempFiles_Create("rom", "nds");
        struct stat st {};
        ASSERT_EQ(lstat(r.path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << r.path;
    }
    EXPECT_EQ(ReadBytes(victim), Bytes("keep me"));
}

TEST(TempFiles, AFolderOthersCanEnterIsRefused) {
    TempDir dir;
    const std::string open = dir / "open";
    mkdir(open.c_str(), 0755);
    chmod(open.c_str(), 0777);
    TempFiles_SetFolder(open);
    std::string why;
    EXPECT_TRUE(TempFiles_Folder(&why).empty());
    EXPECT_NE(why.find("not a private folder"), std::string::npos);
    EXPECT_TRUE(TempFiles_Create("rom", "nds").path.empty());
    TempFiles_SetFolder("");
}

TEST(TempFiles, RecordKeysStayContiguous) {
    TempFolder t;
    TempFileRecord r[3] = {TempFiles_Create("a", "x"), TempFiles_Create("a", "x"),
                           TempFiles_Create("a", "x")};
    const std::string third = r[2].path;
    std::string first = r[0].path;
    EXPECT_TRUE(TempFiles_Delete(first, true));
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(TempFiles_RecordedPaths(), (std::vector<std::string>{third, r[1].path}));
    // Already gone: removed from the record without error.
    unlink(r[1].path.c_str());
    EXPECT_TRUE(TempFiles_Delete(r[1].path, true));
    EXPECT_TRUE(TempFiles_Delete(r[2].path, true));
    EXPECT_FALSE(Exists(t.folder + "/" + TEMP_RECORD_FILE_NAME));
}

TEST(TempFiles, StaleCleanupDeletesOnlyOurOwnUnusedFiles) {
    TempFolder t;
    // An earlier run's three files; a fourth in use by a running instance.
    std::vector<std::string> made;
    for (int i = 0; i < 4; i++)
        made.push_back(TempFiles_Create("rom", "nds").path);
    const int held = open(made[3].c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_SH), 0);
    // A doctored record naming a file of the user's and one outside the folder.
    const std::string precious = t.dir / "precious.sav";
    WriteBytes(precious, Bytes("save"));
    const std::string lookalike = t.folder + "/rom1234.nds.sav";
    WriteBytes(lookalike, Bytes("x"));
    TempFiles_Record(precious);
    TempFiles_Record(t.folder + "/../precious.sav");
    TempFiles_Record(lookalike);

    TempFiles_CleanupStale();
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(Exists(made[(size_t)i])) << i;
    EXPECT_TRUE(Exists(made[3]));
    EXPECT_TRUE(Exists(precious));
    EXPECT_TRUE(Exists(lookalike));
    EXPECT_EQ(TempFiles_RecordedPaths(), std::vector<std::string>{made[3]});
    close(held);
    TempFiles_CleanupStale();
    EXPECT_FALSE(Exists(made[3]));
    EXPECT_FALSE(Exists(t.folder + "/" + TEMP_RECORD_FILE_NAME));
}

TEST(TempFiles, ReleaseByPathAndCategory) {
    TempFolder t;
    const TempFileRecord rom = TempFiles_CreateRegistered("rom", "nds");
    const TempFileRecord s1 = TempFiles_CreateRegistered("luacheck", "lua");
    const TempFileRecord s2 = TempFiles_CreateRegistered("luacheck", "lua");
    TempFiles_ReleaseCategory("luacheck");
    EXPECT_FALSE(Exists(s1.path));
    EXPECT_FALSE(Exists(s2.path));
    ASSERT_EQ(TempFiles_Registry().size(), 1u);
    TempFiles_Release(t.dir / "not-ours");
    EXPECT_TRUE(Exists(rom.path));
    TempFiles_Release(rom.path);
    EXPECT_FALSE(Exists(rom.path));
    EXPECT_TRUE(TempFiles_Registry().empty());
}

} // namespace
