// Random bytes as a cheat file (".vlc"): every line through the line parser, and whatever it
// accepts written back and parsed again, which must give the same line; then the bytes as a
// file through the list's reader (refused only when no line is a cheat), whose entries must lie
// inside the cheat limits, and each
// Action Replay entry run on the console's memory map with a small operation budget.
#include <cstdio>
#include <string>
#include "cheats/cheats.h"
#include "core/settings.h"
#include "fuzz/fuzz_temp.h"
#include "system/system.h"

namespace {
struct TempFile {
    std::string path = FuzzTempPath("cheats.vlc");
    ~TempFile() { std::remove(path.c_str()); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size > (1u << 18)) return 0;
    static const bool ready = [] {
        SetDefaultSettings();
        return InitSystem() == 0;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    bool anyCheat = false;
    static CheatEntry e, again;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string why;
        if (CheatList::ParseLine(text.substr(start, end - start), e, why)) {
            anyCheat |= end - start <= CHEAT_LINE_MAX; // a longer line the reader skips
            const std::string line = CheatList::FormatLine(e);
            if (!CheatList::ParseLine(line, again, why) || CheatList::FormatLine(again) != line)
                __builtin_trap();
        }
        start = end + 1;
    }

    static TempFile file;
    FILE* f = std::fopen(file.path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    CheatList list;
    list.SetFilePath(file.path);
    // A regular file within the bounds is always read, unless none of its lines is a cheat
    // (then it is refused, naming a line, and nothing is taken).
    std::string why;
    if (!list.Load(&why) && (!list.Refused() || anyCheat || why.find("line ") == std::string::npos))
        __builtin_trap();
    u32 budget = 4096;
    for (const CheatEntry& c : list.Entries()) {
        if (c.count == 0 || c.count > CHEAT_MAX_PAIRS || c.codes.size() != c.count ||
            c.description.size() > CHEAT_DESCRIPTION_MAX)
            __builtin_trap();
        if (ready && c.type == CHEAT_KIND_ACTION_REPLAY) ActionReplay_Execute(c, &budget);
    }
    return 0;
}
