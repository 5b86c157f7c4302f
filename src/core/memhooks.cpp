#include "core/memhooks.h"

HookRegionSet hookRegions[3];
std::vector<u32> ReadWatchList;
std::vector<u32> WriteWatchList;

static MemHookRunner memHookRunner = nullptr;

void MemHook_SetRunner(MemHookRunner runner) {
    memHookRunner = runner;
}

void LuaHost_RunMemoryHooks(u32 addr, u32 size, int kind) {
    if (memHookRunner) memHookRunner(addr, size, kind);
}

MemDebugWatch memDebugWatch[2];
HookRegionSet scriptHookRegions[3];
static std::vector<MemHookIsland> debuggerRanges[3];

void MemHook_Publish(int kind) {
    const HookRegionSet& script = scriptHookRegions[kind];
    const std::vector<MemHookIsland>& debug = debuggerRanges[kind];
    HookRegionSet& s = hookRegions[kind];
    s.narrow = script.narrow;
    s.mid = script.mid;
    s.narrow.insert(s.narrow.end(), debug.begin(), debug.end());
    s.mid.insert(s.mid.end(), debug.begin(), debug.end());
    s.broad.clear();
    if (script.broad.empty() && debug.empty()) return;
    MemHookIsland all = script.broad.empty() ? debug[0] : script.broad[0];
    for (const MemHookIsland& r : debug) {
        if (r.start < all.start) all.start = r.start;
        if (r.end > all.end) all.end = r.end;
    }
    s.broad.push_back(all);
}

void MemHook_SetDebuggerRanges(int kind, const std::vector<MemHookIsland>& ranges) {
    debuggerRanges[kind] = ranges;
    MemHook_Publish(kind);
}
