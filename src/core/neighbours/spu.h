#pragma once
// The sound unit as the console core sees it. Until the sound subsystem is built this is a
// sound unit with no audible output: registers hold what is written, channels never play,
// each line's sample count is kept (silence) for the recorders.
#include "types.h"

struct SpuCore {
    explicit SpuCore(u32 bufferSamples);
    void Reset();

    u32 bufferSize;
    u8 regs[0x120] = {}; // 0x04000400-0x0400051F as written
    u16 soundBias = 0;   // SOUNDBIAS, 10 bits
    s16* outputBuffer;   // stereo, bufferSize pairs
    ~SpuCore();
    SpuCore(const SpuCore&) = delete;
    SpuCore& operator=(const SpuCore&) = delete;
};

extern SpuCore* spuCoreEmu;  // the emulation copy
extern SpuCore* spuCoreUser; // the user-output copy (may be null)

// Samples mixed in the last line (2 or 3), for the recorders.
extern u32 spuLineSampleCount;
extern double spuSampleFraction;

int Spu_Init(int coreId, int bufferSamples); // non-zero on failure
void Spu_Shutdown();
void Spu_EmulateScanline();

u8 Spu_ReadReg8(u32 offset);
u16 Spu_ReadReg16(u32 offset);
u32 Spu_ReadReg32(u32 offset);
void Spu_WriteReg8(SpuCore* core, u32 offset, u8 value);
void Spu_WriteReg16(SpuCore* core, u32 offset, u16 value);
void Spu_WriteReg32(SpuCore* core, u32 offset, u32 value);

// value x volume >> 7 (arithmetic), with 127 meaning full scale.
VL_FORCEINLINE s32 Spu_ScaleByVolume(s32 value, u8 volume) {
    if (volume == 127) return value;
    return (s32)(((s64)value * volume) >> 7);
}
