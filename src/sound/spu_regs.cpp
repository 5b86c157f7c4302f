// Register map, key-on, capture start and the sample step. Every field is written byte by
// byte, so an 8-, 16- or 32-bit access changes exactly the bits it covers; what differs by
// width is only which write evaluates key-on.
#include <algorithm>
#include <cstdio>

#include "core/memaccess.h"
#include "sound/spu.h"
#include "sound/spu_regs.h"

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
    for (int k = 0; k < 2; k++)
        std::copy(captures[k].fifo.entries, captures[k].fifo.entries + 16, fifoEntries[k]);
    static_cast<SpuRegisterState&>(*this) = SpuRegisterState{};
    for (u32 i = 0; i < 16; i++)
        channels[i].number = i;
    for (int k = 0; k < 2; k++)
        std::copy(fifoEntries[k], fifoEntries[k] + 16, captures[k].fifo.entries);
    mixPosition = mixLength = 0;
    lastSample = 0;
}

u8 Spu_ReadSample8(u32 address) {
    return MemAccess_Read8<ARMCPU_ARM7, MEM_ACCESS_DEBUG>(address);
}
u16 Spu_ReadSample16(u32 address) {
    return MemAccess_Read16<ARMCPU_ARM7, MEM_ACCESS_DEBUG>(address);
}

void SpuChannel_ComputeStep(SpuChannel& ch) {
    // Ceiling of 33513982 x 2^32 / (88200 x (65536 - timer)): source samples per 44100 Hz
    // output sample in 32.32 fixed point.
    const u64 divisor = 88200ull * (65536u - ch.timer);
    const u64 step = ((33513982ull << 32) - 1) / divisor + 1;
    ch.stepFraction = (u32)step;
    ch.stepInteger = (u32)(step >> 32);
}

void SpuChannel_KeyOn(SpuCore& core, u32 n) {
    SpuChannel& ch = core.channels[n];
    const bool on = ch.keyOn && core.masterEnable;
    if (ch.status) {
        if (!on) ch.status = 0;
        return;
    }
    if (!on) return;
    ch.totalLength = (u32)ch.loopStart + ch.length;
    ch.status = 1;
    ch.historyIndex = 0;
    SpuChannel_ComputeStep(ch);
    for (s16& h : ch.history)
        h = 0;
    ch.positionFraction = 0;
    switch (ch.format) {
    case SPU_FORMAT_ADPCM: {
        ch.history[0] = (s16)Spu_ReadSample16(ch.sourceAddress);
        const s32 index = Spu_ReadSample8(ch.sourceAddress + 2) & 0x7F;
        // The tables have 89 rows; a header index past them plays as the last row.
        ch.adpcmIndex = index > 88 ? 88 : index;
        ch.adpcmLoopIndex = SPU_ADPCM_LOOP_RECOVER;
        ch.position = -3;
        break;
    }
    case SPU_FORMAT_PSG:
        ch.position = -1;
        ch.noise = 0x7FFF;
        break;
    default:
        ch.position = -3;
        break;
    }
    ch.totalSamples = ch.totalLength << SpuFormatShiftTable[ch.format];
    if (ch.format != SPU_FORMAT_PSG && ch.totalSamples == 0) {
        std::printf("INFO: Stopping channel %d due to zero length\n", (int)n);
        ch.status = 0;
    }
}

void Spu_UpdateCapture(SpuCore& core, u32 unit) {
    SpuCaptureUnit& c = core.captures[unit];
    if (!c.start) {
        c.active = 0;
        return;
    }
    c.active = 1;
    c.writePointer = c.destination;
    c.endAddress = c.destination + 4u * (c.length ? c.length : 1u);
    c.stepFraction = 0;
    c.sampleCounter = 0;
    c.fifo.Reset();
}

