/*
 * Stateless helpers that turn script paths, window titles and raw cartridge bytes into the text,
 * pixels or yes/no answers a window shows. Results depend on the arguments alone, apart from the
 * two functions that edit the caller's list or console text in place. The cartridge functions read
 * little-endian fields at fixed offsets. DecodeBannerIcon and BannerTitle check the buffer size
 * they are given, while FormatRomInfoField relies on the caller for a long enough header.
 */
#include "frontend/qt/tools/logic/tool_texts.h"

#include <cctype>
#include <cstdio>

// Entries are compared exactly, unlike in SameScriptPath, so another spelling of a listed path
// takes its own entry. A listed path moves to the front: C added to A, B, C gives C, A, B.
void AddRecentScript(std::array<std::string, RECENT_SCRIPT_COUNT>& list, const std::string& path,
                     bool keepOrder, bool resolves) {
    if (!resolves || path.empty()) return;
    for (int i = 0; i < RECENT_SCRIPT_COUNT; i++) {
        if (list[(size_t)i] != path) continue;
        if (i == 0 || keepOrder) return;
        for (int k = i; k > 0; k--)
            list[(size_t)k] = list[(size_t)k - 1];
        list[0] = path;
        return;
    }
    // With the order kept, a full list stays as it is and the new path is dropped.
    if (keepOrder) {
        for (std::string& e : list)
            if (e.empty()) {
                e = path;
                return;
            }
        return;
    }
    // Shifting from the end copies each entry before it is overwritten; the oldest one falls out.
    for (int k = RECENT_SCRIPT_COUNT - 1; k > 0; k--)
        list[(size_t)k] = list[(size_t)k - 1];
    list[0] = path;
}

// Each string has its own index because runs of separators may differ in length: "a//b" equals
// "A\b". A trailing separator counts, so "dir/" and "dir" differ.
bool SameScriptPath(const std::string& a, const std::string& b) {
    auto slash = [](char c) { return c == '/' || c == '\\'; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (slash(a[i]) && slash(b[j])) {
            while (i < a.size() && slash(a[i]))
                i++;
            while (j < b.size() && slash(b[j]))
                j++;
            continue;
        }
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[j])) return false;
        i++;
        j++;
    }
    return i == a.size() && j == b.size();
}

std::string ScriptWindowTitle(const std::string& shownPath) {
    const size_t p = shownPath.find_last_of("/\\");
    return p == std::string::npos ? shownPath : shownPath.substr(p + 1);
}

// Marking twice changes nothing: "a.lua" becomes "a.lua <BUSY>" and stays so, and clearing gives
// "a.lua" again.
std::string ScriptBusyTitle(const std::string& title, bool busy) {
    const size_t mark = title.find('<');
    if (busy) return mark == std::string::npos ? title + " <BUSY>" : title.substr(0, mark) + "<BUSY>";
    if (mark == std::string::npos) return title;
    // With the mark at 0, mark - 1 would wrap around and keep the whole title.
    return title.substr(0, mark == 0 ? 0 : mark - 1);
}

void TrimScriptConsole(std::string& text) {
    if (text.size() >= SCRIPT_CONSOLE_LIMIT) text.erase(0, text.size() / 2);
}

bool IsLuaScriptPath(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.size() - dot != 4) return false;
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = (char)std::tolower((unsigned char)c);
    return ext == ".lua";
}

std::string ScriptEditCaption(bool resolved, bool isLua, bool readOnly) {
    if (!resolved) return "Create";
    if (!isLua) return "Open";
    return readOnly ? "View" : "Edit";
}

// An unresolved path may still be edited if it is a .lua name outside an archive, as the script
// window then creates the file.
bool ScriptEditEnabled(bool resolved, bool isLua, const std::string& path) {
    return resolved || (isLua && path.find('|') == std::string::npos);
}

