// Random bytes as a cheat file (".vlc"): every line through the line parser, and whatever it
// accepts written back and parsed again, which must give the same line.
#include <cstdio>
#include <string>
#include "cheats/cheats.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size > (1u << 18)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    static CheatEntry e, again;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string why;
        if (CheatList::ParseLine(text.substr(start, end - start), e, why)) {
            const std::string line = CheatList::FormatLine(e);
            if (!CheatList::ParseLine(line, again, why) || CheatList::FormatLine(again) != line) __builtin_trap();
        }
        start = end + 1;
    }
    return 0;
}
