/*
 * Joins the scripts' hook ranges with the debugger's into hookRegions, the set tested on memory
 * accesses. MemHook_Publish rebuilds one kind from its two sources, so direct edits to
 * scriptHookRegions stay unseen until then. Hook calls go through a runner and do nothing until
 * one is set.
 */
#include "core/memhooks.h"

#include <algorithm>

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

// The span of both islands (an end of 0 stands for 2^32).
static MemHookIsland Widened(MemHookIsland a, MemHookIsland b) {
    // Joining 0x100-0x200 with 0xFFFFFF00-0 compares ends 0x200 and 2^32; the larger is stored as
    // 0 again.
    const u64 aEnd = a.end ? a.end : 1ull << 32, bEnd = b.end ? b.end : 1ull << 32;
    return MemHook_Island(std::min(a.start, b.start), std::max(aEnd, bEnd));
}

void MemHook_Publish(int kind) {
    const HookRegionSet& script = scriptHookRegions[kind];
    const std::vector<MemHookIsland>& debug = debuggerRanges[kind];
    HookRegionSet& s = hookRegions[kind];
    s.narrow = script.narrow;
    s.mid = script.mid;
    // The debugger's ranges go into mid as well as narrow because MemHook_RangeIsHooked needs an
    // overlap at every level.
    s.narrow.insert(s.narrow.end(), debug.begin(), debug.end());
    s.mid.insert(s.mid.end(), debug.begin(), debug.end());
    s.broad.clear();
    if (script.broad.empty() && debug.empty()) return;
    s.broad.push_back(script.broad.empty() ? debug[0] : script.broad[0]);
    for (const MemHookIsland& r : debug)
        s.broad[0] = Widened(s.broad[0], r);
}

void MemHook_SetDebuggerRanges(int kind, const std::vector<MemHookIsland>& ranges) {
    debuggerRanges[kind] = ranges;
    MemHook_Publish(kind);
}

MemHookIsland MemHook_Island(u64 start, u64 end) {
    // The whole space has no [start, end) of 32 bits: the last byte is left out.
    if (end - start >= 1ull << 32) return {0, 0xFFFFFFFF};
    return {(u32)start, (u32)end};
}

void MemHook_AddScriptRange(int kind, MemHookIsland range) {
    // Updating both sets makes the range count at once, and a publish that copies the scripts' set
    // keeps it.
    for (HookRegionSet* s : {&scriptHookRegions[kind], &hookRegions[kind]}) {
        s->narrow.push_back(range);
        s->mid.push_back(range);
        if (s->broad.empty())
            s->broad.push_back(range);
        else
            s->broad[0] = Widened(s->broad[0], range);
    }
}
