/*
 * Keeps, for each script context and hook kind, a map of separate address spans to Lua function
 * references, and condenses the spans into region sets that the access paths test. A registration
 * cuts or replaces the spans it overlaps, then either widens the sets or has them rebuilt. On a
 * hit the runner looks the address up in the exact spans again, so a set that covers too much
 * costs a lookup but calls no wrong function. The installing thread is recorded first, because the
 * runner returns at once on another.
 */
#include "lua/lua_memhooks.h"

#include <algorithm>
#include <thread>

#include "lua/lua_host.h"

// The position is the kind number, and the text is the registry key of the table that holds the
// kind's function references.
const char* const luaMemHookNames[LUA_MEMHOOK_KINDS] = {"MEMHOOK_WRITE",    "MEMHOOK_READ",
                                                        "MEMHOOK_EXEC",     "MEMHOOK_WRITE_SUB",
                                                        "MEMHOOK_READ_SUB", "MEMHOOK_EXEC_SUB"};

namespace {

HookRegionSet subRegions[3];
std::thread::id emulationThread;

constexpr u64 ADDRESS_SPACE = 0x100000000ull;

// Registrations since a kind's sets were last built, and the ranges they were built from. A set
// is rebuilt once the changes outnumber its ranges, so that many registrations (hooks removing
// themselves one after the other among them) cost linear time; in between, a set grows by each
// added range and keeps removed ones: it may hold more than is hooked, never less.
size_t changesSinceBuild[LUA_MEMHOOK_KINDS];
size_t rangesAtBuild[LUA_MEMHOOK_KINDS];
// After a build from 10 ranges, 74 changes are absorbed and the 75th rebuilds.
constexpr size_t REBUILD_SLACK = 64;

// Needs the ranges sorted by start. With gap 0, 0x100..0x104 and 0x104..0x108 become one island,
// while a range starting at 0x109 opens a new one.
void BuildList(std::vector<MemHookIsland>& list, const std::vector<LuaHookRange>& sorted, u64 gap) {
    list.clear();
    u64 start = 0, end = 0;
    bool open = false;
    for (const LuaHookRange& r : sorted) {
        if (open && r.start <= end + gap) {
            // A later range may lie wholly inside the island, so its end must not shorten it.
            end = std::max(end, r.end);
            continue;
        }
        if (open) list.push_back(MemHook_Island(start, end));
        start = r.start;
        end = r.end;
        open = true;
    }
    if (open) list.push_back(MemHook_Island(start, end));
}

// Sets the bytes start..end-1 (end at most 2^32) of one kind to the function at index func (0:
// none); returns how many of them held one before.
u64 AssignRange(std::map<u32, LuaHookSpan>& spans, lua_State* L, int table, u64 start, u64 end, int func) {
    if (start >= end) return 0;
    u64 existing = 0;
    // The span before the first one past start is the only earlier one that can reach into the
    // range, as spans never overlap.
    auto it = spans.upper_bound((u32)start);
    if (it != spans.begin() && std::prev(it)->second.end > start) --it;
    while (it != spans.end() && it->first < end) {
        const u64 a = it->first, b = it->second.end;
        const int ref = it->second.ref;
        existing += std::min(b, end) - std::max(a, start);
        it = spans.erase(it);
        bool refUsed = false;
        if (a < start) {
            spans.emplace((u32)a, LuaHookSpan{start, ref});
            refUsed = true;
        }
        // Cutting 0x104..0x108 out of 0x100..0x110 leaves two spans. Each needs its own reference
        // to the function, since each is released separately later.
        if (b > end) {
            int right = ref;
            if (refUsed) {
                lua_rawgeti(L, table, ref);
                right = luaL_ref(L, table);
            }
            it = spans.emplace((u32)end, LuaHookSpan{b, right}).first;
            refUsed = true;
        }
        if (!refUsed) luaL_unref(L, table, ref);
    }
    // The loop has emptied the range, so this insertion cannot meet an existing key.
    if (func) {
        lua_pushvalue(L, func);
        spans.emplace((u32)start, LuaHookSpan{end, luaL_ref(L, table)});
    }
    return existing;
}

size_t LiveRanges(int kind) {
    size_t n = 0;
    for (const auto& [id, c] : scriptContexts)
        if (c->hookCount != 0 && c->luaState) n += c->hookSpans[kind].size();
    return n;
}

// A removal passes count 0: it counts as a change, but the sets stay wide until the next rebuild.
// When no live range is left the rebuild comes at once and empties them.
void NoteChange(int kind, const LuaHookRange* added, int count) {
    // The sub-processor kinds are tested by no access path: rebuilt at once.
    if (kind >= 3 || LiveRanges(kind) == 0 ||
        ++changesSinceBuild[kind] > rangesAtBuild[kind] + REBUILD_SLACK) {
        LuaHost_RebuildHookRanges(kind);
        return;
    }
    for (int i = 0; i < count; i++)
        MemHook_AddScriptRange(kind, MemHook_Island(added[i].start, added[i].end));
}

// The range of the access's first byte, in the order the access covers them (wrapping at 2^32),
// that holds a hook: its function's reference, or LUA_NOREF.
int FirstHookedRange(const std::map<u32, LuaHookSpan>& spans, u32 address, u32 size) {
    // A 4-byte access at 0xFFFFFFFE gives the pieces 0xFFFFFFFE..0x100000000 and 0..2.
    const u64 end = (u64)address + size;
    const u64 pieces[2][2] = {{address, std::min(end, ADDRESS_SPACE)},
                              {0, end > ADDRESS_SPACE ? end - ADDRESS_SPACE : 0}};
    for (const auto& [start, stop] : pieces) {
        if (start >= stop) continue;
        auto it = spans.upper_bound((u32)start);
        if (it != spans.begin() && std::prev(it)->second.end > start) return std::prev(it)->second.ref;
        if (it != spans.end() && it->first < stop) return it->second.ref;
    }
    return LUA_NOREF;
}

// memory.register*(address, [size,] [cpuname,] func)
int RegisterHook(lua_State* L, int kind, u32 defaultSize) {
    // The processor name is dropped without being used, which leaves address, optional size and
    // function in fixed places.
    if (lua_type(L, 2) == LUA_TSTRING)
        lua_remove(L, 2);
    else if (lua_type(L, 3) == LUA_TSTRING)
        lua_remove(L, 3);
    u32 address = (u32)luaL_checkinteger(L, 1);
    u32 size = defaultSize;
    int funcArg = 2;
    if (lua_type(L, 2) == LUA_TNUMBER) {
        const s32 n = (s32)lua_tointeger(L, 2);
        size = (u32)n;
        // A negative size counts back from the address: 0x1000 with -4 hooks 0xFFC..0x1000.
        if (n < 0) {
            address += (u32)n;
            size = 0u - (u32)n; // 2^31 for the most negative size
        }
        funcArg = 3;
    }
    // Nil unhooks the range; a missing argument is not nil and raises the type error.
    if (!lua_isnil(L, funcArg)) luaL_checktype(L, funcArg, LUA_TFUNCTION);
    lua_settop(L, funcArg);
    const bool isFunction = lua_isfunction(L, funcArg);
    LuaScriptContext* c = LuaHost_ContextOf(L);
    if (c && size != 0) {
        lua_getfield(L, LUA_REGISTRYINDEX, luaMemHookNames[kind]);
        const int table = lua_gettop(L);
        // A range past 0xFFFFFFFF goes on at 0.
        const u64 end = (u64)address + size;
        const LuaHookRange pieces[2] = {{address, std::min(end, ADDRESS_SPACE)},
                                        {0, end > ADDRESS_SPACE ? end - ADDRESS_SPACE : 0}};
        u64 existing = 0;
        for (const LuaHookRange& p : pieces)
            existing += AssignRange(c->hookSpans[kind], L, table, p.start, p.end, isFunction ? funcArg : 0);
        // The count is in bytes over all kinds: a 4-byte hook laid over 2 hooked bytes adds 2.
        c->hookCount += (isFunction ? (s64)size : 0) - (s64)existing;
        if (c->hookCount < 0) c->hookCount = 0;
        NoteChange(kind, pieces, !isFunction ? 0 : pieces[1].end > 0 ? 2 : 1);
    }
    lua_settop(L, 0);
    LuaHost_CheckScriptFinished(LuaHost_WindowIdOf(L), false);
    return 0;
}

} // namespace

