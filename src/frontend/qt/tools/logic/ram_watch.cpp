/*
 * Keeps a list of watched memory addresses, shows their values and stores the list as
 * tab-separated text. InsertWatch takes a first reading through reader, Refresh compares later
 * readings with that cached value and returns the rows that differ, and FormatValue works from the
 * cached value without touching memory. WriteFile saves what FormatFile builds, while ReadFile
 * hands the text to ReadText, which adds its rows through InsertWatch. The end handles recent file
 * paths and a window's place beside its owner.
 */
#include "frontend/qt/tools/logic/ram_watch.h"

#include <cctype>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug/memory_peek.h"

const char* const WATCH_SEPARATOR_NOTES = "----------------------------";

RamWatchList::RamWatchList() {
    reader = [](u32 address, u8 out[4]) { Debug_PeekRange(0, address, 4, out); };
}

// Address, size and type together make a watch unique; notes don't count. Separators may repeat.
bool RamWatchList::IsNewWatch(const WatchEntry& e) const {
    if (e.IsSeparator()) return true;
    for (const WatchEntry& w : list)
        if (w.address == e.address && w.sizeCode == e.sizeCode && w.typeCode == e.typeCode) return false;
    return true;
}

// Refuses duplicates and a full list; an index out of range appends. The value is read at once, so
// Refresh reports the row only after a real change. Loading a file comes through here too and
// raises watchesChanged.
bool RamWatchList::InsertWatch(const WatchEntry& e, const std::string& notes, int index) {
    if (!IsNewWatch(e) || Full()) return false;
    if (index < 0 || index > Count()) index = Count();
    WatchEntry w = e;
    w.notes = notes;
    w.cachedValue = (s32)ReadWatchValue(w);
    list.insert(list.begin() + index, w);
    watchesChanged = true;
    return true;
}

void RamWatchList::RemoveWatch(int index) {
    if (index < 0 || index >= Count()) return;
    list.erase(list.begin() + index);
}

void RamWatchList::Swap(int a, int b) {
    if (a < 0 || b < 0 || a >= Count() || b >= Count()) return;
    std::swap(list[(size_t)a], list[(size_t)b]);
}

void RamWatchList::Clear() {
    list.clear();
}

// The result is zero-extended, and FormatValue applies the sign later. Size codes other than b, w
// and d give 0.
u32 RamWatchList::ReadWatchValue(const WatchEntry& e) const {
    // Four bytes whatever the size, so a read breakpoint on any of them stops the game.
    u8 b[4] = {};
    reader(e.address, b);
    const u32 v = (u32)b[0] | ((u32)b[1] << 8) | ((u32)b[2] << 16) | ((u32)b[3] << 24);
    switch (e.sizeCode) {
    case 'b':
        return v & 0xFF;
    case 'w':
        return v & 0xFFFF;
    case 'd':
        return v;
    default:
        return 0;
    }
}

std::vector<int> RamWatchList::Refresh() {
    std::vector<int> changed;
    for (size_t i = 0; i < list.size(); i++) {
        const s32 v = (s32)ReadWatchValue(list[i]);
        if (v == list[i].cachedValue) continue;
        list[i].cachedValue = v;
        changed.push_back((int)i);
    }
    return changed;
}

