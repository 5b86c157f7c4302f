#pragma once
// The cheat list of the running game: internal cheats (one write of 1-4 bytes), Action Replay
// programs and Codebreaker entries (kept and saved, never applied), read from and written to
// the game's ".vlc" file, applied by the frame loop.
#include <string>
#include <vector>
#include "cheats/cheat_search.h"
#include "types.h"

enum CheatKind : int { CHEAT_KIND_INTERNAL = 0, CHEAT_KIND_ACTION_REPLAY = 1, CHEAT_KIND_CODEBREAKER = 2 };
constexpr u8 CHEAT_TYPE_UNSET = 0xFF;
constexpr u32 CHEAT_MAX_PAIRS = 1024;
constexpr u32 CHEAT_MAX_DIGITS = CHEAT_MAX_PAIRS * 16;
constexpr u32 CHEAT_DESCRIPTION_MAX = 1023;

struct CheatEntry {
    u8 type = CHEAT_TYPE_UNSET;
    u8 enabled = 0;
    u32 codes[CHEAT_MAX_PAIRS][2] = {};
    std::string description;
    u32 count = 0;
    u8 size = 0; // internal cheats: write width - 1
};

class CheatList final {
  public:
    // Replaces the entries with the file's; false (list unchanged) when it cannot be read.
    bool Load();
    // Writes every entry with codes; false when the file could not be written (the old one kept).
    bool Save(std::string* error = nullptr);
    // Runs every enabled cheat of the kind; nothing while cheats are disabled.
    void Apply(int kind);
    void Clear() {
        entries.clear();
        changedMemory = false;
    }
    void SetFilePath(const std::string& path) { filePath = path; }
    const std::string& FilePath() const { return filePath; }
    size_t Count() const { return entries.size(); }
    const CheatEntry& At(size_t i) const { return entries[i]; }
    std::vector<CheatEntry>& Entries() { return entries; }

    // Typed code text into the entry's codes: hex digits ('O'/'o' read as '0'), everything else
    // dropped; false (entry unchanged) unless the digits make 1 to 1024 whole pairs.
    static bool ParseCodeText(const std::string& text, CheatEntry& entry);
    bool AddActionReplay(const std::string& text, const std::string& description, bool enabled);
    bool AddCodeBreaker(const std::string& text, const std::string& description, bool enabled);
    // size 0-3 (bytes - 1).
    void AddInternal(u8 size, u32 address, u32 value, const std::string& description, bool enabled);
    // One file line of an entry, and the parse of one (false for a line that is no cheat).
    static std::string FormatLine(const CheatEntry& e);
    static bool ParseLine(const std::string& line, CheatEntry& e, std::string& why);

    // A cheat wrote emulated main RAM since the flag was last cleared.
    bool ChangedMemory() const { return changedMemory; }
    void ClearChangedMemory() { changedMemory = false; }

  private:
    std::vector<CheatEntry> entries;
    std::string filePath;
    bool changedMemory = false;
};

extern CheatList* cheatList;
extern CheatSearch* cheatSearch;

// Runs one Action Replay entry; true when a write changed main RAM.
bool ActionReplay_Execute(const CheatEntry& entry);
