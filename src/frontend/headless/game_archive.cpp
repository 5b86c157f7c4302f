#include "frontend/headless/game_archive.h"

#include "system/archives.h"

void GameArchive_StartTemporaryFiles() {
    Archives_StartTemporaryFiles();
}

bool GameArchive_Resolve(const std::string& given, std::string& logical, std::string& physical,
                         std::string& why) {
    // No window to choose in: several candidates are an error that names them.
    return Archives_ResolveGame(given, logical, physical, nullptr, why);
}
