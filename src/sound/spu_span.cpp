// Mixing a whole span: the plain mode channel by channel, the advanced mode one output sample
// at a time with the output routing of channels 1 and 3 and capture through the 16-sample
// delay; master volume, the 16-bit limit and the speaker switch; the per-scanline step.
#include <algorithm>

#include "core/MMU.h"
#include "core/io_registers.h"
#include "core/memaccess.h"
#include "core/settings.h"
#include "host/host_interface.h"
#include "sound/audio_sync.h"
#include "sound/sound_output.h"
#include "sound/spu.h"
#include "sound/wav_recorder.h"

namespace {

// A capture input with 8 fraction bits as the unit stores it: 16 or 8 bits kept; when the
// highest bit dropped is set, a negative value rounds towards zero.
VL_FORCEINLINE s32 CaptureSample(s32 x, bool pcm8) {
    const int drop = pcm8 ? 16 : 8;
    return (x >> drop) + (x < 0 ? (x >> (drop - 1)) & 1 : 0);
}

// What a unit captures, with 8 fraction bits: the mixer limited to 16 bits; or channel a
// (0 or 2) with the console's faults: alone it reads as -8000h when channel b (1 or 3) is
// negative too, added to channel b it wraps at 16 bits instead of being limited.
VL_FORCEINLINE s32 CaptureInput(const SpuCaptureUnit& c, s32 mixer, s32 a, s32 b) {
    if (!c.channelSource) return std::clamp(mixer, -0x800000, 0x7FFFFF);
    if (c.add) return (s32)((u32)(a + b) << 8) >> 8;
    return a < 0 && b < 0 ? -0x800000 : a;
}

// The ARM7 store path: watch list, main RAM with its compiled code dropped, the bus, hooks.
// A one-shot unit stops at its end and clears its busy bit; a looping one starts again.
void CaptureWrite(SpuCaptureUnit& c, s32 v) {
    if (c.pcm8) {
        MemAccess_Write8<ARMCPU_ARM7, MEM_ACCESS_DEBUG>(c.writePointer, (u8)v);
        c.writePointer += 1;
    } else {
        MemAccess_Write16<ARMCPU_ARM7, MEM_ACCESS_DEBUG>(c.writePointer, (u16)v);
        c.writePointer += 2;
    }
    if (c.writePointer >= c.endAddress) {
        if (c.oneShot) {
            c.active = 0;
            return;
        }
        c.writePointer = c.destination;
        c.sampleCounter -= (u32)c.length * (c.pcm8 ? 4u : 2u);
    }
}

// Crossings of the owner channel's step for one output sample.
VL_FORCEINLINE u32 CaptureCrossings(SpuCaptureUnit& c, const SpuChannel& owner) {
    const u32 before = c.stepFraction;
    c.stepFraction += owner.stepFraction;
    const u32 n = owner.stepInteger + (c.stepFraction < before ? 1u : 0u);
    c.sampleCounter += n;
    return n;
}

// Plain mode: the capture units advance at their channel's rate and write silence.
void SilentCapture(SpuCore& core, u32 length) {
    for (u32 k = 0; k < 2; k++) {
        SpuCaptureUnit& c = core.captures[k];
        if (!c.active) continue;
        const SpuChannel& owner = core.channels[2 * k + 1];
        for (u32 j = 0; j < length && c.active; j++)
            for (u32 n = CaptureCrossings(c, owner); n && c.active; n--)
                CaptureWrite(c, 0);
    }
}

// A line's samples to the host output record.
VL_FORCEINLINE void ToSoundCore(const s16* out, u32 n) {
    if (!CurrentSoundCore) return;
    if (CurrentSoundCore->takeLineSamples)
        CurrentSoundCore->takeLineSamples(out, n, SpuSynchMode, SpuSynchronizer);
    else if (SpuSynchMode == 1 && SpuSynchronizer)
        SpuSynchronizer->pushSamples(reinterpret_cast<const StereoFrame16*>(out), n);
}

} // namespace

