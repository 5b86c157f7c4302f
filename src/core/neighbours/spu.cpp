/*
 * Keeps sound registers and per-line sample counts without mixing any sound. The register
 * accessors of each width funnel into RegRead and RegWrite, which keep soundBias and its bytes in
 * regs in step. Reads use spuCoreEmu, while writes go to the core the caller passes.
 */
#include "core/neighbours/spu.h"

#include <cstring>

SpuCore* spuCoreEmu = nullptr;
SpuCore* spuCoreUser = nullptr;
u32 spuLineSampleCount = 0;
double spuSampleFraction = 0.0;

static constexpr u32 SOUNDBIAS_OFFSET = 0x104;
static constexpr double SAMPLES_PER_LINE = 2.802800283799305;

SpuCore::SpuCore(u32 bufferSamples) : bufferSize(bufferSamples), outputBuffer(new s16[bufferSamples * 2]) {
    // Reset clears outputBuffer, so it can run only once the buffer is allocated.
    Reset();
}
SpuCore::~SpuCore() {
    delete[] outputBuffer;
}
void SpuCore::Reset() {
    std::memset(regs, 0, sizeof(regs));
    soundBias = 0;
    std::memset(outputBuffer, 0, sizeof(s16) * bufferSize * 2);
}

int Spu_Init(int, int bufferSamples) {
    // Releasing the old cores first prevents a leak on repeated calls; a bad size therefore also
    // leaves no core.
    Spu_Shutdown();
    if (bufferSamples <= 0) return -1;
    spuCoreEmu = new SpuCore((u32)bufferSamples);
    spuSampleFraction = 0.0;
    spuLineSampleCount = 0;
    return 0;
}

void Spu_Shutdown() {
    delete spuCoreEmu;
    spuCoreEmu = nullptr;
    delete spuCoreUser;
    spuCoreUser = nullptr;
}

void Spu_EmulateScanline() {
    spuSampleFraction += SAMPLES_PER_LINE;
    const u32 n = (u32)spuSampleFraction;
    // The remainder carries over, so the average rate holds: the first line gives 2 and leaves
    // about 0.803, the next reaches 3.606 and gives 3.
    spuSampleFraction -= n;
    spuLineSampleCount = n;
}

static u32 RegRead(u32 offset, u32 width) {
    offset &= 0xFFF;
    if (!spuCoreEmu) return 0;
    // Full register addresses and block-relative offsets both work: 0x504 and 0x104 reach the same
    // register.
    if (offset >= 0x400) offset -= 0x400;
    if (offset + width > sizeof(spuCoreEmu->regs)) return 0;
    if (offset == SOUNDBIAS_OFFSET && width == 4) return spuCoreEmu->soundBias;
    u32 v = 0;
    std::memcpy(&v, spuCoreEmu->regs + offset, width);
    return v;
}

static void RegWrite(SpuCore* core, u32 offset, u32 value, u32 width) {
    offset &= 0xFFF;
    if (!core) return;
    if (offset >= 0x400) offset -= 0x400;
    if (offset + width > sizeof(core->regs)) return;
    if (offset == SOUNDBIAS_OFFSET && width == 4) {
        core->soundBias = value & 0x3FF;
        // A 32-bit write stores just the low 10 bits; the two bytes above the register keep their
        // contents.
        WriteLE16(core->regs, SOUNDBIAS_OFFSET, core->soundBias);
        return;
    }
    std::memcpy(core->regs + offset, &value, width);
    // A byte write changes half the register, so the bias is rebuilt from both stored bytes.
    if (offset >= SOUNDBIAS_OFFSET && offset < SOUNDBIAS_OFFSET + 2)
        core->soundBias = ReadLE16(core->regs, SOUNDBIAS_OFFSET) & 0x3FF;
}

u8 Spu_ReadReg8(u32 offset) {
    return (u8)RegRead(offset, 1);
}
u16 Spu_ReadReg16(u32 offset) {
    return (u16)RegRead(offset, 2);
}
u32 Spu_ReadReg32(u32 offset) {
    return RegRead(offset, 4);
}
void Spu_WriteReg8(SpuCore* core, u32 offset, u8 value) {
    RegWrite(core, offset, value, 1);
}
void Spu_WriteReg16(SpuCore* core, u32 offset, u16 value) {
    RegWrite(core, offset, value, 2);
}
void Spu_WriteReg32(SpuCore* core, u32 offset, u32 value) {
    RegWrite(core, offset, value, 4);
}
