/*
 * Writes the emulated unit to a savestate chunk and rebuilds it from chunks of any accepted
 * version. The chunk has no field names or lengths, so the order of the writes is the format, and
 * Spu_LoadState has to read in that same order. Loading works on a copy of the registers:
 * LoadChannel and LoadFifo check values and convert older layouts, and the copy replaces the live
 * state once nothing can fail any more. Gains and total lengths are not stored; they are worked
 * out again from the fields that are.
 */
#include "sound/spu_state.h"

#include <cmath>

#include "core/MMU.h"
#include "core/io_registers.h"
#include "sound/spu.h"
#include "utils/emufile.h"

// SpuEmulationCore must point to a unit here. A change in what is written, or in its order, needs
// a new SPU_STATE_VERSION and a matching branch in the loader.
void Spu_SaveState(EMUFILE& os) {
    const SpuCore& core = *SpuEmulationCore;
    os.WriteU32(SPU_STATE_VERSION);
    for (const SpuChannel& ch : core.channels) {
        os.WriteU32(ch.number);
        for (u8 b : {ch.volume, ch.dataShift, ch.hold, ch.pan, ch.waveDuty, ch.repeatMode, ch.format,
                     ch.status, ch.historyIndex})
            os.WriteU8(b);
        os.WriteU32(ch.sourceAddress);
        os.WriteU16(ch.timer);
        os.WriteU16(ch.loopStart);
        os.WriteU32(ch.length);
        os.WriteU32(ch.positionFraction);
        // The position is signed; its bits are stored as they are and LoadChannel casts them back.
        os.WriteU32((u32)ch.position);
        os.WriteU32(ch.stepFraction);
        os.WriteU32(ch.stepInteger);
        for (s16 h : ch.history)
            os.WriteS16(h);
        os.WriteU32((u32)ch.adpcmIndex);
        os.WriteU16(ch.noise);
        os.WriteU8(ch.keyOn);
    }
    os.WriteDouble(SpuSampleFraction);
    for (u8 b : {core.masterVolume, core.leftSource, core.rightSource, core.channel1Held, core.channel3Held,
                 core.masterEnable})
        os.WriteU8(b);
    os.WriteU16(core.bias);
    for (const SpuCaptureUnit& c : core.captures) {
        for (u8 b : {c.add, c.channelSource, c.oneShot, c.pcm8, c.start})
            os.WriteU8(b);
        os.WriteU32(c.destination);
        os.WriteU16(c.length);
        os.WriteU8(c.active);
        os.WriteU32(c.writePointer);
        os.WriteU32(c.endAddress);
        os.WriteU32(c.stepFraction);
        os.WriteU32(c.sampleCounter);
    }
    for (const SpuCaptureUnit& c : core.captures) {
        // A version word for each delay line. LoadFifo reads it but does not look at its value.
        os.WriteU32(1);
        os.WriteS32(c.fifo.head);
        os.WriteS32(c.fifo.tail);
        os.WriteS32(c.fifo.count);
        for (s16 e : c.fifo.entries)
            os.WriteS16(e);
    }
    // These fields came with version 8 and stand after the delay lines, so everything before them
    // keeps the version 7 layout.
    for (const SpuChannel& ch : core.channels) {
        os.WriteU8(ch.tail);
        os.WriteS16(ch.heldSample);
        os.WriteS16(ch.adpcmPredictor);
    }
}

