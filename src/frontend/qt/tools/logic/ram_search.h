#pragma once
// RAM search: the candidate store over the ARM9's main RAM (first 4 MiB), ITCM and DTCM, the
// values at the last update and at the last search with a change counter per byte, the rows of
// the list for every item size and alignment, the comparisons and passes that remove candidates,
// the numbers the user types, and the undo copy. No window: the RAM search window drives it.
//
// Everything runs on the thread that runs the emulation loop, between frames, so nothing locks.
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "types.h"

constexpr u32 RAM_SEARCH_MAIN_SIZE = 0x400000;
constexpr u32 RAM_SEARCH_ITCM_SIZE = 0x8000;
constexpr u32 RAM_SEARCH_DTCM_SIZE = 0x4000;
constexpr u32 RAM_SEARCH_BYTES = RAM_SEARCH_MAIN_SIZE + RAM_SEARCH_ITCM_SIZE + RAM_SEARCH_DTCM_SIZE;
// Four spare bytes take the reads past the last block's end.
constexpr u32 RAM_SEARCH_SNAPSHOT = RAM_SEARCH_BYTES + 4;
constexpr u32 RAM_SEARCH_DTCM_HOME = 0x027C0000;
// Undo keeps no copy of lists this long.
constexpr size_t RAM_SEARCH_UNDO_REGION_LIMIT = 10000;

struct SearchRegion {
    u32 address = 0; // ARM9 address of the first byte (DTCM regions at the DTCM's home page)
    u32 size = 0;
    const u8* memory = nullptr;
    bool followsDtcm = false;
    u32 offset = 0; // into the snapshot arrays
    u32 firstItem = 0;
};
using SearchRegionList = std::list<SearchRegion>;

// The search settings, one character each as the window keeps them.
struct RamSearchSettings {
    char size = 'b';      // b w d
    char type = 's';      // s u h
    char compareTo = 's'; // r previous, s specific value, a specific address, n number of changes
    char op = '=';        // < > l(<=) m(>=) = ! d(different by) %(modulo)
    bool aligned = true;
    u32 Bytes() const { return size == 'd' ? 4 : (size == 'w' ? 2 : 1); }
    u32 Step() const { return aligned && size != 'b' ? Bytes() : 1; }
    bool Signed() const { return type == 's'; }
};

// The numbers of the edit boxes, as text.
struct RamSearchEntries {
    std::string value, address, changes, differentBy, modulo;
};

enum RamSearchUndo : int { UNDO_NONE = 0, UNDO_CAN_UNDO = 1, UNDO_CAN_REDO = 2, UNDO_LOST = -1 };

class RamSearch final {
  public:
    RamSearch();

    RamSearchSettings settings;
    // Validated numbers: the compare value (value, address or count) and the operand.
    u32 compareValue = 0;
    u32 operand = 0;
    bool paramsValid = false;

    // Reads the memory blocks the search walks; tests point them at their own bytes.
    void SetMemory(const u8* mainRam, const u8* itcm, const u8* dtcm) {
        blocks[0] = mainRam;
        blocks[1] = itcm;
        blocks[2] = dtcm;
    }
    void SetDtcmBase(u32 base) { dtcmBase = base & ~0x3FFFu; }
    u32 DtcmBase() const { return dtcmBase; }

    // A new search (every byte a candidate, previous = current = memory, counters zero).
    void Reset();
    // Reset after dropping the undo copy and copying the current values to the previous ones.
    void ResetAll();
    // Reads the memory into the current values and counts the changes.
    void UpdateValues();
    // Rebuilds the item table for the settings' step; the item count.
    s32 Recount();
    s32 ItemCount() {
        if (itemsStale) Recount();
        return itemCount;
    }
    size_t RegionCount() const { return regions.size(); }
    SearchRegionList& Regions() { return regions; }
    bool copyPrevious = true;

    // The rows under the current settings.
    u32 ItemAddress(s32 i);
    u32 ItemOffset(s32 i);
    u32 CurrentValue(s32 i);  // sign-extended for the signed type
    u32 PreviousValue(s32 i); // likewise
    u16 ChangeCount(s32 i);
    s32 AddressToItem(u32 address);
    void ClearChangeCounts();

    // Removes [address, address + length) from the region under it: 0 nothing overlapped, 1 the
    // region shrank, 2 it was split or deleted (it then refers to the region now in its place).
    int RemoveRange(SearchRegionList::iterator& it, u32 address, u32 length);
    // Removes the candidates of the given rows (increasing order); progress gets 0-100.
    void Eliminate(const std::vector<s32>& rows);

    // Reads an edit box's text: a decimal number (signed for the signed type), or hexadecimal
    // with 0x, $ or any letter a-f; leading minus signs negate, one plus is skipped, o/O is 0.
    bool ReadEnteredNumber(const std::string& text, bool forceHex, u32& out) const;
    bool ValidateParams(const RamSearchEntries& entries);
    // One search pass with the settings and validated numbers; the number of items removed.
    s32 RunPass();
    // True when the row passes the comparison (or the parameters are not valid).
    bool WouldKeep(s32 row);

    // The undo copy.
    int undoState = UNDO_NONE;
    void SaveUndo();
    // Swaps the candidates with the undo copy (or restores a long list, then nothing to redo).
    void Undo();

    // The window's title for a progress percentage (0: none).
    static std::string Title(s32 count, s32 regions, int percent);

    // Snapshot arrays, for the list's previous/current cells and tests.
    const u8* Current() const { return current.get(); }
    const u8* Previous() const { return previous.get(); }

  private:
    void BuildRegions();
    void BuildItemTable(u32 step);
    const SearchRegion* RegionOf(s32 i);
    u32 ValueAt(const u8* array, u32 offset) const;
    friend struct RamSearchPass;

    const u8* blocks[3] = {};
    u32 dtcmBase = RAM_SEARCH_DTCM_HOME;
    std::unique_ptr<u8[]> previous, current;
    std::unique_ptr<u16[]> counters;
    std::vector<const SearchRegion*> itemTable;
    SearchRegionList regions, undoCopy;
    s32 itemCount = 0;
    bool itemsStale = true;
    u32 itemsStep = 1;
};
