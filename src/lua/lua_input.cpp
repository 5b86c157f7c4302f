// The joypad, stylus, input and controller libraries. The console's input of a frame step passes
// through three records: the host's (intendedInput), the pending one the movie and the scripts
// change (bufferedInput) and the final one the console receives (appliedInput).
#include <strings.h>

#include <algorithm>

#include "core/input.h"
#include "lua/lua_host.h"
#include "lua/lua_libs.h"
#include "movie/movie.h"

namespace {

// The index ties each name to the same slot of UserInput's buttons array, so reordering one side
// alone swaps buttons: slot 5 is "A". Reading and setting share these keys, so a table from
// joypad.get can go straight back into joypad.set.
constexpr const char* BUTTON_NAMES[BUTTON_COUNT] = {"debug", "R",      "L",  "X",    "Y",    "A",     "B",
                                                    "start", "select", "up", "down", "left", "right", "lid"};

// 0: all buttons, 1: the pressed ones (true), 2: the released ones (false).
int PushButtons(lua_State* L, const UserInput& in, int which) {
    lua_newtable(L);
    for (int i = 0; i < BUTTON_COUNT; i++) {
        // A filtered button gets no field and reads as nil. With which 1, a released button is
        // therefore still false in a script's test.
        const bool down = in.buttons[i] != 0;
        if (which == 1 && !down) continue;
        if (which == 2 && down) continue;
        lua_pushboolean(L, down);
        lua_setfield(L, -2, BUTTON_NAMES[i]);
    }
    return 1;
}

template <int WHICH> int JoypadGet(lua_State* L) {
    return PushButtons(L, appliedInput, WHICH);
}
template <int WHICH> int JoypadPeek(lua_State* L) {
    return PushButtons(L, intendedInput, WHICH);
}

// Movie playback drops the call before its arguments are looked at. Outside the input phase the
// call is put on the "lazyjoy" list, which StylusSet shares, and the type check below is not
// reached.
int JoypadSet(lua_State* L) {
    if (movieMode == MOVIEMODE_PLAY) return 0;
    if (!luaInputPhase) {
        LuaHost_DeferCall(L, "lazyjoy");
        return 0;
    }
    // An optional leading number or string is skipped unread: set(1, {A=true}) finds its table at
    // index 2, set({A=true}) at index 1.
    const int t = (lua_type(L, 1) == LUA_TNUMBER || lua_type(L, 1) == LUA_TSTRING) ? 2 : 1;
    luaL_checktype(L, t, LUA_TTABLE);
    for (int i = 0; i < BUTTON_COUNT; i++) {
        lua_getfield(L, t, BUTTON_NAMES[i]);
        // A missing field keeps the pending state, so scripts can change one button alone. Lua
        // counts only nil and false as false, so A=0 presses the button.
        if (!lua_isnil(L, -1)) bufferedInput.buttons[i] = lua_toboolean(L, -1) ? 1 : 0;
        lua_pop(L, 1);
    }
    bufferedInputPending = true;
    return 0;
}

// Touch positions are held in sixteenths of a pixel: 1608 gives pixel 100, the fraction being
// dropped. StylusSet does the reverse.
int PushTouch(lua_State* L, u16 x, u16 y, bool touch) {
    lua_newtable(L);
    lua_pushinteger(L, x / 16);
    lua_setfield(L, -2, "x");
    lua_pushinteger(L, y / 16);
    lua_setfield(L, -2, "y");
    lua_pushboolean(L, touch);
    lua_setfield(L, -2, "touch");
    return 1;
}

int StylusGet(lua_State* L) {
    return PushTouch(L, touchState.rawX, touchState.rawY, touchState.touchActive != 0);
}
int StylusPeek(lua_State* L) {
    return PushTouch(L, intendedInput.touchX, intendedInput.touchY, intendedInput.touchDown);
}

// It has the same two gates as JoypadSet, but the table must be argument 1.
int StylusSet(lua_State* L) {
    if (movieMode == MOVIEMODE_PLAY) return 0;
    if (!luaInputPhase) {
        LuaHost_DeferCall(L, "lazyjoy");
        return 0;
    }
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_getfield(L, 1, "x");
    // Clamping comes before scaling, so the result fits a u16: 300 becomes 255 and is stored as
    // 4080, and -5 becomes 0. A value that is not numeric converts to 0.
    if (!lua_isnil(L, -1))
        bufferedInput.touchX = (u16)(std::clamp<lua_Integer>(lua_tointeger(L, -1), 0, 255) * 16);
    lua_getfield(L, 1, "y");
    if (!lua_isnil(L, -1))
        bufferedInput.touchY = (u16)(std::clamp<lua_Integer>(lua_tointeger(L, -1), 0, 191) * 16);
    lua_getfield(L, 1, "touch");
    // Position and contact are independent: giving x and y alone neither presses nor lifts the
    // stylus.
    if (!lua_isnil(L, -1)) bufferedInput.touchDown = lua_toboolean(L, -1) != 0;
    lua_pop(L, 3);
    bufferedInputPending = true;
    return 0;
}

// No host keyboard or mouse reaches a program without a window: only the mouse fields.
int InputGet(lua_State* L) {
    lua_newtable(L);
    lua_pushinteger(L, 0);
    lua_setfield(L, -2, "xmouse");
    lua_pushinteger(L, 0);
    lua_setfield(L, -2, "ymouse");
    return 1;
}

int InputRegisterHotkey(lua_State* L) {
    const int n = (int)luaL_checkinteger(L, 1);
    // The range keeps the kind inside the sixteen hotkey slots: 16 gives CALL_HOTKEY_1 + 15, the
    // last one before CALL_COUNT.
    if (n < 1 || n > 16)
        return luaL_error(L, "input.registerhotkey(n,func) requires 1 <= n <= 16, but got n = %d.", n);
    // LuaHost_RegisterCallback stores argument 1, so the key number must go to let the function
    // move down.
    lua_remove(L, 1);
    return LuaHost_RegisterCallback(L, CALL_HOTKEY_1 + n - 1);
}

// A program without a window cannot ask: the message goes to the standard error and the answer
// is the type's first button.
int Popup(lua_State* L, const char* defaultType) {
    const char* text = LuaHost_FormatPrintArgs(L, 1);
    const char* type = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : defaultType;
    static constexpr const char* TYPES[5] = {"ok", "yesno", "yesnocancel", "okcancel", "abortretryignore"};
    static constexpr const char* FIRST[5] = {"ok", "yes", "yes", "ok", "abort"};
    // An unknown type counts as "yesno" and answers "yes", whatever the caller's default was.
    int t = 1;
    for (int i = 0; i < 5; i++)
        if (strcasecmp(type, TYPES[i]) == 0) t = i;
    std::fprintf(stderr, "%s", text);
    lua_pushstring(L, FIRST[t]);
    return 1;
}
int InputPopup(lua_State* L) {
    return Popup(L, "yesno");
}

// The empty table lets a script index the result, each field reading as nil, where a nil result
// would raise an error.
int ControllerGet(lua_State* L) {
    lua_newtable(L);
    return 1;
}

} // namespace

