/*
 * Holds the state of a hex viewer apart from any widget: the region, the display mode, the
 * 256-byte page at view, the cursor and the digits typed so far. Keys, clicks, scrolling and the
 * address field each change that state, and a completed unit is written through the
 * MemRegion_Write functions. The start of a processor window is kept in the shared region list, so
 * moving it in one viewer affects the others. Address checks rely on unsigned differences, which
 * also catch values below the lower bound.
 */
#include "frontend/qt/tools/memory_view_model.h"

#include <cctype>

#include "frontend/qt/tools/memory_regions.h"

namespace {
constexpr u32 PAGE = 256;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
} // namespace

u32 MemoryViewModel::RegionStart() const {
    return MemRegion_Get(region).start;
}
u32 MemoryViewModel::RegionSize() const {
    return MemRegion_Get(region).size;
}

// For start 0x02000000 and 16 MB this is 0x02FFFF00. For a window at 0xFF000000 the sum wraps to
// 0, and subtracting 256 still gives the right 0xFFFFFF00.
u32 MemoryViewModel::LastViewAddress() const {
    // The page start, in steps of 16, whose 256 bytes end at the region's end.
    const u32 start = RegionStart(), size = RegionSize();
    const u32 lo = start & ~0xFFu;
    // A region smaller than a page would make the subtraction below reach before its start.
    if (size < PAGE) return lo;
    const u32 last = (start + size - PAGE) & ~0xFu;
    return last > lo ? last : lo;
}

void MemoryViewModel::Open(u32 regionIndex, u32 address) {
    region = regionIndex < MemoryRegionList().size() ? regionIndex : 0;
    // A viewer that opens puts both processor windows back at main RAM.
    MemoryRegionList()[MEMREGION_ARM9].start = 0x02000000;
    MemoryRegionList()[MEMREGION_ARM7].start = 0x02000000;
    // 0xFFFFFFFF stands for "no address given". This has to follow the reset above, since
    // RegionStart reads the shared list.
    if (address == 0xFFFFFFFF) address = RegionStart();
    mode = 0;
    cursorActive = true;
    cursor = address;
    ClearTyping();
    view = address & ~0xFu;
}

void MemoryViewModel::SelectRegion(u32 index) {
    if (index >= MemoryRegionList().size()) return;
    region = index;
    view = RegionStart();
    cursorActive = true;
    cursor = view;
    ClearTyping();
}

void MemoryViewModel::SelectMode(u32 displayMode) {
    mode = displayMode > 2 ? 2 : displayMode;
    cursorActive = true;
    ClearTyping();
}

// Refuses more than 8 characters or any non-hex one before changing anything. Empty text counts as
// address 0.
bool MemoryViewModel::Go(const std::string& text) {
    if (text.size() > 8) return false;
    u32 value = 0;
    for (char c : text) {
        const int d = HexValue(c);
        if (d < 0) return false;
        value = value << 4 | (u32)d;
    }
    // The window moves to the 16 MB block holding the address (0x04000130 gives 0x04000000). It
    // must move before the limits below are computed from it.
    if (region == MEMREGION_ARM9 || region == MEMREGION_ARM7)
        MemoryRegionList()[region].start = value & 0xFF000000u;
    const u32 lo = RegionStart() & ~0xFFu, last = LastViewAddress();
    u32 v = value & ~0xFu;
    if (v > last) v = last;
    if (v < lo) v = lo;
    view = v;
    cursorActive = true;
    // The cursor on the address asked for when it is on the page, else on the page's last row.
    cursor = value - v < PAGE ? value : v + 0xF0 + (value & 0xF);
    ClearTyping();
    return true;
}

// Returns false when the move would take the cursor or the page start out of the region. Home and
// End set their positions directly and then pass the same check with zero moves.
bool MemoryViewModel::PressKey(Key key, bool control) {
    const u32 start = RegionStart(), size = RegionSize();
    s64 cursorMove = 0, viewMove = 0;
    switch (key) {
    case KEY_PAGE_UP:
        cursorMove = viewMove = -(s64)PAGE;
        break;
    case KEY_PAGE_DOWN:
        cursorMove = viewMove = PAGE;
        break;
    case KEY_UP:
        cursorMove = -16;
        break;
    case KEY_DOWN:
        cursorMove = 16;
        break;
    case KEY_LEFT:
        cursorMove = -(s64)Unit();
        break;
    case KEY_RIGHT:
        cursorMove = Unit();
        break;
    case KEY_HOME:
        if (control) {
            view = cursor = start;
        } else {
            cursor = view;
        }
        ClearTyping();
        break;
    case KEY_END:
        if (control) {
            view = cursor = LastViewAddress();
        } else {
            cursor = view + PAGE - 1;
        }
        ClearTyping();
        break;
    }
    // A negative move becomes a large unsigned number, and the wrapping addition subtracts it.
    const u32 newCursor = cursor + (u32)cursorMove, newView = view + (u32)viewMove;
    if (newCursor - start >= size || newView - start >= size) return false;
    cursor = newCursor;
    view = newView;
    ClearTyping();
    // One row is enough: arrow keys move the cursor by at most 16, and page keys move cursor and
    // view together. Down from view + 0xF5 gives view + 0x105, so the view follows by 16.
    if (cursor < view) view -= 16;
    if (cursor - view >= PAGE) view += 16;
    return true;
}

