#pragma once
// The sound unit: 16 channels, two capture units and the master registers, reached by the ARM7
// at 0x04000400-0x0400051F. Two copies can exist: SpuEmulationCore belongs to the emulated
// machine, SpuOutputCore is the copy the host output mixes at its own pace in synch mode 0.
#include <memory>

#include "types.h"

enum SpuFormat : u8 { SPU_FORMAT_PCM8 = 0, SPU_FORMAT_PCM16 = 1, SPU_FORMAT_ADPCM = 2, SPU_FORMAT_PSG = 3 };
enum SpuInterpolation : int {
    SPU_INTERPOLATION_NONE = 0,
    SPU_INTERPOLATION_LINEAR = 1,
    SPU_INTERPOLATION_COSINE = 2,
    SPU_INTERPOLATION_CATMULLROM = 3,
};

constexpr u8 SpuVolumeShiftTable[4] = {0, 1, 2, 4};
constexpr u8 SpuFormatShiftTable[4] = {2, 1, 3, 0}; // words to samples
constexpr s32 SPU_ADPCM_LOOP_RECOVER = 99999;
constexpr u8 SPU_TAIL_HELD = 0xFF;
constexpr u8 SPU_TAIL_FETCHES = 4; // enough to empty the history
// 44100 / 59.8261 (single precision) / 263 lines.
constexpr double SPU_SAMPLES_PER_SCANLINE = 2.802800283799305;
constexpr u32 SPU_EMULATION_BUFFER = 3;

struct SpuChannel {
    u32 number = 0;
    u8 volume = 0;
    u8 dataShift = 0; // index into SpuVolumeShiftTable
    u8 hold = 0;
    u8 pan = 0;
    u8 waveDuty = 0;
    u8 repeatMode = 0; // 1 loops; any other value stops at the end
    u8 format = 0;
    u8 keyOn = 0;
    u8 status = 0; // the busy bit: 0 stopped, 1 playing
    u8 historyIndex = 0;
    // Fetches a stopped channel is still mixed for: its last sample runs to the end of its
    // period and the history then empties; SPU_TAIL_HELD keeps the held sample for ever.
    u8 tail = 0;
    u32 sourceAddress = 0;
    u16 timer = 0;
    u16 loopStart = 0; // words
    u32 length = 0;    // words after the loop start
    u32 totalLength = 0;
    u32 totalSamples = 0;
    u32 positionFraction = 0;
    s32 position = 0; // next source sample to fetch
    u32 stepFraction = 0;
    u32 stepInteger = 0;
    s16 history[4] = {};
    s16 heldSample = 0;     // what a stopped channel fetches: its last sample under hold, else 0
    s16 adpcmPredictor = 0; // the decoded value the next nibble changes
    s16 adpcmLoopSample = 0;
    s32 adpcmIndex = 0;
    s32 adpcmLoopIndex = 0;
    u16 noise = 0;
    // Volume, divider and pan in one factor per side (SpuChannel_UpdateGains): sample x gain
    // >> 10 is the contribution with 8 fraction bits.
    s32 gainLeft = 0;
    s32 gainRight = 0;

    bool Sounding() const { return (status | tail) != 0; }
};

// The capture unit's 16-sample delay line. The slot at head is the one read last, so with both
// ends starting at 0 the first entry pushed is never returned.
struct SpuCaptureFifo {
    s16 entries[16] = {};
    s32 head = 0;
    s32 tail = 0;
    s32 count = 0;

    void Push(s16 v) {
        if (count == 16) return;
        entries[tail] = v;
        tail = (tail + 1) & 15;
        count++;
    }
    s16 Pop() {
        if (count == 0) return 0;
        head = (head + 1) & 15;
        count--;
        return entries[head];
    }
    void Reset() { head = tail = count = 0; }
};

struct SpuCaptureUnit {
    u8 add = 0;           // control bit 0
    u8 channelSource = 0; // control bit 1
    u8 oneShot = 0;       // control bit 2: stop at the end instead of wrapping
    u8 pcm8 = 0;          // control bit 3
    u8 start = 0;         // control bit 7 as written
    u32 destination = 0;
    u16 length = 0; // words
    u8 active = 0;
    u32 writePointer = 0;
    u32 endAddress = 0;
    u32 stepFraction = 0;
    u32 sampleCounter = 0;
    SpuCaptureFifo fifo;
};