int LuaGui_Popup(lua_State* L) {
    return Popup(L, "ok");
}

// Aliases such as get and read hold the same function pointer, so they also share one help entry.
// The null pair ends the list for luaL_register.
const luaL_Reg luaJoypadLib[] = {
    {"get", JoypadGet<0>},      {"read", JoypadGet<0>},      {"getdown", JoypadGet<1>},
    {"readdown", JoypadGet<1>}, {"getup", JoypadGet<2>},     {"readup", JoypadGet<2>},
    {"peek", JoypadPeek<0>},    {"peekdown", JoypadPeek<1>}, {"peekup", JoypadPeek<2>},
    {"set", JoypadSet},         {"write", JoypadSet},        {nullptr, nullptr}};
const luaL_Reg luaStylusLib[] = {{"get", StylusGet}, {"read", StylusGet},  {"peek", StylusPeek},
                                 {"set", StylusSet}, {"write", StylusSet}, {nullptr, nullptr}};
const luaL_Reg luaInputLib[] = {{"get", InputGet},
                                {"read", InputGet},
                                {"registerhotkey", InputRegisterHotkey},
                                {"popup", InputPopup},
                                {nullptr, nullptr}};
const luaL_Reg luaControllerLib[] = {{"get", ControllerGet}, {"read", ControllerGet}, {nullptr, nullptr}};