// The casts cut the cached value to its size and give it its sign: a byte of 0xFF shows as -1, 255
// or FF for s, u and hexadecimal.
std::string RamWatchList::FormatValue(const WatchEntry& e) {
    char text[32];
    const s32 v = e.cachedValue;
    switch (e.typeCode) {
    case 's':
        if (e.sizeCode == 'w')
            std::snprintf(text, sizeof(text), "%d", (s32)(s16)v);
        else if (e.sizeCode == 'd')
            std::snprintf(text, sizeof(text), "%d", v);
        else
            std::snprintf(text, sizeof(text), "%d", (s32)(s8)v);
        break;
    case 'u':
        if (e.sizeCode == 'w')
            std::snprintf(text, sizeof(text), "%u", (u32)(u16)v);
        else if (e.sizeCode == 'd')
            std::snprintf(text, sizeof(text), "%u", (u32)v);
        else
            std::snprintf(text, sizeof(text), "%u", (u32)(u8)v);
        break;
    case 'f':
        // The factor is 1/4096, so the low 12 bits are the fraction: 0x1800 is 6144 and shows as
        // 1.500000.
        std::snprintf(text, sizeof(text), "%f", (double)((float)v * 0.000244140625f));
        break;
    default:
        if (e.sizeCode == 'w')
            std::snprintf(text, sizeof(text), "%04X", (u32)(u16)v);
        else if (e.sizeCode == 'd')
            std::snprintf(text, sizeof(text), "%08X", (u32)v);
        else
            std::snprintf(text, sizeof(text), "%02X", (u32)(u8)v);
        break;
    }
    return text;
}

// Only the last eight characters count, here and in ParseAddressText, so 0x02000000 passes because
// its prefix is cut off. The shorter 0x1234 keeps its x and fails.
bool RamWatchList::AddressTextValid(const std::string& typed) {
    const std::string t = typed.size() > 8 ? typed.substr(typed.size() - 8) : typed;
    if (t.empty()) return false;
    for (const char c : t)
        if (!std::isxdigit((unsigned char)c) && c != 'o' && c != 'O') return false;
    return true;
}

u32 RamWatchList::ParseAddressText(const std::string& typed) {
    std::string t = typed.size() > 8 ? typed.substr(typed.size() - 8) : typed;
    for (char& c : t)
        if (c == 'o' || c == 'O') c = '0';
    // Read unsigned: an address above 0x7FFFFFFF is an address like any other.
    u32 v = 0;
    for (char c : t) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        v = (v << 4) | (u32)d;
    }
    // A top byte of FF is dropped: FF001234 becomes 0x00001234.
    if ((v >> 24) == 0xFF) v &= 0x00FFFFFF;
    return v;
}

// The empty first line and the count on the second are what ReadText expects. Notes go last and
// are appended outside head, so their length isn't bound by that buffer.
std::string RamWatchList::FormatFile() const {
    std::string out = "\n" + std::to_string(list.size()) + "\n";
    char head[40];
    for (size_t i = 0; i < list.size(); i++) {
        const WatchEntry& w = list[i];
        std::snprintf(head, sizeof(head), "%05X\t%08X\t%c\t%c\t%d\t", (unsigned)i, w.address, w.sizeCode,
                      w.typeCode, 0);
        out += head;
        out += w.notes;
        out += '\n';
    }
    return out;
}

