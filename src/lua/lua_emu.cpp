// The emu library, print and the global helpers, and the bit library.
#include "lua/lua_libs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "addons/loaded_rom.h"
#include "core/machine.h"
#include "gfx3d/gfx3d.h"
#include "host/host_interface.h"
#include "lua/lua_format.h"
#include "lua/lua_host.h"
#include "lua/lua_menus.h"
#include "lua/lua_savedata.h"
#include "system/system.h"

namespace {

constexpr const char* NOT_IMPLEMENTED =
    "Lua frame advance functions are not yet implemented for this platform, and neither is the fallback "
    "implementation.";

// Holds the result of LuaHost_FormatPrintArgs, which the next call overwrites: use the text before
// formatting again.
char printBuffer[65536];

struct ModeRow {
    int interval;
    bool force;
};
// Indexed by speed mode, in the order of the names in EmuSpeedMode; the two values go to
// SetDisplayHold before the frame runs.
constexpr ModeRow MODES[4] = {{0, true}, {250, true}, {500, true}, {1000, false}};

// Without a current script this returns one shared empty context, so callers need no null test.
// What they write to it stays there for later calls; code that has to know whether a script is
// running asks LuaHost_Current instead.
LuaScriptContext& Ctx(lua_State*) {
    static LuaScriptContext none;
    LuaScriptContext* c = LuaHost_Current();
    return c ? *c : none;
}

bool InsideFrame() {
    return !hostInterface->IsAtFrameBoundary();
}

// Adds the line end itself: a second onPrint call with a carriage return and line feed, or a
// newline on stdout.
void PrintToScript(lua_State* L, const char* text) {
    LuaScriptContext& c = Ctx(L);
    if (c.onPrint) {
        c.onPrint(LuaHost_WindowIdOf(L), text);
        c.onPrint(LuaHost_WindowIdOf(L), "\r\n");
    } else {
        std::printf("%s\n", text);
        std::fflush(stdout);
    }
}

void PrintInsideFrame(lua_State* L, const char* name) {
    char text[128];
    std::snprintf(text, sizeof(text), "cannot call %s() inside an emulation frame.", name);
    PrintToScript(L, text);
}

// Frame functions run frames only from the main chunk (see callbackDepth).
bool FromRegisteredFunction(lua_State* L, const char* name) {
    LuaScriptContext* c = LuaHost_Current();
    // Depth 0 means the main chunk is running. CallProtected raises it around callbacks, menu
    // handlers and replayed calls, so they are all refused here.
    if (!c || c->callbackDepth == 0) return false;
    char text[128];
    std::snprintf(text, sizeof(text), "cannot call %s() from a registered function.", name);
    PrintToScript(L, text);
    return true;
}

// One host call; raises for a host that cannot step frames.
int HostStep(lua_State* L, bool limit, bool respectPause, int skip, bool skipCounters, bool skipStep) {
    // A result of 1 ends the callers' loops and 0 makes them step again. Other values raise a Lua
    // error, which does not return.
    const int r = hostInterface->EmulateFrameForScript(limit, respectPause, skip, skipCounters, skipStep);
    if (r != 0 && r != 1) luaL_error(L, NOT_IMPLEMENTED);
    return r;
}

void Wait(lua_State* L) {
    HostStep(L, false, false, -1, true, true);
    LuaScriptContext* c = LuaHost_Current();
    if (c) LuaHost_ComeToRest(*c, LuaHost_WindowIdOf(L));
    // Comes last because raising leaves the function at once, and the script has to be brought to
    // rest before that.
    LuaHost_RaisePending(L);
}

void EmulateFrameWithMode(lua_State* L, int mode, bool frameAdvance) {
    // emu.speedmode stores numbers unchecked, so a mode such as 7 arrives here and runs as normal
    // speed.
    if (mode < 0 || mode > 3) mode = 0;
    const ModeRow& row = MODES[mode];
    hostInterface->SetDisplayHold(row.interval, row.force);
    // Mode 0 always asks for the limiter; the faster modes ask for it only while the host is
    // paused.
    const bool limiter = mode == 0 ? true : hostInterface->IsPaused();
    const int skip = mode == 0   ? -1
                     : mode == 1 ? (hostInterface->IsFastForward() ? -1 : 0)
                     : mode == 2 ? 16
                                 : 0xFFFF;
    LuaScriptContext* c = LuaHost_Current();
    // A frame advance respects the host's pause and brings the script to rest first. The
    // emulateframe functions do neither: they lift the pause, so that the frame runs now.
    if (frameAdvance) {
        if (c) LuaHost_ComeToRest(*c, LuaHost_WindowIdOf(L));
    } else {
        if (hostInterface->IsPaused()) hostInterface->SetPaused(false);
    }
    for (;;) {
        const int r = HostStep(L, limiter, frameAdvance, skip, mode == 3, false);
        if (r == 1) break;
        // Without these exits the loop would go on for a frame that cannot come once the ROM is
        // closed, the run has ended or a stop was requested.
        if (!hostInterface->IsRomLoaded() || LuaHost_StopIfRunEnded() || (c && c->stopRequested)) break;
    }
    LuaHost_RaisePending(L);
}

int EmuFrameAdvance(lua_State* L) {
    // Scripts usually call this in an endless loop, so with no ROM, or inside a frame, it still
    // gives the host one step instead of returning at once and spinning.
    if (!hostInterface->IsRomLoaded()) {
        Wait(L);
        return 0;
    }
    if (InsideFrame()) {
        PrintInsideFrame(L, "emu.frameadvance");
        Wait(L);
        return 0;
    }
    if (FromRegisteredFunction(L, "emu.frameadvance")) return 0;
    LuaScriptContext& c = Ctx(L);
    // Only the script's first frame advance asks for a redraw. The flag is set in mode 3 as well,
    // so a later change of speed does not bring the redraw back.
    if (!c.frameAdvanceRedrawn) {
        if (c.speedMode != 3) hostInterface->RequestRedraw();
        c.frameAdvanceRedrawn = true;
    }
    EmulateFrameWithMode(L, c.speedMode, true);
    return 0;
}

int EmuWait(lua_State* L) {
    Wait(L);
    return 0;
}

// MODE picks both the name used in messages and the speed for this one frame; the script's own
// speedMode is left alone. With no ROM it returns at once, without the host step that
// emu.frameadvance makes.
template <int MODE> int EmuEmulateFrame(lua_State* L) {
    static constexpr const char* NAMES[4] = {"emu.emulateframe", "emu.emulateframefastnoskipping",
                                             "emu.emulateframefast", "emu.emulateframeinvisible"};
    if (!hostInterface->IsRomLoaded()) return 0;
    if (InsideFrame()) {
        PrintInsideFrame(L, NAMES[MODE]);
        return 0;
    }
    if (FromRegisteredFunction(L, NAMES[MODE])) return 0;
    EmulateFrameWithMode(L, MODE, false);
    return 0;
}

// Sets the pause, then keeps stepping the host until it returns 1 or there is no point in waiting.
// The script stays inside this call for all that time.
int EmuPause(lua_State* L) {
    if (FromRegisteredFunction(L, "emu.pause")) return 0;
    hostInterface->SetPaused(true);
    LuaScriptContext* c = LuaHost_Current();
    for (;;) {
        const int r = HostStep(L, true, true, 0, true, true);
        if (r == 1) break;
        if (!hostInterface->IsRomLoaded() || LuaHost_StopIfRunEnded() || (c && c->stopRequested)) break;
    }
    // A script stopped during its own pause would otherwise leave the host paused with nobody to
    // lift it.
    if (c && c->stopRequested) hostInterface->SetPaused(false);
    LuaHost_RaisePending(L);
    return 0;
}

int EmuUnpause(lua_State*) {
    hostInterface->SetPaused(false);
    return 0;
}

int EmuSpeedMode(lua_State* L) {
    int mode = 0;
    // lua_isnumber also accepts a numeric string, so "2" selects turbo just as 2 does. Names are
    // compared without regard to case, and an unknown one leaves mode 0.
    if (lua_isnumber(L, 1)) {
        mode = (int)lua_tointeger(L, 1);
    } else {
        const char* s = luaL_checkstring(L, 1);
        static constexpr const char* NAMES[4] = {"normal", "nothrottle", "turbo", "maximum"};
        for (int i = 0; i < 4; i++)
            if (strcasecmp(s, NAMES[i]) == 0) mode = i;
    }
    Ctx(L).speedMode = mode;
    return 0;
}

int EmuRedraw(lua_State*) {
    hostInterface->RequestRedraw();
    return 0;
}

int EmuReset(lua_State*) {
    // True only for the length of the ResetSystem call, so that a reset from a script can be told
    // from others.
    resetRequestedByScript = true;
    ResetSystem();
    resetRequestedByScript = false;
    return 0;
}

int EmuFrameCount(lua_State* L) {
    lua_pushinteger(L, frameCount);
    return 1;
}
int EmuLagCount(lua_State* L) {
    lua_pushinteger(L, lagFrameCount);
    return 1;
}
int EmuLagged(lua_State* L) {
    lua_pushboolean(L, lagFlag != 0);
    return 1;
}
int EmuEmulating(lua_State* L) {
    lua_pushboolean(L, hostInterface->IsRomLoaded());
    return 1;
}
int EmuAtFrameBoundary(lua_State* L) {
    lua_pushboolean(L, hostInterface->IsAtFrameBoundary());
    return 1;
}
// Stops at n characters or at the first zero byte, so the header field needs no terminator.
int GameCode(lua_State* L, int n) {
    const char* code = loadedRom.header.gameCode;
    size_t len = 0;
    while (len < (size_t)n && code[len])
        len++;
    lua_pushlstring(L, code, len);
    return 1;
}
int EmuGameCode(lua_State* L) {
    return GameCode(L, 4);
}
int EmuSmallGameCode(lua_State* L) {
    return GameCode(L, 3);
}

int EmuMessage(lua_State* L) {
    const char* text = LuaHost_FormatPrintArgs(L, 0);
    hostInterface->ShowMessageLine(text);
    return 0;
}

// Passes the formatted text on as it is, adding no line end, unlike PrintToScript.
int EmuPrint(lua_State* L) {
    const char* text = LuaHost_FormatPrintArgs(L, 0);
    LuaScriptContext& c = Ctx(L);
    if (c.onPrint) {
        c.onPrint(LuaHost_WindowIdOf(L), text);
    } else {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
    return 0;
}

int EmuOpenScript(lua_State* L) {
    const char* name = luaL_optstring(L, 1, nullptr);
    if (!name || !*name) return luaL_error(L, "emu.openscript needs the name of a script file");
    LuaScriptOpener opener = LuaHost_ScriptOpener();
    if (!opener)
        return luaL_error(L, "emu.openscript needs a script window, which this program does not have");
    // Declared outside the block so that path is destroyed before luaL_error: Lua's longjmp would
    // skip its destructor.
    const char* failure;
    {
        // A relative name is the calling script's folder's.
        const LuaScriptContext& c = Ctx(L);
        std::string path = c.scriptPath.substr(0, 1023);
        const size_t cut = path.find_last_of("/\\");
        // A script at /a/b.lua that opens c.lua gets /a/c.lua; a name starting with a slash is
        // used unchanged.
        path = name[0] == '/' ? std::string(name)
                              : (cut == std::string::npos ? "" : path.substr(0, cut + 1)) + name;
        failure = opener(path);
    }
    if (failure) return luaL_error(L, "%s", failure);
    return 0;
}

int EmuRegisterBefore(lua_State* L) {
    return LuaHost_RegisterCallback(L, CALL_BEFOREEMULATION);
}
int EmuRegisterAfter(lua_State* L) {
    return LuaHost_RegisterCallback(L, CALL_AFTEREMULATION);
}
int EmuRegisterExit(lua_State* L) {
    return LuaHost_RegisterCallback(L, CALL_BEFOREEXIT);
}
int EmuRegisterMenuStart(lua_State* L) {
    return LuaHost_RegisterCallback(L, CALL_ONINITMENU);
}
int EmuRegister3DEvent(lua_State* L) {
    return LuaHost_RegisterCallback(L, CALL_REGISTER3DEVENT);
}
int EmuRegisterStart(lua_State* L) {
    if (!lua_isnil(L, 1)) luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, luaCallNames[CALL_ONSTART]);
    lua_pushvalue(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, luaCallNames[CALL_ONSTART]);
    // With a ROM already loaded the start has passed, so the function runs right away. It is
    // called unprotected: an error in it is raised in the script that registered it.
    if (!lua_isnil(L, 1) && hostInterface->IsRomLoaded()) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 0);
        LuaHost_CheckScriptFinished(LuaHost_WindowIdOf(L), false);
        return 1; // the previous function
    }
    LuaHost_CheckScriptFinished(LuaHost_WindowIdOf(L), false);
    lua_pushvalue(L, 1);
    return 1;
}

