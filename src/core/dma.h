#pragma once
// The eight DMA channels (ARM9 0-3, then ARM7 0-3). A channel copies its whole block when it
// starts and ends (interrupt, disable, repeat) after the cost of the copy. The channel records
// live here rather than in MmuExtState; mem's bus functions reach them through
// Dma_ReadRegister / Dma_WriteRegister.
#include "types.h"

class EMUFILE;
struct DmaChannelUnit;

// Base of the register objects that decode 8- and 16-bit accesses into lanes of a 32-bit
// register. The geometry status register derives from it too.
class IoRegister32 {
  public:
    virtual ~IoRegister32() = default;
    virtual u32 read32() = 0;
    virtual void write32(u32 value) = 0;
    // width in bits: 8, 16 or 32; address selects the lane.
    u32 read(int width, u32 address);
    void write(int width, u32 address, u32 value);
};

class DmaAddressRegister final : public IoRegister32 {
  public:
    u32* field = nullptr;
    u32 read32() override { return *field; }
    void write32(u32 value) override { *field = value; }
};

class DmaControlRegister final : public IoRegister32 {
  public:
    DmaChannelUnit* channel = nullptr;
    u32 read32() override;
    void write32(u32 value) override;
};

// Decoded start modes.
enum DmaStartMode : u32 {
    DMA_START_IMMEDIATE = 0,
    DMA_START_VBLANK = 1,
    DMA_START_HBLANK = 2,
    DMA_START_DISPLAY = 3,
    DMA_START_MAIN_DISPLAY = 4,
    DMA_START_CARD = 5,
    DMA_START_SLOT2 = 6,
    DMA_START_GXFIFO = 7,
    DMA_START_WIFI = 8,
    DMA_START_SLOT2_ARM7 = 9,
};

struct DmaChannelUnit {
    u8 enable = 0, irq = 0, repeat = 0, startModeBits = 0, userEnable = 0;
    u32 wordCount = 0;
    u32 startMode = 0;
    u32 wide = 0;
    u32 sourceUpdate = 0; // 0 inc, 1 dec, 2 fixed, 3 invalid
    u32 destUpdate = 0;   // 0 inc, 1 dec, 2 fixed, 3 inc + reload
    u32 sourceAddress = 0, destAddress = 0;
    u32 sourceRegister = 0, destRegister = 0;
    u32 checkPending = 0; // set through SetCheckPending, which keeps dmaCheckPendingMask
    u32 running = 0;
    u32 paused = 0;
    u32 triggered = 0;
    u64 nextEventTime = 0;
    u32 cpu = 0, channel = 0;

    DmaAddressRegister sadRegister, dadRegister;
    DmaControlRegister cntRegister;
    IoRegister32* registers[3] = {};

    DmaChannelUnit();
    DmaChannelUnit(const DmaChannelUnit&) = delete;
    DmaChannelUnit& operator=(const DmaChannelUnit&) = delete;

    void ControlWrite(u32 value);
    u32 ControlRead() const;
    // The channel's scheduler item.
    void Exec();
    void SetCheckPending();
    // Clears every field but the processor and channel numbers.
    void Clear();
    void save(EMUFILE& os) const;
    bool load(EMUFILE& is);

  private:
    void Copy();
};

extern DmaChannelUnit dmaChannels[2][4];
// Bit cpu * 4 + channel is set whenever that channel's checkPending may be set, so the scheduler
// looks only at those channels (a set bit with the flag clear costs one look).
extern u8 dmaCheckPendingMask;
// Bit cpu * 4 + channel is set whenever that channel may be enabled, so that a start condition
// (every line has two or three) looks only at those channels; a bit found disabled is cleared.
extern u8 dmaEnabledMask;

inline void DmaChannelUnit::SetCheckPending() {
    checkPending = 1;
    dmaCheckPendingMask = static_cast<u8>(dmaCheckPendingMask | (1u << (cpu * 4 + channel)));
}

// Rebuilds all eight channels zeroed (part of the memory reset).
void Dma_Reset();
// A start condition (mode): the enabled channels waiting for it start. Lines raise two or
// three and the geometry FIFO one at each command taken, mostly with no channel enabled.
void Dma_StartWaiting(u32 mode);
VL_FORCEINLINE void TriggerDma(u32 mode) {
    if (dmaEnabledMask) Dma_StartWaiting(mode);
}
bool Dma_IsRegisterAddress(u32 address);
u32 Dma_ReadRegister(int cpu, int width, u32 address);
void Dma_WriteRegister(int cpu, int width, u32 address, u32 value);
// Cost table of one unit by region (address bits 24-27).
u32 Dma_UnitCost(int cpu, bool wide, u32 address);