namespace {

void SetByte32(u32& field, u32 byte, u8 value) {
    field = (field & ~(0xFFu << (byte * 8))) | ((u32)value << (byte * 8));
}
void SetByte16(u16& field, u32 byte, u8 value) {
    field = (u16)((field & ~(0xFFu << (byte * 8))) | ((u32)value << (byte * 8)));
}

// Address registers keep bits 2-26.
void SetAddressByte(u32& field, u32 byte, u8 value) {
    static const u8 MASKS[4] = {0xFC, 0xFF, 0xFF, 0x07};
    SetByte32(field, byte, value & MASKS[byte]);
}

void WriteChannelByte(SpuChannel& ch, u32 r, u8 v) {
    switch (r) {
    case SOUNDCNT_VOLUME_BYTE:
        ch.volume = v & 0x7F;
        break;
    case SOUNDCNT_SHIFT_BYTE:
        ch.dataShift = v & 3;
        ch.hold = (v >> 7) & 1;
        break;
    case SOUNDCNT_PAN_BYTE:
        ch.pan = v & 0x7F;
        break;
    case SOUNDCNT_FORMAT_BYTE:
        ch.waveDuty = v & 7;
        ch.repeatMode = (v >> 3) & 3;
        ch.format = (v >> 5) & 3;
        ch.keyOn = (v >> 7) & 1;
        break;
    case SOUNDSAD + 0:
    case SOUNDSAD + 1:
    case SOUNDSAD + 2:
    case SOUNDSAD + 3:
        SetAddressByte(ch.sourceAddress, r - SOUNDSAD, v);
        break;
    case SOUNDTMR + 0:
    case SOUNDTMR + 1:
        SetByte16(ch.timer, r - SOUNDTMR, v);
        SpuChannel_ComputeStep(ch);
        break;
    case SOUNDPNT + 0:
    case SOUNDPNT + 1:
        SetByte16(ch.loopStart, r - SOUNDPNT, v);
        break;
    case SOUNDLEN + 0:
    case SOUNDLEN + 1:
        SetByte32(ch.length, r - SOUNDLEN, v);
        break;
    case SOUNDLEN + 2:
        SetByte32(ch.length, 2, v & 0x3F);
        break;
    default:
        break;
    }
}

u8 CaptureControl(const SpuCaptureUnit& c) {
    return (u8)(c.add | c.channelSource << 1 | c.oneShot << 2 | c.pcm8 << 3 | c.active << 7);
}

void WriteByte(SpuCore& core, u32 offset, u8 v) {
    if (offset >= SOUND_CHANNEL_BASE && offset < SOUND_CHANNEL_END) {
        WriteChannelByte(core.channels[(offset - SOUND_CHANNEL_BASE) >> 4], offset & 0xF, v);
        return;
    }
    switch (offset) {
    case SOUNDCNT:
        core.masterVolume = v & 0x7F;
        break;
    case SOUNDCNT + 1:
        core.leftSource = v & 3;
        core.rightSource = (v >> 2) & 3;
        core.channel1Held = (v >> 4) & 1;
        core.channel3Held = (v >> 5) & 1;
        core.masterEnable = (v >> 7) & 1;
        break;
    case SOUNDBIAS:
        SetByte16(core.bias, 0, v);
        break;
    case SOUNDBIAS + 1:
        SetByte16(core.bias, 1, v & 3);
        break;
    case SNDCAP0CNT:
    case SNDCAP1CNT: {
        const u32 k = offset - SNDCAP0CNT;
        SpuCaptureUnit& c = core.captures[k];
        c.add = v & 1;
        c.channelSource = (v >> 1) & 1;
        c.oneShot = (v >> 2) & 1;
        c.pcm8 = (v >> 3) & 1;
        c.start = (v >> 7) & 1;
        Spu_UpdateCapture(core, k);
        break;
    }
    default:
        for (u32 k = 0; k < 2; k++) {
            const u32 dad = k ? SNDCAP1DAD : SNDCAP0DAD;
            const u32 len = k ? SNDCAP1LEN : SNDCAP0LEN;
            if (offset >= dad && offset < dad + 4)
                SetAddressByte(core.captures[k].destination, offset - dad, v);
            if (offset >= len && offset < len + 2) SetByte16(core.captures[k].length, offset - len, v);
        }
        break;
    }
}

template <int W> void WriteReg(SpuCore* core, u32 offset, u32 value) {
    if (!core) return;
    offset &= 0xFFF;
    for (u32 b = 0; b < (u32)W; b++)
        WriteByte(*core, offset + b, (u8)(value >> (8 * b)));
    if (offset >= SOUND_CHANNEL_BASE && offset < SOUND_CHANNEL_END) {
        // Key-on is evaluated by the write that covers the start bit with its own width.
        const u32 r = offset & 0xF;
        if ((W == 4 && r == 0) || (W == 2 && r == 2) || (W == 1 && r == 3))
            SpuChannel_KeyOn(*core, (offset - SOUND_CHANNEL_BASE) >> 4);
    } else if (offset == SOUNDCNT && W >= 2) {
        for (u32 n = 0; n < 16; n++)
            SpuChannel_KeyOn(*core, n);
    }
}

template <int W> u32 ReadReg(u32 offset) {
    if (!SpuEmulationCore) return 0;
    offset &= 0xFFF;
    u32 v = 0;
    for (u32 b = 0; b < (u32)W; b++)
        v |= (u32)Spu_ReadByte(*SpuEmulationCore, offset + b) << (8 * b);
    return v;
}

} // namespace

