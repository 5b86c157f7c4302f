/*
 * Forwards the front ends' archive calls to the archive code unchanged, adding no checks or state
 * of its own.
 */
#include "system/archives.h"

void Archives_StartTemporaryFiles() {
    Archive_StartTemporaryFiles();
}

bool Archives_ResolveGame(const std::string& given, std::string& logical, std::string& physical,
                          const ArchiveChooser& chooser, std::string& why) {
    return Archive_ResolveGame(given, logical, physical, chooser, why);
}

bool Archives_OpenFile(const std::string& source, std::string& logical, std::string& physical,
                       const std::string& category, const std::vector<std::string>& ignore,
                       const ArchiveChooser& chooser, std::string& why) {
    // The callee takes a pointer for the reason; it is never null here, because why is a
    // reference.
    return OpenFileMaybeArchived(source, logical, physical, category, ignore, chooser, &why);
}