namespace {

// Old versions kept positions and steps as doubles; a value no 32.32 number can hold fails.
bool DoubleToFixed(double v, bool isSigned, u32& fraction, u32& integer) {
    // Scaling by 2^32 puts the whole part in the upper word: 1.5 gives integer 1 and fraction
    // 0x80000000. A signed -0.5 gives integer 0xFFFFFFFF, which is -1, and fraction 0x80000000.
    const double scaled = v * 4294967296.0;
    // Not-a-number would pass both range tests below, as every comparison with it is false. The
    // limits there lie just under 2^63 and 2^64, so the casts stay defined.
    if (!std::isfinite(scaled)) return false;
    u64 fixed;
    if (isSigned) {
        if (scaled < -9.2e18 || scaled > 9.2e18) return false;
        fixed = (u64)(s64)scaled;
    } else {
        if (scaled < 0 || scaled > 1.8e19) return false;
        fixed = (u64)scaled;
    }
    fraction = (u32)fixed;
    integer = (u32)(fixed >> 32);
    return true;
}

// The step of timer 0xFFFF as a 32.32 number, taken from a scratch channel so that the limit
// follows SpuChannel_ComputeStep.
u64 MaxStep() {
    SpuChannel fastest;
    fastest.timer = 0xFFFF;
    SpuChannel_ComputeStep(fastest);
    return (u64)fastest.stepInteger << 32 | fastest.stepFraction;
}

void Skip(EMUFILE& is, int bytes) {
    u8 b;
    for (int i = 0; i < bytes; i++)
        is.ReadU8(b);
}

bool LoadChannel(EMUFILE& is, u32 v, u32 index, SpuChannel& ch) {
    u32 number = ch.number;
    is.ReadU32(number);
    for (u8* b :
         {&ch.volume, &ch.dataShift, &ch.hold, &ch.pan, &ch.waveDuty, &ch.repeatMode, &ch.format, &ch.status})
        is.ReadU8(*b);
    // The number only says which channel the record is; the record's place decides.
    ch.number = index;
    // A stored 4 is taken as 3, and larger values fail. The format is checked here because it
    // indexes SpuFormatShiftTable further down.
    if (ch.dataShift == 4) ch.dataShift = 3;
    if (ch.dataShift > 4 || ch.format > SPU_FORMAT_PSG) return false;
    ch.volume &= 0x7F; // the register's widths
    ch.pan &= 0x7F;
    // The gains are not in the chunk, so they are updated once volume, shift and pan have their
    // final values.
    SpuChannel_UpdateGains(ch);
    if (v >= 7)
        is.ReadU8(ch.historyIndex);
    else
        ch.historyIndex = 0;
    is.ReadU32(ch.sourceAddress);
    is.ReadU16(ch.timer);
    is.ReadU16(ch.loopStart);
    is.ReadU32(ch.length);
    // Derived again rather than read: loopStart 4 and length 12 give a totalLength of 16.
    ch.totalLength = (u32)ch.loopStart + ch.length;
    ch.totalSamples = ch.totalLength << SpuFormatShiftTable[ch.format];
    if (v >= 7) {
        u32 position = (u32)ch.position;
        is.ReadU32(ch.positionFraction);
        is.ReadU32(position);
        ch.position = (s32)position;
        is.ReadU32(ch.stepFraction);
        is.ReadU32(ch.stepInteger);
        for (s16& h : ch.history)
            is.ReadS16(h);
    } else if (v >= 2) {
        // Versions 2 to 6 hold position and step as doubles and a single history sample, which
        // goes to entry 0 because historyIndex was set to 0 above.
        double position = 0, step = 0;
        if (!is.ReadDouble(position)) position = 0;
        if (!is.ReadDouble(step)) step = 0;
        u32 positionInteger;
        if (!DoubleToFixed(position, true, ch.positionFraction, positionInteger)) return false;
        ch.position = (s32)positionInteger;
        if (!DoubleToFixed(step, false, ch.stepFraction, ch.stepInteger)) return false;
        Skip(is, 4);
        is.ReadS16(ch.history[0]);
        Skip(is, 2);
    } else {
        // Versions 0 and 1 hold whole numbers only, so both fractions start at 0.
        u32 position = (u32)ch.position;
        ch.positionFraction = 0;
        is.ReadU32(position);
        ch.position = (s32)position;
        ch.stepFraction = 0;
        is.ReadU32(ch.stepInteger);
        Skip(is, 4);
        is.ReadS16(ch.history[0]);
        Skip(is, 2);
    }
    // No timer gives a step above the one of timer 0xFFFF (about 380 samples per output sample).
    if (((u64)ch.stepInteger << 32 | ch.stepFraction) > MaxStep()) return false;
    u32 index32 = (u32)ch.adpcmIndex;
    is.ReadU32(index32);
    // The step table has 89 rows. The unsigned compare also turns away a negative index.
    if (index32 > 88) return false;
    ch.adpcmIndex = (s32)index32;
    is.ReadU16(ch.noise);
    if (v < 7) Skip(is, 2);
    if (v >= 4) is.ReadU8(ch.keyOn);
    ch.adpcmLoopIndex = SPU_ADPCM_LOOP_RECOVER;
    // Older versions decoded from the newest history entry and cut a sound at its end.
    ch.adpcmPredictor = ch.history[ch.historyIndex & 3];
    // Defaults for chunks before version 8; for version 8 Spu_LoadState later overwrites tail,
    // heldSample and adpcmPredictor.
    ch.tail = 0;
    ch.heldSample = 0;
    return true;
}

bool LoadFifo(EMUFILE& is, SpuCaptureFifo& f) {
    u32 version;
    // A chunk that ends here is accepted, and the delay line stays as the caller reset it.
    if (!is.ReadU32(version)) return true;
    is.ReadS32(f.head);
    is.ReadS32(f.tail);
    is.ReadS32(f.count);
    for (s16& e : f.entries)
        is.ReadS16(e);
    // Head and tail index the 16 entries, while count may reach 16, a full line.
    return f.head >= 0 && f.head < 16 && f.tail >= 0 && f.tail < 16 && f.count >= 0 && f.count <= 16;
}

} // namespace