bool SpuCore::Quiet() {
    if (quiet) return true;
    bool idle = !captures[0].active && !captures[1].active;
    for (u32 i = 0; idle && i < 16; i++)
        idle = !channels[i].Sounding();
    quiet = idle;
    return idle;
}

void Spu_MixChannels(SpuCore& core, u32 length) {
    core.silentSamples = 0;
    // Nothing playing and nothing capturing: every routing gives silence, and no channel or
    // capture state moves.
    if (core.Quiet()) {
        if (length) core.mixLength = 1;
        std::fill(core.mixBuffer, core.mixBuffer + 2 * std::max(length, 1u), 0);
        return;
    }
    s32 firstLeft = 0, firstRight = 0;
    for (u32 j = 0; j < length; j++) {
        core.mixLength = 1;
        s32 pairL[16], pairR[16], raw[4]; // raw: channels 0-3, the ones the units can take
        s32 mixL = 0, mixR = 0, capL = 0, capR = 0;
        for (u32 i = 0; i < 16; i++) {
            SpuChannel& ch = core.channels[i];
            if (!ch.Sounding()) {
                pairL[i] = pairR[i] = 0;
                if (i < 4) raw[i] = 0;
                continue;
            }
            const bool held = (i == 1 && core.channel1Held) || (i == 3 && core.channel3Held);
            const bool muted = coreSettings.spuChannelMuted[i];
            const bool audible = !held && !muted;
            const bool toCapture = audible || (!held && coreSettings.spuCaptureMutedChannels);
            const bool computed = audible || toCapture || i == 1 || i == 3;
            core.mixPosition = 0;
            core.mixBuffer[0] = core.mixBuffer[1] = 0;
            Spu_MixChannel(computed, core, ch);
            pairL[i] = core.mixBuffer[0];
            pairR[i] = core.mixBuffer[1];
            // After volume and divider, before the pan: what the capture units take of a channel.
            if (i < 4)
                raw[i] = computed ? (s32)(((s64)core.lastSample * (ch.gainLeft + ch.gainRight)) >> 10) : 0;
            if (toCapture) {
                capL += pairL[i];
                capR += pairR[i];
            }
            if (audible) {
                mixL += pairL[i];
                mixR += pairR[i];
            }
        }
        auto route = [&](u8 source, s32 mixed, const s32* pair) {
            switch (source) {
            case 1:
                return pair[1];
            case 2:
                return pair[3];
            case 3:
                return pair[1] + pair[3];
            default:
                return mixed;
            }
        };
        const s32 outL = route(core.leftSource, mixL, pairL);
        const s32 outR = route(core.rightSource, mixR, pairR);
        // Entries 0 and 1 are the per-channel scratch until the last sample.
        if (j == 0) {
            firstLeft = outL;
            firstRight = outR;
        } else {
            core.mixBuffer[2 * j] = outL;
            core.mixBuffer[2 * j + 1] = outR;
        }
        for (u32 k = 0; k < 2; k++) {
            SpuCaptureUnit& c = core.captures[k];
            if (!c.active) continue;
            const s16 input =
                (s16)CaptureSample(CaptureInput(c, k ? capR : capL, raw[2 * k], raw[2 * k + 1]), c.pcm8);
            for (u32 n = CaptureCrossings(c, core.channels[2 * k + 1]); n && c.active; n--) {
                if (c.fifo.count < 16) {
                    c.fifo.Push(input);
                    continue;
                }
                const s16 v = c.fifo.Pop();
                c.fifo.Push(input);
                CaptureWrite(c, v);
            }
        }
    }
    core.mixBuffer[0] = firstLeft;
    core.mixBuffer[1] = firstRight;
}

