// The wireless unit's microsecond step, run about a million times per emulated second while
// the unit is on: idle, with the counter and reception enabled, and while a frame transmits.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/spi.h"
#include "wifi/wifi.h"

namespace {

struct PoweredUnit {
    WifiLinkManager manager;
    PoweredUnit() {
        wifiLinkManager = &manager;
        spi.power.wirelessEnable = 1;
        manager.SetEmulationLevel(WIFI_LEVEL_NORMAL);
        manager.StartLinks();
        Wifi_WriteIo16(0x04808000 + W_POWER_US, 0);
    }
    ~PoweredUnit() { wifiLinkManager = nullptr; }
};

void BM_WifiUsecTickIdle(benchmark::State& state) {
    PoweredUnit unit;
    for (auto _ : state)
        Wifi_UsecTick();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WifiUsecTickIdle);

void BM_WifiUsecTickCountingAndReceiving(benchmark::State& state) {
    PoweredUnit unit;
    Wifi_WriteIo16(0x04808000 + W_US_COUNTCNT, 1);
    Wifi_WriteIo16(0x04808000 + W_RXCNT, 0x8000);
    for (auto _ : state)
        Wifi_UsecTick();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WifiUsecTickCountingAndReceiving);

void BM_WifiUsecTickTransmitting(benchmark::State& state) {
    PoweredUnit unit;
    WifiState& s = unit.manager.state;
    Wifi_WriteIo16(0x04808000 + W_US_COUNTCNT, 1);
    u8* header = s.ram + 0x100;
    for (auto _ : state) {
        if (!(WifiReg(s, W_TXBUSY) & 1)) {
            state.PauseTiming();
            std::memset(header, 0, 12 + 1500);
            WriteLE16(header, 10, 1500);
            WriteLE16(header, 12, 0x0008);
            Wifi_WriteIo16(0x04808000 + W_TXBUF_LOC1, 0x8000 | 0x100 / 2);
            Wifi_WriteIo16(0x04808000 + W_TXREQ_SET, 1);
            state.ResumeTiming();
        }
        Wifi_UsecTick();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WifiUsecTickTransmitting);

// The filter on a data frame it refuses, one datagram each: a peer flooding one kind, and the
// two kinds one after the other (each counted, its line said once an interval).
void BM_WifiFilterRejectedFlood(benchmark::State& state) {
    const bool alternate = state.range(0) != 0;
    WifiLinkManager manager;
    const auto packet = [](u16 fc) {
        std::vector<u8> p(16 + 24 + 40, 0);
        std::memcpy(p.data(), "VEXLORA", 8);
        p[8] = 16;
        WriteLE16(p.data(), 12, 24 + 40);
        WriteLE16(p.data(), 16, fc);
        return p;
    };
    const std::vector<u8> packets[2] = {packet(0x0108), packet(0x0308)};
    u8 header[12];
    u32 length = 0;
    u64 n = 0;
    for (auto _ : state) {
        const std::vector<u8>& p = packets[alternate ? n++ & 1 : 0];
        benchmark::DoNotOptimize(manager.FilterIncoming(p.data(), (u32)p.size(), header, &length));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(alternate ? "two kinds alternating" : "one kind");
}
BENCHMARK(BM_WifiFilterRejectedFlood)->Arg(0)->Arg(1);

} // namespace
