#include "system/run_files.h"

#include <sys/stat.h>

#include "movie/movie.h"

namespace {
// The file a path names (through links), or none when nothing is there; "archive|member" names
// the archive.
bool FileId(const std::string& path, struct stat& st) {
    if (stat(path.c_str(), &st) == 0) return true;
    const size_t bar = path.find('|');
    return bar != std::string::npos && stat(path.substr(0, bar).c_str(), &st) == 0;
}
} // namespace

std::vector<RunFile> RunFiles_Inputs(const CmdLineOptions& o) {
    return {
        {"the game image", o.ndsFile},
        {"--play-movie", o.playMovie},
        {"the savestate of --play-movie", o.playMovie.empty() ? std::string() : Movie_StatePath(o.playMovie)},
        {"--bios-arm9", o.biosArm9},
        {"--bios-arm7", o.biosArm7},
        {"--firmware-path", o.firmwarePath},
        {"--save-db", o.saveDb},
        {"--gbaslot-rom", o.gbaSlotRom},
        {"--cflash-image", o.cflashImage},
        {"--trovix-import", o.trovixImport},
    };
}

bool RunFiles_CheckOutput(const RunFile& output, const std::vector<RunFile>& inputs, std::string& why) {
    struct stat out {
    }, in{};
    if (output.path.empty() || !FileId(output.path, out)) return true;
    for (const RunFile& r : inputs)
        if (!r.path.empty() && FileId(r.path, in) && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            why = std::string(output.what) + " '" + output.path + "' is the file of " + r.what + " '" +
                  r.path + "': writing it would destroy it";
            return false;
        }
    return true;
}
