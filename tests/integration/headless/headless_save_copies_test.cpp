// The saves' ".bak" copies and the saves that cannot be written, card and GBA cartridge alike: the
// copy is a new file in place of whatever stands there (a link replaced, never followed), and a
// save whose copy cannot be made, whose write fails or whose file was refused when the run started
// is kept as it was and ends the run with exit 7 and the reason on standard error. Without a home
// folder the runner writes only what its command line names.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "headless_run.h"
#include "saving_image.h"

using namespace systest;
namespace fs = std::filesystem;

namespace {

ino_t Inode(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

void MakeReadOnly(const std::string& path) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

} // namespace

// The card's save from an earlier run, then a run that saves again with something planted at
// "<save>.bak": a link to the game image is replaced by the copy and the game stays as it was; a
// folder or a read-only file there keeps the save as it was (the same file, not replaced), said
// once, and the run ends with 7.
TEST_F(HeadlessRunnerTest, TheCardSaveCopyReplacesALinkAndWithoutACopyTheSaveIsKept) {
    const std::string dir = EmptyFolder("hl_card_copy");
    const std::string game = dir + "/g.nds";
    WriteBytesTo(game, MakeImage(SavingImage()));
    const std::vector<u8> gameBytes = FileBytes(game);
    const std::string save = dir + "/g.vlv", copy = save + ".bak";
    const std::string run = Quote(game) + " --frames 3 --battery-dir " + Quote(dir);
    const std::string errors = TempPath("hl_card_copy.err");

    const struct {
        const char* name;
        std::function<void()> plant;
        int code;
    } cases[] = {
        {"a link to the game image", [&] { fs::create_symlink(game, copy); }, 0},
        {"a link to nothing", [&] { fs::create_symlink(dir + "/gone", copy); }, 0},
        {"a folder", [&] { fs::create_directory(copy); }, 7},
        {"a read-only file",
         [&] {
             WriteBytesTo(copy, {1, 2, 3});
             MakeReadOnly(copy);
         },
         7},
    };
    for (const auto& c : cases) {
        fs::remove_all(copy);
        fs::remove(save);
        ASSERT_EQ(RunHeadless(run).code, 0) << c.name;
        ASSERT_TRUE(fs::is_regular_file(save)) << c.name;
        ASSERT_FALSE(fs::exists(fs::symlink_status(copy))) << c.name << ": no copy without an earlier save";
        const std::vector<u8> old = FileBytes(save);
        const ino_t oldInode = Inode(save);
        c.plant();
        const std::vector<u8> plantedBytes = fs::is_regular_file(copy) ? FileBytes(copy) : std::vector<u8>{};
        const Streams r = RunHeadlessStreams(run, errors);
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(FileBytes(game), gameBytes) << c.name << ": the game image was written";
        if (c.code == 0) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy))) << c.name << ": the link stays";
            EXPECT_EQ(FileBytes(copy), old) << c.name;
            EXPECT_NE(Inode(save), oldInode) << c.name << ": the save was not written";
            continue;
        }
        EXPECT_EQ(Inode(save), oldInode) << c.name << ": the save was replaced";
        EXPECT_EQ(FileBytes(save), old) << c.name;
        if (fs::is_regular_file(copy)) {
            EXPECT_EQ(FileBytes(copy), plantedBytes) << c.name;
        }
        EXPECT_EQ(Count(r.out, "cannot be made"), 1u) << c.name << ": said once\n" << r.out;
        EXPECT_NE(r.err.find("the game's save could not be written to '" + save + "': its copy"),
                  std::string::npos)
            << c.name << "\n"
            << r.err;
    }
    fs::remove_all(dir);
}

