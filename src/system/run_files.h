#pragma once
// The files a run names on its command line, and the check every front end makes before it
// writes one: an output that is one of the inputs (the same file through any link or second
// name) would be emptied before or while it is read.
#include <string>
#include <vector>

#include "utils/cmdline.h"

struct RunFile {
    const char* what; // "the game image", "--play-movie", ...
    std::string path; // empty: not given
};

// The inputs of the shared options: the game image, the movie played and its savestate, BIOS,
// firmware, databases, slot-2 files and the release list.
std::vector<RunFile> RunFiles_Inputs(const CmdLineOptions& o);
// false, with why, when output is one of inputs; "archive|member" stands for its archive.
bool RunFiles_CheckOutput(const RunFile& output, const std::vector<RunFile>& inputs, std::string& why);
