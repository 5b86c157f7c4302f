#pragma once
// The Lua script host: one context per script window (or per --lua file of the headless runner),
// each running one Lua 5.1 state; the stack of contexts the host is calling into; running,
// stopping and error reporting; the callback kinds the front end raises each frame.
//
// Everything here runs on the emulation thread. The exception is LuaHost_RequestStop, which a
// file watcher may call from its own thread (it only sets the hook countdown and the stop
// request).
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "lua/lua_api.h"
#include "types.h"

struct LuaSaveDataEntry {
    u32 key = 0;
    std::vector<u8> bytes; // a value stream: 0x09 0x01 and the encoded values
};

// A sub-menu a script made or added to: the menu that holds its entry, its own handle, the entry's
// command id (0 for a menu the program owns).
struct LuaAddedSubmenu {
    int parent = 0;
    int submenu = 0;
    int id = 0;
};

// One range of a script's memory hooks of a kind: its bytes up to end (exclusive, at most 2^32)
// call the function kept under ref in the kind's registry table.
struct LuaHookSpan {
    u64 end;
    int ref;
};

struct LuaScriptContext {
    lua_State* luaState = nullptr;
    bool started = false;
    bool running = false; // inside a Lua call of this script
    bool mainReturned = false;
    bool failed = false;
    bool restartRequested = false;
    // When the script's code last began to run without giving control back (0: at rest), and
    // when a busy script last let the windows' messages through, in milliseconds.
    s64 busySince = 0;
    s64 lastPump = 0;
    bool busy = false;
    bool stopRequested = false;
    bool exitHandled = false;
    bool outsideDrawPhase = true;
    s32 deferredCount = 0;
    bool frameAdvanceRedrawn = false;
    s32 guiOpacity = 255;
    s32 speedMode = 0;
    char stopMessage[72] = {};
    std::string scriptPath;
    std::string requestedPath;
    bool rerecordCountingOff = false;
    std::vector<std::string> persistNames;
    std::vector<LuaSaveDataEntry> persistDefaults;
    s64 hookCount = 0; // hooked bytes, all kinds together
    // The memory hooks of each kind (write, read, exec and the three sub-processor kinds) as
    // ranges that do not overlap, by their first byte.
    std::map<u32, LuaHookSpan> hookSpans[6];
    u32* guiPixels = nullptr;
    s32 guiWidth = 256;
    s32 guiOrigin[2] = {0, 192};
    s32 guiClip[4] = {0, 0, 256, 384};
    // An error raised while an outer call of this script (its main chunk waiting in a frame
    // function) is still running: kept here and raised when that outer call regains control,
    // so that it never unwinds the emulation code in between.
    std::string pendingError;
    // The script removed its last registration from inside one of its own calls: it finishes
    // when that call has returned (its state cannot be closed under it).
    bool finishWhenIdle = false;
    // Registered functions (callbacks, hooks, menu handlers) of this script being run now: a
    // frame function called from one would run the next frame inside this one's step, and that
    // frame's callbacks again, without end.
    int callbackDepth = 0;
    // The stop was asked by the host itself (the run ended): not reported as an error.
    bool quietStop = false;
    // The script's menu entries (emu.addmenu), removed when it stops: its sub-menus in the order
    // made, and its items by command id with the menu that holds each.
    std::vector<LuaAddedSubmenu> addedSubmenus;
    std::map<int, int> addedMenuItems;

    void (*onPrint)(int id, const char* text) = nullptr;
    void (*onStart)(int id) = nullptr;
    void (*onStop)(int id, bool endedWithoutError) = nullptr;
    void (*onBusy)(int id, bool busy) = nullptr; // the window title's "<BUSY>" tag
};

// The callback kinds; the names are the registry keys of the scripts' functions.
enum LuaCallKind : int {
    CALL_BEFOREEMULATION = 0,
    CALL_AFTEREMULATION,
    CALL_AFTEREMULATIONGUI,
    CALL_BEFOREEXIT,
    CALL_BEFORESAVE,
    CALL_AFTERLOAD,
    CALL_ONSTART,
    CALL_ONINITMENU,
    CALL_REGISTER3DEVENT,
    CALL_HOTKEY_1,
    CALL_COUNT = CALL_HOTKEY_1 + 16
};
extern const char* const luaCallNames[CALL_COUNT];

extern std::map<int, std::unique_ptr<LuaScriptContext>> scriptContexts;
// The open contexts by id, copied: a call into one may open or close others.
std::vector<std::pair<int, LuaScriptContext*>> LuaHost_ContextsById();
extern std::vector<LuaScriptContext*> runningContexts;