// A script number times 4096 as 20.12, truncated; beyond the 32-bit range (or not a number) it
// would be undefined, so it saturates (NaN gives 0).
s32 ToFixed12(lua_Number n) {
    const double v = (double)n * 4096.0;
    // Only NaN differs from itself. It has to be caught first, as both range tests below are false
    // for it and the cast would be undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return (s32)-2147483647 - 1;
    // 1.5 gives 6144, and -0.0001 gives 0, since the cast drops the fraction towards zero.
    return (s32)v;
}

int EmuSet3DTransform(lua_State* L) {
    const int mode = (int)luaL_checkinteger(L, 1);
    // The table is checked before anything is stored: a bad call changes nothing.
    if (mode == 2 || mode == 3) luaL_checktype(L, 2, LUA_TTABLE);
    // Set on every call that passes the checks, whatever the mode: this is what connects the 3D
    // code to the functions registered with emu.register3devent.
    scriptTransform3D.onProjectionChanged = LuaHost_Run3DEvent;
    scriptTransform3D.mode = mode;
    // Other modes store only the mode and keep the matrix from before.
    if (mode == 2 || mode == 3) {
        for (int i = 0; i < 16; i++) {
            lua_rawgeti(L, 2, i + 1);
            // A missing or non-numeric entry reads as 0, so a short table is filled up with zeros.
            scriptTransform3D.matrix[i] = ToFixed12(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    return 0;
}

// Global helpers.
int GlobalToString(lua_State* L) {
    const char* text = LuaHost_FormatValues(L, 0);
    size_t n = std::strlen(text);
    // Takes off one closing line end, which suits print but not a value returned to the script.
    if (n >= 2 && text[n - 2] == '\r' && text[n - 1] == '\n') n -= 2;
    lua_pushlstring(L, text, n);
    return 1;
}

int GlobalAddressOf(lua_State* L) {
    // Reads the last argument. Tables, functions, threads and userdata have an address; other
    // values give 0.
    lua_pushinteger(L, (lua_Integer)(intptr_t)lua_topointer(L, -1));
    return 1;
}

// Shallow copy: nested tables are shared with the original, and so is the metatable, which is set
// on the copy and not duplicated. nil gives nil.
int GlobalCopyTable(lua_State* L) {
    if (lua_isnil(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_createtable(L, (int)lua_objlen(L, 1), 0);
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        // lua_next needs the key again for its next step, so a second copy is put below the value
        // for lua_rawset to consume.
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
    }
    if (lua_getmetatable(L, 1)) lua_setmetatable(L, -2);
    return 1;
}

// The bit library, over 32-bit values as Lua BitOp defines them.
u32 ToBit(lua_State* L, int i) {
    const lua_Number n = luaL_checknumber(L, i);
    // The sum is so large that its last mantissa bit is worth 1, so the number is rounded to an
    // integer and wraps at 2^32: -1 gives 0xFFFFFFFF and 4294967301 gives 5. volatile makes the
    // sum a real double, without extra precision that would spoil the bits.
    volatile double d = n + 6755399441055744.0; // 2^52 + 2^51: the low 32 bits are the integer
    u64 bits;
    const double dd = d;
    std::memcpy(&bits, &dd, 8);
    return (u32)bits;
}
// Results go back signed: 0xFFFFFFFF reaches the script as -1.
int PushBit(lua_State* L, u32 v) {
    lua_pushnumber(L, (lua_Number)(s32)v);
    return 1;
}
int BitToBit(lua_State* L) {
    return PushBit(L, ToBit(L, 1));
}
int BitNot(lua_State* L) {
    return PushBit(L, ~ToBit(L, 1));
}
// OP 0 is AND, 1 is OR and the rest XOR. The first argument is required; with no others it is
// returned reduced to 32 bits.
template <int OP> int BitFold(lua_State* L) {
    u32 v = ToBit(L, 1);
    for (int i = lua_gettop(L); i > 1; i--) {
        const u32 w = ToBit(L, i);
        v = OP == 0 ? v & w : OP == 1 ? v | w : v ^ w;
    }
    return PushBit(L, v);
}
template <int OP> int BitShift(lua_State* L) {
    // The count is taken modulo 32, so shifting by 32 leaves the value unchanged instead of being
    // undefined.
    const u32 v = ToBit(L, 1), n = ToBit(L, 2) & 31;
    switch (OP) {
    case 0:
        return PushBit(L, v << n);
    case 1:
        return PushBit(L, v >> n);
    case 2:
        return PushBit(L, (u32)((s32)v >> n));
    case 3:
        // Masking 32 - n turns a rotation by 0 into two shifts by 0, not one by 32. Rotating
        // 0x12345678 left by 8 gives 0x34567812.
        return PushBit(L, (v << n) | (v >> ((32 - n) & 31)));
    default:
        return PushBit(L, (v >> n) | (v << ((32 - n) & 31)));
    }
}
int BitSwap(lua_State* L) {
    const u32 v = ToBit(L, 1);
    // 0x12345678 becomes 0x78563412.
    return PushBit(L, (v >> 24) | ((v >> 8) & 0xFF00) | ((v & 0xFF00) << 8) | (v << 24));
}
int BitToHex(lua_State* L) {
    u32 v = ToBit(L, 1);
    // The sign of the second argument picks the letter case and its size the number of digits, at
    // most 8. The lowest digits are kept: 0xABCD with -2 gives "CD", and 0 gives an empty string.
    const s32 n = lua_isnone(L, 2) ? 8 : (s32)ToBit(L, 2);
    const char* digits = n < 0 ? "0123456789ABCDEF" : "0123456789abcdef";
    // The magnitude taken unsigned: -2147483648 has no positive s32.
    const u32 count = std::min<u32>(n < 0 ? 0u - (u32)n : (u32)n, 8);
    char buf[8];
    for (u32 i = count; i-- > 0; v >>= 4)
        buf[i] = digits[v & 15];
    lua_pushlstring(L, buf, count);
    return 1;
}

// A positive count shifts right and a negative one left: SHIFT(256, 4) is 16, SHIFT(1, -4) is 16
// too. The count is negated unsigned because the lowest s32 has no positive counterpart.
int GlobalShift(lua_State* L) {
    const u32 v = ToBit(L, 1);
    const s32 s = (s32)luaL_checkinteger(L, 2);
    if (s >= 0) return PushBit(L, v >> (s & 31));
    return PushBit(L, v << ((0u - (u32)s) & 31));
}
// Builds a mask from bit numbers: BIT(0, 3) is 9. Numbers outside 0 to 31 are ignored, and one
// given twice counts once.
int GlobalBit(lua_State* L) {
    u32 v = 0;
    for (int i = 1; i <= lua_gettop(L); i++) {
        const lua_Integer b = luaL_checkinteger(L, i);
        if (b >= 0 && b <= 31) v |= 1u << b;
    }
    return PushBit(L, v);
}

} // namespace

// A positive index formats that one value, and 0 formats all arguments. If the script has replaced
// the global tostring, its version is called for each value, so that print shows what the script
// wants; otherwise the formatter does all of it directly.
const char* LuaHost_FormatPrintArgs(lua_State* L, int index) {
    lua_getglobal(L, "tostring");
    const bool own = lua_tocfunction(L, -1) == GlobalToString;
    lua_pop(L, 1);
    std::string text;
    if (own) {
        // The formatter's buffer holds the text; copied into the print buffer below.
        text = LuaHost_FormatValues(L, index);
    } else {
        const int top = lua_gettop(L);
        const int first = index > 0 ? index : 1, last = index > 0 ? index : top;
        for (int i = first; i <= last && i <= top; i++) {
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            if (!lua_isstring(L, -1)) {
                // luaL_error leaves without running destructors, so the string's memory is
                // released by hand first.
                text.clear();
                text.shrink_to_fit();
                luaL_error(L, "'tostring' must return a string to 'print'");
            }
            if (i > first) text += " ";
            text += lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        text += "\r\n";
    }
    // Longer text is cut to 65535 bytes, which leaves room for the closing zero.
    const size_t n = std::min(text.size(), sizeof(printBuffer) - 1);
    std::memcpy(printBuffer, text.data(), n);
    printBuffer[n] = 0;
    return printBuffer;
}

const luaL_Reg luaEmuLib[] = {{"frameadvance", EmuFrameAdvance},
                              {"wait", EmuWait},
                              {"pause", EmuPause},
                              {"unpause", EmuUnpause},
                              {"emulateframe", EmuEmulateFrame<0>},
                              {"emulateframefastnoskipping", EmuEmulateFrame<1>},
                              {"emulateframefast", EmuEmulateFrame<2>},
                              {"emulateframeinvisible", EmuEmulateFrame<3>},
                              {"speedmode", EmuSpeedMode},
                              {"redraw", EmuRedraw},
                              {"reset", EmuReset},
                              {"framecount", EmuFrameCount},
                              {"lagcount", EmuLagCount},
                              {"lagged", EmuLagged},
                              {"emulating", EmuEmulating},
                              {"atframeboundary", EmuAtFrameBoundary},
                              {"gamecode", EmuGameCode},
                              {"smallgamecode", EmuSmallGameCode},
                              {"registerbefore", EmuRegisterBefore},
                              {"registerafter", EmuRegisterAfter},
                              {"registerstart", EmuRegisterStart},
                              {"registerexit", EmuRegisterExit},
                              {"persistglobalvariables", LuaEmu_PersistGlobalVariables},
                              {"message", EmuMessage},
                              {"print", EmuPrint},
                              {"openscript", EmuOpenScript},
                              {"addmenu", LuaEmu_AddMenu},
                              {"setmenuiteminfo", LuaEmu_SetMenuItemInfo},
                              {"registermenustart", EmuRegisterMenuStart},
                              {"register3devent", EmuRegister3DEvent},
                              {"set3dtransform", EmuSet3DTransform},
                              {nullptr, nullptr}};

// The template numbers have to match the cases in BitFold and BitShift: 3 rotates left, 4 rotates
// right.
const luaL_Reg luaBitLib[] = {{"tobit", BitToBit},     {"bnot", BitNot},         {"band", BitFold<0>},
                              {"bor", BitFold<1>},     {"bxor", BitFold<2>},     {"lshift", BitShift<0>},
                              {"rshift", BitShift<1>}, {"arshift", BitShift<2>}, {"rol", BitShift<3>},
                              {"ror", BitShift<4>},    {"bswap", BitSwap},       {"tohex", BitToHex},
                              {nullptr, nullptr}};

// The upper-case names share BitFold with the bit library, so AND and bit.band give the same
// results.
const luaL_Reg luaGlobalFunctions[] = {{"print", EmuPrint},
                                       {"tostring", GlobalToString},
                                       {"addressof", GlobalAddressOf},
                                       {"copytable", GlobalCopyTable},
                                       {"AND", BitFold<0>},
                                       {"OR", BitFold<1>},
                                       {"XOR", BitFold<2>},
                                       {"SHIFT", GlobalShift},
                                       {"BIT", GlobalBit},
                                       {nullptr, nullptr}};
