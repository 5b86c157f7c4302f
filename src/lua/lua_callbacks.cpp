// Callback kinds, their registration and runs, menu handlers, and the deferred-call lists.
#include <cstring>

#include "host/host_interface.h"
#include "lua/lua_host.h"

// Registry keys of the callbacks, indexed by kind: the order has to match the CALL_ constants, or
// a function would be stored under one event and run for another.
const char* const luaCallNames[CALL_COUNT] = {
    "CALL_BEFOREEMULATION", "CALL_AFTEREMULATION", "CALL_AFTEREMULATIONGUI", "CALL_BEFOREEXIT",
    "CALL_BEFORESAVE",      "CALL_AFTERLOAD",      "CALL_ONSTART",           "CALL_ONINITMENU",
    "CALL_REGISTER3DEVENT", "CALL_HOTKEY_1",       "CALL_HOTKEY_2",          "CALL_HOTKEY_3",
    "CALL_HOTKEY_4",        "CALL_HOTKEY_5",       "CALL_HOTKEY_6",          "CALL_HOTKEY_7",
    "CALL_HOTKEY_8",        "CALL_HOTKEY_9",       "CALL_HOTKEY_10",         "CALL_HOTKEY_11",
    "CALL_HOTKEY_12",       "CALL_HOTKEY_13",      "CALL_HOTKEY_14",         "CALL_HOTKEY_15",
    "CALL_HOTKEY_16"};

bool luaInputPhase = false;

namespace {

// Carry the event's data from LuaHost_Run3DEvent to Push3DEventArgs, since a pusher receives only
// the Lua state. The matrix is borrowed, not copied.
u32 event3dWhich = 0;
const float* event3dMatrix = nullptr;

// A context the host may call into now.
bool Callable(const LuaScriptContext& c, bool evenWhenStopping) {
    // A pending error bars the call even for the exit callback; only a stop request can be
    // overridden.
    return c.luaState && c.pendingError.empty() && (evenWhenStopping || !c.stopRequested);
}

// The function on top of the stack, called protected with the arguments above it; a failure is
// reported (and stops the script, or waits as its pending error).
void CallProtected(LuaScriptContext& c, int id, int args) {
    lua_State* L = c.luaState;
    // Saved rather than cleared afterwards, because a callback can run while the script's own code
    // is already running.
    const bool wasRunning = c.running;
    c.running = true;
    c.callbackDepth++;
    const int status = lua_pcall(L, args, 0, 0);
    c.callbackDepth--;
    c.running = wasRunning;
    if (status != 0) LuaHost_ReportScriptError(L, c, id, true);
    // Reporting the error may have closed the state, so it is tested again before use.
    if (c.luaState) LuaHost_FinishIfIdle(c, id);
}

// A deferred record's C function, called under pcall so that its error is reported as a
// callback's instead of reaching the panic handler.
int ReplayOne(lua_State* L) {
    // The function travels as the last argument; once it is popped, f finds its original arguments
    // at 1 to n - 1.
    const int n = lua_gettop(L);
    lua_CFunction f = lua_tocfunction(L, n);
    lua_pop(L, 1);
    return f ? f(L) : 0;
}

} // namespace

void LuaHost_RunCallbacks(int kind, LuaArgumentPusher pusher) {
    for (auto& [id, c] : LuaHost_ContextsById()) {
        if (scriptContexts.find(id) == scriptContexts.end()) continue; // closed meanwhile
        if (!Callable(*c, kind == CALL_BEFOREEXIT)) continue;
        LuaRunningScope scope(c);
        lua_State* L = c->luaState;
        // Cleared before the replay: with the flag still set, LuaGui_DeferIfOutsideFrame would put
        // the replayed drawing calls back on the list.
        if (kind == CALL_AFTEREMULATION || kind == CALL_AFTEREMULATIONGUI) c->outsideDrawPhase = false;
        if (kind == CALL_AFTEREMULATIONGUI) LuaHost_ReplayDeferredCalls(L, "lazygui");
        if (kind == CALL_BEFOREEMULATION) LuaHost_ReplayDeferredCalls(L, "lazyjoy");
        if (!c->luaState) continue; // a replayed call failed and stopped the script
        // Values already on the stack are not this function's, so only what lies above this mark
        // is dropped later.
        const int top = lua_gettop(L);
        lua_getfield(L, LUA_REGISTRYINDEX, luaCallNames[kind]);
        if (lua_isfunction(L, -1)) {
            const int args = pusher ? pusher(L) : 0;
            CallProtected(*c, id, args);
        } else {
            lua_pop(L, 1);
        }
        if (!c->luaState) continue; // stopped by its error
        c->outsideDrawPhase = true;
        if (!c->failed) {
            lua_settop(L, top);
            if (!c->stopRequested) LuaHost_ComeToRest(*c, id);
        }
    }
}

// The first callable script with a function under this command id handles it, and the search ends
// there.
void LuaHost_RunMenuHandler(int commandId) {
    for (auto& [id, c] : scriptContexts) {
        if (!Callable(*c, false)) continue;
        LuaRunningScope scope(c.get());
        lua_State* L = c->luaState;
        const int top = lua_gettop(L);
        lua_getfield(L, LUA_REGISTRYINDEX, "menuhandlers");
        lua_rawgeti(L, -1, commandId);
        if (lua_isfunction(L, -1)) {
            lua_remove(L, -2);
            CallProtected(*c, id, 0);
            if (c->luaState && !c->failed) lua_settop(L, top);
            return;
        }
        lua_settop(L, top);
    }
}

