#pragma once
// Narrows down where in the first 4 MB of main RAM the game keeps a value: every byte starts as
// a candidate, and each pass keeps those equal to a number or changed against the last pass.
#include <memory>
#include "types.h"

enum CheatSearchSize : u32 {
    CHEAT_SEARCH_U8 = 0,
    CHEAT_SEARCH_U16 = 1,
    CHEAT_SEARCH_U24 = 2,
    CHEAT_SEARCH_U32 = 3
};
enum CheatSearchCompare : u32 {
    CHEAT_SEARCH_GREATER = 0,
    CHEAT_SEARCH_LESS = 1,
    CHEAT_SEARCH_EQUAL = 2,
    CHEAT_SEARCH_CHANGED = 3,
};
constexpr u32 CHEAT_SEARCH_RANGE = 0x400000;

class CheatSearch final {
  public:
    // false (nothing changed) while a search is open.
    bool Start(u8 kind, u8 size, u8 sign);
    u32 FindExact(u32 value);
    u32 CompareWithSnapshot(u32 comparison);
    u32 ResultCount() const { return count; }
    void ResetResults() { walk = 0; }
    // The next candidate's main RAM offset and current value; false past the last one.
    bool NextResult(u32& offset, u32& value);
    void Close();
    bool IsOpen() const { return candidates != nullptr; }

  private:
    template <u32 SIZE, typename Test> u32 Pass(Test test);
    template <typename Test> u32 PassOfSize(Test test);

    std::unique_ptr<u8[]> candidates; // one bit per byte of RAM
    std::unique_ptr<u8[]> snapshot;
    u32 count = 0, walk = 0;
    u8 kind = 0, size = 0, sign = 0;
};