void Spu_MixSpan(bool mix, SpuCore& core, u32 length) {
    const bool silent = !core.masterEnable || core.Quiet();
    if (mix) {
        // Silence: the buffers hold it already.
        if (silent && core.silentSamples >= length) return;
        std::fill(core.mixBuffer, core.mixBuffer + 2 * length, 0);
        std::fill(core.outputBuffer, core.outputBuffer + 2 * length, (s16)0);
        if (silent) {
            core.silentSamples = std::max(core.silentSamples, length);
            return;
        }
    }
    if (silent) return;
    core.silentSamples = 0;
    const bool emulated = &core == SpuEmulationCore;
    if (coreSettings.spuAdvancedCapture && emulated) {
        Spu_MixChannels(core, length);
    } else {
        for (u32 i = 0; i < 16; i++) {
            SpuChannel& ch = core.channels[i];
            if (!ch.Sounding()) continue;
            core.mixPosition = 0;
            core.mixLength = length;
            Spu_MixChannel(mix && !coreSettings.spuChannelMuted[i], core, ch);
        }
        // The output copy mixes at the host's pace: its captures would write into guest memory
        // out of step with the emulation, so only the emulated unit captures.
        if (emulated) SilentCapture(core, length);
    }
    if (!mix || !(mmu.arm7Io[REG_POWCNT2] & POWCNT2_SPEAKERS)) return;
    // The speakers take 0..3FFh after the bias is added to the 10-bit signal (the 16-bit
    // sample >> 6): with the usual bias of 200h that is the whole 16-bit range.
    const s32 bias = core.bias & SOUNDBIAS_MASK;
    const s32 low = std::max(-32768, -bias * 64);
    const s32 high = std::min(32767, (0x400 - bias) * 64 - 1);
    const s64 master = Spu_Factor(core.masterVolume);
    for (u32 a = 0; a < 2 * length; a++) {
        const s32 v = core.mixBuffer[a] = (s32)(((s64)core.mixBuffer[a] * master) >> 7);
        core.outputBuffer[a] = (s16)std::clamp(v >> 8, low, high);
    }
}

namespace {
// A line with something to mix or a recorder to feed.
__attribute__((noinline)) void EmulateBusyLine(SpuCore& core, u32 n) {
    // Recording starts and stops with the core paused, so one look a line holds for the line.
    const bool avi = hostInterface->IsAviRecording();
    // A silent unit whose buffers already hold the line's zeros has nothing to do whoever
    // listens: the look at the listeners is for the other lines.
    const bool silent = !core.masterEnable || core.quiet;
    if (!silent || core.silentSamples < n) {
        // In synch mode 0 the host output mixes its own copy; the emulated unit is only heard by
        // the recorders. A silent unit that only advances needs no call.
        const bool mix =
            SpuSynchMode != 0 || avi || WavRecorder_IsRecording() || hostInterface->IsWavRecording();
        if (!silent || mix) Spu_MixSpan(mix, core, n);
    }
    const s16* out = core.outputBuffer;
    ToSoundCore(out, n);
    if (avi) hostInterface->FeedAviAudio(out, n);
    if (WavRecorder_IsRecording()) WavRecorder_Write(out, n, WAV_SOURCE_CORE);
}
} // namespace

void Spu_EmulateScanline() {
    SpuCore* core = SpuEmulationCore;
    if (!core) return;
    const double f = SpuSampleFraction + SPU_SAMPLES_PER_SCANLINE;
    const u32 n = (u32)f;
    SpuSampleFraction = f - n;
    // The usual line: a silent unit whose buffers hold the line's zeros and no recorder; the host
    // output takes the zeros in a tail call.
    const bool silent = !core->masterEnable || core->quiet;
    if (VL_UNLIKELY(WavRecorder_IsRecording() || !silent || core->silentSamples < n ||
                    hostInterface->IsAviRecording()))
        return EmulateBusyLine(*core, n);
    ToSoundCore(core->outputBuffer, n);
}
