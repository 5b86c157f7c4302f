// Register map, key-on, capture start and the sample step. Every field is written byte by
// byte, so an 8-, 16- or 32-bit access changes exactly the bits it covers; what differs by
// width is only which write evaluates key-on.
#include <algorithm>
#include <cstdio>

#include "core/io_registers.h"
#include "core/memaccess.h"
#include "sound/spu.h"

// Allocates two entries per stereo sample, so the emulation core's 3 samples take 6. The storage
// comes uninitialised, and Reset, which fills it through the raw pointers, must run after they are
// set.
SpuCore::SpuCore(u32 bufferSamples)
    : bufferSize(bufferSamples), mixStorage(new s32[bufferSamples * 2]),
      outputStorage(new s16[bufferSamples * 2]) {
    mixBuffer = mixStorage.get();
    outputBuffer = outputStorage.get();
    Reset();
}

void SpuCore::Reset() {
    std::fill(mixBuffer, mixBuffer + bufferSize * 2, 0);
    std::fill(outputBuffer, outputBuffer + bufferSize * 2, 0);
    // The FIFO entries survive a reset; everything else the registers reach starts at 0.
    s16 fifoEntries[2][16];
    // The entries matter after a reset: with head and tail at 0, the first push fills slot 0 but
    // the first pop reads slot 1, which still holds its old value.
    for (int k = 0; k < 2; k++)
        std::copy(captures[k].fifo.entries, captures[k].fifo.entries + 16, fifoEntries[k]);
    static_cast<SpuRegisterState&>(*this) = SpuRegisterState{};
    // The register state was just replaced by defaults, which number every channel 0. The mixer
    // needs the real numbers: PSG is silent below 8, a square wave on 8 to 13 and noise on 14 and
    // 15.
    for (u32 i = 0; i < 16; i++)
        channels[i].number = i;
    for (int k = 0; k < 2; k++)
        std::copy(fifoEntries[k], fifoEntries[k] + 16, captures[k].fifo.entries);
    mixPosition = mixLength = 0;
    // Both buffers were just filled with zeros, so their whole length is known to be silent.
    silentSamples = bufferSize;
    lastSample = 0;
    quiet = false;
}

u8 Spu_ReadSample8(u32 address) {
    return MemAccess_Read8<ARMCPU_ARM7, MEM_ACCESS_DEBUG>(address);
}
u16 Spu_ReadSample16(u32 address) {
    return MemAccess_Read16<ARMCPU_ARM7, MEM_ACCESS_DEBUG>(address);
}

// The index is the low seven bits of the header's third byte. A value of 0x7F gives 127 and is
// limited to 88.
s32 Spu_ReadAdpcmHeaderIndex(u32 sourceAddress) {
    const s32 index = Spu_ReadSample8(sourceAddress + 2) & 0x7F;
    // The tables have 89 rows; a header index past them plays as the last row.
    return index > 88 ? 88 : index;
}

void SpuChannel_ComputeStep(SpuChannel& ch) {
    // Ceiling of 33513982 x 2^32 / (88200 x (65536 - timer)): source samples per 44100 Hz
    // output sample in 32.32 fixed point.
    const u64 divisor = 88200ull * (65536u - ch.timer);
    // Subtracting 1 before the division and adding 1 after it rounds up. The divisor cannot be 0,
    // since the timer is at most 65535. A timer of 0xFE00 leaves 512 and a step of about 0.742, so
    // stepInteger is 0 and the position advances on roughly three of four output samples.
    const u64 step = ((33513982ull << 32) - 1) / divisor + 1;
    ch.stepFraction = (u32)step;
    ch.stepInteger = (u32)(step >> 32);
}