MemoryViewModel::CharResult MemoryViewModel::TypeChar(char c) {
    const int d = HexValue(c);
    if (d < 0 || !cursorActive) return CHAR_REPAINT;
    // Checked on every digit, before the pending value changes, so a refused digit leaves no
    // trace.
    if (!MemRegion_IsEditable(region, cursor)) return CHAR_NOT_EDITABLE;
    // Digits enter from the right: 'A' then '5' makes 0xA5. Memory is untouched until the unit is
    // complete.
    pending = pending << 4 | (u32)d;
    if (++digits < UnitDigits()) return CHAR_REPAINT;
    if (mode == 0)
        MemRegion_Write8(region, cursor, (u8)pending);
    else if (mode == 1)
        MemRegion_Write16(region, cursor, (u16)pending);
    else
        MemRegion_Write32(region, cursor, pending);
    cursor += Unit();
    ClearTyping();
    // Zero here means the cursor ran past 0xFFFFFFFF, so it is switched off rather than continued
    // at address 0.
    if (cursor == 0) {
        cursorActive = false;
    } else if (cursor - view >= PAGE) {
        if (view + 16 > LastViewAddress())
            cursor -= Unit(); // the page cannot move on: the cursor stays on the unit written
        else
            view += 16;
    }
    return CHAR_REPAINT;
}

void MemoryViewModel::ScrollBy(Scroll request, u32 track) {
    const u32 start = RegionStart(), size = RegionSize();
    const u32 lo = start & ~0xFFu, hi = LastViewAddress();
    // With 64 bits, view 0xFFFFFF00 plus a page is 0x100000000 and gets clamped; in 32 bits it
    // would wrap to 0 and jump to the top.
    const u64 v = view;
    u64 next = v;
    switch (request) {
    case SCROLL_LINE_UP:
        next = v < (u64)lo + 16 ? lo : v - 16;
        break;
    case SCROLL_LINE_DOWN:
        next = v + 16 > hi ? hi : v + 16;
        break;
    case SCROLL_PAGE_UP:
        next = v < (u64)lo + PAGE ? lo : v - PAGE;
        break;
    case SCROLL_PAGE_DOWN:
        next = v + PAGE > hi ? hi : v + PAGE;
        break;
    case SCROLL_TRACK: {
        // The track position counts rows of 16 bytes from the region's start: 3 means start +
        // 0x30.
        const u64 target = (u64)start + (u64)track * 16;
        next = target > hi ? hi : (target < lo ? lo : target);
        break;
    }
    }
    view = (u32)next;
    (void)size;
    // Scrolling does not drag the cursor along. Once it lies above or below the page it is
    // switched off, and half-typed digits go with it.
    if (cursor - view >= PAGE) {
        cursorActive = false;
        cursor = 0;
        ClearTyping();
    }
}

// cx and cy are the size of a character cell. The cursor is dropped first and comes back only if
// the click hits a data cell, so clicks on the addresses, the heading or the text part switch it
// off.
void MemoryViewModel::Click(int x, int y, int cx, int cy) {
    cursorActive = false;
    cursor = 0;
    ClearTyping();
    if (cx <= 0 || cy <= 0 || x < 8 * cx + 5 || y < cy + 3) return;
    const int row = (y - cy - 3) / cy;
    if (row > 15) return;
    const int xp = x - 8 * cx - 5;
    int column = -1;
    // Each cell includes its trailing space: 3, 5 or 9 characters. With cx 8, x 140 gives xp 71
    // and (71 - 16) / 24 = column 2. The wider modes multiply by 2 or 4 to get a byte offset.
    if (mode == 0 && xp >= 2 * cx && xp < 50 * cx)
        column = (xp - 2 * cx) / (3 * cx);
    else if (mode == 1 && xp >= 6 * cx && xp < 46 * cx)
        column = 2 * ((xp - 6 * cx) / (5 * cx));
    else if (mode == 2 && xp >= 8 * cx && xp < 44 * cx)
        column = 4 * ((xp - 8 * cx) / (9 * cx));
    if (column < 0 || column > 15) return;
    cursorActive = true;
    cursor = view + 16 * (u32)row + (u32)column;
}

// Typed digits come first, dots fill the rest: "A." after one digit of a byte. This needs fewer
// digits than a full unit, which TypeChar ensures by clearing on completion.
std::string MemoryViewModel::PendingText() const {
    static const char* HEX = "0123456789ABCDEF";
    std::string s;
    for (u32 i = 0; i < digits; i++)
        s += HEX[(pending >> (4 * (digits - 1 - i))) & 0xF];
    s.append(UnitDigits() - digits, '.');
    return s;
}

// Parsing stops at the first non-hex character: " 0x2000010 x" gives 0x02000010, and text without
// digits gives 0.
u32 ParseWatchAddress(const std::string& text) {
    size_t i = 0;
    // The cast matters because isspace is undefined for negative char values.
    while (i < text.size() && std::isspace((unsigned char)text[i]))
        i++;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    u64 value = 0;
    for (; i < text.size(); i++) {
        const int d = HexValue(text[i]);
        if (d < 0) break;
        value = value << 4 | (u64)d;
        // Tested after each digit, so even a very long number cannot overflow the 64-bit value; it
        // ends as 0xFFFFFFFF.
        if (value > 0xFFFFFFFFull) return 0xFFFFFFFF;
    }
    return (u32)value;
}
