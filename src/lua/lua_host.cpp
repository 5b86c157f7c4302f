#include "lua/lua_host.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/host_interface.h"
#include "lua/lua_gui.h"
#include "lua/lua_memhooks.h"
#include "lua/lua_menus.h"
#include "lua/lua_savedata.h"

std::map<int, std::unique_ptr<LuaScriptContext>> scriptContexts;
std::vector<LuaScriptContext*> runningContexts;
static std::map<lua_State*, int> stateOwners;
static LuaScriptOpener scriptOpener = nullptr;
static LuaRunEndCheck runEndCheck = nullptr;

void LuaHost_SetScriptOpener(LuaScriptOpener opener) {
    scriptOpener = opener;
}
LuaScriptOpener LuaHost_ScriptOpener() {
    return scriptOpener;
}

namespace {

constexpr const char* WINDOW_ID_KEY = "vexlora.windowid";

LuaScriptContext* Find(int id) {
    const auto it = scriptContexts.find(id);
    return it == scriptContexts.end() ? nullptr : it->second.get();
}

void SetBusy(LuaScriptContext& c, int id, bool on) {
    if (c.onBusy) c.onBusy(id, on);
}

void ChangeFolderOf(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? path : path.substr(0, cut + 1);
    if (chdir(folder.c_str()) != 0) {
        // A name without a folder part fails here; the run goes on.
    }
}

bool HasAnyRegistration(lua_State* L) {
    for (int k = 0; k < CALL_COUNT; k++) {
        lua_getfield(L, LUA_REGISTRYINDEX, luaCallNames[k]);
        const bool f = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (f) return true;
    }
    return false;
}

} // namespace

LuaScriptContext* LuaHost_Current() {
    return runningContexts.empty() ? nullptr : runningContexts.back();
}

int LuaHost_WindowIdOf(lua_State* L) {
    // The registry is shared by a state and its coroutines.
    lua_getfield(L, LUA_REGISTRYINDEX, WINDOW_ID_KEY);
    const int id = (int)lua_tointeger(L, -1);
    lua_pop(L, 1);
    return id;
}

LuaScriptContext* LuaHost_ContextOf(lua_State* L) {
    return Find(LuaHost_WindowIdOf(L));
}

void LuaHost_PrintInfo(LuaScriptContext& c, int id, const char* text) {
    if (c.onPrint) {
        c.onPrint(id, text);
        c.onPrint(id, "\r\n");
    } else {
        std::printf("%s\n", text);
        std::fflush(stdout);
    }
}

void LuaHost_PrintError(LuaScriptContext& c, int id, const char* text) {
    if (c.onPrint) {
        c.onPrint(id, text);
        c.onPrint(id, "\r\n");
    } else {
        std::fprintf(stderr, "%s\n", text);
    }
}

void LuaHost_ComeToRest(LuaScriptContext& c, int id) {
    if (c.busy) {
        c.busy = false;
        SetBusy(c, id, false);
    }
    c.busySince = 0;
}

std::vector<std::pair<int, LuaScriptContext*>> LuaHost_ContextsById() {
    std::vector<std::pair<int, LuaScriptContext*>> order;
    order.reserve(scriptContexts.size());
    for (const auto& [id, c] : scriptContexts)
        order.emplace_back(id, c.get());
    return order;
}

void LuaHost_OpenScriptContext(int id) {
    if (Find(id)) return;
    auto c = std::make_unique<LuaScriptContext>();
    LuaHost_ResetScriptContext(*c);
    scriptContexts[id] = std::move(c);
}

void LuaHost_ResetScriptContext(LuaScriptContext& c) {
    c.luaState = nullptr;
    c.started = c.running = c.mainReturned = c.failed = c.restartRequested = false;
    c.busySince = c.lastPump = 0;
    c.busy = c.stopRequested = c.exitHandled = false;
    c.outsideDrawPhase = false;
    c.deferredCount = 0;
    c.frameAdvanceRedrawn = false;
    c.guiOpacity = 255;
    c.speedMode = 0;
    c.rerecordCountingOff = false;
    c.persistNames.clear();
    c.persistDefaults.clear();
    c.hookCount = 0;
    for (auto& spans : c.hookSpans)
        spans.clear();
    c.guiPixels = LuaGui_OverlayPixels();
    c.guiWidth = 256;
    c.guiOrigin[0] = 0;
    c.guiOrigin[1] = 192;
    c.guiClip[0] = 0;
    c.guiClip[1] = 0;
    c.guiClip[2] = 256;
    c.guiClip[3] = 384;
    c.pendingError.clear();
    c.quietStop = false;
    c.finishWhenIdle = false;
    c.callbackDepth = 0;
}

