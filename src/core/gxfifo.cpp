/*
 * Queues geometry commands written by the ARM9 in a ring and hands them out one entry at a time.
 * Both write ports decode their word and end in GxFifoSend, which stores the entry, refreshes
 * gxStatus and schedules the engine; GxFifoReceive takes the oldest entry and refreshes the same
 * flags. GxFifoUpdateStatus also triggers the FIFO's DMA, so a change of queue size has to be
 * followed by it. Stack levels and the pending flush come through callbacks with built-in stubs.
 */
#include "core/gxfifo.h"

#include <cstdio>

#include "core/MMU.h"
#include "core/corestate.h"
#include "core/io_registers.h"
#include "core/machine.h"
#include "core/scheduler.h"
#include "utils/log.h"

GxFifo gxFifo;
u64 gxFifoDueTime = 0;
GxStatusRegister gxStatus;

namespace {
constexpr u32 GXFIFO_HALF = 128;
constexpr u32 GXSTAT_VISIBLE_MAX = 255;

constexpr int BuildParamCount(u32 c) {
    if (c < 0x10) return GXCMD_NO_COMMAND;
    switch (c) {
    case 0x11:
    case 0x15:
    case 0x41:
        return 0;
    case 0x10:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x24:
    case 0x25:
    case 0x26:
    case 0x27:
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x2B:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x40:
    case 0x50:
    case 0x60:
    case 0x72:
        return 1;
    case 0x23:
    case 0x71:
        return 2;
    case 0x1B:
    case 0x1C:
    case 0x70:
        return 3;
    case 0x1A:
        return 9;
    case 0x17:
    case 0x19:
        return 12;
    case 0x16:
    case 0x18:
        return 16;
    case 0x34:
        return 32;
    default:
        return GXCMD_UNDEFINED;
    }
}
struct ParamTable {
    s8 count[256];
    constexpr ParamTable() : count() {
        for (u32 c = 0; c < 256; c++)
            count[c] = (s8)BuildParamCount(c);
    }
};
constexpr ParamTable PARAM_TABLE;

// Stalling only sets a flag and asks for a runner check. The write in progress still queues its
// entry, so the ring needs room beyond the threshold of 254.
void StallIfFull() {
    if (gxFifo.size > GXFIFO_STALL_ABOVE) {
        cpuStallMask |= 1;
        RequestRunnerCheck();
    }
}
} // namespace

int GxCommandParamCount(u32 command) {
    return PARAM_TABLE.count[command & 0xFF];
}

// Empties the queue only: a half-decoded packed word and the gxStatus flags survive, while
// GxFifo_Reset clears those too.
void GxFifo_Clear() {
    gxFifo.head = gxFifo.tail = gxFifo.size = 0;
    gxFifo.matrixStackOpCount = 0;
}

void GxFifo_Reset() {
    GxFifo_Clear();
    gxFifo.packedCommands = 0;
    gxFifo.paramsRemaining = 0;
    gxFifoDueTime = 0;
    gxStatus.Reset();
}

bool GxFifo_IrqCondition() {
    return (gxStatus.fifoIrqMode == 1 && gxFifo.size < GXFIFO_HALF) ||
           (gxStatus.fifoIrqMode == 2 && gxFifo.size == 0);
}

void GxFifoSend(u8 command, u32 parameter) {
    GxFifo& f = gxFifo;
    if (f.size >= GXFIFO_CAPACITY) {
        // The ring never overwrites what the geometry engine has not taken yet.
        VL_WARN_REPEATED("--FIFO FULL-- : %d\n", (int)f.size);
        StallIfFull();
        return;
    }
    f.command[f.tail] = command;
    f.parameter[f.tail] = parameter;
    f.tail = f.tail + 1 >= GXFIFO_CAPACITY ? 0 : f.tail + 1;
    f.size += 1;
    // Must precede GxFifoUpdateStatus, which derives stackBusy from this counter.
    if (command == 0x11 || command == 0x12) f.matrixStackOpCount += 1;
    if (command == 0x70 || command == 0x71) gxStatus.testBusy = 1;
    if (f.size >= GXFIFO_CAPACITY) VL_WARN_REPEATED("--FIFO FULL-- : %d\n", (int)f.size);
    GxFifoUpdateStatus();
    RequestReschedule();
    if (scheduler.gxFifo.enabled) {
        // An entry queued while the engine is already scheduled moves its due time one unit later;
        // otherwise it starts one unit from now.
        gxFifoDueTime += 1;
    } else {
        scheduler.gxFifo.enabled = true;
        gxFifoDueTime = currentTime + 1;
    }
}

bool GxFifoReceive(u8* command, u32* parameter) {
    GxFifo& f = gxFifo;
    if (f.size == 0) {
        GxFifoUpdateStatus();
        return false;
    }
    *command = f.command[f.head];
    *parameter = f.parameter[f.head];
    if (*command == 0x11 || *command == 0x12) {
        f.matrixStackOpCount -= 1;
        if (f.matrixStackOpCount > 0x10000000) std::printf("bad news disaster in matrix_stack_op_size\n");
    }
    f.head = f.head + 1 >= GXFIFO_CAPACITY ? 0 : f.head + 1;
    f.size -= 1;
    GxFifoUpdateStatus();
    return true;
}

