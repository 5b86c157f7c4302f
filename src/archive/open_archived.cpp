/*
 * Turns a path that may name an archive, or a member inside one, into the path of a plain file
 * that can be read directly. Archive_ResolveGame settles the cases that need no extraction and
 * hands the rest to OpenFileMaybeArchived. That function peels off one archive level per loop
 * turn: it opens the file, picks a member by the '|' spec or through ChooseArchiveMember, extracts
 * it to a registered temporary file and examines that file in turn. Meanwhile the logical path
 * grows by one '|member' per level, and the physical path moves to the newest temporary file.
 */
#include "archive/open_archived.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "archive/temp_files.h"

namespace {
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // The casts matter: tolower is undefined for a negative char, and UTF-8 bytes from 0x80 up are
    // negative where char is signed.
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

std::string ExtensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    // A dot in a folder's name starts no extension: 'v1.2/game' has its dot before the slash and
    // gives an empty string, 'v1.2/game.nds' gives 'nds'.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return name.substr(dot + 1);
}

// Zip, 7-zip and RAR names come from the archive; a gzip member is named after our own path.
bool NamesFromArchive(const ArchiveFile& file) {
    return file.Type() != &ARCHIVE_TYPES[ARCHIVE_TYPE_GZ];
}

bool Unsafe(const ArchiveFile& file, const ArchiveMember& m) {
    return NamesFromArchive(file) && Archive_IsUnsafeMemberName(m.name);
}

