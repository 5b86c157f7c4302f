// The script host's cost per frame, side by side on one running game: no script (0), a script
// that reads 64 bytes and draws a box every frame (1), a write hook on a main-RAM word the game
// never writes (2); and the overlay's drawing paths.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "bench_boot.h"
#include "lua/lua_gui.h"
#include "lua/lua_host.h"
#include "lua/lua_memhooks.h"
#include "osd/osd.h"

namespace {

constexpr int BENCH_ID = 1;

const char* const SCRIPTS[3] = {
    nullptr,
    "gui.register(function()\n"
    "  local bytes = memory.readbyterange(0x02000000, 64)\n"
    "  gui.box(10, 10, 60, 40, 'red', bytes[1] == -1 and 'blue' or 'white')\n"
    "end)\n",
    "memory.registerwrite(0x023FFFF0, 4, function() end)\n",
};

void StartScript(int which) {
    LuaHost_InstallMemoryHooks();
    LuaHost_OpenScriptContext(BENCH_ID);
    if (!SCRIPTS[which]) return;
    const std::string path = "/tmp/vl_lua_bench_" + std::to_string(getpid()) + ".lua";
    std::ofstream(path) << SCRIPTS[which];
    LuaHost_RunScript(BENCH_ID, path);
    std::remove(path.c_str());
}

void StopScript() {
    LuaHost_CloseScriptContext(BENCH_ID);
}

// One frame as the front end steps it: callbacks before and after, the overlay wiped and drawn.
void Frame() {
    HudDrawTarget().clearIfDirty();
    LuaHost_RunCallbacks(CALL_BEFOREEMULATION, nullptr);
    ExecuteCoreFrame();
    LuaHost_RunCallbacks(CALL_AFTEREMULATION, nullptr);
    if (LuaHost_IsAnyScriptStarted()) LuaHost_RunCallbacks(CALL_AFTEREMULATIONGUI, nullptr);
}

void BM_LuaFrame(benchmark::State& state) {
    // The guest program of the desktop test draws a picture and reads the keys every frame.
    if (!Bench_BootImage(std::string(VL_GUEST_ROMS_DIR) + "/desktop.nds")) {
        state.SkipWithError("the guest program desktop.nds is not built");
        return;
    }
    StartScript((int)state.range(0));
    for (auto _ : state)
        Frame();
    state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    StopScript();
}
BENCHMARK(BM_LuaFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The access path's test for a word next to a hooked one: the hook is never run.
void BM_HookRangeTestNotHit(benchmark::State& state) {
    HookRegionSet saved = hookRegions[MEMHOOK_WRITE];
    if (state.range(0)) HookRegionSet_Build(hookRegions[MEMHOOK_WRITE], {{0x02100000, 0x02100004}});
    u32 hits = 0;
    u32 address = 0x02100010;
    for (auto _ : state) {
        for (int i = 0; i < 1024; i++) {
            hits += MemHook_RangeIsHooked(MEMHOOK_WRITE, address, 4);
            address = 0x02100010 + ((address + 4) & 0xFFC);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * 1024);
    hookRegions[MEMHOOK_WRITE] = saved;
}
BENCHMARK(BM_HookRangeTestNotHit)->Arg(0)->Arg(1);

// A script's n write hooks, registered and then each run once, removing itself: the range sets
// follow every registration, in linear time overall.
void BM_HooksRemovingThemselves(benchmark::State& state) {
    const int n = (int)state.range(0);
    LuaHost_InstallMemoryHooks();
    LuaHost_OpenScriptContext(BENCH_ID);
    const std::string path = "/tmp/vl_lua_bench_hooks_" + std::to_string(getpid()) + ".lua";
    std::ofstream(path) << "for i = 0, " << n - 1
                        << " do\n"
                           "  local a = 0x02000000 + i * 16\n"
                           "  memory.registerwrite(a, function() memory.registerwrite(a, nil) end)\n"
                           "end\n"
                           "memory.registerwrite(0x02FFFFF0, function() end)\n";
    for (auto _ : state) {
        LuaHost_RunScript(BENCH_ID, path);
        for (int i = 0; i < n; i++)
            LuaHost_RunMemoryHooks(0x02000000 + (u32)i * 16, 1, MEMHOOK_WRITE);
    }
    state.SetItemsProcessed(state.iterations() * n);
    LuaHost_CloseScriptContext(BENCH_ID);
    std::remove(path.c_str());
}
BENCHMARK(BM_HooksRemovingThemselves)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The count hook's cost: a Lua loop of 2^20 iterations (two instructions each) in a script with
// the host's hook only (0), with a hook of its own every 1000 instructions (1) and on every line
// (2); and the same three in a plain Lua state without the host (3-5), Lua's own hooks.
void BM_LuaCountHook(benchmark::State& state) {
    static const char* const HOOKS[3] = {"", "debug.sethook(function() end, '', 1000)\n",
                                         "debug.sethook(function() end, 'l')\n"};
    const int which = (int)state.range(0);
    const std::string text = std::string(HOOKS[which % 3]) +
                             "function loop(n) local x = 0 for i = 1, n do x = x + 1 end return x end\n";
    LuaScriptContext* c = nullptr;
    lua_State* L = nullptr;
    if (which < 3) {
        LuaHost_OpenScriptContext(BENCH_ID);
        const std::string path = "/tmp/vl_lua_bench_count_" + std::to_string(getpid()) + ".lua";
        std::ofstream(path) << text << "emu.registerafter(function() end)\n";
        LuaHost_RunScript(BENCH_ID, path);
        std::remove(path.c_str());
        c = scriptContexts[BENCH_ID].get();
        L = c->luaState;
    } else {
        L = luaL_newstate();
        luaL_openlibs(L);
        luaL_dostring(L, text.c_str());
    }
    constexpr int ITERATIONS = 1 << 20;
    for (auto _ : state) {
        std::optional<LuaRunningScope> scope;
        if (c) scope.emplace(c);
        lua_getglobal(L, "loop");
        lua_pushinteger(L, ITERATIONS);
        if (lua_pcall(L, 1, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * ITERATIONS * 2);
    if (c)
        LuaHost_CloseScriptContext(BENCH_ID);
    else
        lua_close(L);
}
BENCHMARK(BM_LuaCountHook)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

struct GuiCanvas {
    std::vector<u32> px = std::vector<u32>(256 * 384, 0);
    LuaGuiSurface s{px.data(), 256, {0, 0, 256, 384}};
};

void BM_GuiBox(benchmark::State& state) {
    GuiCanvas c;
    for (auto _ : state) {
        LuaGui_DrawBox(c.s, 10, 10, 138, 138, 0xFF00003F, 0x00FF00FF);
        benchmark::DoNotOptimize(c.px.data());
    }
    state.SetItemsProcessed(state.iterations() * 129 * 129);
}
BENCHMARK(BM_GuiBox);

// A line whose ends lie far outside the picture (a billion pixels long): only its part inside
// the clip is walked.
void BM_GuiLineFarOutside(benchmark::State& state) {
    GuiCanvas c;
    for (auto _ : state) {
        LuaGui_DrawLine(c.s, -500000000, -500000000 + 100, 500000000, 500000000 + 100, true, 0xFFFFFFFF);
        benchmark::DoNotOptimize(c.px.data());
    }
}
BENCHMARK(BM_GuiLineFarOutside)->Unit(benchmark::kMicrosecond);

void BM_GuiText(benchmark::State& state) {
    GuiCanvas c;
    const std::string text = "Score 0123456789 Lives 3\r\n";
    for (auto _ : state) {
        LuaGui_DrawText(c.s, text.c_str(), text.size(), 4, 4, 0xFFFFFFFF, 0x000000FF);
        benchmark::DoNotOptimize(c.px.data());
    }
    state.SetItemsProcessed(state.iterations() * (s64)text.size());
}
BENCHMARK(BM_GuiText);

void BM_AggShapes(benchmark::State& state) {
    std::vector<u32> px(256 * 384, 0);
    DrawTargetRgba32 t(px.data(), 256, 384, 1024);
    t.fillColor(DrawColor{255, 0, 0, 128});
    t.lineColor(DrawColor{0, 255, 0, 255});
    t.lineWidth(1.5);
    for (auto _ : state) {
        t.rectangle(10.5, 10.5, 138.5, 138.5);
        t.ellipse(200, 200, 40, 30);
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(BM_AggShapes);

// The counters the on-screen display draws every frame (frame rate, frame and lag counters,
// input, clock) and the overlay's wipe.
void BM_HudDrawCounters(benchmark::State& state) {
    Osd_Init();
    osdDisplay.fps = osdDisplay.frameCounter = osdDisplay.lagCounter = osdDisplay.rtc = osdDisplay.input =
        true;
    for (auto _ : state) {
        HudDrawTarget().clearIfDirty();
        Hud_DrawCounters();
        benchmark::DoNotOptimize(reinterpret_cast<u32*>(HudDrawTarget().layer()->Buffer().pixels));
    }
    osdDisplay = OsdDisplayFlags{};
}
BENCHMARK(BM_HudDrawCounters)->Unit(benchmark::kMicrosecond);

} // namespace