// Everything the registers reach; copied as a whole into the output copy.
struct SpuRegisterState {
    SpuChannel channels[16];
    u8 masterVolume = 0;
    u8 leftSource = 0; // 0 mixer, 1 channel 1, 2 channel 3, 3 both
    u8 rightSource = 0;
    u8 channel1Held = 0; // left out of the mixer
    u8 channel3Held = 0;
    u8 masterEnable = 0;
    u16 bias = 0;               // the output is limited to 0..3FFh after the bias is added
    SpuCaptureUnit captures[2]; // unit 0 follows channel 1's rate, unit 1 channel 3's
};

class SpuCore : public SpuRegisterState {
  public:
    explicit SpuCore(u32 bufferSamples);
    SpuCore(const SpuCore&) = delete;
    SpuCore& operator=(const SpuCore&) = delete;
    void Reset();
    void CopyRegistersFrom(const SpuCore& other) {
        static_cast<SpuRegisterState&>(*this) = other;
        quiet = false;
    }
    // Nothing sounding and nothing capturing: every span mixes silence and moves no state. Found
    // by a span's look at the channels; only a register write, a reset or a load ends it.
    bool Quiet();
    bool quiet = false;

    u32 mixPosition = 0;
    u32 mixLength = 0;
    // Leading stereo samples of both buffers known to be zero: a silent span that fits needs no
    // fill. The mixers set it to 0 before they write; a reset and a silent span's fill raise it.
    u32 silentSamples = 0;
    s32* mixBuffer = nullptr; // interleaved left/right accumulators, 8 fraction bits
    s32 lastSample = 0;       // last interpolated sample before volume
    s16* outputBuffer = nullptr;
    u32 bufferSize; // stereo samples

  private:
    std::unique_ptr<s32[]> mixStorage;
    std::unique_ptr<s16[]> outputStorage;
};

extern SpuCore* SpuEmulationCore;
extern SpuCore* SpuOutputCore;
extern double SpuSampleFraction;

// Registers (offset = address & 0xFFF, 0x400-0x51F). Reads come from the emulation copy.
u8 Spu_ReadReg8(u32 offset);
u16 Spu_ReadReg16(u32 offset);
u32 Spu_ReadReg32(u32 offset);
void Spu_WriteReg8(SpuCore* core, u32 offset, u8 value);
void Spu_WriteReg16(SpuCore* core, u32 offset, u16 value);
void Spu_WriteReg32(SpuCore* core, u32 offset, u32 value);
u8 Spu_ReadByte(const SpuCore& core, u32 offset);

void SpuChannel_KeyOn(SpuCore& core, u32 n);
void Spu_UpdateCapture(SpuCore& core, u32 unit);
void SpuChannel_ComputeStep(SpuChannel& ch);
// The end of a sound (one-shot, or a loop that cannot wrap): the busy bit clears at once, the
// last sample is still heard to the end of its period, and for ever under hold.
void SpuChannel_End(SpuChannel& ch);
// Samples of the sound unit: the ARM7 view with the BIOS readable, hooks and watch lists.
u8 Spu_ReadSample8(u32 address);
u16 Spu_ReadSample16(u32 address);
// The step-table index in an ADPCM sample's header.
s32 Spu_ReadAdpcmHeaderIndex(u32 sourceAddress);

// Mixer.
void Spu_MixChannel(bool mix, SpuCore& core, SpuChannel& ch);
void Spu_MixSpan(bool mix, SpuCore& core, u32 length);
void Spu_MixChannels(SpuCore& core, u32 length);
void Spu_EmulateScanline();

// The console's 7-bit factors: 0..126 are N/128, 127 is 128/128.
VL_FORCEINLINE s32 Spu_Factor(u8 value) {
    return value == 127 ? 128 : value;
}
// The gains of volume, divider and pan: 16.4 after the divider, 16.11 after the volume, 16.18
// after the pan, of which the mixer keeps 16.8.
VL_FORCEINLINE void SpuChannel_UpdateGains(SpuChannel& ch) {
    const s32 pan = Spu_Factor(ch.pan);
    const s32 volume = Spu_Factor(ch.volume) << (4 - SpuVolumeShiftTable[ch.dataShift]);
    ch.gainLeft = volume * (128 - pan);
    ch.gainRight = volume * pan;
}
