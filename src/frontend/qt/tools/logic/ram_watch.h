#pragma once
// RAM watch: the list of at most 256 watched ARM9 addresses (size, display type, notes), their
// values read between frames, the text of each cell, the watch files (".wch") and the five most
// recent of them. No window: the RAM watch window and RAM search use it.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "types.h"

constexpr int WATCH_MAX = 256;
constexpr int RECENT_WATCH_COUNT = 5;
constexpr size_t WATCH_NOTES_TYPED_MAX = 79;
// A watch file is read only up to this size; a list of 256 watches with long notes is far below.
constexpr size_t WATCH_FILE_MAX = 4u << 20;
// Lines are read in pieces of at most this many characters, as the files have always been.
constexpr size_t WATCH_LINE_MAX = 1023;
extern const char* const WATCH_SEPARATOR_NOTES;

struct WatchEntry {
    u32 address = 0;
    char sizeCode = 'b'; // b w d, S separator
    char typeCode = 's'; // s u h f, S separator
    std::string notes;
    s32 cachedValue = 0;
    bool IsSeparator() const { return sizeCode == 'S'; }
};

class RamWatchList final {
  public:
    // The four bytes at an address as the ARM9 reads them (script hooks and read breakpoints
    // included); tests set their own.
    using ByteReader = std::function<void(u32 address, u8 out[4])>;
    RamWatchList();
    void SetReader(ByteReader r) { reader = std::move(r); }

    const std::vector<WatchEntry>& Watches() const { return list; }
    int Count() const { return (int)list.size(); }
    bool Full() const { return list.size() >= (size_t)WATCH_MAX; }

    // True unless a watch with the same address, size and type is listed (separators always).
    bool IsNewWatch(const WatchEntry& e) const;
    // Inserts at index (-1: the end); false (nothing changed) for a duplicate or a full list.
    bool InsertWatch(const WatchEntry& e, const std::string& notes, int index = -1);
    void RemoveWatch(int index);
    void Swap(int a, int b);
    void Clear();
    u32 ReadWatchValue(const WatchEntry& e) const;
    // Reads every value; the rows whose value changed.
    std::vector<int> Refresh();

    // The value column's text for the watch's cached value.
    static std::string FormatValue(const WatchEntry& e);
    // An address typed into the edit dialog: the last 8 characters, o/O as 0, hexadecimal read
    // unsigned; a top byte of FF is cleared.
    static u32 ParseAddressText(const std::string& text);
    // Whether those last 8 characters are there and all read as digits (the dialog refuses the
    // others, which would read as a part of the address or as 0).
    static bool AddressTextValid(const std::string& text);

    // The file's text for the list.
    std::string FormatFile() const;
    // Writes the list through a temporary file beside it; true and the changed flag cleared on
    // success, false (flag kept, the old file untouched) with the reason otherwise.
    bool WriteFile(const std::string& path, std::string& why);
    // Appends the file's watches (duplicates and those past 256 dropped); false with the reason
    // when it cannot be read. skipped counts the lines that held no watch.
    bool ReadFile(const std::string& path, std::string& why, int* skipped = nullptr);
    // The watches of a file's text, appended as ReadFile does; the lines that held no watch.
    int ReadText(const std::string& text);

    std::string currentWatchFile;
    bool watchesChanged = false;
    bool autoLoadWatches = false;
    bool saveWindowPosition = false;
    s32 windowX = 0, windowY = 0;

    // Entry 0 the newest; empty entries are free.
    std::array<std::string, RECENT_WATCH_COUNT> recent;
    void UpdateRecentWatches(const std::string& path);
    // After a recent file turned out to be missing: entry 0 emptied, then the old entry 1 made
    // the newest.
    void DropMissingRecent();

  private:
    std::vector<WatchEntry> list;
    ByteReader reader;
};

// The left edge of the watch window, width wide, beside its owner on a screen spanning
// [screenLeft, screenRight): right of the owner where it fits, else left of it, else over the
// owner's left edge, kept on the screen.
int RamWatch_PlaceX(int ownerLeft, int ownerWidth, int width, int screenLeft, int screenRight);
