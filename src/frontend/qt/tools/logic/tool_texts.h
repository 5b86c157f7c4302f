#pragma once
// Rules of the script windows, the ROM information window and the cartridge file-system viewer
// that need no window: the recent-script list, script path comparison and titles, the console's
// trimming, the icon of the banner, the header fields as shown, the preview of a file's bytes.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "types.h"

constexpr int RECENT_SCRIPT_COUNT = 15;
constexpr size_t SCRIPT_CONSOLE_LIMIT = 250000;
constexpr int SCRIPT_WINDOW_MAX = 16;

// Puts path at the head of the list (keepOrder: into the first free entry, the order kept);
// nothing when resolves says the path does not resolve.
void AddRecentScript(std::array<std::string, RECENT_SCRIPT_COUNT>& list, const std::string& path,
                     bool keepOrder, bool resolves);
// Equal without regard to case, any run of '/' and '\' equal to any other run.
bool SameScriptPath(const std::string& a, const std::string& b);
// The part after the last '/' or '\'.
std::string ScriptWindowTitle(const std::string& shownPath);
// A script window's title with the busy mark ("<BUSY>" after a blank, or over the text from the
// first '<' on) or without it (cut before the blank in front of the first '<').
std::string ScriptBusyTitle(const std::string& title, bool busy);
// A recent script as the menu lists it: its last three path components (the whole path when it
// has fewer).
std::string RecentScriptMenuText(const std::string& path);
// The console's text before a print: a text of SCRIPT_CONSOLE_LIMIT characters or more loses its
// first half.
void TrimScriptConsole(std::string& text);
std::string ScriptEditCaption(bool resolved, bool isLua, bool readOnly);
bool ScriptEditEnabled(bool resolved, bool isLua, const std::string& path);
bool IsLuaScriptPath(const std::string& path);

// The banner's 32 x 32 icon as BGR555 pixels (row by row); false when the banner lies past the
// image's end (the window shows "No icon").
bool DecodeBannerIcon(const u8* banner, size_t bannerSize, u32 iconOffset, u32 romSize, u16 out[32 * 32]);
// Title n (0 Japanese .. 5 Spanish) of the banner, at most 79 characters, as UTF-16.
std::u16string BannerTitle(const u8* banner, size_t bannerSize, int language);

struct RomInfoField {
    int offset; // into the header
    const char* label;
    enum Kind { HEX, BYTES } kind;
};
extern const RomInfoField ROM_INFO_FIELDS[14];
std::string FormatRomInfoField(const RomInfoField& f, const u8* header);
std::string FormatChipSize(u8 capacity);

// A file's first bytes as the viewer's preview: control and high bytes as spaces.
std::string FilePreviewText(const u8* bytes, size_t count);
std::string FilePositionText(u32 start, u32 end);
