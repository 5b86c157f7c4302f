// The sound unit's lifecycle and its host output: the list of sound cores, the Dummy record,
// the change of core and synch mode, and the push that fills the host output.
#include "sound/sound_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/MMU.h"
#include "core/io_registers.h"
#include "core/settings.h"
#include "sound/audio_sync.h"
#include "sound/spu.h"
#include "sound/spu_tables.h"
#include "sound/wav_recorder.h"

namespace {

// The Dummy functions let the sound unit run with no host output. DummyFreeSpace always reports
// room, so a push goes on, but DummyFill supplies 0 samples, so nothing is mixed, pulled or
// played.
void DummyNothing() {}
int DummyInit(int) {
    return 0;
}
void DummyWrite(const s16*, u32) {}
u32 DummyFreeSpace() {
    return 740;
}
void DummyVolume(int) {}
void DummyTakeLine(const s16*, u32, int, AudioSynchronizer*) {}
u32 DummyFill(s16*, u32, int, AudioSynchronizer*) {
    return 0;
}

constexpr int SOUND_CORE_SLOTS = 8;

std::vector<s16> SpuPushBuffer;

// The owners behind SpuEmulationCore, SpuOutputCore and SpuSynchronizer.
std::unique_ptr<SpuCore> emulationCoreOwner, outputCoreOwner;
std::unique_ptr<AudioSynchronizer> synchronizerOwner = std::make_unique<PingPongSynchronizer>();

void DestroyOutputCore() {
    outputCoreOwner.reset();
    SpuOutputCore = nullptr;
}

} // namespace

const SoundCoreInterface SoundCoreDummy = {
    SNDCORE_DUMMY, "Dummy Sound Interface",
    DummyInit,     DummyNothing,
    DummyWrite,    DummyFreeSpace,
    DummyNothing,  DummyNothing,
    DummyVolume,   DummyNothing,
    DummyTakeLine, DummyFill,
};

// The extra entry keeps the list null-terminated even when all eight slots are taken.
const SoundCoreInterface* SoundCoreList[SOUND_CORE_SLOTS + 1] = {&SoundCoreDummy};

// Walks to the terminator and appends there. The pointer itself is stored, so the record must
// outlive its place in the list. Ids must be unique because Spu_ChangeSoundCore selects by id.
bool Spu_RegisterSoundCore(const SoundCoreInterface* core) {
    if (!core) return false;
    int n = 0;
    for (; SoundCoreList[n]; n++)
        if (SoundCoreList[n] == core || SoundCoreList[n]->id == core->id) return false;
    if (n >= SOUND_CORE_SLOTS) return false;
    SoundCoreList[n] = core;
    return true;
}

SpuCore* SpuEmulationCore = nullptr;
SpuCore* SpuOutputCore = nullptr;
double SpuSampleFraction = 0.0;
const SoundCoreInterface* CurrentSoundCore = nullptr;
int SpuCoreId = SNDCORE_DUMMY;
int SpuBufferSize = SPU_DEFAULT_BUFFER;
int SpuVolume = 100;
int SpuSynchMode = 1;
int SpuSynchMethod = SYNCH_METHOD_PINGPONG;
// One synchroniser exists from the start.
AudioSynchronizer* SpuSynchronizer = synchronizerOwner.get();

// Builds a fresh emulation core and then selects the host output. Spu_SetSynchMode may build an
// output copy of the old size here; Spu_ChangeSoundCore drops it and, for a core other than the
// Dummy, makes one of the new size if the mode needs it.
int Spu_Init(int coreId, int bufferSize) {
    Spu_BuildTables();
    emulationCoreOwner = std::make_unique<SpuCore>(SPU_EMULATION_BUFFER);
    SpuEmulationCore = emulationCoreOwner.get();
    if (SpuOutputCore) {
        if (CurrentSoundCore) {
            CurrentSoundCore->shutdown();
            CurrentSoundCore->init((int)SpuOutputCore->bufferSize * 2);
            CurrentSoundCore->setVolume(SpuVolume);
        }
        SpuOutputCore->Reset();
    }
    std::memset(mmu.arm7Io + REG_SOUND0CNT, 0, REG_SNDCAP1LEN - REG_SOUND0CNT + 1);
    SpuSampleFraction = 0.0;
    Spu_SetSynchMode(coreSettings.spuSyncMode, coreSettings.spuSyncMethod);
    return Spu_ChangeSoundCore(coreId, bufferSize);
}

// Stops the host output before the cores are freed. The synchroniser, volume, core id and buffer
// size stay for a later start.
void Spu_Shutdown() {
    if (CurrentSoundCore) CurrentSoundCore->shutdown();
    CurrentSoundCore = nullptr;
    emulationCoreOwner.reset();
    SpuEmulationCore = nullptr;
    DestroyOutputCore();
}

// Restarts with the core and buffer size last chosen. The bias is set afterwards because the new
// cores start with 0; the output copy may be absent, as in every mode but 0.
void Spu_Reset(bool setBias) {
    Spu_Init(SpuCoreId, SpuBufferSize);
    if (!setBias) return;
    SpuEmulationCore->bias = SOUNDBIAS_DEFAULT;
    if (SpuOutputCore) SpuOutputCore->bias = SOUNDBIAS_DEFAULT;
}

