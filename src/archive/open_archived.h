#pragma once
// Opening a path that may be a plain file, an archive, or "archive|member" (nested too:
// "outer.zip|inner.7z|game.nds"): the physical path names a file to read directly, the member
// extracted to a registered temporary file when it lies in an archive.
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_file.h"

struct ArchiveMemberChoice {
    std::string displayName; // without the folder all entries share
    int memberIndex;
};

struct ArchiveMemberList {
    const ArchiveFile* file;
    std::vector<ArchiveMemberChoice> entries;
};

// Picks one of several candidates (a member index), or -1 for none; a front end with a window
// shows its chooser here.
using ArchiveChooser = std::function<int(const ArchiveFile&, const ArchiveMemberList&)>;

// An archive inside an archive inside ... at most this deep: one that holds itself ends here.
inline constexpr int ARCHIVE_MAX_NESTING = 8;

// What a game archive carries besides the game (texts, pictures, saves, cheats, scripts): passed
// over when the game is looked for.
const std::vector<std::string>& Archive_NonGameExtensions();
// Extensions without the dot; "gs*" matches every extension beginning "gs". Case is ignored.
bool Archive_MatchesIgnorePattern(const std::string& extension, const std::vector<std::string>& patterns);
// Members of a size above 0, ignored extensions passed over (all kept when that leaves none:
// ignoredUsed becomes false), sorted by name, the shared folder prefix removed.
ArchiveMemberList ArchiveMemberList_Build(const ArchiveFile& file, const std::vector<std::string>& ignore,
                                          bool& ignoredUsed);
// The member index: the single candidate when automatic choice is allowed, else the chooser's
// pick; -1 with why set when there is nothing to choose or no chooser.
int ChooseArchiveMember(const ArchiveFile& file, bool allowAutomatic, const std::vector<std::string>& ignore,
                        const ArchiveChooser& chooser, std::string* why);
// A name that would leave a folder it were extracted into: absolute, a drive, or a ".." part.
bool Archive_IsUnsafeMemberName(const std::string& name);
// The cartridge header's fixed fields: such a file is never taken for an archive.
bool Archive_HasRomHeader(const std::string& path);

// False with why set (a sentence to follow "cannot open '<source>': ") when nothing can be loaded.
bool OpenFileMaybeArchived(const std::string& source, std::string& logical, std::string& physical,
                           const std::string& category, const std::vector<std::string>& ignore,
                           const ArchiveChooser& chooser, std::string* why);

// The temporary folder members are extracted to, set up for this run: what an earlier run left
// there removed, this run's files removed at exit.
void Archive_StartTemporaryFiles();
// A game image path for the loader: a plain file that names no archive unchanged (the loader says
// what is wrong with it), else OpenFileMaybeArchived over the game's candidates.
bool Archive_ResolveGame(const std::string& given, std::string& logical, std::string& physical,
                         const ArchiveChooser& chooser, std::string& why);
