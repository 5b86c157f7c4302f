// The script host's run and stop protocol, callbacks, deferred calls, formatting and the globals,
// on scripts that need no running console.
#include <cmath>
#include <thread>
#include <tuple>

#include "host/host_interface.h"
#include "lua/lua_memhooks.h"
#include "support/case_name.h"
#include "unit/lua/lua_fixture.h"

namespace {

// A chunk that registers nothing ends with its main code, so its Lua state is closed at once; a
// registered function keeps the state open until it is withdrawn. Both ways of finishing must
// report exactly one stop, with true for a normal end.
TEST_F(LuaHostTest, FinishedAndStillRunningMessages) {
    Run("x = 1");
    EXPECT_TRUE(PrintedLine("script finished running"));
    ASSERT_EQ(Stops().size(), 1u);
    EXPECT_TRUE(Stops()[0]);
    EXPECT_EQ(scriptContexts[ID]->luaState, nullptr);

    // The "finished running" line and the stop of the first script must go, or the checks below
    // could be met by them instead of by the second script.
    Printed().clear();
    Stops().clear();
    LuaScriptContext& c = Run("emu.registerafter(function() emu.registerafter(nil) end)");
    EXPECT_TRUE(PrintedLine("script returned but is still running registered functions"));
    ASSERT_NE(c.luaState, nullptr);
    // Taking the last registration back from inside the callback finishes the script when the
    // callback has returned, without an error.
    LuaHost_RunCallbacks(CALL_AFTEREMULATION, nullptr);
    EXPECT_TRUE(PrintedLine("script finished running"));
    EXPECT_EQ(c.luaState, nullptr);
    ASSERT_EQ(Stops().size(), 1u);
    EXPECT_TRUE(Stops()[0]);
}

TEST_F(LuaHostTest, LoadAndRunErrorsStopTheScriptReportingFalse) {
    // The first text fails to compile and the second fails while running. Both must take the same
    // way out: one stop with false, the failed flag set, the state closed, and a first printed
    // line that carries the chunk's name and line.
    for (const char* text : {"this is (not lua", "error('failed here')"}) {
        Stops().clear();
        Printed().clear();
        LuaScriptContext& c = Run(text);
        ASSERT_EQ(Stops().size(), 1u) << text;
        EXPECT_FALSE(Stops()[0]) << text;
        EXPECT_TRUE(c.failed);
        EXPECT_EQ(c.luaState, nullptr);
        ASSERT_FALSE(Printed().empty());
        EXPECT_NE(Printed()[0].find("script.lua:1:"), std::string::npos) << Printed()[0];
    }
}

TEST_F(LuaHostTest, CallbackErrorAfterMainReturnedStopsWithTheMessage) {
    Run("emu.registerbefore(function() error('in the callback') end)");
    // Run has already printed that the script is still running its registered function. Clearing
    // that makes the count of 1 below mean that the error is shown once and nothing else with it.
    Printed().clear();
    LuaHost_RunCallbacks(CALL_BEFOREEMULATION, nullptr);
    ASSERT_EQ(Printed().size(), 1u);
    EXPECT_NE(Printed()[0].find("in the callback"), std::string::npos);
    EXPECT_EQ(scriptContexts[ID]->luaState, nullptr);
    ASSERT_FALSE(Stops().empty());
    EXPECT_FALSE(Stops().back());
}

// A host whose frame step runs the after-frame callbacks, as the front end's does.
class CallbackHost final : public HostInterface {
  public:
    // Stands in for a front end during emu.frameadvance(): a call with skipEmulation wants no
    // frame, so it returns 0 and counts nothing; otherwise one frame is counted and 1 is returned.
    int EmulateFrameForScript(bool, bool, int, bool, bool skipEmulation) override {
        if (skipEmulation) return 0;
        frames++;
        inFrame = false;
        // The callbacks run inside the frame step, while the script's main chunk is still waiting
        // in its own frame call. An error thrown from here straight into the main chunk would jump
        // over the rest of this function.
        LuaHost_RunCallbacks(CALL_AFTEREMULATION, nullptr);
        stepsCompleted++; // the frame step finished although a callback failed
        return 1;
    }
    int frames = 0, stepsCompleted = 0;
    bool inFrame = false;
};

// The callback raises n to 1, 2 and then 3, where it fails. RunCallbacks still returns to the
// host, so stepsCompleted reaches 3 as well; the error then comes out of the waiting
// emu.frameadvance() and ends the endless loop, so there is no fourth frame.
TEST_F(LuaHostTest, ErrorWhileMainChunkWaitsIsRaisedAfterTheFrameStepFinished) {
    CallbackHost host;
    HostInterface_Set(&host);
    Run("n = 0\n"
        "emu.registerafter(function() n = n + 1; if n == 3 then error('third frame') end end)\n"
        "while true do emu.frameadvance() end\n");
    HostInterface_Set(nullptr);
    EXPECT_EQ(host.frames, 3);
    EXPECT_EQ(host.stepsCompleted, 3) << "the failing frame step ran to its end";
    // Shown once, by the run, with the callback's own position.
    int shown = 0;
    for (const std::string& p : Printed())
        if (p.find("third frame") != std::string::npos) shown++;
    // The callback and the main chunk both take part in this failure, so the text could easily be
    // printed twice. Counting the lines that hold it catches that, where a plain search would not.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(scriptContexts[ID]->luaState, nullptr);
    ASSERT_FALSE(Stops().empty());
    EXPECT_FALSE(Stops().back());
}

// The host runs the callback within each frame, so a frame advanced from the callback would call
// it again, without end. The call is refused with a message and not with an error that ends the
// script: the main loop still gets all of its 3 frames.
TEST_F(LuaHostTest, FrameFunctionsFromACallbackRunNoNestedFrame) {
    CallbackHost host;
    HostInterface_Set(&host);
    Run("emu.registerafter(function() emu.frameadvance() end)\n"
        "for i = 1, 3 do emu.frameadvance() end\n");
    HostInterface_Set(nullptr);
    EXPECT_EQ(host.frames, 3);
    EXPECT_TRUE(PrintedLine("cannot call emu.frameadvance() from a registered function."));
}

// The loop has no exit of its own, so Run comes back just because the stop asked for during the
// frame step is met once the script goes on. Of the 100 letters sent, a row of 71 must be found
// and a row of 72 must not, whatever text stands before them.
TEST_F(LuaHostTest, StopRequestEndsTheMainChunkWithTheMessageCutTo71Characters) {
    struct StopHost final : public HostInterface {
        int EmulateFrameForScript(bool, bool, int, bool, bool) override {
            LuaHost_RequestStop(ID, std::string(100, 'm').c_str());
            return 1;
        }
    } host;
    HostInterface_Set(&host);
    Run("while true do emu.frameadvance() end");
    HostInterface_Set(nullptr);
    ASSERT_FALSE(Printed().empty());
    const std::string& text = Printed()[0];
    EXPECT_NE(text.find(std::string(71, 'm')), std::string::npos);
    EXPECT_EQ(text.find(std::string(72, 'm')), std::string::npos);
    EXPECT_EQ(scriptContexts[ID]->luaState, nullptr);
}

// A second of the clock without return flags the script; the host keeps its messages going, and a
// stop ends the loop. debug.sethook() removes the script's hook, not the host's: so also after it,
// in the main chunk or in a coroutine (those loops would end by themselves after some 10^8
// instructions; on the test's clock, 20 ms a read, the stop comes within a few thousand).
TEST_F(LuaHostTest, EndlessLoopIsFlaggedBusyAndAStopEndsIt) {
    // Static, so that the lambda can change it without a capture. At 20 ms a read, 50 reads make
    // up the second after which a script counts as busy. The value is not set back between the
    // scripts; it just goes on rising.
    static s64 now = 0;
    LuaHost_SetClock([] { return now += 20; });
    struct BusyHost final : public HostInterface {
        int EmulateFrameForScript(bool, bool, int, bool, bool skipEmulation) override {
            // The first idle call is let through, so the script must keep looping after a message
            // pump; the second asks for the stop. The count of exactly 2 checked below shows that
            // no further pump came after that request.
            if (skipEmulation && ++idles == 2) LuaHost_RequestStop(ID, "stopped by the test");
            return 0;
        }
        int idles = 0;
    };
    // Each sethook call here clears the script's hook in a way the library allows: without
    // arguments in the main chunk, the same inside a coroutine, with just a thread, and with nil
    // before a mask. The finite loops print a line at their end, which would then stand first in
    // place of the stop's message.
    for (const char* text :
         {"while true do end", "debug.sethook() for i = 1, 1e8 do end print('ran to the end')",
          "coroutine.wrap(function() debug.sethook() for i = 1, 1e8 do end end)()\n"
          "print('ran to the end')",
          "debug.sethook(coroutine.create(function() end)) debug.sethook(nil, 'l') for i = 1, 1e8 do end\n"
          "print('ran to the end')"}) {
        SCOPED_TRACE(text);
        Printed().clear();
        BusyCalls().clear();
        BusyHost host;
        HostInterface_Set(&host);
        Run(text);
        HostInterface_Set(nullptr);
        ASSERT_FALSE(BusyCalls().empty());
        EXPECT_TRUE(BusyCalls()[0]);
        EXPECT_EQ(host.idles, 2);
        ASSERT_FALSE(Printed().empty());
        EXPECT_NE(Printed()[0].find("stopped by the test"), std::string::npos) << Printed()[0];
    }
}

// A stop signal that came before a script set a hook of its own in a coroutine: the script meets
// the stop at its next instruction there, not after a loop that the new hook never sees.
TEST_F(LuaHostTest, AHookSetAfterAStopSignalStillMeetsTheStop) {
    // The run end check answers STOPPED from its first call, so the signal is there before the
    // script sets its hook. That hook has the mask 'c', which fires on calls, and the loop makes
    // none: the script's own hook gives the host no chance to step in during the loop.
    LuaHost_SetRunEndCheck([] { return LuaRunEnd::STOPPED; });
    Run("coroutine.wrap(function() debug.sethook(function() end, 'c') for i = 1, 1e8 do end\n"
        "print('ran to the end') end)()");
    LuaHost_SetRunEndCheck(nullptr);
    EXPECT_FALSE(PrintedLine("ran to the end"));
    EXPECT_EQ(scriptContexts[ID]->luaState, nullptr);
}

// The host's debug.sethook checks its arguments as the library does, and its errors name it.
TEST_F(LuaHostTest, SetHookArgumentErrorsNameTheFunction) {
    // print is a valid hook function, but the mask after it is missing. The mask is checked as
    // argument 2, and the message must name sethook as the library's own does.
    Run("debug.sethook(print)");
    ASSERT_FALSE(Printed().empty());
    EXPECT_NE(Printed()[0].find("bad argument #2 to 'sethook' (string expected, got no value)"),
              std::string::npos)
        << Printed()[0];
}

TEST_F(LuaHostTest, DeferredGuiCallsReplayInOrderAndTheLimitDropsTheRest) {
    LuaScriptContext& c = Run("calls = 0\n"
                              "for i = 1, 16385 do gui.pixel(0, 0) end\n"
                              "gui.register(function() end)\n");
    // The empty gui.register function keeps the script alive after its main chunk; without it the
    // state would be closed and the registry reads below would use a null pointer.
    ASSERT_NE(c.luaState, nullptr);
    EXPECT_EQ(c.deferredCount, LUA_DEFERRED_CALL_LIMIT);
    // The queued calls lie in the registry table "lazygui", and deferredCount counts them beside
    // it. The two must agree: both stand at the limit after 16385 calls, and both are back at 0
    // once the GUI callbacks have replayed the queue.
    lua_getfield(c.luaState, LUA_REGISTRYINDEX, "lazygui");
    EXPECT_EQ(lua_objlen(c.luaState, -1), (size_t)LUA_DEFERRED_CALL_LIMIT);
    lua_pop(c.luaState, 1);
    LuaHost_RunCallbacks(CALL_AFTEREMULATIONGUI, nullptr);
    EXPECT_EQ(c.deferredCount, 0);
    lua_getfield(c.luaState, LUA_REGISTRYINDEX, "lazygui");
    EXPECT_EQ(lua_objlen(c.luaState, -1), 0u);
    lua_pop(c.luaState, 1);
}

TEST_F(LuaHostTest, AReplayedCallThatFailsIsReportedLikeACallback) {
    // gui.text's colour argument is read when it is drawn: a bad coordinate fails at the replay.
    LuaScriptContext& c = Run("gui.text('x', 0, 'a')\ngui.register(function() end)\n");
    // The state is still open here, which shows that gui.text took the bad coordinate 'x' without
    // complaint when it was queued. The error on argument 1 comes from the replay below, and it
    // ends the script as a failing callback does.
    ASSERT_NE(c.luaState, nullptr);
    Printed().clear();
    LuaHost_RunCallbacks(CALL_AFTEREMULATIONGUI, nullptr);
    ASSERT_EQ(Printed().size(), 1u);
    EXPECT_NE(Printed()[0].find("bad argument #1"), std::string::npos) << Printed()[0];
    EXPECT_EQ(c.luaState, nullptr);
}

TEST_F(LuaHostTest, RegistrationKinds) {
    Run("input.registerhotkey(3, function() end)");
    EXPECT_TRUE(PrintedLine("script returned but is still running registered functions"));
    // Key 3 was accepted above; 0 and 17 are out of range at either end, and the message must
    // repeat the number that was given.
    for (const char* n : {"0", "17"}) {
        Printed().clear();
        Run(std::string("input.registerhotkey(") + n + ", function() end)");
        ASSERT_FALSE(Printed().empty());
        EXPECT_NE(Printed()[0].find(std::string("but got n = ") + n + "."), std::string::npos)
            << Printed()[0];
    }
    Printed().clear();
    Run("emu.registerafter(5)");
    ASSERT_FALSE(Printed().empty());
    EXPECT_NE(Printed()[0].find("function expected"), std::string::npos) << Printed()[0];
}

// Each script prints one value; the expected lines in order.
struct PrintCase {
    const char* script;
    // Compared with the whole first printed line, so spaces, quotes and the order of table entries
    // count.
    const char* printed;
};

// GoogleTest finds this function by the parameter's type and uses it to show a case. Without it
// the struct would be shown as raw bytes.
void PrintTo(const PrintCase& c, std::ostream* os) {
    *os << CaseText(c.script);
}

class LuaValueTextTest : public LuaHostTest, public ::testing::WithParamInterface<PrintCase> {};

// The first line is the script's own print, since the message that the script has finished comes
// after it. The size is asserted first because indexing an empty list would be undefined.
TEST_P(LuaValueTextTest, PrintsAsGiven) {
    Run(GetParam().script);
    ASSERT_FALSE(Printed().empty()) << GetParam().script;
    EXPECT_EQ(Printed()[0], GetParam().printed) << GetParam().script;
}

// Some results worked out: BIT(0, 4) is 1 + 16 = 17, BIT(31) is the sign bit, and bits outside 0
// to 31 add nothing. SHIFT goes right for positive counts and left for negative ones, filling with
// zeros, and takes counts modulo 32: -2147483647 shifts left by 31, so 3 becomes -2147483648. A
// negative digit count makes tohex write upper case. Single colour digits fill the high half of a
// byte, so F gives 240 and 8 gives 128. In table:parent^2 the number tells how many levels up the
// repeated table stands.
INSTANTIATE_TEST_SUITE_P(
    Formatting, LuaValueTextTest,
    ::testing::Values(
        PrintCase{"print(tostring(1/3))", "0.333333333333"}, PrintCase{"print(10, true)", "10 true"},
        PrintCase{"print({1, 2, x = 3})", "{1, 2, x=3}"},
        PrintCase{"print({'s', [5] = true})", "{'s', [5]=true}"},
        PrintCase{"print({['a b'] = 1})", "{['a b']=1}"},
        PrintCase{"t = {}; t.me = t; print(t)", "{me=table:parent}"},
        PrintCase{"a = {b = {}}; a.b.c = a; print(a)", "{b={c=table:parent^2}}"},
        PrintCase{"print(function(a, b) end)", "function(a,b)"},
        PrintCase{"print(function(...) end)", "function(...)"},
        PrintCase{"print(function(a, ...) end)", "function(a,...)"},
        PrintCase{"print(tostring(1, 'x'))", "1 x"},
        PrintCase{"print(memory.readword, memory.readshort)", "function(address) function(address)"},
        PrintCase{"print(emu.frameadvance)", "function()"},
        PrintCase{"print(string.gfind)", "function(str,pattern)"},
        PrintCase{"print(math.atan2, table.maxn, coroutine.running, gui.redraw)",
                  "function(y,x) function(table) function() function()"},
        PrintCase{"print(io.stdout.seek, package.loaders[2], os.date)",
                  "function([whence][,offset]) function(name) function([format[,time]])"},
        PrintCase{"print(BIT(0, 4), BIT(31), BIT(32, -1))", "17 -2147483648 0"},
        PrintCase{"print(SHIFT(256, 4), SHIFT(1, -4), SHIFT(-1, 28))", "16 16 15"},
        PrintCase{"print(AND(12, 10, 8), OR(1, 2), XOR(3, 1))", "8 3 2"},
        PrintCase{"print(bit.tohex(255), bit.tohex(-1, -4), bit.tohex(1, 0) == '')", "000000ff FFFF true"},
        // Hostile digit counts: the most negative 32-bit count is upper case and at most 8 digits.
        PrintCase{"print(bit.tohex(0x12345678, -2147483648), bit.tohex(0x12345678, 0x80000000), "
                  "bit.tohex(255, 2^32 + 3), bit.tohex(255, 0/0) == '', bit.tohex(-1, 1/0) == '')",
                  "12345678 12345678 0ff true true"},
        PrintCase{"print(SHIFT(1, -2147483648), SHIFT(3, -2147483647), SHIFT(-1, 2147483647))",
                  "1 -2147483648 1"},
        PrintCase{"print(bit.bswap(0x12345678) == 0x78563412, bit.rol(1, 33), bit.arshift(-8, 1))",
                  "true 2 -4"},
        PrintCase{"local a, b = {}, {}; print(addressof(a, b) == addressof(b))", "true"},
        PrintCase{"local n = {}; local c = copytable({n, k = 1}); print(c[1] == n, c.k, copytable(nil))",
                  "true 1 nil"},
        PrintCase{"print(pcall(copytable, 5))", "false bad argument #1 to '?' (table expected, got number)"},
        PrintCase{"local real = tostring; tostring = function() return {} end\n"
                  "local ok, e = pcall(print, 1); tostring = real; print(ok, e)",
                  "false 'tostring' must return a string to 'print'"},
        PrintCase{"print(gui.parsecolor('#FF000080'))", "255 0 0 128"},
        PrintCase{"print(gui.parsecolor('RED'))", "255 0 0 255"},
        PrintCase{"print(gui.parsecolor({g = 255}))", "0 255 0 255"},
        PrintCase{"print(gui.parsecolor({255, 128, 0}))", "255 128 0 255"},
        PrintCase{"print(gui.parsecolor('#F00'))", "240 0 0 255"},
        PrintCase{"print(gui.parsecolor('#8'))", "128 0 0 255"},
        PrintCase{"print(gui.parsecolor('nocolour'))", "0 0 0 0"},
        PrintCase{"print(movie.mode(), movie.active(), movie.rerecordcounting())", "inactive false true"},
        PrintCase{"print(savestate.create(3))", "3"},
        PrintCase{"print(pcall(savestate.verify, 1))",
                  "false savestate.verify only works for in-memory saves."}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return CaseName(info.index, info.param.script); });

// Two kinds of depth: a __tostring that returns a new table with the same metatable, a chain
// without end, and a table nested 100,000 levels deep. Plain recursion would use up the C stack on
// either. Where the text is cut is left open; it just must not be empty.
TEST_F(LuaHostTest, DeepValuesAreCutNotFollowedDownTheStack) {
    Run("local mt = {} mt.__tostring = function() return setmetatable({}, mt) end\n"
        "local t = {} local cur = t for i = 1, 100000 do cur.x = {} cur = cur.x end\n"
        "print(#tostring(setmetatable({}, mt)) > 0, #tostring(t) > 0)");
    EXPECT_TRUE(PrintedLine("true true"));
}

TEST_F(LuaHostTest, LongTextIsCutWithThreeDots) {
    // In full the text would have 140,000 characters: 20,000 numbers of 5, 19,999 separators of 2
    // and the two braces. The length of 65533 includes the three dots at the end.
    Run("local t = {} for i = 1, 20000 do t[i] = 12345 end print(#tostring(t), tostring(t):sub(-3))");
    ASSERT_FALSE(Printed().empty());
    EXPECT_EQ(Printed()[0], "65533 ...");
}

TEST_F(LuaHostTest, PersistedGlobalsComeBackUntilTheDefaultChanges) {
    // The values are kept under the script's name, so the three runs of p.lua share them. The
    // first run finds nothing saved, prints the default 0 and leaves 7; the second has the same
    // default and gets the 7; the third gives the default 1, which differs from the one saved, so
    // the 7 is dropped.
    Run("emu.persistglobalvariables({score = 0}) print(score) score = 7", "p.lua");
    EXPECT_TRUE(PrintedLine("0"));
    Printed().clear();
    Run("emu.persistglobalvariables({score = 0}) print(score) score = 7", "p.lua");
    EXPECT_TRUE(PrintedLine("7"));
    Printed().clear();
    Run("emu.persistglobalvariables({score = 1}) print(score)", "p.lua");
    EXPECT_TRUE(PrintedLine("1")) << "a changed default wins";
    // The list form restores whatever was saved (the default nil never changes).
    Printed().clear();
    // The name alone stands for a default of nil. The table saved here has an array part and a
    // named key, and both must come through the file.
    Run("emu.persistglobalvariables({'a'}) print(a) a = {1, x = 'y'}", "q.lua");
    Run("emu.persistglobalvariables({'a'}) print(a)", "q.lua");
    EXPECT_TRUE(PrintedLine("{1, x='y'}"));
    // A script that never asks deletes both files.
    std::ifstream before(folder + "/e.q.lua.luasav");
    // Shows that the earlier runs did leave a file, so that its absence after the next run means
    // it was deleted.
    EXPECT_TRUE(before.good());
    Run("x = 1", "q.lua");
    std::ifstream after(folder + "/e.q.lua.luasav");
    EXPECT_FALSE(after.good());
}

TEST_F(LuaHostTest, HooksRunOnlyOnTheEmulationThreadAtTheLowestHookedByte) {
    LuaHost_InstallMemoryHooks();
    LuaScriptContext& c =
        Run("seen = {}\n"
            "memory.registerwrite(0x02000002, 2, function(a, s) seen[#seen + 1] = a .. '/' .. s end)\n"
            "memory.registerread(0x02000010, -4, function(a, s) seen[#seen + 1] = 'r' .. a end)\n");
    ASSERT_NE(c.luaState, nullptr);
    // The write hook covers 2 bytes, 0x02000002 and 0x02000003. The negative size of the read hook
    // counts down from its address, which is itself left out: 0x0200000C to 0x0200000F, 4 bytes.
    EXPECT_EQ(c.hookCount, 6);
    // The same access as the first one on this thread below. If it ran the callback here too,
    // "33554432/4" would stand twice in the list.
    std::thread other([] { LuaHost_RunMemoryHooks(0x02000000, 4, MEMHOOK_WRITE); });
    other.join();
    LuaHost_RunMemoryHooks(0x02000000, 4, MEMHOOK_WRITE);
    LuaHost_RunMemoryHooks(0x02000003, 1, MEMHOOK_WRITE);
    LuaHost_RunMemoryHooks(0x0200000C, 1, MEMHOOK_READ);
    LuaHost_RunMemoryHooks(0x02000010, 1, MEMHOOK_READ);
    lua_State* L = c.luaState;
    luaL_dostring(L, "return table.concat(seen, ' ')");
    // The write of 4 bytes at 0x02000000 touches both hooked bytes but runs the function once,
    // with the address and size of the access and not those of the hook: 33554432 is 0x02000000.
    // The last read, at 0x02000010, lies just past its range and adds nothing.
    EXPECT_STREQ(lua_tostring(L, -1), "33554432/4 33554435/1 r33554444");
    lua_pop(L, 1);
    EXPECT_TRUE(MemHook_RangeIsHooked(MEMHOOK_READ, 0x0200000F, 1));
    EXPECT_FALSE(MemHook_RangeIsHooked(MEMHOOK_READ, 0x02000010, 1));
    // Stopping the script empties every kind's ranges.
    LuaHost_StopScript(ID);
    EXPECT_TRUE(hookRegions[MEMHOOK_WRITE].broad.empty());
    EXPECT_TRUE(hookRegions[MEMHOOK_READ].broad.empty());
    MemHook_SetRunner(nullptr);
}

TEST_F(LuaHostTest, HugeAndWrappingHookRangesAreStoredAsRanges) {
    LuaHost_InstallMemoryHooks();
    LuaScriptContext& c = Run("seen = {}\n"
                              "local function note(name) return function(a, s) seen[#seen + 1] = name .. "
                              "string.format('%X/%d', a, s) end end\n"
                              "memory.registerread(0, 0x7FFFFFFF, note('r'))\n"
                              "memory.registerread(0x1000, 0x10, nil)\n" // a hole in the middle
                              "memory.registerwrite(0x80000000, -2147483648, note('w'))\n" // 0 to 0x7FFFFFFF
                              "memory.registerwrite(0x100, 0x10, note('v'))\n"    // replaces part of w
                              "memory.registerexec(0xFFFFFFFE, 4, note('x'))\n"); // wraps to 0 and 1
    ASSERT_NE(c.luaState, nullptr) << (Printed().empty() ? "" : Printed()[0]);
    // r has 0x7FFFFFFF bytes less the hole of 0x10, w has 0x80000000 and x has 4; v adds none, as
    // it takes over bytes that w already had. The sum of 4294967283 does not fit a signed 32-bit
    // count, hence the s64.
    EXPECT_EQ(c.hookCount, (s64)0x7FFFFFFF - 0x10 + 0x80000000ll + 4);
    for (const auto& [address, size, kind] :
         std::vector<std::tuple<u32, u32, int>>{{0x7FFFFFFC, 4, MEMHOOK_READ}, // r
                                                {0x7FFFFFFF, 1, MEMHOOK_READ}, // past r
                                                {0x1008, 4, MEMHOOK_READ},     // in the hole
                                                {0x100C, 8, MEMHOOK_READ}, // r at 0x1010, seen as the access
                                                {0x0FC, 8, MEMHOOK_WRITE}, // w's byte 0xFC comes first
                                                {0x104, 4, MEMHOOK_WRITE}, // v
                                                {0x110, 2, MEMHOOK_WRITE}, // w again
                                                {0xFFFFFFFF, 4, MEMHOOK_EXEC},  // x, once
                                                {0x00000001, 2, MEMHOOK_EXEC},  // x
                                                {0x00000002, 2, MEMHOOK_EXEC}}) // nothing
        LuaHost_RunMemoryHooks(address, size, kind);
    lua_State* L = c.luaState;
    luaL_dostring(L, "return table.concat(seen, ' ')");
    // Seven entries for ten accesses: the read past r, the one in the hole and the exec at 2 find
    // no hook. The write at 0xFC reaches both w and v, but runs just w's function, which holds the
    // lowest byte touched. The exec at 0xFFFFFFFF wraps round to 0, 1 and 2 and still runs x once.
    EXPECT_STREQ(lua_tostring(L, -1), "r7FFFFFFC/4 r100C/8 wFC/8 v104/4 w110/2 xFFFFFFFF/4 x1/2");
    lua_pop(L, 1);
    EXPECT_TRUE(MemHook_RangeIsHooked(MEMHOOK_READ, 0x7FFFFFFE, 1));
    EXPECT_FALSE(MemHook_RangeIsHooked(MEMHOOK_READ, 0x80000000, 4));
    EXPECT_TRUE(MemHook_RangeIsHooked(MEMHOOK_EXEC, 0xFFFFFFFE, 1));
    EXPECT_TRUE(MemHook_RangeIsHooked(MEMHOOK_EXEC, 0, 2));
    EXPECT_FALSE(MemHook_RangeIsHooked(MEMHOOK_EXEC, 2, 2));
    LuaHost_StopScript(ID);
    MemHook_SetRunner(nullptr);
}

// Each function takes its own registration away while it is being run, so the hook ranges change
// in the middle of a dispatch. The 3000 hooks of 2 bytes lie 8 apart, so they cannot merge into
// one run.
TEST_F(LuaHostTest, HooksThatRemoveThemselvesRunOnceAndTheLastOneStopsTheScript) {
    LuaHost_InstallMemoryHooks();
    LuaScriptContext& c =
        Run("runs = 0\n"
            "for i = 0, 2999 do\n"
            "  local a = 0x02000000 + i * 8\n"
            "  memory.registerwrite(a, 2, function() runs = runs + 1 memory.registerwrite(a, 2, nil) end)\n"
            "end\n");
    ASSERT_NE(c.luaState, nullptr);
    EXPECT_EQ(c.hookCount, 6000);
    for (u32 i = 0; i < 3000; i++)
        EXPECT_TRUE(MemHook_RangeIsHooked(MEMHOOK_WRITE, 0x02000001 + i * 8, 1)) << i;
    // Bytes 2 to 5 lie in the gap between the first hook, at 0 and 1, and the second, at 8.
    EXPECT_FALSE(MemHook_RangeIsHooked(MEMHOOK_WRITE, 0x02000002, 4));
    lua_State* L = c.luaState;
    // The first pass runs and removes 2999 hooks; the second must find none of them, so runs stays
    // at 2999. The last hook is left out and keeps its 2 bytes, and with them the script, alive.
    for (int pass = 0; pass < 2; pass++)
        for (u32 i = 0; i < 2999; i++)
            LuaHost_RunMemoryHooks(0x02000000 + i * 8, 4, MEMHOOK_WRITE);
    lua_getglobal(L, "runs");
    EXPECT_EQ(lua_tointeger(L, -1), 2999);
    lua_pop(L, 1);
    EXPECT_EQ(c.hookCount, 2);
    // The last one removed leaves nothing registered: the script ends, the sets are empty.
    Printed().clear();
    // This closes the Lua state during the call, so the pointer L taken above must not be used
    // from here on.
    LuaHost_RunMemoryHooks(0x02000000 + 2999 * 8, 1, MEMHOOK_WRITE);
    EXPECT_TRUE(PrintedLine("script finished running"));
    EXPECT_EQ(c.luaState, nullptr);
    EXPECT_TRUE(hookRegions[MEMHOOK_WRITE].broad.empty());
    MemHook_SetRunner(nullptr);
}

TEST(HookRegionSetTest, BuildsTheThreeListsOfTheExample) {
    HookRegionSet set;
    // Ranges are given as start and end, with the end not included. They come unsorted, and
    // {0x100, 0x101} comes twice, so the build has to sort them and merge duplicates and
    // neighbours itself.
    HookRegionSet_Build(set,
                        {{0x3001, 0x3002}, {0x100, 0x101}, {0x2000, 0x2001}, {0x101, 0x102}, {0x100, 0x101}});
    // The lambda returns nothing, as ASSERT_EQ needs. A wrong size leaves just the lambda, before
    // the loop could index past the end, and the other lists are still compared.
    auto same = [](const std::vector<MemHookIsland>& got, std::vector<std::pair<u32, u32>> want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ(got[i].start, want[i].first);
            EXPECT_EQ(got[i].end, want[i].second);
        }
    };
    same(set.narrow, {{0x100, 0x102}, {0x2000, 0x2001}, {0x3001, 0x3002}});
    // The middle list bridges the gap of 0x1000 bytes from 0x2001 to 0x3001, but not the 0x1EFE
    // bytes from 0x102 to 0x2000. The broad list joins across both, and the narrow one joins just
    // ranges that touch or overlap.
    same(set.mid, {{0x100, 0x102}, {0x2000, 0x3002}});
    same(set.broad, {{0x100, 0x3002}});
    // The set still holds the lists from above, so this also checks that a build replaces what was
    // there and does not add to it.
    HookRegionSet_Build(set, {});
    EXPECT_TRUE(set.broad.empty() && set.mid.empty() && set.narrow.empty());
}

} // namespace
