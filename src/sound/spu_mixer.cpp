// The channel mixer: one templated body per interpolation mode, format and pan case, chosen
// once per call, so the per-sample loop carries no format or pan decisions.
#include "sound/spu.h"
#include "sound/spu_tables.h"

#include "core/settings.h"

namespace {

enum PanCase : int { PAN_LEFT = 0, PAN_RIGHT = 1, PAN_BOTH = 2, PAN_ADVANCE = 3 };

VL_FORCEINLINE s32 Clamp16(s32 v) {
    return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

template <int FMT> VL_FORCEINLINE s32 Fetch(SpuChannel& ch, s32 p) {
    if constexpr (FMT == SPU_FORMAT_PCM8) {
        if (p < 0) return 0;
        return (s32)(s8)Spu_ReadSample8(ch.sourceAddress + (u32)p) * 256;
    } else if constexpr (FMT == SPU_FORMAT_PCM16) {
        if (p < 0) return 0;
        return (s16)Spu_ReadSample16(ch.sourceAddress + 2u * (u32)p);
    } else if constexpr (FMT == SPU_FORMAT_ADPCM) {
        // Positions 0-7 are the header's nibbles, silent like the lead-in. The last of them
        // loads the header's initial sample, so that decoding (and a loop back to the header)
        // starts from it.
        if (p < 7) return 0;
        if (p == 7) {
            ch.adpcmPredictor = (s16)Spu_ReadSample16(ch.sourceAddress);
            return 0;
        }
        const s32 previous = ch.adpcmPredictor;
        if ((u32)p == (u32)ch.loopStart * 8) {
            ch.adpcmLoopSample = (s16)previous;
            ch.adpcmLoopIndex = ch.adpcmIndex;
        }
        const u8 byte = Spu_ReadSample8(ch.sourceAddress + ((u32)p >> 1));
        const u32 nibble = (byte >> (4 * (p & 1))) & 0xF;
        const s32 result = Clamp16(previous + SpuAdpcmDiffTable[ch.adpcmIndex][nibble]);
        ch.adpcmIndex = SpuAdpcmIndexTable[ch.adpcmIndex][nibble & 7];
        ch.adpcmPredictor = (s16)result;
        return result;
    } else {
        if (p < 0 || ch.number < 8) return 0;
        // Each duty cycle starts with its low part: duty d is high for the last d + 1 of eight.
        if (ch.number < 14) return (s32)(p & 7) + ch.waveDuty >= 7 ? 32767 : -32767;
        if (ch.noise & 1) {
            ch.noise = (u16)((ch.noise >> 1) ^ 0x6000);
            return -32767;
        }
        ch.noise >>= 1;
        return 32767;
    }
}

// Wraps a looping sample back by its loop span; a span of no samples (length 0, or a loop
// start moved past the end while playing) would never leave the end, so it stops instead.
VL_FORCEINLINE void WrapLoop(SpuChannel& ch, u32 samplesPerWord) {
    // In 64 bits: a loaded state may hold any length.
    const s64 span = (s64)ch.totalSamples - (s64)((u64)ch.loopStart * samplesPerWord);
    if (span <= 0) {
        SpuChannel_End(ch);
        return;
    }
    // As many spans as bring it below the end (one, unless a loaded state put it far beyond).
    const s64 over = (s64)ch.position - (s64)ch.totalSamples;
    ch.position = (s32)((s64)ch.position - span * (over / span + 1));
}

void SpuChannel_WrapAdpcm(SpuChannel& ch) {
    if (ch.repeatMode != 1) {
        SpuChannel_End(ch);
        return;
    }
    // Below 4 words the loop rule does not apply: the position runs on into the memory beyond.
    if (ch.totalLength < 4) return;
    // The decoder restarts from the loop start's state; the last sample is still heard.
    if (ch.adpcmLoopIndex == SPU_ADPCM_LOOP_RECOVER) {
        ch.adpcmPredictor = (s16)Spu_ReadSample16(ch.sourceAddress);
        ch.adpcmIndex = Spu_ReadAdpcmHeaderIndex(ch.sourceAddress);
    } else {
        ch.adpcmPredictor = ch.adpcmLoopSample;
        ch.adpcmIndex = ch.adpcmLoopIndex;
    }
    WrapLoop(ch, 8);
}

template <int FMT> VL_FORCEINLINE void EndOfSample(SpuChannel& ch) {
    if constexpr (FMT == SPU_FORMAT_PSG) {
        // No end; only the phase within eight steps matters, so keep the counter from overflowing.
        if (ch.position >= 8) ch.position -= 8;
    } else {
        if (VL_LIKELY(ch.position < (s32)ch.totalSamples)) return;
        if constexpr (FMT == SPU_FORMAT_ADPCM) {
            SpuChannel_WrapAdpcm(ch);
        } else {
            if (ch.repeatMode == 1)
                WrapLoop(ch, FMT == SPU_FORMAT_PCM8 ? 4 : 2);
            else
                SpuChannel_End(ch);
        }
    }
}

template <int MODE> VL_FORCEINLINE s32 Interpolate(const SpuChannel& ch) {
    const u32 i = ch.historyIndex;
    const s32 h0 = ch.history[i & 3];
    if constexpr (MODE == SPU_INTERPOLATION_NONE) {
        return h0;
    } else {
        const s32 h1 = ch.history[(i - 1) & 3];
        const u32 t = ch.positionFraction;
        // 64-bit products: a full-scale swing times a 16-bit weight exceeds 32 bits.
        if constexpr (MODE == SPU_INTERPOLATION_LINEAR) {
            return h1 + (s32)(((s64)(h0 - h1) * (s64)(t >> 16)) >> 16);
        } else if constexpr (MODE == SPU_INTERPOLATION_COSINE) {
            return h1 + (s32)(((s64)(h0 - h1) * (s64)SpuCosineTable[t >> 19]) >> 16);
        } else {
            const s32 h2 = ch.history[(i - 2) & 3];
            const s32 h3 = ch.history[(i + 1) & 3];
            const u16* w = SpuCatmullRomTable[t >> 21];
            return (s32)(((s64)h1 * w[2] + (s64)h2 * w[1] - (s64)h0 * w[3] - (s64)h3 * w[0]) >> 15);
        }
    }
}

template <int MODE, int FMT, int PAN> void MixRun(SpuCore& core, SpuChannel& ch) {
    const s64 gainLeft = ch.gainLeft, gainRight = ch.gainRight;
    for (; core.mixPosition < core.mixLength; core.mixPosition++) {
        const u32 before = ch.positionFraction;
        ch.positionFraction += ch.stepFraction;
        u32 n = ch.stepInteger + (ch.positionFraction < before ? 1u : 0u);
        for (; n; n--) {
            ch.historyIndex++;
            if (VL_LIKELY(ch.status)) {
                ch.history[ch.historyIndex & 3] = (s16)Fetch<FMT>(ch, ch.position);
                // Wrapping, not overflowing: a looping ADPCM sample under 4 words runs on for ever.
                ch.position = (s32)((u32)ch.position + 1);
                EndOfSample<FMT>(ch);
            } else {
                ch.history[ch.historyIndex & 3] = ch.heldSample;
                if (ch.tail != SPU_TAIL_HELD && ch.tail) ch.tail--;
            }
        }
        if constexpr (PAN != PAN_ADVANCE) {
            const s32 s = Interpolate<MODE>(ch);
            s32* acc = core.mixBuffer + 2 * core.mixPosition;
            if constexpr (PAN != PAN_RIGHT) acc[0] += (s32)((s * gainLeft) >> 10);
            if constexpr (PAN != PAN_LEFT) acc[1] += (s32)((s * gainRight) >> 10);
            core.lastSample = s;
        }
    }
}

using MixRoutine = void (*)(SpuCore&, SpuChannel&);

template <int MODE, int FMT>
constexpr MixRoutine GROUP[4] = {MixRun<MODE, FMT, PAN_LEFT>, MixRun<MODE, FMT, PAN_RIGHT>,
                                 MixRun<MODE, FMT, PAN_BOTH>, MixRun<MODE, FMT, PAN_ADVANCE>};

// [mode][format]; square waves and noise have no interpolation.
constexpr const MixRoutine* ROUTINES[4][4] = {
    {GROUP<0, 0>, GROUP<0, 1>, GROUP<0, 2>, GROUP<0, 3>},
    {GROUP<1, 0>, GROUP<1, 1>, GROUP<1, 2>, GROUP<0, 3>},
    {GROUP<2, 0>, GROUP<2, 1>, GROUP<2, 2>, GROUP<0, 3>},
    {GROUP<3, 0>, GROUP<3, 1>, GROUP<3, 2>, GROUP<0, 3>},
};

} // namespace

void SpuChannel_End(SpuChannel& ch) {
    // Start and busy are one bit: a sound that ended is not started again by master enable.
    ch.status = 0;
    ch.keyOn = 0;
    const bool hold = ch.hold != 0;
    ch.heldSample = hold ? ch.history[ch.historyIndex & 3] : 0;
    ch.tail = hold ? SPU_TAIL_HELD : SPU_TAIL_FETCHES;
}

void Spu_MixChannel(bool mix, SpuCore& core, SpuChannel& ch) {
    const u32 mode = (u32)coreSettings.spuInterpolationMode & 3;
    int pan = PAN_ADVANCE;
    if (mix) pan = ch.pan == 0 ? PAN_LEFT : (ch.pan == 127 ? PAN_RIGHT : PAN_BOTH);
    ROUTINES[mode][ch.format & 3][pan](core, ch);
}
