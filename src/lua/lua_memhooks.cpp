#include "lua/lua_memhooks.h"

#include <algorithm>
#include <thread>

#include "lua/lua_host.h"

const char* const luaMemHookNames[LUA_MEMHOOK_KINDS] = {"MEMHOOK_WRITE",    "MEMHOOK_READ",
                                                        "MEMHOOK_EXEC",     "MEMHOOK_WRITE_SUB",
                                                        "MEMHOOK_READ_SUB", "MEMHOOK_EXEC_SUB"};

namespace {

HookRegionSet subRegions[3];
std::thread::id emulationThread;

void BuildList(std::vector<MemHookIsland>& list, const std::vector<u32>& sorted, u64 gap) {
    list.clear();
    for (u32 a : sorted) {
        if (list.empty()) {
            list.push_back({a, a + 1});
            continue;
        }
        MemHookIsland& cur = list.back();
        // end is kept as written: a range ending at 0xFFFFFFFF + 1 wraps to 0, which the test's
        // 32-bit arithmetic shares.
        const u64 end = cur.end == 0 ? 0x100000000ull : cur.end;
        if ((u64)a < end) continue;
        if ((u64)a - end > gap)
            list.push_back({a, a + 1});
        else
            cur.end = a + 1;
    }
}

// memory.register*(address, [size,] [cpuname,] func)
int RegisterHook(lua_State* L, int kind, u32 defaultSize) {
    if (lua_type(L, 2) == LUA_TSTRING)
        lua_remove(L, 2);
    else if (lua_type(L, 3) == LUA_TSTRING)
        lua_remove(L, 3);
    u32 address = (u32)luaL_checkinteger(L, 1);
    u32 size = defaultSize;
    int funcArg = 2;
    if (lua_type(L, 2) == LUA_TNUMBER) {
        s32 n = (s32)lua_tointeger(L, 2);
        if (n < 0) {
            address += (u32)n;
            n = -n;
        }
        size = (u32)n;
        funcArg = 3;
    }
    if (!lua_isnil(L, funcArg)) luaL_checktype(L, funcArg, LUA_TFUNCTION);
    lua_settop(L, funcArg);
    const bool isFunction = lua_isfunction(L, funcArg);
    lua_getfield(L, LUA_REGISTRYINDEX, luaMemHookNames[kind]);
    const int table = lua_gettop(L);
    s32 existing = 0;
    for (u32 i = 0; i < size; i++) {
        lua_pushinteger(L, (s32)(address + i));
        lua_rawget(L, table);
        if (lua_isfunction(L, -1)) existing++;
        lua_pop(L, 1);
    }
    for (u32 i = 0; i < size; i++) {
        lua_pushinteger(L, (s32)(address + i));
        lua_pushvalue(L, funcArg);
        lua_rawset(L, table);
    }
    if (LuaScriptContext* c = LuaHost_ContextOf(L)) {
        c->hookCount += (isFunction ? (s32)size : 0) - existing;
        if (c->hookCount < 0) c->hookCount = 0;
    }
    lua_settop(L, 0);
    LuaHost_RebuildHookRanges(kind);
    LuaHost_CheckScriptFinished(LuaHost_WindowIdOf(L), false);
    return 0;
}

} // namespace

void HookRegionSet_Build(HookRegionSet& set, std::vector<u32> addresses) {
    std::sort(addresses.begin(), addresses.end());
    BuildList(set.broad, addresses, ~0ull);
    BuildList(set.mid, addresses, 4096);
    BuildList(set.narrow, addresses, 0);
}

HookRegionSet& LuaHost_HookRegions(int kind) {
    return kind < 3 ? scriptHookRegions[kind] : subRegions[kind - 3];
}

void LuaHost_RebuildHookRanges(int kind) {
    std::vector<u32> addresses;
    for (auto& [id, c] : scriptContexts) {
        if (c->hookCount == 0 || !c->luaState) continue;
        lua_State* L = c->luaState;
        const int top = lua_gettop(L);
        lua_getfield(L, LUA_REGISTRYINDEX, luaMemHookNames[kind]);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                if (lua_isfunction(L, -1) && lua_type(L, -2) == LUA_TNUMBER)
                    addresses.push_back((u32)(s64)lua_tonumber(L, -2));
                lua_pop(L, 1);
            }
        }
        lua_settop(L, top);
    }
    HookRegionSet_Build(LuaHost_HookRegions(kind), std::move(addresses));
    if (kind < 3) MemHook_Publish(kind); // joined with the debugger's watched ranges
}

void LuaHost_RunScriptHooks(u32 address, u32 size, int kind) {
    if (std::this_thread::get_id() != emulationThread) return;
    for (auto& [id, c] : LuaHost_ContextsById()) {
        if (scriptContexts.find(id) == scriptContexts.end()) continue;
        if (c->hookCount == 0 || !c->luaState || c->stopRequested || !c->pendingError.empty()) continue;
        LuaRunningScope scope(c);
        lua_State* L = c->luaState;
        const int top = lua_gettop(L);
        lua_getfield(L, LUA_REGISTRYINDEX, luaMemHookNames[kind]);
        const int table = lua_gettop(L);
        for (u32 i = 0; i < size; i++) {
            lua_pushinteger(L, (s32)(address + i));
            lua_rawget(L, table);
            if (!lua_isfunction(L, -1)) {
                lua_pop(L, 1);
                continue;
            }
            lua_pushnumber(L, address);
            lua_pushnumber(L, size);
            const bool wasRunning = c->running;
            c->running = true;
            c->callbackDepth++;
            const int status = lua_pcall(L, 2, 0, 0);
            c->callbackDepth--;
            c->running = wasRunning;
            if (status != 0) LuaHost_ReportScriptError(L, *c, id, true);
            if (c->luaState) LuaHost_FinishIfIdle(*c, id);
            break;
        }
        if (c->luaState == L && !c->failed) lua_settop(L, top);
    }
}

void LuaHost_InstallMemoryHooks() {
    emulationThread = std::this_thread::get_id();
    MemHook_SetRunner(LuaHost_RunScriptHooks);
}

int LuaMemory_RegisterWrite(lua_State* L) {
    return RegisterHook(L, 0, 1);
}
int LuaMemory_RegisterRead(lua_State* L) {
    return RegisterHook(L, 1, 1);
}
int LuaMemory_RegisterExec(lua_State* L) {
    return RegisterHook(L, 2, 2);
}
