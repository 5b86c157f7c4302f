/*
 * Holds the rules for cheat input, cheat lists and the cheat search, free of any widgets. Typed
 * numbers go through ReadCheatValueText and are then checked against or cut to CHEAT_SIZE_MASKS,
 * whose index is the size in bytes minus one. The search keeps its progress in CheatSearchState:
 * CheatSearchStep runs the search belonging to the current step and moves on, and
 * CheatSearchPageFor maps a step to its page.
 */
#include "frontend/qt/tools/logic/cheat_forms.h"

#include <cstdio>
#include <cstring>

const u32 CHEAT_SIZE_MASKS[4] = {0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};

bool CheatIsControlKey(char c) {
    // Ctrl+C, Backspace, Ctrl+V, Ctrl+X, Ctrl+Z.
    return c == 0x03 || c == 0x08 || c == 0x16 || c == 0x18 || c == 0x1A;
}

bool CheatHexFilter(char& c) {
    if (CheatIsControlKey(c)) return true;
    if (c == 'o' || c == 'O') c = '0';
    // strchr also finds the terminating zero, so a null character has to be excluded separately.
    return std::strchr("0123456789ABCDEFabcdef", c) != nullptr && c != '\0';
}

bool CheatDecimalFilter(char& c, int selectionStart) {
    if (CheatIsControlKey(c)) return true;
    if (c == '-') return selectionStart == 0;
    if (c == 'o' || c == 'O') c = '0';
    return c >= '0' && c <= '9';
}

u32 ReadCheatValueText(const std::string& text) {
    // When the second character is a minus sign, the first is skipped, so "5-12" reads as -12.
    // Reading stops at the first non-digit, and text without digits gives 0.
    size_t p = text.size() > 1 && text[1] == '-' ? 1 : 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
        p++;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
    u64 v = 0;
    bool saturated = false;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; p++) {
        v = v * 10 + (u64)(text[p] - '0');
        // Clamping inside the loop keeps the 64-bit value from overflowing however long the text
        // is. Saturated input returns 0xFFFFFFFF whatever its sign.
        if (v > 0xFFFFFFFFull) saturated = true, v = 0xFFFFFFFFull;
    }
    if (saturated) return 0xFFFFFFFF;
    return negative ? (u32)(0u - (u32)v) : (u32)v;
}

bool InternalCheatAcceptable(const std::string& addressText, const std::string& valueText, int sizeIndex) {
    if (sizeIndex < 0 || sizeIndex > 3 || addressText.size() < 7 || valueText.empty()) return false;
    const u32 mask = CHEAT_SIZE_MASKS[sizeIndex];
    const u32 v = ReadCheatValueText(valueText);
    // A negative number arrives as its two's complement, so ~v is its magnitude minus one. For one
    // byte, -128 gives ~v = 127, which is within 0xFF / 2, while -129 gives 128 and is refused.
    return v <= mask || (valueText[0] == '-' && ~v <= mask / 2);
}

std::string FormatArPreview(u32 address, u32 value, int sizeIndex) {
    // The leading digit is 2 for one byte, 1 for two and 0 for three or four. Address 0x02001234
    // with value 99 in one byte gives "22001234 00000063".
    const u32 type = sizeIndex == 0 ? 2 : (sizeIndex == 1 ? 1 : 0);
    char text[24];
    std::snprintf(text, sizeof(text), "%X%07X %08X", type, address & 0x0FFFFFFF, value);
    return text;
}

std::string NormalizedValueText(const std::string& text, int sizeIndex) {
    const u32 v = ReadCheatValueText(text) & CHEAT_SIZE_MASKS[sizeIndex & 3];
    const std::string shown = std::to_string(v);
    // An empty result means the text is already in normal form. For one byte, "-1" becomes "255"
    // and "007" becomes "7", while "255" gives the empty string.
    return shown == text ? std::string() : shown;
}

