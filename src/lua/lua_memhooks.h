#pragma once
// Script memory hooks: the memory library's registration functions, the range sets every access
// path tests (core/memhooks.h) and the run of the hook functions on a hit.
#include <vector>
#include "core/memhooks.h"
#include "lua/lua_api.h"

constexpr int LUA_MEMHOOK_KINDS = 6; // write, read, exec, and the three sub-processor kinds
extern const char* const luaMemHookNames[LUA_MEMHOOK_KINDS];

// Hooked bytes start..end-1 (end at most 2^32).
struct LuaHookRange {
    u64 start, end;
};
// The three lists from the hooked ranges (any order, overlaps allowed).
void HookRegionSet_Build(HookRegionSet& set, std::vector<LuaHookRange> ranges);
// The set the access paths test for a kind (the sub-processor kinds are tested by none).
HookRegionSet& LuaHost_HookRegions(int kind);
void LuaHost_RebuildHookRanges(int kind);
// Runs the hook functions of kind for an access; only on the thread that installed the host
// (the emulation thread), so that a state is never entered by two threads.
void LuaHost_RunScriptHooks(u32 address, u32 size, int kind);
// Installs the hook runner in the access paths; the calling thread becomes the emulation thread.
void LuaHost_InstallMemoryHooks();

int LuaMemory_RegisterWrite(lua_State* L);
int LuaMemory_RegisterRead(lua_State* L);
int LuaMemory_RegisterExec(lua_State* L);
