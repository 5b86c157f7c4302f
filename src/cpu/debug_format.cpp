#include <cstdio>
#include <cstring>

#include "cpu/debug_print.h"

// Kept apart from the guest-memory readers so tools can expand messages without the memory map.
namespace {
// Matches "%name%" at text[i]; on success advances i past it.
bool MatchToken(const std::string& text, size_t& i, const char* name) {
    const size_t n = std::strlen(name);
    if (text.compare(i, n, name) != 0) return false;
    i += n;
    return true;
}
} // namespace

std::string DebugFormatExpand(const std::string& text, const DebugFormatValues& values) {
    std::string out;
    out.reserve(text.size());
    char number[32];
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out.push_back(text[i++]);
            continue;
        }
        int reg = -1;
        if (MatchToken(text, i, "%sp%"))
            reg = 13;
        else if (MatchToken(text, i, "%lr%"))
            reg = 14;
        else if (MatchToken(text, i, "%pc%"))
            reg = 15;
        else if (text.compare(i, 2, "%r") == 0) {
            // %r0% .. %r15%
            size_t j = i + 2;
            int v = 0, digits = 0;
            while (j < text.size() && digits < 2 && text[j] >= '0' && text[j] <= '9') {
                v = v * 10 + (text[j] - '0');
                j++;
                digits++;
            }
            if (digits > 0 && v <= 15 && j < text.size() && text[j] == '%') {
                reg = v;
                i = j + 1;
            }
        }
        if (reg >= 0) {
            std::snprintf(number, sizeof(number), "%08X", values.registers[reg]);
            out += number;
        } else if (MatchToken(text, i, "%scanline%")) {
            std::snprintf(number, sizeof(number), "%d", values.scanline);
            out += number;
        } else if (MatchToken(text, i, "%frame%")) {
            std::snprintf(number, sizeof(number), "%d", values.frame);
            out += number;
        } else if (MatchToken(text, i, "%totalclks%")) {
            std::snprintf(number, sizeof(number), "%lld", static_cast<long long>(values.totalClocks));
            out += number;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}
