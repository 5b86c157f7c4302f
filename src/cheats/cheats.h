#pragma once
// The cheat list of the running game: internal cheats (one write of 1-4 bytes), Action Replay
// programs and Codebreaker entries (kept and saved, never applied), read from and written to
// the game's ".vlc" file, applied by the frame loop.
#include <array>
#include <string>
#include <vector>
#include "cheats/cheat_search.h"
#include "core/machine.h"
#include "types.h"

constexpr u8 CHEAT_TYPE_UNSET = 0xFF;
constexpr u32 CHEAT_MAX_PAIRS = 1024;
constexpr u32 CHEAT_MAX_DIGITS = CHEAT_MAX_PAIRS * 16;
constexpr u32 CHEAT_DESCRIPTION_MAX = 1023;
// A cheat file is read only up to these sizes: the longest line Save writes (1024 pairs with
// their commas and the longest description) fits with room to spare.
constexpr u32 CHEAT_LINE_MAX = 32 * 1024;
constexpr u64 CHEAT_FILE_MAX = 16ull * 1024 * 1024;
// The work of the Action Replay programs in one pass (a line run or skipped, a word or byte
// copied): per entry and for all entries of the pass. Fixed, so a movie replays the same.
constexpr u32 AR_ENTRY_OPERATIONS_MAX = 1u << 20;
constexpr u32 AR_PASS_OPERATIONS_MAX = 1u << 22;

struct CheatEntry {
    u8 type = CHEAT_TYPE_UNSET;
    u8 enabled = 0;
    // count pairs (at most CHEAT_MAX_PAIRS), each the address/command word and the value word.
    std::vector<std::array<u32, 2>> codes;
    std::string description;
    u32 count = 0;
    u8 size = 0; // internal cheats: write width - 1
};

class CheatList final {
  public:
    // Replaces the entries with the file's; false (list unchanged, error saying why) when it is
    // not a regular file of at most CHEAT_FILE_MAX bytes or cannot be read. A line longer than
    // CHEAT_LINE_MAX is skipped with a message, as other bad lines are; a file that has such
    // lines and no cheat is refused (naming the first), and Save then does not write over it.
    bool Load(std::string* error = nullptr);
    // Writes every entry with codes; false when the file could not be written (the old one kept).
    bool Save(std::string* error = nullptr);
    // Runs every enabled cheat of the kind; nothing while cheats are disabled.
    void Apply(int kind);
    void Clear() {
        entries.clear();
        changedMemory = false;
        reportedCut = false;
    }
    void SetFilePath(const std::string& path) {
        if (path != filePath) refused = false;
        filePath = path;
    }
    const std::string& FilePath() const { return filePath; }
    // The last Load refused the file (it holds no usable cheat).
    bool Refused() const { return refused; }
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
    bool reportedCut = false; // an Action Replay entry cut at its operation limit was logged
    bool refused = false;     // Load refused the file at filePath: Save leaves it as it is
};

extern CheatList* cheatList;
extern CheatSearch* cheatSearch;

// Runs one Action Replay entry; true when a write changed main RAM. The entry stops once it has
// used AR_ENTRY_OPERATIONS_MAX operations or the budget (if given: the operations left to the
// pass, lowered by those used); cut (if given) is set when it stopped so.
bool ActionReplay_Execute(const CheatEntry& entry, u32* budget = nullptr, bool* cut = nullptr);
