// The host's count hook with the scripts' own hooks behind it: the script's hook sees exactly
// what Lua itself would give it, and neither a hook of the script's nor an xpcall message handler
// keeps a stop away. The busy mark goes by time, not by instructions.
#include <algorithm>
#include <string>
#include <vector>

#include "host/host_interface.h"
#include "support/case_name.h"
#include "unit/lua/lua_fixture.h"

namespace {

// What a script prints in a plain Lua 5.1 state, without the host: the reference for the hooks.
std::string PlainLuaOutput(const std::string& text) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    static std::string out;
    out.clear();
    lua_pushcfunction(L, [](lua_State* S) {
        out += luaL_checkstring(S, 1);
        return 0;
    });
    lua_setglobal(L, "print");
    if (luaL_loadstring(L, text.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) out = lua_tostring(L, -1);
    lua_close(L);
    return out;
}

// Each script reports what its hooks saw in one printed string.
const char* const HOOK_SCRIPTS[] = {
    // Count hooks below, at and above the host's interval of 4096 instructions.
    "local n = 0 debug.sethook(function(e) n = n + 1 end, '', 1000) for i = 1, 1e5 do end "
    "debug.sethook() print('counts ' .. n)",
    "local n = 0 debug.sethook(function(e) n = n + 1 end, '', 1) for i = 1, 3000 do end "
    "debug.sethook() print('counts ' .. n)",
    "local n = 0 debug.sethook(function(e) n = n + 1 end, '', 4096) for i = 1, 1e5 do end "
    "debug.sethook() print('counts ' .. n)",
    "local n = 0 debug.sethook(function(e) n = n + 1 end, '', 10007) for i = 1, 3e5 do end "
    "debug.sethook() print('counts ' .. n)",
    // The events and their lines; call, return and tail return; all kinds with a count.
    "local t = {} debug.sethook(function(e, l) t[#t + 1] = e .. ':' .. tostring(l) end, 'l')\n"
    "local x = 1\nx = x + 1\nfor i = 1, 2 do\nx = x * 2\nend\ndebug.sethook() print(table.concat(t, ' '))",
    "local t = {} local function g() return 1 end local function f() return g() end\n"
    "debug.sethook(function(e, l) t[#t + 1] = e .. ':' .. tostring(l) end, 'cr') f() string.len('x')\n"
    "debug.sethook() print(table.concat(t, ' '))",
    "local t = {} local function f() return 1 end\n"
    "debug.sethook(function(e, l) t[#t + 1] = e end, 'crl', 3)\nfor i = 1, 3 do f() end\n"
    "debug.sethook() print(table.concat(t, ' '))",
    // debug.gethook gives the script's hook, its mask and its count.
    "local f = function() end debug.sethook(f, 'lc', 7) local g, m, c = debug.gethook() "
    "debug.sethook() print(tostring(g == f) .. ' ' .. m .. ' ' .. c)",
    "local g, m, c = debug.gethook() print(tostring(g) .. ' [' .. m .. '] ' .. c)",
    "local f = function() end debug.sethook(f, '') local g, m, c = debug.gethook() "
    "print(tostring(g == f) .. ' [' .. m .. '] ' .. c)",
    "debug.sethook(function() end, 'r', 5) debug.sethook() local g, m, c = debug.gethook() "
    "print(tostring(g) .. ' [' .. m .. '] ' .. c)",
    // A coroutine's own hook, its gethook, and a hook the coroutine inherits without the function.
    "local n = 0 local co = coroutine.create(function() for i = 1, 1e4 do end end)\n"
    "debug.sethook(co, function() n = n + 1 end, '', 100) coroutine.resume(co)\n"
    "local g, m, c = debug.gethook(co) print(n .. ' ' .. type(g) .. ' ' .. m .. ' ' .. c)",
    "local n = 0 debug.sethook(function() n = n + 1 end, '', 10)\n"
    "local co = coroutine.wrap(function() for i = 1, 1000 do end end) co()\n"
    "debug.sethook() print('counts ' .. n)",
    // A hook that removes itself, and one that replaces itself.
    "local n = 0 debug.sethook(function() n = n + 1 if n == 3 then debug.sethook() end end, '', 100)\n"
    "for i = 1, 1e4 do end print('counts ' .. n)",
    "local n, m = 0, 0 debug.sethook(function() n = n + 1\n"
    "if n == 2 then debug.sethook(function() m = m + 1 end, '', 5000) end end, '', 300)\n"
    "for i = 1, 1e5 do end debug.sethook() print(n .. ' ' .. m)",
    // xpcall as Lua has it.
    "local ok, m = xpcall(function() error('x', 0) end, function(m) return 'seen ' .. m end) "
    "print(tostring(ok) .. ' ' .. m)",
    "local r = {xpcall(function() error('x', 0) end, function(m) return 'seen ' .. m end)} "
    "local s = {xpcall(function() return 1, 2 end, print)} local u = {xpcall(error, nil)}\n"
    "print(tostring(r[1]) .. r[2] .. tostring(s[1]) .. s[2] .. s[3] .. tostring(u[1]) .. u[2])",
};

class LuaHookChainingTest : public LuaHostTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LuaHookChainingTest, TheScriptsHookSeesWhatLuaItselfGivesIt) {
    const std::string expected = PlainLuaOutput(GetParam());
    ASSERT_FALSE(expected.empty());
    Run(GetParam());
    ASSERT_FALSE(Printed().empty());
    EXPECT_EQ(Printed()[0], expected);
}

