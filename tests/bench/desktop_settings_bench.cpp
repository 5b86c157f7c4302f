// Reading the desktop program's settings file with many keys it does not know (a hand-kept file,
// or one another program filled): the time grows with the keys, not with their square.
#include <benchmark/benchmark.h>

#if defined(VL_BENCH_AVI)
#include <string>

#include "frontend/qt/ini_settings.h"

namespace {
void BM_SettingsFileUnknownKeys(benchmark::State& state) {
    std::string text = "[Video]\nWindow Size=2\n[Junk]\n";
    for (int i = 0; i < state.range(0); i++)
        text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    for (auto _ : state) {
        IniFile ini;
        ini.Parse(text);
        benchmark::DoNotOptimize(ini.Get(Setting::WINDOW_SIZE));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SettingsFileUnknownKeys)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
} // namespace
#endif
