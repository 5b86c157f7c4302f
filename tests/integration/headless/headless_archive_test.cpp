// Game images inside archives, run by the headless runner as a person names them on the
// command line; the temporary copies gone after the run and after a run that left some behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "headless_run.h"
#include "unit/archive/archive_fixtures.h"
#include "unit/core_system/system_fixture.h"

using namespace systest;

namespace {

// Points the runner's temporary folder into the test's own.
struct RunnerTempFolder {
    // Initialised before the constructor body runs, so the body can build folder from it.
    std::string base = TempPath("tmpdir");
    std::string folder;
    std::string old;
    RunnerTempFolder() {
        std::filesystem::create_directories(base);
        // The tests look for leftovers in this folder, so the name has to match the one the runner
        // derives from TMPDIR and the user id: for user 1000 it ends in /vexlora-1000.
        folder = base + "/vexlora-" + std::to_string(getuid());
        // The value is copied at once because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* t = std::getenv("TMPDIR")) old = t;
        // Set in the test's own process, so that runners started afterwards inherit it.
        setenv("TMPDIR", base.c_str(), 1);
    }
    ~RunnerTempFolder() {
        // An empty old stands for a TMPDIR that was unset or empty; both end as unset.
        if (old.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", old.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
    }
    // Counts the direct entries of the folder, subfolders included. A folder that cannot be
    // opened, such as one that does not exist, yields an end iterator through ec and so counts as
    // 0 instead of throwing.
    size_t Files() const {
        size_t n = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
            (void)e;
            n++;
        }
        return n;
    }
};

TEST_F(HeadlessRunnerTest, GamesInsideArchivesRunLikePlainImages) {
    RunnerTempFolder tmp;
    const std::vector<u8> game = MakeImage(ImageSpec{});
    const std::string one = TempPath("one.zip");
    WriteBytes(one, MakeZip({{.name = "readme.txt", .data = Bytes("read me")},
                             {.name = "game.nds", .data = game, .deflate = true}}));
    const std::string inner = TempPath("inner.zip");
    WriteBytes(inner, MakeZip({{.name = "game.nds", .data = game}}));
    const std::string outer = TempPath("outer.zip");
    WriteBytes(outer, MakeZip({{.name = "inner.zip", .data = ReadBytes(inner)}}));
    const std::string sevenIn = TempPath("7in");
    std::filesystem::create_directories(sevenIn);
    WriteBytes(sevenIn + "/game.nds", game);
    WriteBytes(sevenIn + "/notes.txt", Bytes("notes"));
    const std::string seven = TempPath("games.7z");
    // The 7zz command "a" adds to an archive that already exists, so one from an earlier run has
    // to go first. The cd below keeps folder names out of the stored member names.
    std::remove(seven.c_str());
    ASSERT_EQ(
        std::system(
            ("cd '" + sevenIn + "' && 7zz a -bd '" + seven + "' game.nds notes.txt > /dev/null").c_str()),
        0);
    const std::string gz = TempPath("game.nds.gz");
    WriteBytes(gz, Gzip(game));
    // A copy an earlier run left behind, recorded for the next start.
    std::filesystem::create_directories(tmp.folder);
    // Sets the mode explicitly, since create_directories leaves it to the umask.
    chmod(tmp.folder.c_str(), 0700);
    WriteBytes(tmp.folder + "/rom0001.nds", game);
    // The record names the copy written above. Both lie in the counted folder, so the first pass
    // of the loop expects 0 files only if the runner has cleared the old copy and its record as
    // well as its own.
    WriteBytes(tmp.folder + "/VexloraTempFileRecords",
               Bytes("[Files]\nFile0=" + tmp.folder + "/rom0001.nds\n"));
    // A "|" separates an archive from the member inside it, and may be repeated for nested
    // archives. GAME.NDS finds game.nds, so case does not matter. An archive named alone must lead
    // to one game, even through the inner ZIP or beside a text file.
    for (const std::string& args :
         {one, one + "|game.nds", one + "|GAME.NDS", outer + "|inner.zip|game.nds", outer, gz, seven}) {
        const Result r = RunHeadless(Quote(args) + " --frames 2");
        EXPECT_EQ(r.code, 0) << args << "\n" << r.output;
        EXPECT_EQ(tmp.Files(), 0u) << args;
    }
}

TEST_F(HeadlessRunnerTest, ArchivesThatCannotServeAreRefusedWithExitTwo) {
    RunnerTempFolder tmp;
    const std::vector<u8> game = MakeImage(ImageSpec{});
    const std::string two = TempPath("two.zip");
    // Stored as b before a, while the expected message lists a before b: the candidates are named
    // in sorted order.
    WriteBytes(two, MakeZip({{.name = "b.nds", .data = game}, {.name = "a.nds", .data = game}}));
    const std::string crc = TempPath("crc.zip");
    WriteBytes(crc, MakeZip({{.name = "game.nds", .data = game, .badCrc = true}}));
    const std::string locked = TempPath("locked.zip");
    // Bit 0 of a ZIP member's flags marks it as encrypted; the header alone is enough for the
    // refusal.
    WriteBytes(locked, MakeZip({{.name = "game.nds", .data = game, .flags = 1}}));
    const std::string evil = TempPath("evil.zip");
    WriteBytes(evil, MakeZip({{.name = "../evil.nds", .data = game}}));
    std::vector<u8> cut = MakeZip({{.name = "game.nds", .data = game, .deflate = true}});
    // A ZIP keeps its central directory at the end, so half the file has lost it.
    cut.resize(cut.size() / 2);
    const std::string truncated = TempPath("cut.zip");
    WriteBytes(truncated, cut);
    const std::string folders = TempPath("folders.zip");
    WriteBytes(folders, MakeZip({{.name = "set/b.nds", .data = game}, {.name = "set/a.nds", .data = game}}));
    const std::string tgz = TempPath("game.tgz");
    // The same bytes run when named game.nds.gz in the test above; here the .tgz name makes the
    // difference.
    WriteBytes(tgz, Gzip(game));
    const std::string back = TempPath("back.zip");
    WriteBytes(back, MakeZip({{.name = "..\\..\\x.nds", .data = game, .host = 3}}));
    const std::string hollow = TempPath("hollow.zip");
    WriteBytes(hollow, MakeZip({{.name = "x.nds", .data = {}}}));
    const std::string empty = TempPath("empty.zip");
    WriteBytes(empty, MakeZip({}));
    const struct {
        std::string args;
        const char* says;
    } cases[] = {
        {two, "several candidates: 'a.nds', 'b.nds'"},
        {folders, "several candidates: 'set/a.nds', 'set/b.nds'"},
        {tgz, "it is an unsupported archive"},
        {two + "|c.nds", "has no member 'c.nds'"},
        {crc, "CRC-32 mismatch"},
        {locked, "password-protected member"},
        {evil, "names leave its folder"},
        {back, "names leave its folder"},
        {hollow, "the archive's only file, 'x.nds', is empty"},
        {empty, "the archive holds no file"},
        {truncated, "unreadable ZIP archive"},
        {TempPath("missing.zip") + "|game.nds", "does not exist"},
    };
    // Each refusal must exit with 2, give its own reason and leave no temporary file behind.
    for (const auto& c : cases) {
        const Result r = RunHeadless(Quote(c.args) + " --frames 1");
        ASSERT_TRUE(r.exited) << c.args << "\n" << r.output;
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find("cannot load"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
        EXPECT_EQ(tmp.Files(), 0u) << c.args;
    }
    EXPECT_FALSE(std::filesystem::exists(testing::TempDir() + "evil.nds"));
}

} // namespace