INSTANTIATE_TEST_SUITE_P(Scripts, LuaHookChainingTest, ::testing::ValuesIn(HOOK_SCRIPTS),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The run's end (a stop signal) reaches a loop whatever hook the script set: in the main chunk,
// in a coroutine with a hook of its own, past 100 coroutines with hooks of their own. And the stop
// error never reaches a message handler of the script's: one raised in the count hook would run it
// with Lua's hooks off, where a loop in it could not be ended. Each script stops quietly without
// printing the case's text.
TEST_F(LuaHostTest, AStopEndsTheScriptWhateverHooksAndHandlersItSet) {
    const struct {
        const char* script;
        const char* never;
    } cases[] = {
        {"debug.sethook(function() end, '', 1000) for i = 1, 3e7 do end print('ran to the end')",
         "ran to the end"},
        {"debug.sethook(function() end, 'crl', 1) for i = 1, 3e6 do end print('ran to the end')",
         "ran to the end"},
        {"debug.sethook(function() end, 'c', 1e9) for i = 1, 3e7 do end print('ran to the end')",
         "ran to the end"},
        {"coroutine.wrap(function() debug.sethook(function() end, 'c') for i = 1, 3e7 do end end)()\n"
         "print('ran to the end')",
         "ran to the end"},
        {"local cos = {} for i = 1, 100 do local co = coroutine.create(function() coroutine.yield() end)\n"
         "debug.sethook(co, function() end, 'c') coroutine.resume(co) cos[i] = co end\n"
         "coroutine.wrap(function() debug.sethook(function() end, 'r') for i = 1, 3e7 do end end)()\n"
         "print('ran to the end')",
         "ran to the end"},
        {"xpcall(function() error('x') end, function() for i = 1, 1e7 do end print('handler ran to the end') "
         "end)",
         "handler"},
        {"xpcall(function() while true do end end, function(m) print('handler saw ' .. m) return m end)",
         "handler"},
        {"while true do xpcall(function() while true do end end, function(m) print('handler saw ' .. m) end) "
         "end",
         "handler"},
    };
    static int checks;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.script);
        checks = 0;
        LuaHost_SetRunEndCheck([] { return ++checks > 50 ? LuaRunEnd::STOPPED : LuaRunEnd::NONE; });
        Printed().clear();
        Stops().clear();
        LuaScriptContext& c = Run(k.script);
        EXPECT_GT(checks, 50);
        EXPECT_EQ(c.luaState, nullptr);
        for (const std::string& p : Printed())
            EXPECT_EQ(p.find(k.never), std::string::npos) << p;
        ASSERT_EQ(Stops().size(), 1u);
        EXPECT_TRUE(Stops()[0]) << "a quiet stop";
    }
}