// A script writes the GBA cartridge's SRAM over an earlier save. A ".sav.bak" that links to the
// game image is replaced by the copy; a copy that cannot be made, a save that cannot be written
// and a save refused when the cartridge connected (a folder, a pipe, a file over 1 MiB, the ROM
// itself) keep every file as it was and end the run with 7, the reason on standard error. A run
// whose game writes nothing loses nothing and passes.
TEST_F(HeadlessRunnerTest, AGbaSaveThatCannotBeKeptEndsTheRunWithSeven) {
    const std::string dir = EmptyFolder("hl_gba_lost");
    const std::string game = dir + "/g.nds";
    WriteBytesTo(game, MakeImage(ImageSpec{}));
    const std::vector<u8> gameBytes = FileBytes(game);
    const std::string writes = dir + "/write.lua";
    std::ofstream(writes) << "emu.registerafter(function() memory.writebyte(0x0A000010, 0x42) end)\n";
    const std::vector<u8> old(0x10000, 0x5A);
    const std::string errors = TempPath("hl_gba_lost.err");

    const struct {
        const char* name;
        std::function<void(const std::string& sav)> plant; // given the save beside the ROM
        const char* said;                                  // on standard error; nullptr: exit 0
        bool romIsSave = false;
    } cases[] = {
        {"its copy links to the game image", [&](auto& sav) { fs::create_symlink(game, sav + ".bak"); },
         nullptr},
        {"its copy is a folder", [](auto& sav) { fs::create_directory(sav + ".bak"); },
         "cannot be made: it is a folder"},
        {"its copy is read-only",
         [](auto& sav) {
             WriteBytesTo(sav + ".bak", {7});
             MakeReadOnly(sav + ".bak");
         },
         "cannot be made: the file is read-only"},
        {"it is read-only", [](auto& sav) { MakeReadOnly(sav); }, "': the file is read-only"},
        {"it is a folder",
         [](auto& sav) {
             fs::remove(sav);
             fs::create_directory(sav);
         },
         "': it is a folder, not a file"},
        {"it is a pipe",
         [](auto& sav) {
             fs::remove(sav);
             mkfifo(sav.c_str(), 0600);
         },
         "': it is not a regular file"},
        {"it is over 1 MiB", [](auto& sav) { fs::resize_file(sav, 2u << 20); }, "': it is larger than 1 MiB"},
        {"it is the ROM", [](auto&) {}, "': it is the file of the GBA cartridge ROM", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string base = dir + "/c" + std::to_string(n++);
        const std::string gba = base + (c.romIsSave ? ".sav" : ".gba"), sav = base + ".sav";
        WriteBytesTo(gba, GbaRomImage());
        if (!c.romIsSave) WriteBytesTo(sav, old);
        c.plant(sav);
        const auto bytesOf = [](const std::string& p) {
            return fs::is_regular_file(p) ? FileBytes(p) : std::vector<u8>{};
        };
        const std::vector<u8> savBefore = bytesOf(sav), copyBefore = bytesOf(sav + ".bak");
        const ino_t savInode = Inode(sav);
        const std::string slot = Quote(game) + " --frames 2 --gbaslot-rom " + Quote(gba);

        const Streams r = RunHeadlessStreams(slot + " --lua " + Quote(writes), errors);
        EXPECT_EQ(FileBytes(game), gameBytes) << c.name;
        if (!c.said) {
            EXPECT_EQ(r.code, 0) << c.name << "\n" << r.out << r.err;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(sav + ".bak"))) << c.name;
            EXPECT_EQ(FileBytes(sav + ".bak"), old) << c.name;
            EXPECT_EQ(FileBytes(sav).at(0x10), 0x42) << c.name;
            continue;
        }
        EXPECT_EQ(r.code, 7) << c.name << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("the GBA cartridge's save could not be written to '"), std::string::npos)
            << c.name << "\n"
            << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.name << "\n" << r.err;
        EXPECT_EQ(Inode(sav), savInode) << c.name << ": the save was replaced";
        EXPECT_EQ(bytesOf(sav), savBefore) << c.name;
        EXPECT_EQ(bytesOf(sav + ".bak"), copyBefore) << c.name;

        // The same files with a game that writes nothing: nothing is lost.
        const Streams quiet = RunHeadlessStreams(slot, errors);
        EXPECT_EQ(quiet.code, 0) << c.name << "\n" << quiet.out << quiet.err;
    }
    fs::remove_all(dir);
}

// A user the password database does not know, without HOME or XDG variables, as a service may
// run the runner (root is needed to become that user): no folder stands in for the home (never
// /tmp, which every user can write). A game that saves without --battery-dir ends with 7 and the
// reason; with --battery-dir the save goes there. Either way nothing else is written, neither in
// the working folder nor below /tmp.
TEST_F(HeadlessRunnerTest, WithoutAHomeFolderOnlyTheNamedFilesAreWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the runner as a user without a home";
    uid_t stranger = 4242424;
    while (getpwuid(stranger))
        stranger++;
    std::string root = (fs::temp_directory_path() / "vl_nohome_XXXXXX").string();
    ASSERT_TRUE(mkdtemp(root.data()));
    const std::string work = root + "/work", saves = root + "/saves";
    fs::create_directories(work);
    const std::string game = root + "/nohome_game.nds";
    WriteBytesTo(game, MakeImage(SavingImage()));
    for (const std::string& p : {root, work})
        fs::permissions(p, fs::perms::all);
    const std::string shared = "/tmp/.local/share/vexlora/Battery/nohome_game.vlv";
    const bool sharedBefore = fs::exists("/tmp/.config/vexlora");
    const std::string errors = TempPath("hl_nohome.err");
    const std::string as =
        "cd " + Quote(work) +
        " && env -u HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME setpriv --reuid=" + std::to_string(stranger) +
        " --regid=" + std::to_string(stranger) + " --clear-groups '" + RunnerPath() + "' " + Quote(game) +
        " --frames 3";
    const auto run = [&](const std::string& extra) {
        const std::string cmd = as + extra + " 2>" + Quote(errors);
        Streams s{-1, {}, {}};
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) return s;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            s.out.append(buf, n);
        const int status = pclose(p);
        s.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const std::vector<u8> err = FileBytes(errors);
        s.err.assign(err.begin(), err.end());
        return s;
    };

    Streams r = run("");
    EXPECT_EQ(r.code, 7) << r.out << r.err;
    EXPECT_NE(r.err.find("there is no home folder"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the game's save could not be written: there is no folder to keep it in"),
              std::string::npos)
        << r.err;

    fs::create_directories(saves);
    fs::permissions(saves, fs::perms::all);
    r = run(" --battery-dir " + Quote(saves));
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(saves))
        kept.push_back(e.path().filename().string());
    EXPECT_EQ(kept, std::vector<std::string>{"nohome_game.vlv"});

    EXPECT_TRUE(fs::is_empty(work)) << "the working folder took a file";
    EXPECT_FALSE(fs::exists(shared)) << "a save went below /tmp";
    EXPECT_EQ(fs::exists("/tmp/.config/vexlora"), sharedBefore) << "settings went below /tmp";
    fs::remove_all(root);
}
