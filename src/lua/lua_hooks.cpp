// The host's count hook on every script state and coroutine, the script's own hooks chained
// behind it (debug.sethook, debug.gethook), and xpcall's message handler kept away from a stop.
//
// The host's hook never leaves a state: it is how a stop, a stop signal or a script without rest
// is seen. A script's debug.sethook records its hook, mask and count for the thread; the thread's
// Lua hook becomes the chained one, which calls the script's function for the events it asked for
// and counts its instructions exactly, on top of the host's own interval.
#include <chrono>
#include <cstring>

#include "host/host_interface.h"
#include "lua/lua_host.h"
#include "sound/sound_output.h"

namespace {

constexpr int HOOK_INTERVAL = 4096;
// A script is busy after this long without giving control back; while busy, the windows'
// messages go through at this interval, so that the user can stop it.
constexpr s64 BUSY_AFTER_MS = 1000;
constexpr s64 PUMP_INTERVAL_MS = 50;
// A library call is one instruction to Lua: when the instructions between two count events took
// this long, the next interval is shorter, down to one instruction; quick ones lengthen it again.
constexpr s64 SLOW_INTERVAL_MS = 20;
int hostInterval = HOOK_INTERVAL;
s64 lastCountEvent = 0;

LuaClock clockSource = nullptr;

s64 NowMs() {
    if (clockSource) return clockSource();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The script's hook on one thread: its Lua mask (call, return, line), its count, and the
// instructions left until its next count event.
struct HookRecord {
    int mask;
    int count;
    int left;
};

// The registry's tables, by thread (weak keys: a coroutine's entries go with it): the script's
// hook functions, and their records. A line or call event looks up only the function.
char functionsKey, recordsKey;

// The table under key on the stack, made when asked for; false (nothing pushed) when absent.
bool PushTable(lua_State* L, char* key, bool make) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    if (!make) return false;
    lua_newtable(L);
    lua_newtable(L);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return true;
}

// The entry of thread (at index, or the running one for 0) in the table under key, on the
// stack above that table (nil when there is none); false, nothing pushed, without the table.
bool PushEntry(lua_State* L, char* key, int index) {
    if (!PushTable(L, key, false)) return false;
    if (index)
        lua_pushvalue(L, index);
    else
        lua_pushthread(L);
    lua_rawget(L, -2);
    return true;
}

void Arm(lua_State* L, int count) {
    lua_Hook hook = lua_gethook(L);
    lua_sethook(L, hook ? hook : LuaHost_CountHook, lua_gethookmask(L) | LUA_MASKCOUNT, count);
}

[[noreturn]] void RaiseStop(lua_State* L, const LuaScriptContext& c) {
    // At every instruction from now on, so that code catching the stop error meets it again at once.
    Arm(L, 1);
    luaL_where(L, 1);
    lua_pushstring(L, c.stopMessage);
    lua_concat(L, 2);
    lua_error(L);
    __builtin_unreachable();
}

bool Stopping(lua_State* L) {
    LuaHost_StopIfRunEnded();
    const LuaScriptContext* c = LuaHost_ContextOf(L);
    return c && c->stopRequested;
}

// The interval of the host's hook after a count event at now.
int IntervalAfter(s64 now) {
    const s64 gap = now - lastCountEvent;
    lastCountEvent = now;
    if (gap >= SLOW_INTERVAL_MS)
        hostInterval = hostInterval > 8 ? hostInterval / 8 : 1;
    else if (gap < 2 && hostInterval < HOOK_INTERVAL)
        hostInterval *= 2;
    return hostInterval;
}

// The host's work at a count event: the stop, the pending error, and the busy mark by time.
// Returns the host's interval from here.
int HostDuties(lua_State* L) {
    LuaScriptContext* c = LuaHost_Current();
    if (!c) return HOOK_INTERVAL;
    LuaHost_StopIfRunEnded();
    // An error kept for this call goes first; code that catches it then meets the stop.
    if (c->stopRequested) Arm(L, 1);
    if (!c->pendingError.empty()) LuaHost_RaisePending(L);
    if (c->stopRequested) RaiseStop(L, *c);
    const s64 now = NowMs();
    const int interval = IntervalAfter(now);
    if (c->busySince == 0) {
        c->busySince = now;
        return interval;
    }
    if (!c->busy) {
        if (now - c->busySince < BUSY_AFTER_MS) return interval;
        c->busy = true;
        c->lastPump = now - PUMP_INTERVAL_MS;
        if (CurrentSoundCore && CurrentSoundCore->clearBuffer) CurrentSoundCore->clearBuffer();
        if (c->onBusy) c->onBusy(LuaHost_WindowIdOf(L), true);
    }
    if (now - c->lastPump < PUMP_INTERVAL_MS) return interval;
    c->lastPump = now;
    hostInterface->EmulateFrameForScript(false, false, -1, true, true);
    // The messages may have asked for the stop; their time is not the script's.
    LuaHost_StopIfRunEnded();
    if (c->stopRequested) RaiseStop(L, *c);
    lastCountEvent = NowMs();
    return interval;
}

void ChainedHook(lua_State* L, lua_Debug* ar);

// The Lua hook a thread with this record gets, counting from a fresh interval.
void SetThreadHook(lua_State* T, const HookRecord* r) {
    if (r && (r->mask != 0 || r->count > 0)) {
        const int next = r->count > 0 && r->count < HOOK_INTERVAL ? r->count : HOOK_INTERVAL;
        lua_sethook(T, ChainedHook, r->mask | LUA_MASKCOUNT, next);
    } else {
        lua_sethook(T, LuaHost_CountHook, LUA_MASKCOUNT, HOOK_INTERVAL);
    }
}

// What the hook leaves on the stack goes when it returns (Lua restores the top).
void ChainedHook(lua_State* L, lua_Debug* ar) {
    const bool countEvent = ar->event == LUA_HOOKCOUNT;
    bool call = !countEvent;
    if (countEvent) {
        const int interval = HostDuties(L);
        auto* r = PushEntry(L, &recordsKey, 0) ? static_cast<HookRecord*>(lua_touserdata(L, -1)) : nullptr;
        if (!r) {
            // A coroutine made by a thread with a hook inherits the Lua hook, not the script's
            // function (as in Lua itself): the host's hook alone from now on.
            lua_sethook(L, LuaHost_CountHook, LUA_MASKCOUNT, interval);
            return;
        }
        int next = interval;
        if (r->count > 0) {
            // The count last set is the number of instructions since the last count event.
            r->left -= lua_gethookcount(L);
            if (r->left <= 0) {
                call = true;
                r->left = r->count;
            }
            if (r->left < next) next = r->left;
        }
        lua_sethook(L, ChainedHook, r->mask | LUA_MASKCOUNT, next);
        if (!call) return;
    }
    if (!PushEntry(L, &functionsKey, 0) || !lua_isfunction(L, -1)) {
        lua_sethook(L, LuaHost_CountHook, LUA_MASKCOUNT, hostInterval);
        return;
    }
    static const char* const EVENTS[] = {"call", "return", "line", "count", "tail return"};
    lua_pushstring(L, EVENTS[ar->event]);
    if (ar->currentline >= 0)
        lua_pushinteger(L, ar->currentline);
    else
        lua_pushnil(L);
    lua_call(L, 2, 0);
}

// The thread argument of the debug functions: its index (0: none) and the thread.
lua_State* ThreadArgument(lua_State* L, int& arg) {
    arg = lua_isthread(L, 1) ? 1 : 0;
    return arg ? lua_tothread(L, 1) : L;
}

int SetHook(lua_State* L) {
    int arg;
    lua_State* T = ThreadArgument(L, arg);
    HookRecord record{0, 0, 0};
    const bool hasHook = !lua_isnoneornil(L, arg + 1);
    if (hasHook) {
        const char* mask = luaL_checkstring(L, arg + 2);
        luaL_checktype(L, arg + 1, LUA_TFUNCTION);
        record.count = luaL_optint(L, arg + 3, 0);
        record.left = record.count;
        if (std::strchr(mask, 'c')) record.mask |= LUA_MASKCALL;
        if (std::strchr(mask, 'r')) record.mask |= LUA_MASKRET;
        if (std::strchr(mask, 'l')) record.mask |= LUA_MASKLINE;
    }
    for (char* key : {&functionsKey, &recordsKey}) {
        PushTable(L, key, true);
        if (arg)
            lua_pushvalue(L, 1);
        else
            lua_pushthread(L);
        if (!hasHook)
            lua_pushnil(L);
        else if (key == &functionsKey)
            lua_pushvalue(L, arg + 1);
        else
            *static_cast<HookRecord*>(lua_newuserdata(L, sizeof(HookRecord))) = record;
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    SetThreadHook(T, hasHook ? &record : nullptr);
    // A stop asked for already (a signal that came before the script changed its hooks) is met
    // at the thread's next instruction.
    if (Stopping(T)) Arm(T, 1);
    return 0;
}

int GetHook(lua_State* L) {
    const int arg = lua_isthread(L, 1) ? 1 : 0;
    const auto* r =
        PushEntry(L, &recordsKey, arg) ? static_cast<const HookRecord*>(lua_touserdata(L, -1)) : nullptr;
    if (!r) {
        lua_pushnil(L);
        lua_pushliteral(L, "");
        lua_pushinteger(L, 0);
        return 3;
    }
    PushEntry(L, &functionsKey, arg);
    char mask[4];
    int n = 0;
    if (r->mask & LUA_MASKCALL) mask[n++] = 'c';
    if (r->mask & LUA_MASKRET) mask[n++] = 'r';
    if (r->mask & LUA_MASKLINE) mask[n++] = 'l';
    lua_pushlstring(L, mask, n);
    lua_pushinteger(L, r->count);
    return 3;
}

// xpcall's message handler: the script's own (upvalue 1), except for the stop error, which goes
// on unchanged. A stop raised in the count hook would otherwise run the script's handler with
// Lua's hooks off, where nothing could end a loop in it.
int MessageHandler(lua_State* L) {
    if (Stopping(L)) return 1;
    if (!lua_isfunction(L, lua_upvalueindex(1))) {
        lua_pushliteral(L, "error in error handling");
        return 1;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int XPCall(lua_State* L) {
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushcclosure(L, MessageHandler, 1);
    lua_insert(L, 1);
    const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
    lua_pushboolean(L, status == 0);
    lua_replace(L, 1);
    return lua_gettop(L);
}

} // namespace

void LuaHost_CountHook(lua_State* L, lua_Debug*) {
    const int interval = HostDuties(L);
    if (lua_gethookcount(L) != interval) lua_sethook(L, LuaHost_CountHook, LUA_MASKCOUNT, interval);
}

void LuaHost_StartCountHook(lua_State* L) {
    lua_sethook(L, LuaHost_CountHook, LUA_MASKCOUNT, HOOK_INTERVAL);
}

void LuaHost_ArmStop(lua_State* L) {
    Arm(L, 1);
}

void LuaHost_SetClock(LuaClock clock) {
    clockSource = clock;
}

void LuaHost_ReplaceHookFunctions(lua_State* L) {
    lua_getglobal(L, "debug");
    lua_pushcfunction(L, SetHook);
    lua_setfield(L, -2, "sethook");
    lua_pushcfunction(L, GetHook);
    lua_setfield(L, -2, "gethook");
    lua_pop(L, 1);
    lua_pushcfunction(L, XPCall);
    lua_setglobal(L, "xpcall");
}
