/*
 * Carries messages between the two processors: a small value through IPCSYNC and queued words
 * through a pair of rings. Each ring belongs to its sender, so a processor pushes into its own
 * entry and pops from the other's. One action usually changes both ends, so the code loads both
 * processors' registers, updates the copies and stores the two together. Interrupt requests go
 * through SetIrqFlag, gated by the enable bit of the processor that receives them.
 */
#include "core/ipc.h"

#include "core/corestate.h"
#include "core/irq.h"
#include "core/settings.h"

IpcState ipc;

namespace {
// IPCSYNC bits a write stores (the send-IRQ bit too: it is checked after the store).
constexpr u32 SYNC_STORED = IPCSYNC_OUTPUT_MASK | IPCSYNC_SEND_IRQ | IPCSYNC_IRQ_ENABLE;
constexpr u16 SEND_STATUS = IPCFIFOCNT_SEND_EMPTY | IPCFIFOCNT_SEND_FULL | IPCFIFOCNT_ERROR;
constexpr u16 RECV_STATUS = IPCFIFOCNT_RECV_EMPTY | IPCFIFOCNT_RECV_FULL | IPCFIFOCNT_ERROR;

u16 FifoCnt(int cpu) {
    return ReadLE16(UnitIo(cpu), REG_IPCFIFOCNT);
}
void SetFifoCnt(int cpu, u16 v) {
    WriteLE16(UnitIo(cpu), REG_IPCFIFOCNT, v);
}
} // namespace

void Ipc_Reset() {
    IpcFifo_Reset(ARMCPU_ARM9);
    IpcFifo_Reset(ARMCPU_ARM7);
    ipc.handshakeState = 0;
    ipc.debugLatch = 0;
}

void IpcSync_Write(int cpu, u16 value) {
    // Processor indices are 0 and 1, so the XOR gives the opposite one.
    const int other = cpu ^ 1;
    if (coreSettings.ensataEmulation && cpu == ARMCPU_ARM9 && ipc.handshakeState == 4) {
        // The debug console swallows the first IPCSYNC write after its handshake.
        ipc.handshakeState = 0;
        return;
    }
    u32 local = ReadLE32(UnitIo(cpu), REG_IPCSYNC);
    u32 remote = ReadLE32(UnitIo(other), REG_IPCSYNC);
    const u32 output = (value & IPCSYNC_OUTPUT_MASK) >> IPCSYNC_OUTPUT_SHIFT;
    // The input field is kept because it mirrors what the other processor last output; a write
    // here must not change it.
    local = (value & SYNC_STORED) | (local & IPCSYNC_INPUT_MASK);
    // The mask drops the remote's old input field before the new output goes in. Without it,
    // output 1 after output 4 would read as 5.
    remote = (remote & SYNC_STORED) | output;
    // Once a value with bit 3 set has been latched, later ARM7 writes also see their own output as
    // input, until an output of 0 empties the latch.
    if (coreSettings.ensataEmulation && cpu == ARMCPU_ARM7 && ((output & 8) || ipc.debugLatch != 0)) {
        ipc.debugLatch = output;
        local = (local & ~(u32)IPCSYNC_INPUT_MASK) | ipc.debugLatch;
    }
    WriteLE32(UnitIo(cpu), REG_IPCSYNC, local);
    WriteLE32(UnitIo(other), REG_IPCSYNC, remote);
    if ((local & IPCSYNC_SEND_IRQ) && (remote & IPCSYNC_IRQ_ENABLE)) SetIrqFlag(other, IRQ_BIT_IPCSYNC);
    RequestReschedule();
}

void IpcFifo_Reset(int cpu) {
    ipc.fifo[cpu] = IpcFifo{};
    // Replaces the whole register, enable bits included, for this processor alone.
    SetFifoCnt(cpu, IPCFIFOCNT_SEND_EMPTY | IPCFIFOCNT_RECV_EMPTY);
}

