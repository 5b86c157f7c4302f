#pragma once
// The main-memory display FIFO (DISP_MMEM_FIFO, 0x068): the ARM9 or a DMA fills it, display
// capture and the display's main-memory mode read a line of it at a time.
#include "types.h"

constexpr u32 DISPFIFO_WORDS = 0x6000;

struct DispFifo {
    u32 data[DISPFIFO_WORDS];
    u32 head; // [FDHD]
    u32 tail; // [FDTL]
};
extern DispFifo dispFifo;

void DispFifo_Clear();
void DispFifo_Push(u32 word);
// Bus writes to 0x068..0x06B: byte lanes (width 8) or halves (width 16); lane 3 / the high
// half advances the tail.
void DispFifo_WriteLane(int width, u32 address, u32 value);
void DispFifoRecvLine(u32* out);
u32 DispFifo_ReceiveWord();
// Brings loaded positions back into range (a savestate is outside data).
void DispFifo_ValidateLoaded();