void HookRegionSet_Build(HookRegionSet& set, std::vector<LuaHookRange> ranges) {
    std::sort(ranges.begin(), ranges.end(),
              [](const LuaHookRange& a, const LuaHookRange& b) { return a.start < b.start; });
    // The gap of 2^63-1 joins everything into one island, and adding it to an end of at most 2^32
    // cannot overflow.
    BuildList(set.broad, ranges, ~0ull >> 1);
    BuildList(set.mid, ranges, 4096);
    BuildList(set.narrow, ranges, 0);
}

HookRegionSet& LuaHost_HookRegions(int kind) {
    return kind < 3 ? scriptHookRegions[kind] : subRegions[kind - 3];
}

void LuaHost_RebuildHookRanges(int kind) {
    std::vector<LuaHookRange> ranges;
    for (auto& [id, c] : scriptContexts) {
        if (c->hookCount == 0 || !c->luaState) continue;
        for (const auto& [start, span] : c->hookSpans[kind])
            ranges.push_back({start, span.end});
    }
    changesSinceBuild[kind] = 0;
    // The size must be read before the vector is moved away below.
    rangesAtBuild[kind] = ranges.size();
    HookRegionSet_Build(LuaHost_HookRegions(kind), std::move(ranges));
    if (kind < 3) MemHook_Publish(kind); // joined with the debugger's watched ranges
}

void LuaHost_RunScriptHooks(u32 address, u32 size, int kind) {
    if (std::this_thread::get_id() != emulationThread) return;
    for (auto& [id, c] : LuaHost_ContextsById()) {
        // A hook run earlier in this loop could have removed the context, so its id is looked up
        // again.
        if (scriptContexts.find(id) == scriptContexts.end()) continue;
        if (c->hookCount == 0 || !c->luaState || c->stopRequested || !c->pendingError.empty()) continue;
        // At most one function runs per context: with hooks at 0x100 and 0x102, a 4-byte access at
        // 0x100 calls the first.
        const int ref = FirstHookedRange(c->hookSpans[kind], address, size);
        if (ref == LUA_NOREF) continue;
        LuaRunningScope scope(c);
        lua_State* L = c->luaState;
        const int top = lua_gettop(L);
        lua_getfield(L, LUA_REGISTRYINDEX, luaMemHookNames[kind]);
        lua_rawgeti(L, -1, ref);
        if (lua_isfunction(L, -1)) {
            lua_pushnumber(L, address);
            lua_pushnumber(L, size);
            // The old value is restored, so a script that was already running stays marked as
            // running.
            const bool wasRunning = c->running;
            c->running = true;
            c->callbackDepth++;
            const int status = lua_pcall(L, 2, 0, 0);
            c->callbackDepth--;
            c->running = wasRunning;
            if (status != 0) LuaHost_ReportScriptError(L, *c, id, true);
            if (c->luaState) LuaHost_FinishIfIdle(*c, id);
        }
        // The state may have been replaced or dropped by now; L is only compared until that is
        // ruled out.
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
