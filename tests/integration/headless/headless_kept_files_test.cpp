// Files the runner keeps that no option asked it to write: a GBA cartridge's save through a
// state load, a ROM or another input in the save's place, a file that is no database in the
// place of an import, and the temporaries of a state write that was killed. A streamed image
// that goes away during the run ends it with a status of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "headless_run.h"
#include "unit/core_system/system_fixture.h"

using namespace systest;
namespace fs = std::filesystem;

namespace {

// The pid of a process that has ended.
pid_t EndedPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

} // namespace

// A run that saves a state without a GBA save, then a real save and a run that loads the state:
// the save stays as it was (a load is no write of the game's). A script that writes the
// cartridge's SRAM writes the save and keeps the one before as ".sav.bak". A ROM named "x.sav",
// and a "x.sav" that is a link to the database the run reads, are refused and stay as they were.
TEST_F(HeadlessRunnerTest, AGbaCartridgeSaveIsWrittenOnlyByTheGameAndNeverOverAnInput) {
    const std::string dir = EmptyFolder("hl_keep_gba");
    const std::string nds = Quote(WriteTempFile("hl_keep_gba.nds", MakeImage(ImageSpec{})));
    WriteBytesTo(dir + "/x.gba", GbaRomImage());
    const std::string slot = " --frames 2 --gbaslot-rom " + Quote(dir + "/x.gba");
    const std::string state = Quote(dir + "/gs.vlt");
    Result r = RunHeadless(nds + slot + " --save-state " + state);
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_FALSE(fs::exists(dir + "/x.sav"));
    const std::vector<u8> save(0x10000, 0x5A);
    WriteBytesTo(dir + "/x.sav", save);
    r = RunHeadless(nds + slot + " --load-state " + state);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(FileBytes(dir + "/x.sav"), save) << "the state's blank SRAM is not written over the save";
    EXPECT_FALSE(fs::exists(dir + "/x.sav.bak"));

    const std::string script = dir + "/write.lua";
    std::ofstream(script) << "emu.registerafter(function() memory.writebyte(0x0A000010, 0x42) end)\n";
    r = RunHeadless(nds + slot + " --lua " + Quote(script));
    ASSERT_EQ(r.code, 0) << r.output;
    std::vector<u8> written = save;
    written[0x10] = 0x42;
    EXPECT_EQ(FileBytes(dir + "/x.sav"), written);
    EXPECT_EQ(FileBytes(dir + "/x.sav.bak"), save);

    const struct {
        const char* name;
        std::string gba, sav, extra;
    } refused[] = {
        {"a ROM named x.sav", dir + "/rom.sav", dir + "/rom.sav", ""},
        {"a save that links to the database the run reads", dir + "/db.gba", dir + "/db.sav",
         " --save-db " + Quote(dir + "/list.xml.vlb")},
    };
    WriteBytesTo(dir + "/rom.sav", GbaRomImage());
    WriteBytesTo(dir + "/db.gba", GbaRomImage());
    std::ofstream(dir + "/list.xml")
        << "<dat><games><game><serial>NTR-VLDT-USA</serial><saveType>None</saveType>"
           "</game></games></dat>";
    ASSERT_EQ(RunHeadless("--trovix-import " + Quote(dir + "/list.xml")).code, 0);
    fs::create_symlink(dir + "/list.xml.vlb", dir + "/db.sav");
    for (const auto& c : refused) {
        const std::vector<u8> before = FileBytes(c.sav);
        r = RunHeadless(nds + " --frames 2 --gbaslot-rom " + Quote(c.gba) + c.extra + " --lua " +
                        Quote(script));
        ASSERT_TRUE(r.exited) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find("is the file of"), std::string::npos) << c.name << "\n" << r.output;
        EXPECT_EQ(FileBytes(c.sav), before) << c.name;
        EXPECT_FALSE(fs::exists(c.sav + ".bak")) << c.name;
    }
    fs::remove_all(dir);
}