void LuaHost_CloseScriptContext(int id) {
    LuaScriptContext* c = Find(id);
    if (!c) return;
    LuaHost_StopScript(id);
    // A script still running cannot be closed under itself; it stops at its next instruction.
    if (c->luaState) return;
    scriptContexts.erase(id);
}

void LuaHost_RunScript(int id, const std::string& path) {
    LuaScriptContext* c = Find(id);
    if (!c) return;
    LuaHost_StopScript(id);
    LuaRunningScope scope(c);
    c->requestedPath = path;
    ChangeFolderOf(path);
    if (c->running) {
        c->restartRequested = true;
        return;
    }
    do {
        const std::string runPath = c->requestedPath;
        lua_State* L = luaL_newstate();
        if (!L) {
            LuaHost_PrintError(*c, id, "not enough memory for a script");
            return;
        }
        stateOwners[L] = id;
        lua_pushinteger(L, id);
        lua_setfield(L, LUA_REGISTRYINDEX, WINDOW_ID_KEY);
        LuaHost_ResetScriptContext(*c);
        c->luaState = L;
        c->outsideDrawPhase = true;
        c->scriptPath = runPath;
        LuaHost_RegisterLibraries(L);
        LuaHost_StartCountHook(L);
        for (const char* list : {"lazygui", "lazyjoy", "refstash"}) {
            lua_newtable(L);
            lua_setfield(L, LUA_REGISTRYINDEX, list);
        }
        c->started = true;
        if (c->onStart) c->onStart(id);
        c->running = true;
        c->mainReturned = false;
        const bool ok = luaL_loadfile(L, runPath.c_str()) == 0 && lua_pcall(L, 0, LUA_MULTRET, 0) == 0;
        c->running = false;
        c->mainReturned = true;
        if (ok) {
            LuaHost_ComeToRest(*c, id);
            hostInterface->RequestRedraw();
            LuaHost_CheckScriptFinished(id, true);
        } else {
            c->failed = true;
            if (!c->quietStop) {
                const char* text = lua_tostring(L, -1);
                LuaHost_PrintError(*c, id, text ? text : "(error object is not a string)");
            }
            LuaHost_StopScript(id);
        }
    } while (c->restartRequested);
}

void LuaHost_StopScript(int id) {
    LuaScriptContext* c = Find(id);
    if (!c) return;
    if (c->running) {
        LuaHost_RequestStop(id, nullptr);
        return;
    }
    if (!c->luaState) return;
    LuaHost_RunBeforeExit(id);
    if (c->onStop) {
        SetBusy(*c, id, false);
        c->busy = false;
        c->busySince = 0;
        c->onStop(id, !c->failed || c->quietStop);
    }
    if (c->started) {
        lua_State* L = c->luaState;
        c->luaState = nullptr;
        c->started = false;
        stateOwners.erase(L);
        lua_close(L);
        c->hookCount = 0;
        for (auto& spans : c->hookSpans)
            spans.clear();
        for (int kind = 0; kind < LUA_MEMHOOK_KINDS; kind++)
            LuaHost_RebuildHookRanges(kind);
        LuaHost_RemoveScriptMenus(*c);
    }
}

void LuaHost_StopAllScripts() {
    std::vector<int> ids;
    for (const auto& [id, c] : scriptContexts)
        ids.push_back(id);
    for (int id : ids)
        LuaHost_StopScript(id);
}

void LuaHost_RequestStop(int id, const char* message) {
    LuaScriptContext* c = Find(id);
    if (!c || !c->luaState) return;
    lua_State* L = c->luaState;
    LuaHost_ArmStop(L);
    c->stopRequested = true;
    if (message) {
        std::snprintf(c->stopMessage, sizeof(c->stopMessage), "%s", message);
    } else {
        // The position of the code at level 0 (a C function there gives none), its start cut
        // so that the words themselves always fit.
        static constexpr char words[] = "script terminated";
        lua_Debug ar;
        char where[128] = "";
        if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline > 0)
            std::snprintf(where, sizeof(where), "%s:%d: ", ar.short_src, ar.currentline);
        const size_t room = sizeof(c->stopMessage) - sizeof(words); // for where
        const size_t length = std::strlen(where);
        if (length > room)
            std::snprintf(c->stopMessage, sizeof(c->stopMessage), "...%s%s", where + length - (room - 3),
                          words);
        else
            std::snprintf(c->stopMessage, sizeof(c->stopMessage), "%s%s", where, words);
    }
}

