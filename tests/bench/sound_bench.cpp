// The sound mixer: 16 channels of every format playing at once, mixed for one second of output
// (44100 stereo samples). Items per second divided by 44100 is the real-time factor.
#include <benchmark/benchmark.h>

#include "core/MMU.h"
#include "core/io_registers.h"
#include "core/settings.h"
#include "iomap/iomap.h"
#include "sound/audio_sync.h"
#include "sound/sound_output.h"
#include "sound/spu.h"

namespace {

constexpr u32 RAM = 0x02100000;
constexpr u32 OUTPUT_RATE = 44100;

// Channels 0-10 cycle through PCM8, PCM16 and ADPCM at different rates and pans, 11-13 play
// square waves and 14-15 noise.
void StartSixteenChannels(SpuCore& core) {
    for (u32 i = 0; i < 0x4000; i++)
        mmu.mainRam[(RAM + i) & mmu.mainRamMask8] = (u8)(i * 97 + (i >> 5));
    WriteLE32(mmu.mainRam, RAM & mmu.mainRamMask32, 0x00200000);
    Spu_WriteReg16(&core, REG_SOUNDCNT, (u16)(SOUNDCNT_ENABLE.Mask() | 127));
    for (u32 n = 0; n < 16; n++) {
        const u32 base = REG_SOUND0CNT + SOUND_CHANNEL_STRIDE * n;
        const u32 format = n >= 11 ? (u32)SPU_FORMAT_PSG : n % 3;
        Spu_WriteReg32(&core, base + SOUNDx_SAD, RAM);
        Spu_WriteReg16(&core, base + SOUNDx_TMR, (u16)(65536 - 380 - 150 * n)); // 44 kHz down to 7 kHz
        Spu_WriteReg16(&core, base + SOUNDx_PNT, 1);
        Spu_WriteReg32(&core, base + SOUNDx_LEN, 0x0FFF);
        const u32 pan = (n * 37) % 128;
        Spu_WriteReg32(&core, base + SOUNDx_CNT,
                       100 | pan << SOUNDxCNT_PAN.shift | 3u << SOUNDxCNT_DUTY.shift |
                           SOUNDxCNT_REPEAT.Put(SOUND_REPEAT_LOOP) | format << SOUNDxCNT_FORMAT.shift |
                           SOUNDxCNT_START.Mask());
    }
}

void Prepare(int interpolation) {
    IoMap_Install();
    ResetMmu();
    SetDefaultSettings();
    coreSettings.spuInterpolationMode = interpolation;
    Spu_Init(SNDCORE_DUMMY, SPU_DEFAULT_BUFFER);
    mmu.arm7Io[REG_POWCNT2] |= POWCNT2_SPEAKERS;
}

// The host output's copy: spans of 740 samples, channel by channel.
void BM_MixOutputSecond(benchmark::State& state) {
    Prepare((int)state.range(0));
    SpuCore core(SPU_DEFAULT_BUFFER);
    StartSixteenChannels(core);
    for (auto _ : state) {
        for (u32 done = 0; done < OUTPUT_RATE; done += SPU_DEFAULT_BUFFER)
            Spu_MixSpan(true, core, std::min<u32>(SPU_DEFAULT_BUFFER, OUTPUT_RATE - done));
        benchmark::DoNotOptimize(core.outputBuffer[0]);
    }
    state.SetItemsProcessed((s64)state.iterations() * OUTPUT_RATE);
    Spu_Shutdown();
}
BENCHMARK(BM_MixOutputSecond)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The emulated unit as the frame loop runs it: one scanline at a time, advanced mode with
// capture, 263 x 60 lines for a second.
void BM_EmulateScanlinesSecond(benchmark::State& state) {
    Prepare((int)state.range(0));
    StartSixteenChannels(*SpuEmulationCore);
    Spu_WriteReg32(SpuEmulationCore, REG_SNDCAP0DAD, RAM + 0x8000);
    Spu_WriteReg16(SpuEmulationCore, REG_SNDCAP0LEN, 0x400);
    Spu_WriteReg8(SpuEmulationCore, REG_SNDCAP0CNT, (u8)SNDCAPCNT_START);
    u64 samples = 0;
    for (auto _ : state) {
        const double before = SpuSampleFraction;
        for (int line = 0; line < 263 * 60; line++)
            Spu_EmulateScanline();
        samples += (u64)(263 * 60 * SPU_SAMPLES_PER_SCANLINE + before - SpuSampleFraction + 0.5);
    }
    state.SetItemsProcessed((s64)samples);
    Spu_Shutdown();
}
BENCHMARK(BM_EmulateScanlinesSecond)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// Most lines of most programs: the unit enabled with nothing playing or capturing, mixed for
// the host (argument 1) or only advanced (0, synch mode 0 without a recorder).
void BM_EmulateScanlinesSilentSecond(benchmark::State& state) {
    Prepare(SPU_INTERPOLATION_LINEAR);
    Spu_SetSynchMode(state.range(0) ? 1 : 0, SYNCH_METHOD_PINGPONG);
    Spu_WriteReg16(SpuEmulationCore, REG_SOUNDCNT, (u16)(SOUNDCNT_ENABLE.Mask() | 127));
    for (auto _ : state) {
        for (int line = 0; line < 263 * 60; line++)
            Spu_EmulateScanline();
        benchmark::DoNotOptimize(SpuEmulationCore->outputBuffer[0]);
    }
    state.SetItemsProcessed((s64)state.iterations() * 263 * 60);
    Spu_Shutdown();
}
BENCHMARK(BM_EmulateScanlinesSilentSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
