#pragma once
// The geometry command FIFO (packed port GXFIFO 0x400-0x43F, direct ports 0x440-0x5CB) and
// the geometry status register GXSTAT (0x600).
#include "core/dma.h"
#include "types.h"

constexpr u32 GXFIFO_CAPACITY = 200000;
// The hardware holds 256 entries; above 254 a writing processor stalls until it drains.
constexpr u32 GXFIFO_STALL_ABOVE = 254;

struct GxFifo {
    u8 command[GXFIFO_CAPACITY];
    u32 parameter[GXFIFO_CAPACITY];
    u32 head;
    u32 tail;
    u32 size;
    u32 matrixStackOpCount; // push and pop commands queued
    // Packed-word decoding state.
    u32 packedCommands;
    u32 paramsRemaining;
};
extern GxFifo gxFifo;
// Due time of the 3D engine's FIFO item [MGXC]; the enabled flag is the scheduler's.
extern u64 gxFifoDueTime;

class GxStatusRegister final : public IoRegister32 {
  public:
    u8 testBusy = 0, testResult = 0, stackError = 0, stackBusy = 0;
    u8 fifoIrqMode = 0; // 0-3
    bool fifoEmpty = true;
    bool fifoLessThanHalf = false;
    u32 read32() override;
    void write32(u32 value) override;
    void Reset();
};
extern GxStatusRegister gxStatus;

// What GXSTAT shows of the geometry engine, set from above at start-up (iomap/); without it the
// stacks read as empty and no list swap as pending.
struct GeometryStatus {
    bool (*flushPending)();
    u32 (*stackLevel)(u32 which); // as Gfx3D_GetStackLevel
    void (*clearProjectionStackLevel)();
};
void GxFifo_SetGeometryStatus(const GeometryStatus& status);

// Parameter count of a geometry command: 0..32, or one of these.
constexpr int GXCMD_NO_COMMAND = -1;
constexpr int GXCMD_UNDEFINED = -2;
int GxCommandParamCount(u32 command);

void GxFifo_Reset();
// Queues one command; never overwrites unread entries (an overfull ring drops the entry).
void GxFifoSend(u8 command, u32 parameter);
bool GxFifoReceive(u8* command, u32* parameter);
bool GxFifoUpdateStatus();
void GxFifo_Clear();
// 32-bit ARM9 bus writes to the packed port and to the direct ports.
void GxFifo_WritePacked(u32 value);
void GxFifo_WriteDirect(u32 address, u32 value);
// The geometry FIFO interrupt condition (IF bit 21 is visible while it holds).
bool GxFifo_IrqCondition();
