/*
 * Recognises text in a picture by turning 8x8 pixel blocks into 64-bit masks and looking them up.
 * GlyphFont::Load fills the mask-to-character table from a font file, using one of the two
 * index-to-character functions at the end. GlyphFont::Read slides a window over the picture,
 * builds masks with the same bit order, and sorts the hits into the rows of a ScreenText, which
 * then answers the text and colour queries. Load must succeed before Read, since an empty table
 * matches nothing.
 */
#include "screen_text.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>

// A row past the end gives an empty string, so Line(0) also works on a picture without text.
// Leading blanks stay, which keeps string indexes equal to text columns.
std::string ScreenText::Line(size_t row) const {
    std::string s;
    if (row >= rows.size()) return s;
    for (const ScreenChar& c : rows[row])
        s += c.ch;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string ScreenText::Joined() const {
    std::string out;
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::string l = Line(r);
        if (l.empty()) continue;
        out += l;
        out += '\n';
    }
    return out;
}

// Spaces in the text match whatever colour the cell has, because blank cells store colour 0. The
// text must lie within one row.
bool ScreenText::Contains(const std::string& text, u16 color) const {
    for (const auto& row : rows) {
        // The sum on the left avoids the unsigned wrap that row.size() - text.size() would give
        // for a text longer than the row.
        for (size_t x = 0; x + text.size() <= row.size(); ++x) {
            bool match = true;
            for (size_t i = 0; i < text.size() && match; ++i)
                match = row[x + i].ch == text[i] && (text[i] == ' ' || row[x + i].color == (color & 0x7FFF));
            if (match) return true;
        }
    }
    return false;
}

int ScreenText::CountColor(u16 color) const {
    int n = 0;
    for (const auto& row : rows)
        for (const ScreenChar& c : row)
            n += c.ch != ' ' && c.color == (color & 0x7FFF);
    return n;
}

bool GlyphFont::Load(const std::string& path, char (*charOf)(int), std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    const std::vector<u8> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (data.size() < 64 || data.size() % 64 != 0) {
        if (error) *error = path + " is not a whole number of 64-byte glyphs";
        return false;
    }
    std::array<size_t, 256> hist{};
    for (u8 b : data)
        ++hist[b];
    u8 background = 0;
    // The background is taken over the whole file, not per glyph; on a tie the lower value stays.
    for (int v = 0; v < 256; ++v)
        if (hist[v] > hist[background]) background = static_cast<u8>(v);
    // The old table is dropped only after the file has passed its checks, so a failed load leaves
    // it as it was.
    glyphs.clear();
    for (size_t g = 0; g < data.size() / 64; ++g) {
        const char ch = charOf(static_cast<int>(g));
        if (ch == '\0' || ch == ' ') continue;
        // Bit i stands for pixel (i % 8, i / 8), so x = 3, y = 2 is bit 19. Read must number its
        // bits the same way.
        u64 mask = 0;
        for (int i = 0; i < 64; ++i)
            if (data[g * 64 + i] != background) mask |= u64(1) << i;
        if (mask != 0) glyphs.emplace(mask, ch); // first glyph of a shape wins
    }
    return true;
}

ScreenText GlyphFont::Read(const u16* pixels) const {
    // Text need not sit on one grid (headings and lines may be offset by a few pixels), so every
    // position is tried: an 8x8 window reads as a glyph when, taking one of its colours as the
    // background (text may sit on a box of its own colour, and a wide glyph can ink more than
    // half its cell), the other pixels form exactly that glyph. Matches are taken in raster
    // order; a later window overlapping an earlier match is skipped.
    struct Match {
        int x, y;
        char ch;
        u16 ink;
    };
    std::vector<Match> matches;
    std::vector<u8> taken(256 * 192, 0);
    for (int y0 = 0; y0 + 8 <= 192; ++y0) {
        for (int x0 = 0; x0 + 8 <= 256; ++x0) {
            if (taken[y0 * 256 + x0]) continue;
            u16 colors[64];
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    colors[y * 8 + x] = pixels[(y0 + y) * 256 + x0 + x] & 0x7FFF;
            // One colour means a blank window. Two or three are tried below, and n = 4 only marks
            // that a fourth was found.
            u16 distinct[3];
            int n = 0;
            for (int i = 0; i < 64 && n <= 3; ++i) {
                int k = 0;
                while (k < n && distinct[k] != colors[i])
                    ++k;
                if (k == n) {
                    if (n == 3) {
                        n = 4;
                        break;
                    }
                    distinct[n++] = colors[i];
                }
            }
            if (n < 2 || n > 3) continue;
            for (int c = 0; c < n; ++c) {
                u64 mask = 0;
                u16 ink = 0;
                for (int i = 0; i < 64; ++i)
                    if (colors[i] != distinct[c]) {
                        mask |= u64(1) << i;
                        if (ink == 0) ink = colors[i];
                    }
                auto it = glyphs.find(mask);
                if (it == glyphs.end()) continue;
                matches.push_back({x0, y0, it->second, ink});
                for (int y = y0; y < std::min(y0 + 8, 192); ++y)
                    for (int x = std::max(x0 - 7, 0); x < std::min(x0 + 8, 256); ++x)
                        taken[y * 256 + x] = 1;
                break;
            }
        }
    }

    ScreenText text;
    std::map<int, std::vector<const Match*>> byLine;
    for (const Match& m : matches)
        byLine[m.y].push_back(&m);
    for (auto& [y, line] : byLine) {
        std::sort(line.begin(), line.end(), [](const Match* a, const Match* b) { return a->x < b->x; });
        std::vector<ScreenChar> row;
        for (const Match* m : line) {
            // Rounds to the nearest text column: x = 11 gives 1, x = 13 gives 2. The gap before it
            // is filled with blank cells, which brings back the spaces that Load leaves out of the
            // table.
            const size_t col = static_cast<size_t>((m->x + 4) / 8);
            if (row.size() < col) row.resize(col);
            ScreenChar c;
            c.ch = m->ch;
            c.color = m->ink;
            if (row.size() == col)
                row.push_back(c);
            else
                row.back() = c;
        }
        text.rows.push_back(std::move(row));
        text.rowY.push_back(y);
    }
    return text;
}

// armwrestler's glyph order (read from the glyph shapes): digits at 11, capitals at 28.
char ArmwrestlerGlyphChar(int index) {
    static const char* const table = " +-(!*"                     // 0-5
                                     "\0\0\0\0"                   // 6-9: multi-letter shift names
                                     "/"                          // 10
                                     "0123456789"                 // 11-20
                                     ":r<=>?s"                    // 21-27
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZ" // 28-53
                                     "[#]d"                       // 54-57
                                     "n^";                        // 58-59
    constexpr int TABLE_LEN = 60;
    if (index >= 0 && index < TABLE_LEN) return table[index];
    if (index >= 60 && index <= 83) return static_cast<char>('a' + index - 60); // lowercase a-x
    return '\0';
}

// rockwrestler: tiles 0-15 are 0-9 and A-F, 16-31 symbols, then ASCII from tile 32.
char RockwrestlerGlyphChar(int index) {
    // Digits and A-F come up twice, so tiles 3 and 51 both give '3'; either drawing is then
    // recognised.
    if (index < 0) return '\0';
    if (index < 10) return static_cast<char>('0' + index);
    if (index < 16) return static_cast<char>('A' + index - 10);
    if (index < 32) return '\0';
    if (index < 127) return static_cast<char>(index);
    return '\0';
}