// The busy mark goes by the clock: a script is busy after a second without giving control back,
// however few instructions it ran meanwhile, and then lets the messages through at least every
// 100 ms, also when each of its library calls takes long; a script that gives control back each
// frame is never busy, however long the frames take. The clock moves by a step at each read, and
// by the host's frame and redraw (a slow library call).
s64 fakeNow = 0;
s64 fakeStep = 0;
s64 FakeClock() {
    return fakeNow += fakeStep;
}

// The stop's own words, after the place of the code it met, fit whatever the script's name: a
// long one loses its start. (Stopped from the busy script's message pump, with its loop at level 0.)
TEST_F(LuaHostTest, AStopOfAScriptWithALongNameStillSaysScriptTerminated) {
    struct StopHost final : public HostInterface {
        int EmulateFrameForScript(bool, bool, int, bool, bool skipEmulation) override {
            if (skipEmulation) LuaHost_RequestStop(ID, nullptr);
            return skipEmulation ? 0 : 1;
        }
    } host;
    LuaHost_SetClock(FakeClock);
    const std::string names[] = {"s.lua", std::string(40, 'n') + ".lua", std::string(200, 'l') + ".lua"};
    for (const std::string& name : names) {
        Printed().clear();
        fakeNow = 1000000;
        fakeStep = 30;
        HostInterface_Set(&host);
        Run("\nwhile true do end", name);
        HostInterface_Set(nullptr);
        ASSERT_FALSE(Printed().empty()) << name;
        const std::string& text = Printed()[0];
        EXPECT_NE(text.find(":2: script terminated"), std::string::npos) << text;
        EXPECT_NE(text.find(name.substr(name.size() - std::min<size_t>(name.size(), 20))), std::string::npos)
            << text;
    }
}

TEST_F(LuaHostTest, AScriptIsBusyAfterASecondWithoutReturnAndLetsMessagesThrough) {
    struct PumpHost final : public HostInterface {
        int EmulateFrameForScript(bool, bool, int, bool, bool skipEmulation) override {
            if (!skipEmulation) {
                fakeNow += frameMs;
                return 1;
            }
            pumps.push_back(fakeNow);
            if (pumps.size() == 20) LuaHost_RequestStop(ID, "stopped by the test");
            return 0;
        }
        void RequestRedraw() override { fakeNow += redrawMs; }
        s64 frameMs = 0, redrawMs = 0;
        std::vector<s64> pumps;
    };
    LuaHost_SetClock(FakeClock);
    const struct {
        const char* script;
        s64 step, frameMs, redrawMs;
        bool busy;
    } cases[] = {
        // Some 24,000 instructions of library calls over 1.5 s of the clock.
        {"for i = 1, 6000 do os.clock() end", 300, 0, 0, true},
        {"while true do os.clock() end", 7, 0, 0, true},
        {"while true do end", 30, 0, 0, true},
        // 5 ms a call: some thousand calls between two of the host's usual count events.
        {"while true do emu.redraw() end", 0, 0, 5, true},
        // 10,000 instructions a frame, and frames of 2 s.
        {"for f = 1, 20 do for i = 1, 5000 do end emu.frameadvance() end", 1, 2000, 0, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.script);
        fakeNow = 1000000;
        fakeStep = k.step;
        BusyCalls().clear();
        PumpHost host;
        host.frameMs = k.frameMs;
        host.redrawMs = k.redrawMs;
        HostInterface_Set(&host);
        Run(k.script);
        HostInterface_Set(nullptr);
        if (!k.busy) {
            EXPECT_EQ(std::count(BusyCalls().begin(), BusyCalls().end(), true), 0);
            EXPECT_TRUE(host.pumps.empty());
            continue;
        }
        ASSERT_FALSE(BusyCalls().empty());
        EXPECT_TRUE(BusyCalls()[0]);
        ASSERT_FALSE(host.pumps.empty());
        // After the first few, at least every 100 ms (give or take the two reads of a pump, or a call).
        for (size_t i = 6; i < host.pumps.size(); i++)
            EXPECT_LE(host.pumps[i] - host.pumps[i - 1], 100 + 2 * k.step + k.redrawMs) << i;
    }
}

} // namespace