void SetWhy(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// By the members' whole names, their folders kept: the names the user is asked for.
std::string CandidateNames(const ArchiveFile& file, const ArchiveMemberList& list) {
    std::string names;
    // displayName may have lost its folder, so the full name is fetched through memberIndex; it is
    // the spelling that a '|member' spec is compared with.
    for (const ArchiveMemberChoice& c : list.entries)
        names += (names.empty() ? "'" : ", '") + file.members[(size_t)c.memberIndex].name + "'";
    return names;
}

// Why an archive offers nothing to open: its members' names leave its folder, its files are
// empty, or it lists no file (a 7-zip or RAR archive's encrypted and unreadable members are not
// listed; a zip archive's are).
std::string NoCandidateReason(const ArchiveFile& file) {
    // This runs only when there are no candidates, so each member is either empty or unsafely
    // named. With unsafe at 0 and empty at 1 the archive has exactly one member, which is why
    // members[0] is the one to name.
    int unsafe = 0, empty = 0;
    // The conditional yields one of the two counters itself, which ++ then raises. An empty member
    // counts as empty even if its name is unsafe.
    for (const ArchiveMember& m : file.members)
        (m.size != 0 && Unsafe(file, m) ? unsafe : empty)++;
    std::string text;
    if (unsafe > 0)
        text = "the archive holds only members whose names leave its folder (.. or an absolute path)";
    else if (empty == 1)
        text = "the archive's only file, '" + file.members[0].name + "', is empty";
    else if (empty > 1)
        text = "every file in the archive is empty";
    else if (file.Type() == &ARCHIVE_TYPES[ARCHIVE_TYPE_ZIP] ||
             file.Type() == &ARCHIVE_TYPES[ARCHIVE_TYPE_GZ])
        text = "the archive holds no file";
    else
        text = "the archive holds no file that can be read (none, or only encrypted ones)";
    if (!file.ListError().empty()) text += " (" + file.ListError() + ")";
    return text;
}

bool IsFolder(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as one; a path that cannot be
    // examined does not.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

const std::vector<std::string>& Archive_NonGameExtensions() {
    static const std::vector<std::string> list = {
        "txt", "nfo", "htm", "html", "jpg",    "jpeg", "png", "bmp", "gif", "mp3", "wav", "lnk", "exe",
        "bat", "gmv", "gm2", "lua",  "luasav", "sav",  "srm", "brm", "cfg", "wch", "gs*", "vlt"};
    return list;
}

bool Archive_MatchesIgnorePattern(const std::string& extension, const std::vector<std::string>& patterns) {
    for (const std::string& p : patterns) {
        // Only the text before the first star is compared: for 'gs*' the star is at 2, so 'GS0'
        // matches by its first two letters and 'g' is too short. A lone '*' matches every
        // extension, the empty one included.
        const size_t star = p.find('*');
        if (star == std::string::npos) {
            if (EqualNoCase(extension, p)) return true;
        } else if (extension.size() >= star && EqualNoCase(extension.substr(0, star), p.substr(0, star))) {
            return true;
        }
    }
    return false;
}

bool Archive_IsUnsafeMemberName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
    // Any letter with a colon is refused, so 'C:game.nds' fails although no separator follows the
    // drive.
    if (name.size() >= 2 && name[1] == ':' && std::isalpha((unsigned char)name[0])) return true;
    size_t start = 0;
    // Both separators split on every platform, and a part must equal '..' exactly: 'a\../b' is
    // refused, 'a..b/c' passes. When no separator is left, start becomes size + 1 and the loop
    // ends.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

bool Archive_HasRomHeader(const std::string& path) {
    if (!Archive_IsRegularFile(path)) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    u8 h[512];
    // A file shorter than 512 bytes cannot hold the fields checked below, so a short read means no
    // header.
    const bool whole = std::fread(h, 1, sizeof(h), f) == sizeof(h);
    std::fclose(f);
    if (!whole) return false;
    // Put together byte by byte, so the host's byte order plays no part: 00 40 00 00 gives 0x4000.
    const u32 headerSize = (u32)h[0x84] | (u32)h[0x85] << 8 | (u32)h[0x86] << 16 | (u32)h[0x87] << 24;
    const u16 logoCrc = (u16)(h[0x15C] | h[0x15D] << 8);
    return headerSize == 0x4000 && h[0xC0] == 0x24 && logoCrc == 0xCF56;
}

ArchiveMemberList ArchiveMemberList_Build(const ArchiveFile& file, const std::vector<std::string>& ignore,
                                          bool& ignoredUsed) {
    // The list points at file and does not copy it, so it must not outlive it.
    ArchiveMemberList list{&file, {}};
    ignoredUsed = !ignore.empty();
    // The first pass leaves out ignored extensions. If nothing remains, ignoredUsed turns false
    // and the second pass takes them in: an archive holding only 'readme.txt' still offers it.
    // Without patterns the first pass is already complete, and the loop breaks after it.
    for (int pass = 0; pass < 2 && list.entries.empty(); pass++) {
        for (int i = 0; i < file.Count(); i++) {
            const ArchiveMember& m = file.members[(size_t)i];
            // This test holds in both passes, so the fallback never brings back an empty or
            // unsafely named member.
            if (m.size == 0 || Unsafe(file, m)) continue;
            if (pass == 0 && ignoredUsed && Archive_MatchesIgnorePattern(ExtensionOf(m.name), ignore))
                continue;
            list.entries.push_back({m.name, i});
        }
        if (list.entries.empty() && pass == 0 && ignoredUsed)
            ignoredUsed = false;
        else
            break;
    }
    // The first entry's folder is cut only if every entry begins with it: 'a/x.nds' and 'a/y.nds'
    // become 'x.nds' and 'y.nds', but 'a/x.nds' and 'b/y.nds' stay whole.
    while (!list.entries.empty()) {
        const std::string& first = list.entries[0].displayName;
        const size_t sep = first.find_last_of("/\\");
        if (sep == std::string::npos) break;
        // This has to be a copy: the erase below changes the very string that first refers to.
        const std::string prefix = first.substr(0, sep + 1);
        bool shared = true;
        for (const ArchiveMemberChoice& c : list.entries)
            if (c.displayName.compare(0, prefix.size(), prefix) != 0) shared = false;
        if (!shared) break;
        for (ArchiveMemberChoice& c : list.entries)
            c.displayName.erase(0, prefix.size());
    }
    std::sort(list.entries.begin(), list.entries.end(),
              [](const ArchiveMemberChoice& a, const ArchiveMemberChoice& b) {
                  // Equal names fall back to archive order, because std::sort alone does not keep
                  // equal entries in place.
                  return a.displayName != b.displayName ? a.displayName < b.displayName
                                                        : a.memberIndex < b.memberIndex;
              });
    return list;
}

int ChooseArchiveMember(const ArchiveFile& file, bool allowAutomatic, const std::vector<std::string>& ignore,
                        const ArchiveChooser& chooser, std::string* why) {
    bool ignoredUsed = false;
    const ArchiveMemberList list = ArchiveMemberList_Build(file, ignore, ignoredUsed);
    if (list.entries.empty()) {
        SetWhy(why, NoCandidateReason(file));
        return -1;
    }
    // A lone candidate is taken unasked only if it passed the ignore patterns or there were none.
    // One that came in through the fallback, such as a single text file, has to be confirmed or
    // named.
    if (list.entries.size() == 1 && allowAutomatic && (ignoredUsed || ignore.empty()))
        return list.entries[0].memberIndex;
    if (chooser) {
        // The chooser must return a memberIndex, not a position in list.entries: the result goes
        // back as it is and later indexes file.members.
        const int chosen = chooser(file, list);
        if (chosen < 0) SetWhy(why, "no member was chosen");
        return chosen;
    }
    SetWhy(why, "the archive holds " +
                    std::string(list.entries.size() == 1 ? "the candidate " : "several candidates: ") +
                    CandidateNames(file, list) + "; name one as 'archive|member'");
    return -1;
}

bool OpenFileMaybeArchived(const std::string& source, std::string& logical, std::string& physical,
                           const std::string& category, const std::vector<std::string>& ignore,
                           const ArchiveChooser& chooser, std::string* why) {
    logical = physical = source;
    std::string spec;
    // A file whose own name holds a bar is that file, and so is the archive part of
    // "archive|member" when it does.
    size_t bar = source.find('|');
    if (Archive_IsRegularFile(source)) bar = std::string::npos;
    // The first bar whose left side is an existing file wins: for 'x|y.zip|m' with a file
    // 'x|y.zip', the try with 'x' fails and the second bar splits. If none fits, the first bar
    // stays.
    for (size_t b = bar; b != std::string::npos; b = source.find('|', b + 1))
        if (Archive_IsRegularFile(source.substr(0, b))) {
            bar = b;
            break;
        }
    if (bar != std::string::npos) {
        logical = physical = source.substr(0, bar);
        spec = source.substr(bar + 1);
    }
    std::string ownTemp; // the temporary file of the level before, deleted once read
    // Every failing return goes through here, so the previous level's temporary file is released.
    // On success the last one is kept, since physical names it.
    auto fail = [&](const std::string& text) {
        SetWhy(why, text);
        if (!ownTemp.empty()) TempFiles_Release(ownTemp);
        return false;
    };
    for (int depth = 0;; depth++) {
        if (!Archive_IsRegularFile(physical))
            return fail(depth == 0 ? "it does not exist or is not a regular file"
                                   : "the extracted member cannot be opened");
        if (Archive_HasRomHeader(physical)) return true;
        const ArchiveFile file = ArchiveFile_Open(physical);
        if (!file.IsArchive()) {
            if (file.Count() > 0) return true;
            return fail(file.ListError().empty() ? "the file cannot be read" : file.ListError());
        }
        // depth counts the members extracted so far. With a limit of 8, the eighth extracted
        // member may still be a game, but if it is an archive the search ends here.
        if (depth >= ARCHIVE_MAX_NESTING)
            return fail("archives are nested more than " + std::to_string(ARCHIVE_MAX_NESTING) +
                        " levels deep");
        // An error that still left some members listed does not stop the search; only an empty
        // listing does.
        if (file.Count() == 0 && !file.ListError().empty())
            return fail("it is an unreadable " + std::string(file.Noun()) + ": " + file.ListError());
        int chosen = -1;
        bool missing = false;
        if (!spec.empty()) {
            const size_t bar = spec.find('|');
            const std::string want = spec.substr(0, bar);
            // Each level uses up one part of the spec: 'inner.7z|game.nds' looks for 'inner.7z'
            // here and leaves 'game.nds' for the next turn.
            spec = bar == std::string::npos ? std::string() : spec.substr(bar + 1);
            // Of several members with the same name the first wins. Empty ones are passed over, as
            // extracting 0 bytes counts as failure below.
            for (int i = 0; i < file.Count() && chosen < 0; i++)
                if (file.members[(size_t)i].size != 0 && EqualNoCase(file.members[(size_t)i].name, want))
                    chosen = i;
            if (chosen >= 0 && Unsafe(file, file.members[(size_t)chosen]))
                return fail("the member '" + want + "' has a name that leaves the archive's folder");
            if (chosen < 0) {
                missing = true;
                // The rest of the spec described the inside of the member that was not found, so
                // it must not be applied to whatever is picked instead.
                spec.clear();
                if (!chooser)
                    return fail("the " + std::string(file.Noun()) + " has no member '" + want + "'");
            }
        }
        std::string chooseWhy;
        // After a missing name automatic choice is off, so a lone candidate is not silently opened
        // in place of the one asked for.
        if (chosen < 0) chosen = ChooseArchiveMember(file, !missing, ignore, chooser, &chooseWhy);
        if (chosen < 0) return fail(chooseWhy);
        const ArchiveMember& member = file.members[(size_t)chosen];
        std::string tempWhy;
        if (TempFiles_Folder(&tempWhy).empty()) return fail(tempWhy);
        const TempFileRecord temp = TempFiles_CreateRegistered(category, ExtensionOf(member.name));
        if (temp.path.empty())
            return fail("no temporary file could be created in '" + TempFiles_Folder() + "'");
        std::string extractWhy;
        if (ArchiveFile_ExtractToFile(file, chosen, temp.path, &extractWhy) == 0) {
            // ownTemp does not hold this file yet, so fail would release only the older one.
            TempFiles_Release(temp.path);
            return fail("cannot extract '" + member.name +
                        "': " + (extractWhy.empty() ? std::string("the member is empty") : extractWhy));
        }
        // The previous temporary file was the archive just read from, so it can go only after the
        // extraction.
        if (!ownTemp.empty()) TempFiles_Release(ownTemp);
        ownTemp = temp.path;
        physical = temp.path;
        logical += "|" + Archive_Utf16ToUtf8(member.wideName);
    }
}

void Archive_StartTemporaryFiles() {
    Archive_BuildTypeFilter();
    TempFiles_CleanupStale();
    // Exit handlers run only on a normal exit; what a crash leaves behind is left to the stale
    // cleanup of a later run.
    std::atexit(TempFiles_ReleaseAll);
}

bool Archive_ResolveGame(const std::string& given, std::string& logical, std::string& physical,
                         const ArchiveChooser& chooser, std::string& why) {
    logical = physical = given;
    // This must come first: a folder is no regular file and would otherwise be passed on to the
    // loader as a success.
    if (IsFolder(given)) {
        why = "it is a folder, not a file";
        return false;
    }
    if (given.find('|') == std::string::npos || Archive_IsRegularFile(given)) {
        // What is no archive goes to the loader, which says what is wrong with it.
        if (!Archive_IsRegularFile(given) || Archive_HasRomHeader(given)) return true;
        // Named as an archive of a kind without a reader (".tgz", ".bz2"); first bytes alone are
        // no proof, a game's title may begin like one.
        if (!Archive_TypeFromExtension(given)) {
            why = "it is an unsupported archive (zip, 7-zip, RAR and gzip archives are read)";
            return false;
        }
        const ArchiveType* type = nullptr;
        // If the kind cannot be determined, or the type has no extension of its own, the path
        // stays unchanged for the loader.
        if (Archive_IdentifyFile(given, type) || !type || !type->extension[0]) return true;
    }
    return OpenFileMaybeArchived(given, logical, physical, "rom", Archive_NonGameExtensions(), chooser, &why);
}
