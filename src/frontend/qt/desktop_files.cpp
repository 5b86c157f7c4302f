/*
 * Answers questions about paths before the desktop program acts on them: whether a game image or a
 * save can be used, where a script lies, what a dropped file is and what a recording is called.
 * The checks on disk open a file briefly and close it again, while the classification and the
 * recording name work on the text alone. No state is kept between calls.
 */
#include "frontend/qt/desktop_files.h"

#include <cctype>
#include <cstdio>
#include <strings.h>

#include "system/media.h"
#include "types.h"
#include "utils/files.h"
#include "utils/paths.h"

bool CheckGameImage(const std::string& path, std::string& why) {
    std::string ext = Path_GetExtension(path);
    for (char& c : ext)
        c = (char)std::tolower((unsigned char)c);
    // Archives and "archive|member" paths pass without being opened, so true does not vouch for a
    // header here.
    if (path.find('|') != std::string::npos || ext == ".zip" || ext == ".7z" || ext == ".rar" || ext == ".gz")
        return true;
    // A pipe or a device is refused without waiting on it.
    std::FILE* f = OpenRegularFile(path, ~0ull, why);
    if (!f) return false;
    // A .ds.gba image keeps the game card header behind its 512-byte GBA prefix, as the loader reads it.
    const bool dsGba = path.size() >= 6 && strcasecmp(path.c_str() + path.size() - 6, "ds.gba") == 0;
    u8 header[0x200] = {};
    // A failed seek counts as zero bytes read and ends in the "too short" refusal below.
    const size_t got =
        dsGba && std::fseek(f, 0x200, SEEK_SET) != 0 ? 0 : std::fread(header, 1, sizeof(header), f);
    // Checked here, before loading closes the running game.
    const long end = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    // -1 stands for an unknown size and skips the size check at the end. With the prefix, a
    // 1536-byte file counts as 1024.
    const long fileSize = end < 0 ? -1 : dsGba ? end - 0x200 : end;
    std::fclose(f);
    if (got < sizeof(header)) {
        why = "is too short to be a game image";
        return false;
    }
    if (Media_ValidateHeader(header) != 0) {
        why = "has an invalid game card header";
        return false;
    }
    if (fileSize >= 0 && !Media_BinariesInsideFile(header, (u64)fileSize, why)) return false;
    return true;
}

namespace {
bool Opens(const std::string& candidate) {
    const std::string file = candidate.substr(0, candidate.find('|'));
    std::string why;
    std::FILE* f = OpenRegularFile(file, ~0ull, why);
    if (!f) return false;
    std::fclose(f);
    return true;
}
} // namespace

std::string ResolveRelativePath(const std::string& path, const std::string& extraFolder) {
    if (path.empty() || path[0] == '/' || (path.size() > 1 && path[1] == ':')) return path;
    size_t i = 0;
    // "./ lua/a.lua" becomes "lua/a.lua"; "../a.lua" stays whole, as its first dot is followed by
    // another dot.
    while (i < path.size()) {
        const char c = path[i];
        if (c == '\\' || c == ' ') {
            i++;
        } else if (c == '.' && i + 1 < path.size() && (path[i + 1] == '/' || path[i + 1] == '\\')) {
            i += 2;
        } else {
            break;
        }
    }
    const std::string stripped = path.substr(i);
    if (Opens(stripped)) return stripped;
    if (!extraFolder.empty()) {
        const std::string under = Path_Join(extraFolder, stripped);
        if (Opens(under)) return under;
    }
    return stripped;
}

DroppedFile ClassifyDroppedFile(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/x.vl0/game" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return DroppedFile::GAME;
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = (char)std::tolower((unsigned char)c);
    if (ext == ".vlm") return DroppedFile::MOVIE;
    // The length test comes first, so ext[3] exists and ".vl10" is no savestate.
    if (ext.size() == 4 && ext.compare(0, 3, ".vl") == 0 &&
        (std::isdigit((unsigned char)ext[3]) || ext[3] == '-' || ext[3] == 't'))
        return DroppedFile::SAVESTATE;
    if (ext == ".lua") return DroppedFile::SCRIPT;
    if (ext == ".wch") return DroppedFile::WATCH_LIST;
    return DroppedFile::GAME;
}

std::string ProposedRecordingPath(const std::string& folder, const std::string& name, const char* extension) {
    constexpr size_t LIMIT = 256;
    std::string cut = name;
    // The comparison keeps the unsigned subtraction from wrapping: a folder of 250 leaves 6
    // characters of the name, one of 256 or more leaves none. The extension is not counted.
    if (folder.size() + cut.size() > LIMIT) cut.resize(folder.size() < LIMIT ? LIMIT - folder.size() : 0);
    return folder + cut + extension;
}

bool CheckBatteryFileAccess(const std::string& path) {
    // A save that opens for reading returns inside this block, so the create-and-remove probe
    // below does not touch it.
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        // "r+b" neither truncates nor creates: the save stays as it is.
        std::FILE* w = std::fopen(path.c_str(), "r+b");
        if (w) std::fclose(w);
        return w != nullptr;
    }
    std::FILE* made = std::fopen(path.c_str(), "wb");
    if (!made) return false;
    std::fclose(made);
    std::remove(path.c_str());
    return true;
}