// Brings a channel in line with its start bit and master enable. A busy channel that is still
// enabled is left alone, so rewriting its control register does not restart the sound.
void SpuChannel_KeyOn(SpuCore& core, u32 n) {
    SpuChannel& ch = core.channels[n];
    const bool on = ch.keyOn && core.masterEnable;
    if (ch.status) {
        if (!on) {
            // Stopping by register is immediate: unlike SpuChannel_End it leaves no tail, so the
            // last sample is not heard out.
            ch.status = 0;
            ch.tail = 0;
        }
        return;
    }
    if (!on) return;
    // Fixed at key-on. Later writes to loop start or length do not move the end of the playing
    // sound, though a new loop start does change where it wraps.
    ch.totalLength = (u32)ch.loopStart + ch.length;
    ch.status = 1;
    ch.historyIndex = 0;
    // A reset leaves the step at 0, so a channel started without a timer write would otherwise
    // never advance.
    SpuChannel_ComputeStep(ch);
    // The first of the lead-in periods still outputs a held sample; then the lead-in is silent.
    const s16 held = ch.tail == SPU_TAIL_HELD ? ch.heldSample : 0;
    for (s16& h : ch.history)
        h = 0;
    // With historyIndex at 0 this slot is the newest sample, so the held value sounds until the
    // first fetch moves the index on.
    ch.history[0] = held;
    ch.tail = 0;
    ch.heldSample = 0;
    ch.positionFraction = 0;
    // The current period is the first of the lead-in: PCM plays its first sample in the fourth
    // period, ADPCM after the three and the header's eight, PSG in the second.
    switch (ch.format) {
    case SPU_FORMAT_ADPCM: {
        ch.adpcmPredictor = (s16)Spu_ReadSample16(ch.sourceAddress);
        ch.adpcmIndex = Spu_ReadAdpcmHeaderIndex(ch.sourceAddress);
        // Marks that no loop state is saved yet. The mixer overwrites it when decoding reaches the
        // loop start; if that never happens, as with a loop start of 0, wrapping reads the header
        // again.
        ch.adpcmLoopIndex = SPU_ADPCM_LOOP_RECOVER;
        ch.position = -2;
        break;
    }
    case SPU_FORMAT_PSG:
        ch.position = 0;
        // The noise register must start with bits set: from 0 its shifts would stay at 0 and the
        // output would never change.
        ch.noise = 0x7FFF;
        break;
    default:
        ch.position = -2;
        break;
    }
    // Words become samples by format: 100 words are 400 samples of PCM8, 200 of PCM16 or 800 of
    // ADPCM, whose count includes the header's eight nibbles.
    ch.totalSamples = ch.totalLength << SpuFormatShiftTable[ch.format];
    // PSG has no end and may run with length 0; the other formats would have nothing to play.
    if (ch.format != SPU_FORMAT_PSG && ch.totalSamples == 0) {
        std::printf("INFO: Stopping channel %d due to zero length\n", (int)n);
        ch.status = 0;
    }
}

// Each call with the start bit set begins again from the destination, even if the unit was already
// active. Destination and length are taken only here, so writing them during a capture leaves its
// pointers alone.
void Spu_UpdateCapture(SpuCore& core, u32 unit) {
    SpuCaptureUnit& c = core.captures[unit];
    if (!c.start) {
        c.active = 0;
        return;
    }
    c.active = 1;
    c.writePointer = c.destination;
    // A length of 0 counts as one word. A length of 0x200 words ends 0x800 bytes after the
    // destination.
    c.endAddress = c.destination + 4u * (c.length ? c.length : 1u);
    c.stepFraction = 0;
    c.sampleCounter = 0;
    c.fifo.Reset();
}