CheatRowTexts CheatRow(const CheatEntry& e) {
    CheatRowTexts r;
    r.description = e.description;
    if (e.type == CHEAT_KIND_INTERNAL) {
        char text[24];
        std::snprintf(text, sizeof(text), "0x0%07X", e.codes.empty() ? 0u : e.codes[0][0] & 0x0FFFFFFF);
        r.address = text;
        r.value = std::to_string(e.codes.empty() ? 0 : (s32)e.codes[0][1]);
    } else if (e.type == CHEAT_KIND_CODEBREAKER) {
        r.address = "Code";
        r.value = "breaker";
    } else {
        r.address = "Action";
        r.value = "Replay";
    }
    return r;
}

bool MoveCheat(std::vector<CheatEntry>& entries, int source, int target) {
    const int n = (int)entries.size();
    if (source < 0 || target < 0 || source >= n || target >= n || source == target) return false;
    // A copy goes in before the target's position (past it when moving down), then the source goes.
    const int insertAt = target > source ? target + 1 : target;
    // Moving index 0 to 2 in A B C D inserts at 3, giving A B C A D, and erasing index 0 leaves B
    // C A D. Moving up, the insertion shifts the source by one, hence source + 1 below.
    const CheatEntry moved = entries[(size_t)source];
    entries.insert(entries.begin() + insertAt, moved);
    entries.erase(entries.begin() + (insertAt <= source ? source + 1 : source));
    return true;
}

std::string FormatCodeText(const CheatEntry& e) {
    std::string out;
    char line[24];
    for (u32 i = 0; i < e.count && i < e.codes.size(); i++) {
        std::snprintf(line, sizeof(line), "%08X %08X\r\n", e.codes[i][0], e.codes[i][1]);
        out += line;
    }
    return out;
}

CheatSearchPage CheatSearchPageFor(const CheatSearchState& s) {
    static constexpr CheatSearchPage EXACT[4] = {PAGE_OPTIONS, PAGE_VALUE, PAGE_WAIT, PAGE_NONE};
    static constexpr CheatSearchPage COMPARE[4] = {PAGE_OPTIONS, PAGE_WAIT, PAGE_COMPARE, PAGE_WAIT};
    return (s.method ? COMPARE : EXACT)[s.step & 3];
}

// An exact search goes from step 0 to 1 and then stays at 1, searching on every further call. A
// comparison starts at 0, is set to 2 and stays there. The page is picked before the step is set
// back, so the caller sees the step just reached.
CheatSearchPage CheatSearchStep(CheatSearchState& s, CheatSearch& search) {
    if (s.step == 0 && !search.IsOpen()) search.Start(s.method, s.size, s.sign);
    if (s.method == 0 && s.step == 1) s.resultCount = search.FindExact(s.exactValue);
    if (s.method == 1 && s.step == 2) s.resultCount = search.CompareWithSnapshot(s.comparison);
    s.step++;
    // The page of the step just reached; the next opening goes on with the next search.
    const CheatSearchPage shown = CheatSearchPageFor(s);
    if (s.method == 0 && s.step == 2) s.step = 1;
    if (s.method == 1 && (s.step == 1 || s.step == 3)) s.step = 2;
    return shown;
}

// Keeps the chosen method, size and sign, unlike CheatSearchCheckData, which resets the whole
// state when the search was closed while steps were under way.
void CheatSearchRestart(CheatSearchState& s, CheatSearch& search) {
    search.Close();
    s.step = 0;
    s.resultCount = 0;
}

void CheatSearchCheckData(CheatSearchState& s, const CheatSearch& search) {
    if (s.step == 0 || search.IsOpen()) return;
    s = CheatSearchState{};
}

std::string CheatSearchRangeText(u8 sign, u8 size) {
    static const char* const UNSIGNED[4] = {"[0..255]", "[0..65535]", "[0..16777215]", "[0..4294967295]"};
    static const char* const SIGNED[4] = {"[-128..127]", "[-32768..32767]", "[-8388608..8388607]",
                                          "[-2147483648..2147483647]"};
    return (sign ? SIGNED : UNSIGNED)[size & 3];
}

// Leaves value untouched when it returns false, which happens for empty text or a number above the
// size's mask, such as 256 for one byte.
bool CheatSearchReadValue(const std::string& text, u8 size, u32& value) {
    if (text.empty()) return false;
    const u32 v = ReadCheatValueText(text);
    if (v > CHEAT_SIZE_MASKS[size & 3]) return false;
    value = v;
    return true;
}
