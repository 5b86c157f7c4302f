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
