#pragma once
// The cheat list and cheat search as the console core sees them. Until the cheat subsystem
// is built the list is always empty: applying it writes nothing and loading finds no file.
#include <string>
#include "types.h"

enum CheatKind : int { CHEAT_KIND_INTERNAL = 0, CHEAT_KIND_ACTION_REPLAY = 1 };

class CheatList final {
  public:
    // Runs every enabled cheat of the kind; nothing while cheats are disabled.
    void Apply(int kind);
    void Clear();
    void SetFilePath(const std::string& path) { filePath = path; }
    const std::string& FilePath() const { return filePath; }
    bool Load();
    size_t Count() const { return 0; }

    // A cheat wrote emulated memory since the flag was last cleared.
    bool ChangedMemory() const { return changedMemory; }
    void ClearChangedMemory() { changedMemory = false; }

  private:
    std::string filePath;
    bool changedMemory = false;
};

class CheatSearch final {
  public:
    void Close() {}
};

extern CheatList* cheatList;
extern CheatSearch* cheatSearch;

// Action Replay interpreter for one code list run for processor procNum.
void ActionReplay_Execute(const u32* codes, u32 count, int procNum);