// A call into a script: the context pushed on entry, popped on every exit. The host's own calls
// into a script are all protected, so a Lua error never passes through these frames.
struct LuaRunningScope {
    explicit LuaRunningScope(LuaScriptContext* c) { runningContexts.push_back(c); }
    ~LuaRunningScope() { runningContexts.pop_back(); }
    LuaRunningScope(const LuaRunningScope&) = delete;
    LuaRunningScope& operator=(const LuaRunningScope&) = delete;
};

// The context of the innermost call (null outside any call).
LuaScriptContext* LuaHost_Current();
// The window id of a state (also of a coroutine), or 0.
int LuaHost_WindowIdOf(lua_State* L);
LuaScriptContext* LuaHost_ContextOf(lua_State* L);

void LuaHost_OpenScriptContext(int id);
void LuaHost_ResetScriptContext(LuaScriptContext& c);
void LuaHost_CloseScriptContext(int id);
void LuaHost_RunScript(int id, const std::string& path);
void LuaHost_StopScript(int id);
void LuaHost_StopAllScripts();
void LuaHost_RequestStop(int id, const char* message);
void LuaHost_CheckScriptFinished(int id, bool reportStillRunning);
void LuaHost_RunBeforeExit(int id);
void LuaHost_ReportScriptError(lua_State* L, LuaScriptContext& c, int id, bool stopAfter);
bool LuaHost_IsAnyScriptStarted();
// A stop the host asks for at the end of a run: the script's stop error is not reported.
void LuaHost_RequestQuietStop(int id);
// The front end's answer to whether its run has ended (a stop signal, no frame left to run); null
// (the default): never. A script still running then stops quietly: the count hook and the frame
// functions ask, so that neither an endless loop nor a wait for frames outlasts the run.
enum class LuaRunEnd { NONE, NO_FRAMES_LEFT, STOPPED };
using LuaRunEndCheck = LuaRunEnd (*)();
void LuaHost_SetRunEndCheck(LuaRunEndCheck check);
// True when the run has ended; the current script then has a quiet stop request, except in its
// exit function (emu.registerexit) when only the frames ran out.
bool LuaHost_StopIfRunEnded();

// The host's count hook (lua_hooks.cpp), on every state and coroutine for as long as it runs:
// it meets stop requests, the run's end and a script without rest, and calls the script's own
// hook (debug.sethook) for the events and count the script asked for.
void LuaHost_CountHook(lua_State* L, lua_Debug* ar);
void LuaHost_StartCountHook(lua_State* L);
// The hook of L fires at its next instruction, whatever hook the script gave it.
void LuaHost_ArmStop(lua_State* L);
// debug.sethook, debug.gethook and xpcall in a new state, as the host's hook needs them.
void LuaHost_ReplaceHookFunctions(lua_State* L);
// The clock of the busy mark, in milliseconds; null (the default): the steady clock.
using LuaClock = s64 (*)();
void LuaHost_SetClock(LuaClock clock);

// Host text output: informational lines (stdout without a print callback) and error lines
// (stderr without one).
void LuaHost_PrintInfo(LuaScriptContext& c, int id, const char* text);
void LuaHost_PrintError(LuaScriptContext& c, int id, const char* text);
void LuaHost_ComeToRest(LuaScriptContext& c, int id);
// After a host call into the script returned: the finish it asked for meanwhile.
void LuaHost_FinishIfIdle(LuaScriptContext& c, int id);

// Raises the script's pending error in L (from a library function that ran other script code,
// such as a frame function); returns normally when there is none.
void LuaHost_RaisePending(lua_State* L);

// Opens a script in a new script window (or restarts the window that holds the path) for
// emu.openscript; returns an error text, or null. Null (the default): no windows to open.
using LuaScriptOpener = const char* (*)(const std::string& path);
void LuaHost_SetScriptOpener(LuaScriptOpener opener);
LuaScriptOpener LuaHost_ScriptOpener();

// Callbacks (lua_callbacks.cpp).
using LuaArgumentPusher = int (*)(lua_State*);
void LuaHost_RunCallbacks(int kind, LuaArgumentPusher pusher);
void LuaHost_RunMenuHandler(int commandId);
void LuaHost_Run3DEvent(const float* matrix);
void LuaHost_DeferCall(lua_State* L, const char* listName);
bool LuaGui_DeferIfOutsideFrame(lua_State* L);
void LuaHost_ReplayDeferredCalls(lua_State* L, const char* listName);
// The register pattern: stores argument 1 under the kind's name, returns the previous value.
int LuaHost_RegisterCallback(lua_State* L, int kind);
constexpr s32 LUA_DEFERRED_CALL_LIMIT = 16384;

// True between the copy of the host input into the pending input and the copy of the pending
// input into the final input: the input set functions apply at once only then.
extern bool luaInputPhase;

// Registration of every library into a new state (lua_libraries.cpp).
void LuaHost_RegisterLibraries(lua_State* L);