u8 Spu_ReadByte(const SpuCore& core, u32 offset) {
    if (offset >= SOUND_CHANNEL_BASE && offset < SOUND_CHANNEL_END) {
        const SpuChannel& ch = core.channels[(offset - SOUND_CHANNEL_BASE) >> 4];
        switch (offset & 0xF) {
        case SOUNDCNT_VOLUME_BYTE:
            return ch.volume;
        case SOUNDCNT_SHIFT_BYTE:
            return (u8)(ch.dataShift | ch.hold << 7);
        case SOUNDCNT_PAN_BYTE:
            return ch.pan;
        case SOUNDCNT_FORMAT_BYTE:
            return (u8)(ch.waveDuty | ch.repeatMode << 3 | ch.format << 5 | ch.status << 7);
        case SOUNDTMR + 0:
        case SOUNDTMR + 1:
            return (u8)(ch.timer >> (8 * ((offset & 0xF) - SOUNDTMR)));
        case SOUNDPNT + 0:
        case SOUNDPNT + 1:
            return (u8)(ch.loopStart >> (8 * ((offset & 0xF) - SOUNDPNT)));
        default:
            return 0; // source address and length are write-only
        }
    }
    switch (offset) {
    case SOUNDCNT:
        return core.masterVolume;
    case SOUNDCNT + 1:
        return (u8)(core.leftSource | core.rightSource << 2 | core.channel1Held << 4 |
                    core.channel3Held << 5 | core.masterEnable << 7);
    case SOUNDBIAS:
        return (u8)core.bias;
    case SOUNDBIAS + 1:
        return (u8)(core.bias >> 8);
    case SNDCAP0CNT:
        return CaptureControl(core.captures[0]);
    case SNDCAP1CNT:
        return CaptureControl(core.captures[1]);
    default:
        for (u32 k = 0; k < 2; k++) {
            const u32 dad = k ? SNDCAP1DAD : SNDCAP0DAD;
            const u32 len = k ? SNDCAP1LEN : SNDCAP0LEN;
            if (offset >= dad && offset < dad + 4)
                return (u8)(core.captures[k].destination >> (8 * (offset - dad)));
            if (offset >= len && offset < len + 2)
                return (u8)(core.captures[k].length >> (8 * (offset - len)));
        }
        return 0;
    }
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
