#pragma once
// IPCSYNC and the two 16-word inter-processor FIFOs. IPCSYNC (IO 0x180) and IPCFIFOCNT
// (IO 0x184) are held in each processor's IO array; the FIFO rings are here.
#include "types.h"

enum : u16 {
    IPCFIFOCNT_SEND_EMPTY = 1u << 0,
    IPCFIFOCNT_SEND_FULL = 1u << 1,
    IPCFIFOCNT_SEND_IRQ = 1u << 2,
    IPCFIFOCNT_SEND_CLEAR = 1u << 3,
    IPCFIFOCNT_RECV_EMPTY = 1u << 8,
    IPCFIFOCNT_RECV_FULL = 1u << 9,
    IPCFIFOCNT_RECV_IRQ = 1u << 10,
    IPCFIFOCNT_ERROR = 1u << 14,
    IPCFIFOCNT_ENABLE = 1u << 15,
    IPCFIFOCNT_WRITABLE = 0x8404,
};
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