bool Spu_LoadState(EMUFILE& is) {
    u32 v;
    if (!is.ReadU32(v)) return false;
    SpuCore& core = *SpuEmulationCore;
    // Read into a copy, so a chunk that fails leaves the unit as it was.
    SpuRegisterState s = core;
    double fraction = SpuSampleFraction;
    // Fields that older chunks lack must not keep the running unit's values, so they are cleared
    // before reading.
    s.masterVolume = s.leftSource = s.rightSource = s.channel1Held = s.channel3Held = s.masterEnable = 0;
    s.bias = 0;
    for (SpuCaptureUnit& c : s.captures) {
        c.add = c.channelSource = c.oneShot = c.pcm8 = c.start = c.active = 0;
        c.destination = c.writePointer = c.endAddress = 0;
        c.length = 0;
        c.fifo.Reset();
    }
    for (u32 i = 0; i < 16; i++)
        if (!LoadChannel(is, v, i, s.channels[i])) return false;
    if (v >= 2) {
        if (!is.ReadDouble(fraction)) fraction = 0;
        // Spu_EmulateScanline carries this over as the part of a sample left from the last line,
        // hence below 1. The negated form also rejects not-a-number.
        if (!(fraction >= 0.0 && fraction < 1.0)) return false;
    }
    if (v >= 4) {
        for (u8* b : {&s.masterVolume, &s.leftSource, &s.rightSource, &s.channel1Held, &s.channel3Held,
                      &s.masterEnable})
            is.ReadU8(*b);
        is.ReadU16(s.bias);
    }
    if (v >= 5) {
        for (SpuCaptureUnit& c : s.captures) {
            for (u8* b : {&c.add, &c.channelSource, &c.oneShot, &c.pcm8, &c.start})
                is.ReadU8(*b);
            is.ReadU32(c.destination);
            is.ReadU16(c.length);
            is.ReadU8(c.active);
            is.ReadU32(c.writePointer);
            is.ReadU32(c.endAddress);
            if (v >= 7) {
                is.ReadU32(c.stepFraction);
                is.ReadU32(c.sampleCounter);
            } else {
                // Before version 7 one double held both parts: 2.25 becomes sampleCounter 2 and
                // stepFraction 0x40000000.
                double d = 0;
                is.ReadDouble(d);
                if (!DoubleToFixed(d, false, c.stepFraction, c.sampleCounter)) return false;
            }
        }
    }
    if (v >= 6)
        for (SpuCaptureUnit& c : s.captures)
            if (!LoadFifo(is, c.fifo)) return false;
    // CaptureWrite stores the low byte of an 8-bit entry, so an old 0x1234 has to become 0x12;
    // unshifted, 0x34 would reach memory.
    if (v < 8)
        // Older delay lines held 16-bit samples also for 8-bit captures.
        for (SpuCaptureUnit& c : s.captures)
            if (c.pcm8)
                for (s16& e : c.fifo.entries)
                    e = (s16)(e >> 8);
    if (v >= 8)
        for (SpuChannel& ch : s.channels) {
            is.ReadU8(ch.tail);
            is.ReadS16(ch.heldSample);
            is.ReadS16(ch.adpcmPredictor);
            if (ch.tail > SPU_TAIL_FETCHES && ch.tail != SPU_TAIL_HELD) return false;
        }
    if (v < 4) {
        // Kept nowhere then; the usual level, as a bias of 0 would cut every negative sample.
        s.bias = SOUNDBIAS_DEFAULT;
        // Volume and enable come from the ARM7 register bytes, so these must already hold the
        // state's values when this runs.
        s.masterVolume = mmu.arm7Io[REG_SOUNDCNT] & SOUNDCNT_VOLUME.Mask();
        s.masterEnable = (ReadLE16(mmu.arm7Io, REG_SOUNDCNT) & SOUNDCNT_ENABLE.Mask()) ? 1 : 0;
    }
    // Nothing fails from here on. Only the register part of the core is assigned; its other
    // members are left alone.
    static_cast<SpuRegisterState&>(core) = s;
    // Quiet() trusts this flag while it is set, so a stale one would keep the restored channels
    // silent.
    core.quiet = false;
    SpuSampleFraction = fraction;
    if (SpuOutputCore) SpuOutputCore->CopyRegistersFrom(core);
    return true;
}
