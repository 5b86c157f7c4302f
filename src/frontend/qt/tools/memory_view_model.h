#pragma once
// What a memory viewer shows and how its keys, typed digits, scrolling and clicks move it: one
// page of 256 bytes of a region from the view address, a cursor on one unit (1, 2 or 4 bytes by
// display mode) and the hex digits typed into that unit so far. Free of widgets; the view box
// paints it and hands it the user's input.
#include <string>
#include "types.h"

class MemoryViewModel {
  public:
    enum Key { KEY_PAGE_UP, KEY_PAGE_DOWN, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END };
    enum Scroll { SCROLL_LINE_UP, SCROLL_LINE_DOWN, SCROLL_PAGE_UP, SCROLL_PAGE_DOWN, SCROLL_TRACK };
    enum CharResult { CHAR_REPAINT, CHAR_NOT_EDITABLE };

    // A new viewer on region at address (0xFFFFFFFF: the region's start), cursor on it.
    void Open(u32 regionIndex, u32 address);
    void SelectRegion(u32 index);
    void SelectMode(u32 displayMode);
    // The address box's text: up to 8 hex digits (empty is 0). False when a character is not one.
    bool Go(const std::string& text);
    // A navigation key; false when it changes nothing (no repaint).
    bool PressKey(Key key, bool control);
    CharResult TypeChar(char c);
    // track: the scroll bar's new position, for SCROLL_TRACK.
    void ScrollBy(Scroll request, u32 track = 0);
    // A click at client pixel (x, y), with the font's cell size.
    void Click(int x, int y, int cx, int cy);

    u32 Unit() const { return 1u << mode; }
    u32 UnitDigits() const { return 2u << mode; }
    u32 RegionStart() const;
    u32 RegionSize() const;
    // The scroll bar's position and its largest value, in rows of 16 bytes.
    u32 ScrollPosition() const { return (view - RegionStart()) / 16; }
    u32 ScrollMaximum() const { return (RegionSize() - 1) / 16; }
    // The last view address that still shows a whole page inside the region.
    u32 LastViewAddress() const;
    // The text of the cursor's cell while digits are typed ("1." for one digit in bytes mode).
    std::string PendingText() const;

    u32 region = 0;
    u32 view = 0;
    u32 mode = 0; // 0 bytes, 1 halfwords, 2 words
    bool cursorActive = false;
    u32 digits = 0;
    u32 cursor = 0;
    u32 pending = 0;

  private:
    void ClearTyping() { digits = 0, pending = 0; }
};

// The watch-address field of the memory viewer: blanks, an optional "0x", then hex digits up to
// the first other character, read unsigned (more than 32 bits give 0xFFFFFFFF).
u32 ParseWatchAddress(const std::string& text);
