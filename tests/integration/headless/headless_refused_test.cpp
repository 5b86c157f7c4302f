// Command lines the runner refuses, as a table: each row makes its files in a folder of its own,
// runs the runner there and reads its exit code and what it says; every file the row made must be
// as it was after the run, so a refused command line loses nothing. A row is all a new case needs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "headless_run.h"
#include "unit/archive/archive_fixtures.h"
#include "unit/core_system/system_fixture.h"

using namespace systest;
namespace fs = std::filesystem;

namespace {

struct RowFile {
    std::string name; // in the row's folder; "@name" a link to the file name
    std::vector<u8> bytes;
};

struct Row {
    const char* name;
    std::vector<RowFile> files;
    std::string args; // "@" stands for the row's folder
    int code;
    const char* says;          // a part of what the runner prints; empty for nothing in particular
    std::string dataHome = {}; // XDG_DATA_HOME below the row's folder; empty: the test's own
};

std::string Expand(const std::string& text, const std::string& dir) {
    std::string out;
    for (char c : text)
        out += c == '@' ? dir : std::string(1, c);
    return out;
}

std::vector<u8> Game() {
    return MakeImage(ImageSpec{});
}

RowFile Text(const std::string& name, const std::string& text) {
    return {name, Bytes(text)};
}

RowFile Link(const std::string& name, const std::string& target) {
    return {"@" + name, Bytes(target)};
}

// Runs the row in a fresh folder and checks its code, its words and that every file it made
// stands unchanged (a link still the same link).
void Check(const Row& row) {
    SCOPED_TRACE(row.name);
    const std::string dir =
        TempPath(std::string("refused_") + std::to_string(std::hash<std::string>()(row.name)));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const RowFile& f : row.files) {
        if (f.name[0] == '@') {
            fs::create_symlink(std::string(f.bytes.begin(), f.bytes.end()), dir + "/" + f.name.substr(1));
            continue;
        }
        fs::create_directories(fs::path(dir + "/" + f.name).parent_path());
        WriteBytes(dir + "/" + f.name, f.bytes);
    }
    std::string old;
    const char* had = std::getenv("XDG_DATA_HOME");
    if (had) old = had;
    if (!row.dataHome.empty()) setenv("XDG_DATA_HOME", Expand(row.dataHome, dir).c_str(), 1);
    const Result r = RunHeadless("--frames 2 " + Expand(row.args, dir));
    if (!row.dataHome.empty()) {
        if (had)
            setenv("XDG_DATA_HOME", old.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(r.code, row.code) << r.output;
    if (*row.says) {
        EXPECT_NE(r.output.find(row.says), std::string::npos) << r.output;
    }
    for (const RowFile& f : row.files) {
        if (f.name[0] == '@') {
            const fs::path link = dir + "/" + f.name.substr(1);
            EXPECT_TRUE(fs::is_symlink(link)) << link;
            EXPECT_EQ(fs::read_symlink(link).string(), std::string(f.bytes.begin(), f.bytes.end())) << link;
        } else {
            EXPECT_EQ(FileBytes(dir + "/" + f.name), f.bytes) << f.name << " changed";
        }
    }
}

} // namespace

// No output may be a file the run keeps or reads itself: a script it runs, the card's save or the
// GBA cartridge's save, or the ".bak" copy of either, by any name or link; the save is found from
// the battery folder (--battery-dir, else the data folder) and the game's name, also when the
// game is named only by its archive. Outputs beside those files are written.
TEST_F(HeadlessRunnerTest, AnOutputThatIsAFileTheRunKeepsIsRefusedAndNothingIsLost) {
    const RowFile game{"m.nds", Game()}, gba{"x.gba", GbaRomImage()};
    const RowFile script = Text("s.lua", "print('hi')\n");
    const RowFile save = Text("m.vlv", "the game's save"), gbaSave = Text("x.sav", "the GBA save");
    const std::vector<Row> rows = {
        {"--save-state over the GBA cartridge's save",
         {game, gba, gbaSave},
         "--gbaslot-rom @/x.gba --save-state @/x.sav @/m.nds",
         1,
         "is the file of the GBA cartridge's save"},
        {"--screenshot over the GBA save's copy",
         {game, gba, Text("x.sav.bak", "the GBA save before")},
         "--gbaslot-rom @/x.gba --screenshot @/x.sav.bak @/m.nds",
         1,
         "is the file of the GBA cartridge's save copy"},
        {"--save-state over the card's save in --battery-dir",
         {game, save},
         "--battery-dir @ --save-state @/m.vlv @/m.nds",
         1,
         "is the file of the game's save"},
        {"--wav over the card's save copy",
         {game, save, Text("m.vlv.bak", "the save before")},
         "--battery-dir @ --wav @/m.vlv.bak @/m.nds",
         1,
         "is the file of the game's save copy"},
        {"--record-movie over the card's save not yet made",
         {game},
         "--battery-dir @ --record-movie @/m.vlv @/m.nds",
         1,
         "is the file of the game's save"},
        {"--save-state through a link to the card's save",
         {game, save, Link("state.vlt", "m.vlv")},
         "--battery-dir @ --save-state @/state.vlt @/m.nds",
         1,
         "is the file of the game's save"},
        {"--save-state over the save of the game named by its archive",
         {{"g.zip", MakeZip({{.name = "m.nds", .data = Game()}})}, save},
         "--battery-dir @ --save-state @/m.vlv @/g.zip",
         1,
         "is the file of the game's save"},
        {"--save-state over the save in the data folder",
         {game, Text("data/vexlora/Battery/m.vlv", "the game's save")},
         "--save-state @/data/vexlora/Battery/m.vlv @/m.nds",
         1,
         "is the file of the game's save",
         "@/data"},
        {"--wav over the script",
         {game, script},
         "--lua @/s.lua --wav @/s.lua @/m.nds",
         1,
         "is the file of --lua"},
        {"--screenshot over the script",
         {game, script},
         "--lua @/s.lua --screenshot @/s.lua @/m.nds",
         1,
         "is the file of --lua"},
        {"--record-movie over the second script",
         {game, script, Text("t.lua", "print('two')\n")},
         "--lua @/s.lua --lua @/t.lua --record-movie @/t.lua @/m.nds",
         1,
         "is the file of --lua"},
        {"--save-state beside the saves and the script",
         {game, gba, save, gbaSave, script},
         "--battery-dir @ --gbaslot-rom @/x.gba --lua @/s.lua --save-state @/m.vlt @/m.nds",
         0,
         ""},
    };
    for (const Row& row : rows)
        Check(row);
}

// A save the run cannot keep ends it with 7, every file as it was: the GBA cartridge's save whose
// ".bak" cannot be made (a folder there), and a ROM named like its own save, both while a script
// writes the cartridge's SRAM.
TEST_F(HeadlessRunnerTest, ASaveTheRunCannotKeepEndsWithSevenAndNothingIsLost) {
    const RowFile game{"m.nds", Game()}, gba{"x.gba", GbaRomImage()}, gbaSave = Text("x.sav", "the GBA save");
    const RowFile writes =
        Text("w.lua", "emu.registerafter(function() memory.writebyte(0x0A000010, 0x42) end)\n");
    const std::vector<Row> rows = {
        {"the GBA save's copy is a folder",
         {game, gba, gbaSave, writes, Text("x.sav.bak/kept", "a file in the folder")},
         "--gbaslot-rom @/x.gba --lua @/w.lua @/m.nds",
         7,
         "its copy \""},
        {"the GBA ROM is named like its save",
         {game, {"r.sav", GbaRomImage()}, writes},
         "--gbaslot-rom @/r.sav --lua @/w.lua @/m.nds",
         7,
         "is the file of the GBA cartridge ROM"},
    };
    for (const Row& row : rows)
        Check(row);
}

// No output may be another output of the run (the second writer would leave only its own file,
// also when neither is there yet) or one of the game's savestate slot files, which only a
// savestate may replace (a state saved as a slot's file is a save to that slot). A path both
// names the same is said once.
TEST_F(HeadlessRunnerTest, AnOutputThatIsAnotherOutputOrASlotFileIsRefused) {
    const RowFile game{"m.nds", Game()};
    const RowFile state = Text("x.vlt", "a state"), slot3 = Text("data/vexlora/States/m.vl3", "slot 3");
    const std::vector<Row> rows = {
        {"--screenshot over --wav, neither made yet",
         {game},
         "--wav @/x.wav --screenshot @/x.wav @/m.nds",
         1,
         "is the file of --wav: writing it would destroy it (see --help)"},
        {"--record-movie over --save-state",
         {game, state},
         "--save-state @/x.vlt --record-movie @/x.vlt @/m.nds",
         1,
         "is the file of --save-state: writing"},
        {"--record-movie over --wav by another name",
         {game, Link("y.vlm", "x.wav")},
         "--wav @/x.wav --record-movie @/y.vlm @/m.nds",
         1,
         "is the file of --wav '"},
        {"the movie's savestate over --save-state",
         {game, Text("r.vlt", "a state")},
         "--record-movie @/r.vlm --movie-from-state --save-state @/r.vlt @/m.nds",
         1,
         "the savestate of --record-movie"},
        {"--wav over savestate slot 3",
         {game, slot3},
         "--wav @/data/vexlora/States/m.vl3 @/m.nds",
         1,
         "is the file of savestate slot 3: writing",
         "@/data"},
        {"--screenshot over savestate slot 9 not made yet",
         {game, slot3},
         "--screenshot @/data/vexlora/States/m.vl9 @/m.nds",
         1,
         "is the file of savestate slot 9",
         "@/data"},
        {"--save-state as slot 5's file",
         {game, slot3},
         "--save-state @/data/vexlora/States/m.vl5 @/m.nds",
         0,
         "",
         "@/data"},
    };
    for (const Row& row : rows)
        Check(row);
}

// The script the run reads is never a save's ".bak": a script named "x.sav.bak" beside the GBA ROM
// keeps the cartridge's save unread and unwritten, and the run ends with 7.
TEST_F(HeadlessRunnerTest, AScriptInThePlaceOfASaveCopyIsKept) {
    Check({"the script is the GBA save's copy",
           {{"m.nds", Game()},
            {"x.gba", GbaRomImage()},
            Text("x.sav", "the GBA save"),
            Text("x.sav.bak", "emu.registerafter(function() memory.writebyte(0x0A000010, 0x42) end)\n")},
           "--gbaslot-rom @/x.gba --lua @/x.sav.bak @/m.nds",
           7,
           "is the file of a file the run reads"});
}