bool DecodeBannerIcon(const u8* banner, size_t bannerSize, u32 iconOffset, u32 romSize, u16 out[32 * 32]) {
    // The image holds at least a version-1 banner (0x840 bytes: the icon and six titles).
    if ((u64)iconOffset + 0x840 > romSize || bannerSize < 0x240) return false;
    // The bitmap has 4 bits per pixel and ends at 0x220, where 16 two-byte colours follow up to
    // 0x240, the least buffer size accepted above.
    const u8* bitmap = banner + 0x20;
    const u8* palette = banner + 0x220;
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            // Pixels lie in 8 x 8 tiles of 32 bytes, four tiles to a row. For x = 9, y = 10 that
            // is tile 5, row 2: 160 + 8 + 0 = byte 168, and the odd x takes its high half.
            const u8 b = bitmap[((y / 8) * 4 + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2];
            const int index = (x & 1) ? b >> 4 : b & 15;
            out[y * 32 + x] = (u16)(palette[index * 2] | (palette[index * 2 + 1] << 8));
        }
    return true;
}

std::u16string BannerTitle(const u8* banner, size_t bannerSize, int language) {
    std::u16string t;
    if (language < 0 || language > 5) return t;
    const size_t at = 0x240 + (size_t)language * 256;
    // A title ends at its first zero, after 79 characters or at the buffer's end, whichever comes
    // first.
    for (size_t i = 0; i < 79 && at + i * 2 + 1 < bannerSize; i++) {
        const char16_t c = (char16_t)(banner[at + i * 2] | (banner[at + i * 2 + 1] << 8));
        if (c == 0) break;
        t += c;
    }
    return t;
}

// Each field is four bytes long and the last starts at 0x80, so a header needs at least 0x84
// bytes.
const RomInfoField ROM_INFO_FIELDS[14] = {
    {0x20, "ARM9 binary ROM offset :", RomInfoField::HEX},
    {0x24, "ARM9 binary entry address :", RomInfoField::HEX},
    {0x28, "ARM9 binary start address :", RomInfoField::HEX},
    {0x2C, "ARM9 binary size :", RomInfoField::BYTES},
    {0x30, "ARM7 binary ROM offset :", RomInfoField::HEX},
    {0x34, "ARM7 binary entry address :", RomInfoField::HEX},
    {0x38, "ARM7 binary start address :", RomInfoField::HEX},
    {0x3C, "ARM7 binary size :", RomInfoField::BYTES},
    {0x40, "FNT ROM offset :", RomInfoField::HEX},
    {0x44, "FNT size :", RomInfoField::BYTES},
    {0x48, "FAT ROM offset :", RomInfoField::HEX},
    {0x4C, "FAT size :", RomInfoField::BYTES},
    {0x68, "Icon/title region ROM offset :", RomInfoField::HEX},
    {0x80, "Used ROM size :", RomInfoField::HEX},
};

std::string FormatRomInfoField(const RomInfoField& f, const u8* header) {
    const u8* p = header + f.offset;
    const u32 v = (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24);
    char text[32];
    if (f.kind == RomInfoField::HEX)
        std::snprintf(text, sizeof(text), "0x%08X", v);
    else
        std::snprintf(text, sizeof(text), "%i bytes", (int)v);
    return text;
}

std::string FormatChipSize(u8 capacity) {
    char text[32];
    // Capacity 7 gives 128 << 7 = 16384 kilobytes. The remainder keeps the shift count below 32,
    // beyond which the shift is undefined.
    std::snprintf(text, sizeof(text), "%i kilobytes", (int)(128u << (capacity % 32)));
    return text;
}

std::string FilePreviewText(const u8* bytes, size_t count) {
    std::string t(count, ' ');
    for (size_t i = 0; i < count; i++)
        if (bytes[i] >= 0x20 && bytes[i] < 0x80) t[i] = (char)bytes[i];
    return t;
}

// The end is exclusive: 0x1000 and 0x1200 give size 512.
std::string FilePositionText(u32 start, u32 end) {
    char text[64];
    std::snprintf(text, sizeof(text), "[%08X-%08X] size %u", start, end, end - start);
    return text;
}

// Counts separators from the back and cuts after the third: "/a/b/c/d.lua" becomes "b/c/d.lua".
std::string RecentScriptMenuText(const std::string& path) {
    int separators = 0;
    for (size_t i = path.size(); i-- > 0;)
        if ((path[i] == '/' || path[i] == '\\') && ++separators == 3) return path.substr(i + 1);
    return path;
}