void IpcFifo_WriteControl(int cpu, u16 value) {
    const int other = cpu ^ 1;
    u16 local = FifoCnt(cpu);
    u16 remote = FifoCnt(other);
    if (value & IPCFIFOCNT_ERROR) local &= ~IPCFIFOCNT_ERROR;
    if (value & IPCFIFOCNT_SEND_CLEAR) {
        IpcFifo& f = ipc.fifo[cpu];
        f.head = f.tail = f.size = 0;
        // With this zeroed, the other processor reads 0 from the emptied queue instead of an old
        // word.
        f.lastTaken = 0;
        local = (local | IPCFIFOCNT_SEND_EMPTY) & ~IPCFIFOCNT_SEND_FULL;
        remote = (remote | IPCFIFOCNT_RECV_EMPTY) & ~IPCFIFOCNT_RECV_FULL;
    }
    // Must come before the interrupt tests below, so that an enable bit set by this same write
    // takes effect at once.
    local = (local & ~IPCFIFOCNT_WRITABLE) | (value & IPCFIFOCNT_WRITABLE);
    if ((local & IPCFIFOCNT_SEND_EMPTY) && (local & IPCFIFOCNT_SEND_IRQ))
        SetIrqFlag(cpu, IRQ_BIT_IPC_SEND_EMPTY);
    if ((local & IPCFIFOCNT_RECV_IRQ) && !(local & IPCFIFOCNT_RECV_EMPTY))
        SetIrqFlag(cpu, IRQ_BIT_IPC_RECV_NOT_EMPTY);
    SetFifoCnt(cpu, local);
    SetFifoCnt(other, remote);
    RequestReschedule();
}

void IpcFifo_Send(int cpu, u32 value) {
    const int other = cpu ^ 1;
    u16 local = FifoCnt(cpu);
    if (!(local & IPCFIFOCNT_ENABLE)) return;
    IpcFifo& f = ipc.fifo[cpu];
    // A word sent to a full queue is dropped; the queued ones stay intact and the sender gets the
    // error flag.
    if (f.size >= IPC_FIFO_WORDS) {
        SetFifoCnt(cpu, local | IPCFIFOCNT_ERROR);
        return;
    }
    u16 remote = FifoCnt(other);
    f.data[f.tail] = value;
    f.tail = (f.tail + 1) % IPC_FIFO_WORDS;
    f.size += 1;
    const bool full = f.size == IPC_FIFO_WORDS;
    local = (local & ~SEND_STATUS) | (full ? IPCFIFOCNT_SEND_FULL : 0);
    remote = (remote & ~RECV_STATUS) | (full ? IPCFIFOCNT_RECV_FULL : 0);
    SetFifoCnt(cpu, local);
    SetFifoCnt(other, remote);
    if (remote & IPCFIFOCNT_RECV_IRQ) SetIrqFlag(other, IRQ_BIT_IPC_RECV_NOT_EMPTY);
    RequestReschedule();
}

u32 IpcFifo_Receive(int cpu) {
    const int other = cpu ^ 1;
    u16 local = FifoCnt(cpu);
    // A disabled FIFO yields 0 and leaves queue and flags untouched.
    if (!(local & IPCFIFOCNT_ENABLE)) return 0;
    IpcFifo& f = ipc.fifo[other];
    if (f.size == 0) {
        // The hardware repeats the most recently received word.
        SetFifoCnt(cpu, local | IPCFIFOCNT_ERROR);
        return f.lastTaken;
    }
    u16 remote = FifoCnt(other);
    const u32 value = f.data[f.head];
    f.head = (f.head + 1) % IPC_FIFO_WORDS;
    f.size -= 1;
    f.lastTaken = value;
    local &= ~RECV_STATUS;
    remote &= ~SEND_STATUS;
    if (f.size == 0) {
        remote |= IPCFIFOCNT_SEND_EMPTY;
        local |= IPCFIFOCNT_RECV_EMPTY;
        // Requested for the sender only when its last queued word is taken.
        if (remote & IPCFIFOCNT_SEND_IRQ) SetIrqFlag(other, IRQ_BIT_IPC_SEND_EMPTY);
    }
    SetFifoCnt(cpu, local);
    SetFifoCnt(other, remote);
    RequestReschedule();
    return value;
}

// Equal head and tail can mean empty or full, so a consistent size of 0 or 16 is kept. Otherwise,
// head 14, tail 3 and size 9 disagree (23 % 16 is 7), and the size becomes (3 + 16 - 14) % 16 = 5.
void IpcFifo_ValidateLoaded() {
    for (IpcFifo& f : ipc.fifo) {
        f.head %= IPC_FIFO_WORDS;
        f.tail %= IPC_FIFO_WORDS;
        if (f.size > IPC_FIFO_WORDS) f.size = IPC_FIFO_WORDS;
        // head + size must land on tail; otherwise trust the positions and derive the size.
        if ((f.head + f.size) % IPC_FIFO_WORDS != f.tail)
            f.size = (u8)((f.tail + IPC_FIFO_WORDS - f.head) % IPC_FIFO_WORDS);
    }
}