// Writes a temporary file beside the target and renames it over the old one, so a failed save
// leaves the old file as it was. The data are synced before the rename, so the new name doesn't
// appear ahead of its contents. watchesChanged is cleared only after success.
bool RamWatchList::WriteFile(const std::string& path, std::string& why) {
    const std::string text = FormatFile();
    const std::string temp = path + ".tmp" + std::to_string((long)getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        why = "cannot create '" + temp + "': " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const bool flushed = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    const bool closed = std::fclose(f) == 0;
    if (!written || !flushed || !closed) {
        why = "cannot write '" + path + "'";
        std::remove(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        why = "cannot replace '" + path + "': " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    watchesChanged = false;
    return true;
}

// Adds to the list without clearing it. Malformed rows don't make it fail; their number goes to
// skipped. The size is checked again while reading, since the file may grow after stat.
bool RamWatchList::ReadFile(const std::string& path, std::string& why, int* skipped) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "'" + path + "' is not a file that can be read";
        return false;
    }
    if ((u64)st.st_size > WATCH_FILE_MAX) {
        why = "'" + path + "' is too large for a watch file";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0 && text.size() <= WATCH_FILE_MAX)
        text.append(buf, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || text.size() > WATCH_FILE_MAX) {
        why = "cannot read '" + path + "'";
        return false;
    }
    const int bad = ReadText(text);
    if (skipped) *skipped = bad;
    return true;
}

// Skips the first line, takes the row count from the second and reads up to that many rows, fewer
// if the text ends early. The result counts malformed rows; duplicates and rows that no longer fit
// are dropped without being counted.
int RamWatchList::ReadText(const std::string& text) {
    // The lines as a 1024-byte line buffer reads them: a longer line comes in pieces.
    size_t pos = 0;
    auto nextLine = [&](std::string& line) {
        if (pos >= text.size()) return false;
        size_t end = text.find('\n', pos);
        size_t take = (end == std::string::npos ? text.size() : end + 1) - pos;
        if (take > WATCH_LINE_MAX) take = WATCH_LINE_MAX;
        line.assign(text, pos, take);
        pos += take;
        return true;
    };
    std::string line;
    if (!nextLine(line) || !nextLine(line)) return 0;
    const long count = std::strtol(line.c_str(), nullptr, 10);
    int bad = 0;
    for (long i = 0; i < count; i++) {
        bool got = false;
        while ((got = nextLine(line)) && line == "\n") {
        }
        if (!got) break;
        // A line piece holds no NUL: the scan below stops there otherwise.
        const std::string scan = line.substr(0, line.find('\0'));
        unsigned int address = 0;
        char size = 0, type = 0;
        int reserved = 0;
        // Skipped fields don't count, so a full row gives 4. Three are enough, as reserved isn't
        // used.
        const int fields =
            std::sscanf(scan.c_str(), "%*05X%*c%08X%*c%c%*c%c%*c%d", &address, &size, &type, &reserved);
        const bool sizeOk = size == 'b' || size == 'w' || size == 'd' || size == 'S';
        const bool typeOk = type == 's' || type == 'u' || type == 'h' || type == 'f' || type == 'S';
        const size_t tab = scan.rfind('\t');
        if (fields < 3 || !sizeOk || !typeOk || tab == std::string::npos) {
            bad++;
            continue;
        }
        std::string notes = scan.substr(tab + 1);
        if (!notes.empty() && notes.back() == '\n') notes.pop_back();
        WatchEntry e;
        e.address = address;
        e.sizeCode = size;
        e.typeCode = type;
        InsertWatch(e, notes, -1);
    }
    return bad;
}

// Moves path to the front: with A, B, C, choosing C gives C, A, B. An unknown path pushes the last
// entry out.
void RamWatchList::UpdateRecentWatches(const std::string& path) {
    int found = -1;
    for (int i = 0; i < RECENT_WATCH_COUNT; i++)
        if (!recent[(size_t)i].empty() && recent[(size_t)i] == path) {
            found = i;
            break;
        }
    const int last = found >= 0 ? found : RECENT_WATCH_COUNT - 1;
    for (int i = last; i > 0; i--)
        recent[(size_t)i] = recent[(size_t)i - 1];
    recent[0] = path;
}

void RamWatchList::DropMissingRecent() {
    recent[0].clear();
    // A copy is needed: the shift overwrites recent[1], and a reference to it would then put the
    // emptied entry back in front.
    const std::string next = recent[1];
    UpdateRecentWatches(next);
}

// Tries the owner's right side, then its left, then overlaps it. On a screen from 0 to 1920, an
// owner at 1000 of width 900 sends a 300-wide window to 700, since 1900 + 300 doesn't fit. The
// outer max keeps the left edge on screen even for a window wider than the screen.
int RamWatch_PlaceX(int ownerLeft, int ownerWidth, int width, int screenLeft, int screenRight) {
    const int right = ownerLeft + ownerWidth;
    if (right + width <= screenRight) return right;
    if (ownerLeft - width >= screenLeft) return ownerLeft - width;
    return std::max(screenLeft, std::min(ownerLeft, screenRight - width));
}