namespace {

constexpr u32 CHANNELS_END = SoundChannelRegister(REG_SOUND0CNT, SOUND_CHANNEL_COUNT);

// Replaces one byte and keeps the rest: writing 0xAB as byte 1 of 0x11223344 gives 0x1122AB44.
void SetByte32(u32& field, u32 byte, u8 value) {
    field = (field & ~(0xFFu << (byte * 8))) | ((u32)value << (byte * 8));
}
void SetByte16(u16& field, u32 byte, u8 value) {
    field = (u16)((field & ~(0xFFu << (byte * 8))) | ((u32)value << (byte * 8)));
}
// The byte of a register's mask that byte `byte` of the register may change.
constexpr u8 MaskByte(u32 mask, u32 byte) {
    return (u8)(mask >> (8 * byte));
}

// A byte written at `byte` of a control register changes the fields that lie in it.
struct ByteWrite {
    u32 value; // the byte in its place in the register
    u32 covered;
    ByteWrite(u32 byte, u8 v) : value((u32)v << (8 * byte)), covered(0xFFu << (8 * byte)) {}
    // A field touched by the byte is replaced whole, with zeros for bits outside it, so this suits
    // only fields that lie within one byte. Fields elsewhere in the register keep their values.
    template <typename T> void Take(const IoField& f, T& field) const {
        if (f.Mask() & covered) field = (T)f.Get(value);
    }
};

// The start bit reads back status, not keyOn, so it shows 0 once a sound has ended, or if it was
// requested while master enable was off.
u32 ChannelControl(const SpuChannel& ch) {
    return SOUNDxCNT_VOLUME.Put(ch.volume) | SOUNDxCNT_SHIFT.Put(ch.dataShift) | SOUNDxCNT_HOLD.Put(ch.hold) |
           SOUNDxCNT_PAN.Put(ch.pan) | SOUNDxCNT_DUTY.Put(ch.waveDuty) | SOUNDxCNT_REPEAT.Put(ch.repeatMode) |
           SOUNDxCNT_FORMAT.Put(ch.format) | SOUNDxCNT_START.Put(ch.status);
}

u32 MasterControl(const SpuCore& core) {
    return SOUNDCNT_VOLUME.Put(core.masterVolume) | SOUNDCNT_LEFT.Put(core.leftSource) |
           SOUNDCNT_RIGHT.Put(core.rightSource) | SOUNDCNT_CH1_HELD.Put(core.channel1Held) |
           SOUNDCNT_CH3_HELD.Put(core.channel3Held) | SOUNDCNT_ENABLE.Put(core.masterEnable);
}

// Bit 7 reports whether the unit is active, not the value last written.
u8 CaptureControl(const SpuCaptureUnit& c) {
    return (u8)((c.add ? SNDCAPCNT_ADD : 0) | (c.channelSource ? SNDCAPCNT_CHANNEL_SOURCE : 0) |
                (c.oneShot ? SNDCAPCNT_ONESHOT : 0) | (c.pcm8 ? SNDCAPCNT_PCM8 : 0) |
                (c.active ? SNDCAPCNT_START : 0));
}

// Stores one byte of a channel's registers, with r the offset within the channel. The start bit is
// only recorded here; WriteReg evaluates it once all bytes of the access are in.
void WriteChannelByte(SpuChannel& ch, u32 r, u8 v) {
    if (r < SOUNDx_SAD) {
        const ByteWrite w(r - SOUNDx_CNT, v);
        w.Take(SOUNDxCNT_VOLUME, ch.volume);
        w.Take(SOUNDxCNT_SHIFT, ch.dataShift);
        w.Take(SOUNDxCNT_HOLD, ch.hold);
        w.Take(SOUNDxCNT_PAN, ch.pan);
        w.Take(SOUNDxCNT_DUTY, ch.waveDuty);
        w.Take(SOUNDxCNT_REPEAT, ch.repeatMode);
        w.Take(SOUNDxCNT_FORMAT, ch.format);
        w.Take(SOUNDxCNT_START, ch.keyOn);
        // The mixer uses only these cached gains, so they must be recomputed after volume, divider
        // or pan change.
        SpuChannel_UpdateGains(ch);
        // Clearing hold lets a held sample go.
        if (!ch.hold && ch.tail == SPU_TAIL_HELD) {
            ch.tail = 0;
            ch.heldSample = 0;
            for (s16& h : ch.history)
                h = 0;
        }
    } else if (r < SOUNDx_TMR) {
        SetByte32(ch.sourceAddress, r - SOUNDx_SAD, v & MaskByte(SOUNDxSAD_MASK, r - SOUNDx_SAD));
    } else if (r < SOUNDx_PNT) {
        SetByte16(ch.timer, r - SOUNDx_TMR, v);
        // A new timer value changes the pitch of a playing channel at once.
        SpuChannel_ComputeStep(ch);
    } else if (r < SOUNDx_LEN) {
        SetByte16(ch.loopStart, r - SOUNDx_PNT, v);
    } else {
        SetByte32(ch.length, r - SOUNDx_LEN, v & MaskByte(SOUNDxLEN_MASK, r - SOUNDx_LEN));
    }
}

void WriteCaptureControl(SpuCore& core, u32 k, u8 v) {
    SpuCaptureUnit& c = core.captures[k];
    c.add = (v & SNDCAPCNT_ADD) != 0;
    c.channelSource = (v & SNDCAPCNT_CHANNEL_SOURCE) != 0;
    c.oneShot = (v & SNDCAPCNT_ONESHOT) != 0;
    c.pcm8 = (v & SNDCAPCNT_PCM8) != 0;
    c.start = (v & SNDCAPCNT_START) != 0;
    Spu_UpdateCapture(core, k);
}

// Routes a byte to the register that holds it; an offset that matches none is ignored. Taking the
// channel's offset by remainder relies on the first channel starting at a multiple of the stride.
void WriteByte(SpuCore& core, u32 offset, u8 v) {
    if (offset >= REG_SOUND0CNT && offset < CHANNELS_END) {
        WriteChannelByte(core.channels[(offset - REG_SOUND0CNT) / SOUND_CHANNEL_STRIDE],
                         offset % SOUND_CHANNEL_STRIDE, v);
        return;
    }
    if (offset >= REG_SOUNDCNT && offset < REG_SOUNDCNT + 2) {
        const ByteWrite w(offset - REG_SOUNDCNT, v);
        w.Take(SOUNDCNT_VOLUME, core.masterVolume);
        w.Take(SOUNDCNT_LEFT, core.leftSource);
        w.Take(SOUNDCNT_RIGHT, core.rightSource);
        w.Take(SOUNDCNT_CH1_HELD, core.channel1Held);
        w.Take(SOUNDCNT_CH3_HELD, core.channel3Held);
        w.Take(SOUNDCNT_ENABLE, core.masterEnable);
    } else if (offset >= REG_SOUNDBIAS && offset < REG_SOUNDBIAS + 2) {
        SetByte16(core.bias, offset - REG_SOUNDBIAS, v & MaskByte(SOUNDBIAS_MASK, offset - REG_SOUNDBIAS));
    } else if (offset == REG_SNDCAP0CNT || offset == REG_SNDCAP1CNT) {
        WriteCaptureControl(core, offset - REG_SNDCAP0CNT, v);
    } else {
        for (u32 k = 0; k < 2; k++) {
            const u32 dad = k ? REG_SNDCAP1DAD : REG_SNDCAP0DAD;
            const u32 len = k ? REG_SNDCAP1LEN : REG_SNDCAP0LEN;
            if (offset >= dad && offset < dad + 4)
                SetByte32(core.captures[k].destination, offset - dad,
                          v & MaskByte(SOUNDxSAD_MASK, offset - dad));
            if (offset >= len && offset < len + 2) SetByte16(core.captures[k].length, offset - len, v);
        }
    }
}

// Stores the bytes lowest first, then evaluates key-on, so a sound starts with every field of the
// access in place. A null core is accepted and ignored.
template <int W> void WriteReg(SpuCore* core, u32 offset, u32 value) {
    if (!core) return;
    // Any write may start a channel or a capture, so the mixer has to look at the channels again.
    core->quiet = false;
    offset &= 0xFFF;
    for (u32 b = 0; b < (u32)W; b++)
        WriteByte(*core, offset + b, (u8)(value >> (8 * b)));
    if (offset >= REG_SOUND0CNT && offset < CHANNELS_END) {
        // Key-on is evaluated by the aligned write of the start bit's word, halfword or byte.
        const u32 r = offset % SOUND_CHANNEL_STRIDE;
        // True when the access ends exactly at the control register's top byte: a word at 0, a
        // halfword at 2 or a byte at 3.
        if (r + W == SOUNDx_CNT + 4) SpuChannel_KeyOn(*core, (offset - REG_SOUND0CNT) / SOUND_CHANNEL_STRIDE);
    } else if (offset == REG_SOUNDCNT && W >= 2) {
        // Master enable affects every channel: turning it off stops the busy ones, and turning it
        // on starts those whose start bit is still set.
        for (u32 n = 0; n < 16; n++)
            SpuChannel_KeyOn(*core, n);
    }
}

// Builds the value from single bytes, lowest first, so every width returns the same bits. Before
// the emulation core exists, reads give 0.
template <int W> u32 ReadReg(u32 offset) {
    if (!SpuEmulationCore) return 0;
    offset &= 0xFFF;
    u32 v = 0;
    for (u32 b = 0; b < (u32)W; b++)
        v |= (u32)Spu_ReadByte(*SpuEmulationCore, offset + b) << (8 * b);
    return v;
}

} // namespace

