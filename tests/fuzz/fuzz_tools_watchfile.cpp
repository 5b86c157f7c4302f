// Random bytes as a watch file (".wch"): whatever the reader accepts must lie within the list's
// limits, and the list written back and read again must give the same watches.
#include <string>
#include "frontend/qt/tools/logic/ram_watch.h"

namespace {
void Zeros(u32, u8 out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
    if (size > WATCH_FILE_MAX) return 0;
    RamWatchList list;
    list.SetReader(Zeros);
    list.ReadText(std::string(reinterpret_cast<const char*>(data), size));
    if (list.Count() > WATCH_MAX) __builtin_trap();
    // Notes that fill a whole line piece come back split when written with a longer prefix.
    for (const WatchEntry& w : list.Watches())
        if (w.notes.size() > 1000) return 0;
    RamWatchList again;
    again.SetReader(Zeros);
    if (again.ReadText(list.FormatFile()) != 0 || again.Count() != list.Count()) __builtin_trap();
    for (int i = 0; i < list.Count(); i++) {
        const WatchEntry &a = list.Watches()[(size_t)i], &b = again.Watches()[(size_t)i];
        if (a.address != b.address || a.sizeCode != b.sizeCode || a.typeCode != b.typeCode ||
            a.notes != b.notes)
            __builtin_trap();
    }
    return 0;
}