// The matrix reaches the script through globals, as a table indexed 1 to 16, so the callback
// itself gets no arguments.
static int Push3DEventArgs(lua_State* L) {
    if (event3dWhich == 0 && event3dMatrix) {
        lua_createtable(L, 16, 0);
        for (int i = 0; i < 16; i++) {
            lua_pushnumber(L, event3dMatrix[i]);
            lua_rawseti(L, -2, i + 1);
        }
        lua_setglobal(L, "registered3devent_arg");
        lua_pushnumber(L, event3dWhich);
        lua_setglobal(L, "registered3devent_which");
    }
    return 0;
}

void LuaHost_Run3DEvent(const float* matrix) {
    event3dMatrix = matrix;
    event3dWhich = 0;
    LuaHost_RunCallbacks(CALL_REGISTER3DEVENT, Push3DEventArgs);
}

// Swaps the new function, or nil to unregister, with the old one: the insert turns new, old into
// old, new; lua_setfield pops the new one and the old is returned.
int LuaHost_RegisterCallback(lua_State* L, int kind) {
    if (!lua_isnil(L, 1)) luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, luaCallNames[kind]);
    lua_insert(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, luaCallNames[kind]);
    LuaHost_CheckScriptFinished(LuaHost_WindowIdOf(L), false);
    return 1;
}

void LuaHost_DeferCall(lua_State* L, const char* listName) {
    LuaScriptContext* c = LuaHost_Current();
    // Past the limit the call is dropped without an error; the stack is emptied as it is for a
    // recorded call.
    if (!c || c->deferredCount >= LUA_DEFERRED_CALL_LIMIT) {
        lua_settop(L, 0);
        return;
    }
    c->deferredCount++;
    const int n = lua_gettop(L);
    // A record holds the arguments in order, then the function: f(10, 20) becomes {10, 20, f}.
    // ReplayOne relies on the function being last.
    lua_createtable(L, n + 1, 0);
    lua_insert(L, 1);
    // The running C function itself is the record's last entry.
    lua_Debug ar;
    lua_CFunction self = nullptr;
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "f", &ar)) {
        self = lua_tocfunction(L, -1);
        lua_pop(L, 1);
    }
    lua_pushcfunction(L, self);
    lua_rawseti(L, 1, n + 1);
    // Runs from the last argument down because lua_rawseti pops the top of the stack.
    for (int i = n; i >= 1; i--)
        lua_rawseti(L, 1, i);
    lua_getfield(L, LUA_REGISTRYINDEX, listName);
    lua_pushvalue(L, 1);
    lua_rawseti(L, -2, (int)lua_objlen(L, -2) + 1);
    lua_settop(L, 0);
}

// True tells the caller to return without drawing. With no current script, or in speed mode 3, the
// call is discarded instead of recorded.
bool LuaGui_DeferIfOutsideFrame(lua_State* L) {
    LuaScriptContext* c = LuaHost_Current();
    if (!c) return true;
    if (c->speedMode == 3) return true;
    if (c->outsideDrawPhase) {
        LuaHost_DeferCall(L, "lazygui");
        return true;
    }
    return false;
}

void LuaHost_ReplayDeferredCalls(lua_State* L, const char* listName) {
    LuaScriptContext* c = LuaHost_Current();
    lua_getfield(L, LUA_REGISTRYINDEX, listName);
    const int count = (int)lua_objlen(L, -1);
    if (count == 0) {
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);
    // Values below the list are kept aside for the replay.
    const int saved = lua_gettop(L);
    int ref = LUA_NOREF;
    // The replay clears the stack, so the values are packed into a table and held by a reference
    // in refstash until the end.
    if (saved > 0) {
        lua_createtable(L, saved, 0);
        lua_insert(L, 1);
        for (int i = saved; i >= 1; i--)
            lua_rawseti(L, 1, i);
        lua_getfield(L, LUA_REGISTRYINDEX, "refstash");
        lua_insert(L, 1);
        ref = luaL_ref(L, 1);
        lua_settop(L, 0);
    }
    const int id = LuaHost_WindowIdOf(L);
    lua_getfield(L, LUA_REGISTRYINDEX, listName);
    const int list = lua_gettop(L);
    // The list is replaced first: records a replayed call adds go to the new list, which is
    // then discarded as well.
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, listName);
    int replayed = 0;
    for (int i = 1; i <= count && c && c->luaState == L; i++) {
        lua_pushcfunction(L, ReplayOne);
        lua_rawgeti(L, list, i);
        const int n = lua_istable(L, -1) ? (int)lua_objlen(L, -1) : 0;
        // Each push moves the record one place deeper, so index -k finds it at step k.
        for (int k = 1; k <= n; k++)
            lua_rawgeti(L, -k, k);
        lua_remove(L, -(n + 1)); // the record
        replayed++;
        CallProtected(*c, id, n);
        if (c->luaState != L) return; // the failure stopped the script: L is gone
        lua_settop(L, list);
    }
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, listName);
    // One counter serves the whole context, whichever list a call went to, so only the records
    // replayed here come off: 5 deferred and 3 replayed leave 2.
    if (c) c->deferredCount = c->deferredCount > replayed ? c->deferredCount - replayed : 0;
    lua_settop(L, 0);
    if (ref != LUA_NOREF) {
        lua_getfield(L, LUA_REGISTRYINDEX, "refstash");
        lua_rawgeti(L, -1, ref);
        const int t = lua_gettop(L);
        // The values are pushed above refstash and the table; removing those two afterwards drops
        // them back to slots 1 to saved.
        for (int i = 1; i <= saved; i++)
            lua_rawgeti(L, t, i);
        luaL_unref(L, t - 1, ref);
        lua_remove(L, t);
        lua_remove(L, t - 1);
    }
}
