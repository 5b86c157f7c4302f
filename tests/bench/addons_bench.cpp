// Per-word and per-byte paths of the game card: data-port reads of a ROM stream and save-memory
// reads on the SPI bus.
#include <benchmark/benchmark.h>

#include <vector>

#include "addons/backup.h"
#include "addons/slot1.h"

namespace {
std::vector<u8> benchImage(1 << 20, 0x5A);
// An offset of 0xFFFFD, whose word would run past the 1 MiB image, gives all ones instead of a
// read.
u32 BenchReadWord(u32 off) {
    return off + 4 <= benchImage.size() ? ReadLE32(benchImage.data(), off) : 0xFFFFFFFF;
}

void BM_CardDataPortRead(benchmark::State& state) {
    Slot1_CreateDevices();
    Slot1CardSource src;
    src.readWord = BenchReadWord;
    src.header = benchImage.data();
    // Capacity code of the card header: 128 KiB << 3 = 1 MiB, matching benchImage, which
    // src.header points into.
    benchImage[0x14] = 3;
    src.size = static_cast<u32>(benchImage.size());
    Slot1_SetCardSource(src);
    Slot1Device* card = slot1List[NDS_SLOT1_RETAIL_MCROM];
    card->PostBoot(0);
    // Data read command, its address high byte first: 00 01 00 00 is 0x00010000, inside the image.
    const u8 cmd[8] = {0xB7, 0x00, 0x01, 0x00, 0x00, 0, 0, 0};
    for (auto _ : state) {
        card->WriteCommand(0, cmd);
        u32 sum = 0;
        for (int i = 0; i < 128; i++)
            sum += card->ReadData(0); // one 512-byte block
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_CardDataPortRead);

void BM_SaveMemorySpiRead(benchmark::State& state) {
    BackupDevice d;
    d.SetType(6); // FLASH 4Mbit
    for (auto _ : state) {
        // Read command, then a 24-bit address, high byte first: 0x001000.
        d.SpiTransfer(0x03);
        d.SpiTransfer(0x00);
        d.SpiTransfer(0x10);
        d.SpiTransfer(0x00);
        u32 sum = 0;
        for (int i = 0; i < 256; i++)
            sum += d.SpiTransfer(0);
        // Deselecting the chip ends the read, so the next pass's 0x03 is taken as a new command.
        d.SpiRelease();
        benchmark::DoNotOptimize(sum);
    }
    // Counts only the data bytes, though the four command and address transfers are timed too.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_SaveMemorySpiRead);
} // namespace