// Reads one byte without changing any state. Offsets that belong to no readable register give 0.
u8 Spu_ReadByte(const SpuCore& core, u32 offset) {
    if (offset >= REG_SOUND0CNT && offset < CHANNELS_END) {
        const SpuChannel& ch = core.channels[(offset - REG_SOUND0CNT) / SOUND_CHANNEL_STRIDE];
        const u32 r = offset % SOUND_CHANNEL_STRIDE;
        if (r < SOUNDx_SAD) return (u8)(ChannelControl(ch) >> (8 * (r - SOUNDx_CNT)));
        if (r >= SOUNDx_TMR && r < SOUNDx_PNT) return (u8)(ch.timer >> (8 * (r - SOUNDx_TMR)));
        if (r >= SOUNDx_PNT && r < SOUNDx_LEN) return (u8)(ch.loopStart >> (8 * (r - SOUNDx_PNT)));
        return 0; // source address and length are write-only
    }
    if (offset >= REG_SOUNDCNT && offset < REG_SOUNDCNT + 2)
        return (u8)(MasterControl(core) >> (8 * (offset - REG_SOUNDCNT)));
    if (offset >= REG_SOUNDBIAS && offset < REG_SOUNDBIAS + 2)
        return (u8)(core.bias >> (8 * (offset - REG_SOUNDBIAS)));
    if (offset == REG_SNDCAP0CNT || offset == REG_SNDCAP1CNT)
        return CaptureControl(core.captures[offset - REG_SNDCAP0CNT]);
    for (u32 k = 0; k < 2; k++) {
        const u32 dad = k ? REG_SNDCAP1DAD : REG_SNDCAP0DAD;
        const u32 len = k ? REG_SNDCAP1LEN : REG_SNDCAP0LEN;
        if (offset >= dad && offset < dad + 4)
            return (u8)(core.captures[k].destination >> (8 * (offset - dad)));
        if (offset >= len && offset < len + 2) return (u8)(core.captures[k].length >> (8 * (offset - len)));
    }
    return 0;
}

u8 Spu_ReadReg8(u32 offset) {
    return (u8)ReadReg<1>(offset);
}
u16 Spu_ReadReg16(u32 offset) {
    return (u16)ReadReg<2>(offset);
}
u32 Spu_ReadReg32(u32 offset) {
    return ReadReg<4>(offset);
}
void Spu_WriteReg8(SpuCore* core, u32 offset, u8 value) {
    WriteReg<1>(core, offset, value);
}
void Spu_WriteReg16(SpuCore* core, u32 offset, u16 value) {
    WriteReg<2>(core, offset, value);
}
void Spu_WriteReg32(SpuCore* core, u32 offset, u32 value) {
    WriteReg<4>(core, offset, value);
}