void LuaHost_SetRunEndCheck(LuaRunEndCheck check) {
    runEndCheck = check;
}

bool LuaHost_StopIfRunEnded() {
    const LuaRunEnd end = runEndCheck ? runEndCheck() : LuaRunEnd::NONE;
    if (end == LuaRunEnd::NONE) return false;
    LuaScriptContext* c = LuaHost_Current();
    // An exit function runs to its end when only the frames ran out.
    if (!c || !c->luaState || c->stopRequested || (c->exitHandled && end == LuaRunEnd::NO_FRAMES_LEFT))
        return true;
    for (const auto& [id, owned] : scriptContexts) {
        if (owned.get() != c) continue;
        c->quietStop = true;
        LuaHost_RequestStop(id, "the run ended");
        break;
    }
    return true;
}

void LuaHost_RequestQuietStop(int id) {
    LuaScriptContext* c = Find(id);
    if (!c || !c->luaState) return;
    c->quietStop = true;
    LuaHost_RequestStop(id, "the run ended");
    if (!c->running) LuaHost_StopScript(id);
}

void LuaHost_CheckScriptFinished(int id, bool reportStillRunning) {
    LuaScriptContext* c = Find(id);
    if (!c || !c->mainReturned || !c->luaState) return;
    const bool work = c->hookCount != 0 || !c->addedMenuItems.empty() || HasAnyRegistration(c->luaState);
    if (!work && c->running) {
        c->finishWhenIdle = true;
        return;
    }
    if (!work) {
        LuaHost_PrintInfo(*c, id, "script finished running");
        LuaHost_StopScript(id);
    } else if (reportStillRunning) {
        LuaHost_PrintInfo(*c, id, "script returned but is still running registered functions");
    }
}

void LuaHost_FinishIfIdle(LuaScriptContext& c, int id) {
    if (c.running || !c.finishWhenIdle) return;
    c.finishWhenIdle = false;
    LuaHost_CheckScriptFinished(id, false);
}

void LuaHost_RunBeforeExit(int id) {
    LuaScriptContext* c = Find(id);
    if (!c || !c->luaState) return;
    LuaHost_ComeToRest(*c, id);
    if (c->exitHandled) return;
    c->exitHandled = true;
    LuaRunningScope scope(c);
    lua_State* L = c->luaState;
    bool failed = false;
    lua_getfield(L, LUA_REGISTRYINDEX, luaCallNames[CALL_BEFOREEXIT]);
    if (lua_isfunction(L, -1)) {
        const bool wasRunning = c->running, wasStop = c->stopRequested;
        c->running = true;
        c->stopRequested = false;
        c->callbackDepth++;
        failed = lua_pcall(L, 0, 0, 0) != 0;
        c->callbackDepth--;
        c->stopRequested = c->stopRequested || wasStop;
        c->running = wasRunning;
    } else {
        lua_pop(L, 1);
    }
    LuaSaveData_WritePersisted(L, *c, id);
    if (failed) {
        const char* text = lua_tostring(L, -1);
        LuaHost_PrintError(*c, id, text ? text : "(error object is not a string)");
        lua_pop(L, 1);
        c->failed = true;
    }
}

void LuaHost_ReportScriptError(lua_State* L, LuaScriptContext& c, int id, bool stopAfter) {
    c.failed = true;
    const char* text = lua_tostring(L, -1);
    const std::string message = text ? text : "(error object is not a string)";
    lua_pop(L, 1);
    if (c.running) {
        // An outer call of this script (its main chunk in a frame function, or a callback that
        // reached memory this script hooks) still runs: it raises the error when it regains
        // control, after the frame or access in between has finished normally.
        if (c.pendingError.empty()) c.pendingError = message;
        return;
    }
    if (!c.quietStop) LuaHost_PrintError(c, id, message.c_str());
    if (stopAfter) LuaHost_StopScript(id);
}

void LuaHost_RaisePending(lua_State* L) {
    LuaScriptContext* c = LuaHost_ContextOf(L);
    if (!c || c->pendingError.empty()) return;
    lua_pushlstring(L, c->pendingError.data(), c->pendingError.size());
    c->pendingError.clear();
    lua_error(L);
}

bool LuaHost_IsAnyScriptStarted() {
    for (const auto& [id, c] : scriptContexts)
        if (c->started) return true;
    return false;
}
