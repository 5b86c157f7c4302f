#pragma once
// The files a run names on its command line, and the checks every front end makes before the
// console starts: each input can serve, and no output is one of the inputs (the same file through
// any link or second name, which would be emptied before or while it is read) or lands where it
// cannot be written.
#include <string>
#include <vector>

#include "utils/cmdline.h"

struct RunFile {
    const char* what; // "the game image", "--play-movie", ...
    std::string path; // empty: not given
    // A savestate: another savestate may be written over it (a state saved as slot 3's file is
    // a save to that slot), an output of any other kind not.
    bool savestate = false;
};

// What the checks refuse, as both front ends' exit codes: a command line that cannot be taken as
// written, a file that cannot serve.
enum : int { RUN_FILES_OK = 0, RUN_FILES_USAGE = 1, RUN_FILES_BAD_FILE = 2 };

// The inputs of the shared options: the game image, the movie played and its savestate, BIOS,
// firmware, databases, slot-2 files and the release list.
std::vector<RunFile> RunFiles_Inputs(const CmdLineOptions& o);
// The files the console keeps or reads for the game it runs, beside those a command line names:
// the game image, the BIOS and firmware files with the firmware's settings file, and the card's
// save (where the path settings put it for the game, and where it is open) and the GBA
// cartridge's save, each save with its ".bak" copy, and the game's ten savestate slot files
// (none of these folders made). No output may be one of them either.
std::vector<RunFile> RunFiles_OfConsole();
// false, with why, when output is one of inputs; "archive|member" stands for its archive. The
// path is named once when both names are the same.
bool RunFiles_CheckOutput(const RunFile& output, const std::vector<RunFile>& inputs, std::string& why);

// The shared options' inputs: both BIOS files or none, a firmware only beside them, and every
// BIOS, firmware, ROM database and slot-device file or folder one that can serve. RUN_FILES_OK,
// else RUN_FILES_USAGE or RUN_FILES_BAD_FILE with why ("cannot use the ARM9 BIOS 'b9': it does
// not exist").
int RunFiles_CheckInputs(const CmdLineOptions& o, std::string& why);

struct RunOutput {
    RunFile file;
    int code;      // the exit code when it cannot be written
    bool replaced; // written beside and renamed over the old file
};
// Every output before the first frame: one that is an input or another output gives
// RUN_FILES_USAGE (the second writer would destroy the first's file), one that
// cannot be written where it goes (its folder missing or not writable, a read-only file, a
// folder or a pipe in its place) its own code; why says which and why. RUN_FILES_OK otherwise.
int RunFiles_CheckOutputs(const std::vector<RunOutput>& outputs, const std::vector<RunFile>& inputs,
                          std::string& why);
