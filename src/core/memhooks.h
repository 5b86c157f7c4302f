#pragma once
// Script memory hooks and the debugger's watch lists, as the access path sees them.
#include <vector>
#include "types.h"

enum MemHookKind : int { MEMHOOK_WRITE = 0, MEMHOOK_READ = 1, MEMHOOK_EXEC = 2 };

struct MemHookIsland {
    u32 start;
    u32 end; // exclusive
};

// Built by the scripting host as scripts register hooks: broad's first island spans every
// hooked range, mid holds coarser merged islands, narrow the exact ranges.
struct HookRegionSet {
    std::vector<MemHookIsland> broad;
    std::vector<MemHookIsland> mid;
    std::vector<MemHookIsland> narrow;
};

extern HookRegionSet hookRegions[3];
extern std::vector<u32> ReadWatchList;
extern std::vector<u32> WriteWatchList;

// An attached debugger's watch on one processor's loads and stores (those of its instructions and
// BIOS services): called for such an access in a hooked range, with its size and kind.
struct MemDebugWatch {
    void (*access)(void* data, u32 addr, u32 size, int kind) = nullptr;
    void* data = nullptr;
};
extern MemDebugWatch memDebugWatch[2];
// hookRegions is the scripts' region sets (the scripting host builds them here, then publishes
// the kind) joined with the debugger's watched ranges. The debugger sets its ranges only while
// the processors are held: the access path reads the sets without a lock.
extern HookRegionSet scriptHookRegions[3];
void MemHook_Publish(int kind);
// The island of the bytes start..end-1 (end at most 2^32, kept as 0).
MemHookIsland MemHook_Island(u64 start, u64 end);
// One more script range, in the scripts' set and the joined one, until the next publish.
void MemHook_AddScriptRange(int kind, MemHookIsland range);
void MemHook_SetDebuggerRanges(int kind, const std::vector<MemHookIsland>& ranges);

// Runs the script functions registered for addr..addr+size-1 under the kind, through the runner
// the scripting host sets (nothing while none is set; the region sets are empty then).
void LuaHost_RunMemoryHooks(u32 addr, u32 size, int kind);
using MemHookRunner = void (*)(u32 addr, u32 size, int kind);
void MemHook_SetRunner(MemHookRunner runner);

// In 32-bit modular arithmetic (one range's start lies in the other), so that an island ending
// at 2^32 (end 0) and an access reaching past 0xFFFFFFFF count.
inline bool MemHook_Overlaps(const MemHookIsland& i, u32 addr, u32 size) {
    return addr - i.start < i.end - i.start || i.start - addr < size;
}

inline bool MemHook_OverlapsRange(const std::vector<MemHookIsland>& islands, u32 addr, u32 size) {
    for (const MemHookIsland& i : islands)
        if (MemHook_Overlaps(i, addr, size)) return true;
    return false;
}

VL_FORCEINLINE bool MemHook_RangeIsHooked(int kind, u32 addr, u32 size) {
    const HookRegionSet& s = hookRegions[kind];
    if (VL_LIKELY(s.broad.empty())) return false;
    if (!MemHook_Overlaps(s.broad[0], addr, size)) return false;
    return MemHook_OverlapsRange(s.mid, addr, size) && MemHook_OverlapsRange(s.narrow, addr, size);
}
