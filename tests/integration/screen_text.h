#pragma once
// Reads text back from a 256x192 RGBA5551 picture drawn with a known 8x8 font: windows of the
// picture are matched against the glyph shapes, and each character's ink colour is kept.
#include "types.h"

#include <string>
#include <unordered_map>
#include <vector>

struct ScreenChar {
    char ch = ' ';
    u16 color = 0; // ink colour without the opacity bit; 0 for blank cells
};

struct ScreenText {
    std::vector<std::vector<ScreenChar>> rows; // one per pixel line holding text, top first
    std::vector<int> rowY;                     // the top pixel line of each row
    std::string Line(size_t row) const;
    std::string Joined() const; // all non-blank lines joined by '\n'
    // True when some cell holds `text` with every character in `color`.
    bool Contains(const std::string& text, u16 color) const;
    // Number of cells whose ink colour is `color`.
    int CountColor(u16 color) const;
};

class GlyphFont {
  public:
    // 64 bytes a glyph, one byte a pixel; a pixel is ink when it differs from the glyph file's
    // most common value. charOf(index) names the character of each glyph ('\0': ignore).
    bool Load(const std::string& path, char (*charOf)(int), std::string* error);
    ScreenText Read(const u16* pixels) const;
    size_t GlyphCount() const { return glyphs.size(); }

  private:
    std::unordered_map<u64, char> glyphs;
};

char ArmwrestlerGlyphChar(int index);
char RockwrestlerGlyphChar(int index);
