#pragma once
// Game images and scripts inside archives, for the front ends: the member to take (asked of the
// chooser where several could be) is extracted to a temporary copy, its physical path, while the
// logical name is the one the game and its files go by.
#include <string>
#include <vector>

// ArchiveFile, ArchiveMemberList and ArchiveChooser, the chooser's view of an archive.
#include "archive/open_archived.h"

// Once before the first game: the temporary copies go at exit.
void Archives_StartTemporaryFiles();
// A game image or an archive holding one; false with why. No chooser: several are an error.
bool Archives_ResolveGame(const std::string& given, std::string& logical, std::string& physical,
                          const ArchiveChooser& chooser, std::string& why);
// A file of the category ("lua", ...) or an archive holding one, past the ignored extensions.
bool Archives_OpenFile(const std::string& source, std::string& logical, std::string& physical,
                       const std::string& category, const std::vector<std::string>& ignore,
                       const ArchiveChooser& chooser, std::string& why);