int Spu_ChangeSoundCore(int coreId, int bufferSize) {
    // Must be set before Spu_SetSynchMode runs below, which sizes the output copy from it.
    SpuBufferSize = bufferSize;
    DestroyOutputCore();
    if (CurrentSoundCore) CurrentSoundCore->shutdown();
    if (coreId == -1) coreId = SNDCORE_DUMMY;
    SpuCoreId = coreId;
    for (int i = 0; SoundCoreList[i]; i++)
        if (SoundCoreList[i]->id == coreId) {
            CurrentSoundCore = SoundCoreList[i];
            break;
        }
    // The Dummy needs no start, and returning here leaves it without an output copy, which its
    // fill function would not use.
    if (CurrentSoundCore == &SoundCoreDummy) return 0;
    if (!CurrentSoundCore) return -1;
    // The host gets room for two pushes: a size of 740 asks for 1480 stereo samples.
    if (CurrentSoundCore->init(bufferSize * 2) == -1) {
        CurrentSoundCore = nullptr;
        return -1;
    }
    CurrentSoundCore->setVolume(SpuVolume);
    // Rebuilds the output copy destroyed above. Without it, mode 0 would have nothing to mix on
    // this core.
    Spu_SetSynchMode(SpuSynchMode, SpuSynchMethod);
    return 0;
}

// Replaces the synchroniser only when the method changes, so repeating the current one keeps its
// queued samples. The output copy is always rebuilt, and only for mode 0.
void Spu_SetSynchMode(int mode, int method) {
    SpuSynchMode = mode;
    if (method != SpuSynchMethod || !SpuSynchronizer) {
        std::unique_ptr<AudioSynchronizer> made = AudioSynchronizer_Create(method);
        if (!made) {
            std::printf("Sound: unknown synchronisation method %d, using %d\n", method,
                        SYNCH_METHOD_PINGPONG);
            method = SYNCH_METHOD_PINGPONG;
            made = AudioSynchronizer_Create(method);
        }
        // Tested again because the fallback may have changed the method: an unknown one requested
        // while ping-pong runs ends here with nothing to replace.
        if (method != SpuSynchMethod || !SpuSynchronizer) {
            synchronizerOwner = std::move(made);
            SpuSynchronizer = synchronizerOwner.get();
            SpuSynchMethod = method;
        }
        // else: fell back to the method already running, whose samples stay; made goes
    }
    DestroyOutputCore();
    if (mode == 0 && SpuEmulationCore) {
        outputCoreOwner = std::make_unique<SpuCore>((u32)SpuBufferSize);
        SpuOutputCore = outputCoreOwner.get();
        // The copy takes over the channels as they stand, so sounds already playing go on from
        // their current positions.
        SpuOutputCore->CopyRegistersFrom(*SpuEmulationCore);
    }
}

// Moves one batch to the host. The samples come from the core's own fill function if it has one,
// else from the output copy in mode 0 or the synchroniser in mode 1. With no source the count
// stays 0.
void Spu_PushToSoundCore() {
    if (!CurrentSoundCore) return;
    const u32 free = CurrentSoundCore->freeSpace();
    if (free == 0) return;
    // The output copy's buffers hold SpuBufferSize stereo samples, so a larger span would overrun
    // them: with 1480 free and a size of 740, 740 are made.
    const u32 n = std::min(free, (u32)SpuBufferSize);
    // Two values per stereo sample, so 740 need 1480 entries. The buffer only grows, which spares
    // an allocation on later pushes.
    if (SpuPushBuffer.size() < (size_t)n * 2) SpuPushBuffer.resize((size_t)n * 2);
    s16* buffer = SpuPushBuffer.data();
    u32 count = 0;
    if (CurrentSoundCore->fillOutputSamples) {
        count = CurrentSoundCore->fillOutputSamples(buffer, n, SpuSynchMode, SpuSynchronizer);
    } else if (SpuSynchMode == 0) {
        if (SpuOutputCore) {
            Spu_MixSpan(true, *SpuOutputCore, n);
            std::memcpy(buffer, SpuOutputCore->outputBuffer, (size_t)n * 4);
            count = n;
        }
    } else if (SpuSynchMode == 1 && SpuSynchronizer) {
        count = (u32)SpuSynchronizer->pullSamples(reinterpret_cast<StereoFrame16*>(buffer), n);
    }
    CurrentSoundCore->writeSamples(buffer, count);
    WavRecorder_Write(buffer, count, WAV_SOURCE_OUTPUT);
}

void Spu_SetVolume(int volume) {
    // Stored even when no core is current; the next one started receives it.
    SpuVolume = volume;
    if (CurrentSoundCore) CurrentSoundCore->setVolume(volume);
}

void Spu_SetMuted(bool muted) {
    if (!CurrentSoundCore) return;
    if (muted)
        CurrentSoundCore->mute();
    else
        CurrentSoundCore->unmute();
}

const SoundCoreInterface* Spu_GetSoundCore() {
    return CurrentSoundCore;
}