// The import replaces a database (also through a link, which stays a link) but refuses a file
// that is not one, itself or behind a link: "<LIST>.vlb" linked to the game image, the game is
// kept byte for byte and the run ends with exit 2 and the reason.
TEST_F(HeadlessRunnerTest, TheReleaseListImportReplacesOnlyADatabase) {
    const std::string dir = EmptyFolder("hl_keep_db");
    const std::string list = dir + "/ok.xml";
    std::ofstream(list)
        << "<dat><games><game><serial>NTR-VLDT-USA</serial><saveType>Eeprom - 64 kbit</saveType>"
           "</game></games></dat>";
    const std::vector<u8> game = MakeImage(ImageSpec{});
    WriteBytesTo(dir + "/game.nds", game);
    fs::create_symlink(dir + "/game.nds", list + ".vlb");
    Result r = RunHeadless("--trovix-import " + Quote(list));
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("is not a ROM database"), std::string::npos) << r.output;
    EXPECT_EQ(FileBytes(dir + "/game.nds"), game);
    EXPECT_TRUE(fs::is_symlink(list + ".vlb"));

    fs::remove(list + ".vlb");
    const std::vector<u8> notes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
    WriteBytesTo(list + ".vlb", notes);
    r = RunHeadless("--trovix-import " + Quote(list));
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_EQ(FileBytes(list + ".vlb"), notes);

    // A database of ours, by the link the user keeps it behind: the target takes the new one.
    fs::remove(list + ".vlb");
    ASSERT_EQ(RunHeadless("--trovix-import " + Quote(list)).code, 0);
    fs::rename(list + ".vlb", dir + "/kept.vlb");
    WriteBytesTo(dir + "/kept.vlb", {'V', 'e', 'x', 'L', 'o', 'r', 'a', ' ', 'd', 'a', 't', 'a', 'b',
                                     'a', 's', 'e', ' ', '(', 'T', 'r', 'o', 'v', 'i', 'x', ')'});
    fs::create_symlink(dir + "/kept.vlb", list + ".vlb");
    r = RunHeadless("--trovix-import " + Quote(list));
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::is_symlink(list + ".vlb"));
    const std::vector<u8> db = FileBytes(dir + "/kept.vlb");
    EXPECT_EQ(db.size(), 60u) << "the damaged database is replaced by a whole one: header and one record";
    EXPECT_EQ(std::string(db.begin(), db.begin() + std::min<size_t>(db.size(), 25)),
              "VexLora database (Trovix)");
    fs::remove_all(dir);
}

// A streamed image cut short while the game runs (here by the script, which then resets the game
// so that its boot reads the card again): the run goes on, then says so and ends with exit 9; the
// same run with the image read whole into memory does not need the file and ends with 0.
TEST_F(HeadlessRunnerTest, AStreamedImageCutShortDuringTheRunEndsWithItsOwnStatus) {
    const std::string dir = EmptyFolder("hl_keep_cut");
    ImageSpec spec;
    spec.homebrew = false; // a homebrew image is always read whole
    std::memcpy(spec.gameCode, "VLCT", 4);
    const std::vector<u8> image = MakeImage(spec);
    const std::string script = dir + "/cut.lua";
    std::ofstream(script) << "local cut = false\n"
                             "emu.registerafter(function()\n"
                             "  if not cut and emu.framecount() >= 3 then\n"
                             "    cut = true\n"
                             "    io.open('"
                          << dir
                          << "/card.nds', 'wb'):close()\n"
                             "    emu.reset()\n"
                             "  end\n"
                             "end)\n";
    const struct {
        const char* name;
        const char* options;
        int code;
    } cases[] = {{"streamed", "", 9}, {"read whole", " --preload-rom", 0}};
    for (const auto& c : cases) {
        WriteBytesTo(dir + "/card.nds", image);
        const Result r =
            RunHeadless(Quote(dir + "/card.nds") + " --frames 8 --lua " + Quote(script) + c.options);
        ASSERT_TRUE(r.exited) << c.name << "\n" << r.output;
        EXPECT_EQ(fs::file_size(dir + "/card.nds"), 0u) << c.name << ": the script cut the file";
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.output;
        EXPECT_EQ(r.output.find("could not be read from its file any more") != std::string::npos, c.code == 9)
            << c.name << "\n"
            << r.output;
    }
    fs::remove_all(dir);
}

// A state write killed before its rename leaves ".<name>.vltmp-<pid>-XXXXXX" beside the state;
// the next run that saves that state removes it, and keeps a temporary of a live writer and
// files not named by the pattern.
TEST_F(HeadlessRunnerTest, ASavedStateRemovesTheTemporaryOfAKilledWrite) {
    const std::string dir = EmptyFolder("hl_keep_tmp");
    const std::string nds = Quote(WriteTempFile("hl_keep_tmp.nds", MakeImage(ImageSpec{})));
    const std::string stale = dir + "/.gs.vlt.vltmp-" + std::to_string(EndedPid()) + "-k1LLed";
    const std::string live = dir + "/.gs.vlt.vltmp-" + std::to_string(getpid()) + "-wr1tes";
    const std::string other = dir + "/.gs.vlt.swp";
    for (const std::string& f : {stale, live, other})
        WriteBytesTo(f, std::vector<u8>(4096, 0x11));
    const Result r = RunHeadless(nds + " --frames 1 --save-state " + Quote(dir + "/gs.vlt"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(fs::is_regular_file(dir + "/gs.vlt"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
    fs::remove_all(dir);
}