bool GxFifoUpdateStatus() {
    const bool oldEmpty = gxStatus.fifoEmpty;
    const bool oldHalf = gxStatus.fifoLessThanHalf;
    gxStatus.fifoLessThanHalf = gxFifo.size < GXFIFO_HALF;
    // Triggered on every call below 128 entries, not only when the level crosses that mark.
    if (gxStatus.fifoLessThanHalf) TriggerDma(DMA_START_GXFIFO);
    gxStatus.fifoEmpty = gxFifo.size == 0;
    gxStatus.stackBusy = gxFifo.matrixStackOpCount != 0;
    if (oldEmpty != gxStatus.fifoEmpty || oldHalf != gxStatus.fifoLessThanHalf) RequestReschedule();
    return gxStatus.fifoEmpty;
}

void GxFifo_WriteDirect(u32 address, u32 value) {
    StallIfFull();
    WriteLE32(mmu.arm9Io, address & 0xFFFFFC, value);
    // The command id is the port's word index: 0x444 >> 2 is 0x111, and the mask leaves 0x11.
    const u32 command = (address >> 2) & 0x7F;
    if (GxCommandParamCount(command) >= 0) {
        GxFifoSend((u8)command, value);
    } else {
        Log_Message(LOG_CHANNEL_CORE, "gfx3d", 0, "Unknown 3D command %03X with param 0x%08X (directport)\n",
                    command, value);
    }
}

// A word is either up to four command ids, lowest byte first, or a parameter of the current
// command, depending on the state left by earlier writes. After 0x00151110, decoding stops at 0x10
// with one parameter due. The next write queues 0x10 with its value, then 0x11 and 0x15 with
// parameter 0, and leaves packedCommands at 0, so the write after that is a new command word.
void GxFifo_WritePacked(u32 value) {
    GxFifo& f = gxFifo;
    StallIfFull();
    WriteLE32(mmu.arm9Io, REG_GXFIFO, value);
    u32 current;
    if (GxCommandParamCount(f.packedCommands & 0xFF) == GXCMD_NO_COMMAND) {
        f.packedCommands = value;
        current = value & 0xFF;
    } else {
        current = f.packedCommands & 0xFF;
    }
    if (f.paramsRemaining > 0) {
        GxFifoSend((u8)current, value);
        f.paramsRemaining -= 1;
        if (f.paramsRemaining > 0) return;
        f.packedCommands >>= 8;
    }
    for (;;) {
        const u32 c = f.packedCommands & 0xFF;
        const int n = GxCommandParamCount(c);
        if (n == GXCMD_UNDEFINED) {
            f.packedCommands >>= 8;
        } else if (n == 0) {
            GxFifoSend((u8)c, 0);
            f.packedCommands >>= 8;
        } else if (c == 0 && f.packedCommands != 0) {
            // A zero byte with commands above it is padding. This test comes before the no-command
            // case, which would end decoding early.
            f.packedCommands >>= 8;
        } else if (n == GXCMD_NO_COMMAND) {
            return;
        } else {
            f.paramsRemaining = (u32)n;
            return;
        }
    }
}

void GxStatusRegister::Reset() {
    testBusy = testResult = stackError = stackBusy = 0;
    fifoIrqMode = 0;
    fifoEmpty = true;
    fifoLessThanHalf = false;
}

namespace {
constexpr GeometryStatus NO_GEOMETRY_ENGINE = {
    .flushPending = [] { return false; },
    .stackLevel = [](u32) { return 0u; },
    .clearProjectionStackLevel = [] {},
};
GeometryStatus geometryStatus = NO_GEOMETRY_ENGINE;
} // namespace

void GxFifo_SetGeometryStatus(const GeometryStatus& status) {
    geometryStatus = status;
    // Null members get the stub, so read32 and write32 can call through the pointers unchecked.
    if (!geometryStatus.flushPending) geometryStatus.flushPending = NO_GEOMETRY_ENGINE.flushPending;
    if (!geometryStatus.stackLevel) geometryStatus.stackLevel = NO_GEOMETRY_ENGINE.stackLevel;
    if (!geometryStatus.clearProjectionStackLevel)
        geometryStatus.clearProjectionStackLevel = NO_GEOMETRY_ENGINE.clearProjectionStackLevel;
}

// The count and its flags come from the live queue size, while stackBusy dates from the last
// GxFifoUpdateStatus. With 200 entries the count reads 200, the half and empty bits are clear and
// busy is set.
u32 GxStatusRegister::read32() {
    const u32 size = gxFifo.size;
    const bool busy = size != 0 || geometryStatus.flushPending();
    return (u32)testBusy | (u32)testResult << 1 | (geometryStatus.stackLevel(1) & 0x1F) << 8 |
           (geometryStatus.stackLevel(0) & 1) << 13 | (u32)stackBusy << 14 | (u32)stackError << 15 |
           (size < GXSTAT_VISIBLE_MAX ? size : GXSTAT_VISIBLE_MAX) << 16 |
           (u32)(size >= GXSTAT_VISIBLE_MAX) << 24 | (u32)(size < GXFIFO_HALF) << 25 |
           (u32)(size == 0) << 26 | (u32)busy << 27 | (u32)fifoIrqMode << 30;
}

void GxStatusRegister::write32(u32 value) {
    fifoIrqMode = (value >> 30) & 3;
    // Writing 1 to bit 15 acknowledges the stack error and also clears the projection stack level;
    // writing 0 leaves both alone.
    if (value & 0x8000) {
        geometryStatus.clearProjectionStackLevel();
        stackError = 0;
    }
    RequestReschedule();
}
