#pragma once
// The rules of the cheat dialogs without their windows: the typed-character filters, reading and
// checking an internal cheat's value for its size, the Action Replay form of the write, the
// list's row texts, moving an entry, the code text of an Action Replay entry, and the steps and
// pages of the cheat search.
#include <string>
#include <vector>

#include "system/cheats.h"
#include "types.h"

extern const u32 CHEAT_SIZE_MASKS[4];

// Typed characters of the address field (hex digits; o/O become 0) and of the value fields
// (decimal digits, a minus only at the start); control keys pass. False: the key is swallowed.
bool CheatHexFilter(char& c);
bool CheatDecimalFilter(char& c, int selectionStart);
bool CheatIsControlKey(char c);

// A value text as the dialogs read it: a minus gives the 32-bit two's complement, a number
// past 4294967295 reads as 4294967295; a text whose second character is '-' is read from there.
u32 ReadCheatValueText(const std::string& text);
// OK of the internal cheat dialog: seven address digits, a value, and the value in the size's
// range (or a negative one whose complement fits half of it).
bool InternalCheatAcceptable(const std::string& addressText, const std::string& valueText, int sizeIndex);
// "%X%07X %08X" of the Action Replay write type, the address and the value.
std::string FormatArPreview(u32 address, u32 value, int sizeIndex);
// The value text after a paste (or a typed minus): the masked unsigned form, or empty when the
// text stays as it is.
std::string NormalizedValueText(const std::string& text, int sizeIndex);

struct CheatRowTexts {
    std::string address, value, description;
};
CheatRowTexts CheatRow(const CheatEntry& e);

// Drops entry source onto row target: the entry lands there and the rows between shift by one.
// False when either is outside the list or they are the same row.
bool MoveCheat(std::vector<CheatEntry>& entries, int source, int target);
// One "%08X %08X" line per code, each ended by "\r\n".
std::string FormatCodeText(const CheatEntry& e);

// The cheat search's choices and progress, kept for the whole run.
struct CheatSearchState {
    u8 method = 0; // 0 exact value, 1 comparison with the last step
    u8 size = 0;   // 0-3: 1-4 bytes
    u8 sign = 0;
    u8 comparison = 0; // CheatSearchCompare
    u32 exactValue = 0;
    u8 step = 0;
    u32 resultCount = 0;
};
enum CheatSearchPage : int { PAGE_NONE = 0, PAGE_OPTIONS, PAGE_VALUE, PAGE_WAIT, PAGE_COMPARE };
CheatSearchPage CheatSearchPageFor(const CheatSearchState& s);
// The Search button: starts the search at step 0, runs the step's search, moves on; the page to
// show now.
CheatSearchPage CheatSearchStep(CheatSearchState& s, CheatSearch& search);
void CheatSearchRestart(CheatSearchState& s, CheatSearch& search);
// A state past step 0 whose search data are gone (a game was loaded meanwhile) starts over.
void CheatSearchCheckData(CheatSearchState& s, const CheatSearch& search);
std::string CheatSearchRangeText(u8 sign, u8 size);
// The value page's text: true (and the value) when it fits the size.
bool CheatSearchReadValue(const std::string& text, u8 size, u32& value);
