#pragma once
// A reset memory map and sound unit (Dummy output, synch mode 1), speakers on at the usual
// bias of 200h, and helpers that drive the unit through its registers as the ARM7 would.
#include <gtest/gtest.h>

#include <vector>

#include "core/MMU.h"
#include "core/corestate.h"
#include "core/io_registers.h"
#include "core/settings.h"
#include "iomap/iomap.h"
#include "sound/sound_output.h"
#include "sound/spu.h"

class SoundTest : public ::testing::Test {
  public:
    void SetUp() override {
        IoMap_Install();
        ResetMmu();
        SetDefaultSettings();
        coreSettings.spuInterpolationMode = SPU_INTERPOLATION_NONE;
        Spu_Init(SNDCORE_DUMMY, SPU_DEFAULT_BUFFER);
        mmu.arm7Io[REG_POWCNT2] |= POWCNT2_SPEAKERS;
        Write16(REG_SOUNDBIAS, SOUNDBIAS_DEFAULT);
        executeEnabled.store(1, std::memory_order_relaxed);
    }
    void TearDown() override {
        Spu_Shutdown();
        SetDefaultSettings();
    }
    static SpuCore& Core() { return *SpuEmulationCore; }
    static SpuChannel& Ch(u32 n) { return SpuEmulationCore->channels[n]; }

    static void Write32(u32 offset, u32 v) { Spu_WriteReg32(SpuEmulationCore, offset, v); }
    static void Write16(u32 offset, u16 v) { Spu_WriteReg16(SpuEmulationCore, offset, v); }
    static void Write8(u32 offset, u8 v) { Spu_WriteReg8(SpuEmulationCore, offset, v); }
    static u32 ChannelReg(u32 n, u32 r) { return REG_SOUND0CNT + SOUND_CHANNEL_STRIDE * n + r; }

    static void MasterOn(u32 volume = 127, u32 extra = 0) {
        Write16(REG_SOUNDCNT, (u16)(SOUNDCNT_ENABLE.Mask() | volume | extra));
    }

    // Channel n with source in main RAM; control holds volume, pan, format, repeat and start.
    static void Program(u32 n, u32 control, u32 source, u16 timer, u16 loopStart, u32 length) {
        Write32(ChannelReg(n, SOUNDx_SAD), source);
        Write16(ChannelReg(n, SOUNDx_TMR), timer);
        Write16(ChannelReg(n, SOUNDx_PNT), loopStart);
        Write32(ChannelReg(n, SOUNDx_LEN), length);
        Write32(ChannelReg(n, SOUNDx_CNT), control);
    }
    static u32 Control(u32 volume, u32 pan, u32 format, u32 repeat, u32 shift = 0, u32 duty = 0) {
        return volume | shift << SOUNDxCNT_SHIFT.shift | pan << SOUNDxCNT_PAN.shift |
               duty << SOUNDxCNT_DUTY.shift | repeat << SOUNDxCNT_REPEAT.shift |
               format << SOUNDxCNT_FORMAT.shift | SOUNDxCNT_START.Mask();
    }
    // Exactly one source sample per output sample, whatever the timer says.
    static void UnitStep(u32 n) {
        Ch(n).stepInteger = 1;
        Ch(n).stepFraction = 0;
    }

    static void Poke16(u32 address, u16 v) { WriteLE16(mmu.mainRam, address & mmu.mainRamMask16, v); }
    static void Poke8(u32 address, u8 v) { mmu.mainRam[address & mmu.mainRamMask8] = v; }
    static u16 Peek16(u32 address) { return ReadLE16(mmu.mainRam, address & mmu.mainRamMask16); }

    // Mixes n output samples of the emulation unit, one span at a time, into left/right.
    static void Mix(u32 n, std::vector<s32>* left, std::vector<s32>* right = nullptr) {
        for (u32 i = 0; i < n; i++) {
            Spu_MixSpan(true, Core(), 1);
            if (left) left->push_back(Core().outputBuffer[0]);
            if (right) right->push_back(Core().outputBuffer[1]);
        }
    }
};
