#include "frontend/headless/game_archive.h"

#include <cstdlib>
#include <vector>

#include "archive/archive_types.h"
#include "archive/open_archived.h"
#include "archive/temp_files.h"

namespace {
// What a game archive carries besides the game: passed over when the runner looks for it.
const std::vector<std::string> NON_GAME_EXTENSIONS = {
    "txt", "nfo", "htm", "html", "jpg",    "jpeg", "png", "bmp", "gif", "mp3", "wav", "lnk", "exe",
    "bat", "gmv", "gm2", "lua",  "luasav", "sav",  "srm", "brm", "cfg", "wch", "gs*", "vlt"};
} // namespace

void GameArchive_StartTemporaryFiles() {
    Archive_BuildTypeFilter();
    TempFiles_CleanupStale();
    std::atexit(TempFiles_ReleaseAll);
}

bool GameArchive_Resolve(const std::string& given, std::string& logical, std::string& physical,
                         std::string& why) {
    // A plain path that names no archive goes to the loader unchanged, which says what is wrong.
    const ArchiveType* type = nullptr;
    if (given.find('|') == std::string::npos &&
        (!Archive_IsRegularFile(given) || Archive_IdentifyFile(given, type) || !type ||
         !type->extension[0])) {
        logical = physical = given;
        return true;
    }
    // No window to choose in: several candidates are an error that names them.
    return OpenFileMaybeArchived(given, logical, physical, "rom", NON_GAME_EXTENSIONS, nullptr, &why);
}
