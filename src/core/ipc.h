#pragma once
// IPCSYNC and the two 16-word inter-processor FIFOs. IPCSYNC and IPCFIFOCNT are held in each
// processor's IO array; the FIFO rings are here.
#include "core/io_registers.h"
#include "types.h"

constexpr u32 IPC_FIFO_WORDS = 16;

// One per sending processor, the ARM9's first (tags F0BF/F0TH/F0TL/F0SZ, F1..).
struct IpcFifo {
    u32 data[IPC_FIFO_WORDS] = {};
    u8 head = 0; // next word to take
    u8 tail = 0; // next free slot
    u8 size = 0;
    u32 lastTaken = 0; // what a read of the empty FIFO returns; 0 after a clear
};

struct IpcState {
    IpcFifo fifo[2];
    // Debug-console emulation (switched by CoreSettings.ensataEmulation): the handshake
    // state 0..4 advanced by the ARM9 bus, and the ARM7 output latch.
    u32 handshakeState = 0;
    u32 debugLatch = 0;
};
extern IpcState ipc;

void Ipc_Reset();
void IpcSync_Write(int cpu, u16 value);
void IpcFifo_Reset(int cpu);
void IpcFifo_WriteControl(int cpu, u16 value);
void IpcFifo_Send(int cpu, u32 value);
u32 IpcFifo_Receive(int cpu);
// Brings loaded FIFO positions back into range (a savestate is outside data).
void IpcFifo_ValidateLoaded();
