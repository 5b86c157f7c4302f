// Geometry command execution: the FIFO event's batch loop and the dispatch table.
#include <cstdio>

#include "core/corestate.h"
#include "core/gxfifo.h"
#include "core/scheduler.h"
#include "gfx3d/gfx3d.h"
#include "utils/log.h"

namespace {
// Most commands one event may run; what is left in the FIFO waits for the next event.
constexpr int BATCH_SIZE = 64;
constexpr int LOG_CHANNEL_3D = LOG_CHANNEL_CORE;

using CommandHandler = void (*)(u32);

// Indexed directly by the command byte: 256 entries cover every u8, so the lookup needs no range
// check. Entries not set below stay null, which Gfx3D_ExecuteCommand takes as an unknown command.
struct CommandTable {
    CommandHandler handler[256];
    constexpr CommandTable() : handler() {
        handler[0x10] = Gfx3D_CmdMtxMode;
        handler[0x11] = Gfx3D_CmdMtxPush;
        handler[0x12] = Gfx3D_CmdMtxPop;
        handler[0x13] = Gfx3D_CmdMtxStore;
        handler[0x14] = Gfx3D_CmdMtxRestore;
        handler[0x15] = Gfx3D_CmdMtxIdentity;
        handler[0x16] = Gfx3D_CmdMtxLoad4x4;
        handler[0x17] = Gfx3D_CmdMtxLoad4x3;
        handler[0x18] = Gfx3D_CmdMtxMult4x4;
        handler[0x19] = Gfx3D_CmdMtxMult4x3;
        handler[0x1A] = Gfx3D_CmdMtxMult3x3;
        handler[0x1B] = Gfx3D_CmdMtxScale;
        handler[0x1C] = Gfx3D_CmdMtxTrans;
        handler[0x20] = Gfx3D_CmdColor;
        handler[0x21] = Gfx3D_CmdNormal;
        handler[0x22] = Gfx3D_CmdTexCoord;
        handler[0x23] = Gfx3D_CmdVtx16;
        handler[0x24] = Gfx3D_CmdVtx10;
        handler[0x25] = Gfx3D_CmdVtxXY;
        handler[0x26] = Gfx3D_CmdVtxXZ;
        handler[0x27] = Gfx3D_CmdVtxYZ;
        handler[0x28] = Gfx3D_CmdVtxDiff;
        handler[0x29] = Gfx3D_CmdPolygonAttr;
        handler[0x2A] = Gfx3D_CmdTexImageParam;
        handler[0x2B] = Gfx3D_CmdPlttBase;
        handler[0x30] = Gfx3D_CmdDifAmb;
        handler[0x31] = Gfx3D_CmdSpeEmi;
        handler[0x32] = Gfx3D_CmdLightVector;
        handler[0x33] = Gfx3D_CmdLightColor;
        handler[0x34] = Gfx3D_CmdShininess;
        handler[0x40] = Gfx3D_CmdBeginVtxs;
        handler[0x41] = Gfx3D_CmdEndVtxs;
        handler[0x50] = Gfx3D_CmdSwapBuffers;
        handler[0x60] = Gfx3D_CmdViewport;
        handler[0x70] = Gfx3D_CmdBoxTest;
        handler[0x71] = Gfx3D_CmdPosTest;
        handler[0x72] = Gfx3D_CmdVecTest;
    }
};
constexpr CommandTable COMMANDS;

// Every executed command leaves the event armed one cycle ahead: the next batch runs then.
VL_FORCEINLINE void ArmNextCycle() {
    scheduler.gxFifo.enabled = true;
    // Always later than the present: at time 1000 the event falls due at 1001.
    gxFifoDueTime = currentTime + 1;
}
} // namespace

// Runs one command with one parameter word. An unknown command is logged and dropped, and the
// batch goes on with the next one.
void Gfx3D_ExecuteCommand(u8 command, u32 parameter) {
    const CommandHandler h = COMMANDS.handler[command];
    if (!h) {
        Log_Message(LOG_CHANNEL_3D, "gfx3d", 0, "Unknown execute FIFO 3D command 0x%02X with param 0x%08X\n",
                    command, parameter);
        return;
    }
    h(parameter);
}

void Gfx3D_ExecuteFifoCommands() {
    // Nothing runs between SWAP_BUFFERS and the flush at vertical blank, which re-arms the event.
    if (gfx3d.flushPending) return;
    for (int i = 0; i < BATCH_SIZE; ++i) {
        u8 command;
        u32 parameter;
        // An empty FIFO ends the batch before anything is armed, so an event that finds no command
        // does not re-arm itself here.
        if (!GxFifoReceive(&command, &parameter)) return;
        ArmNextCycle();
        Gfx3D_ExecuteCommand(command, parameter);
        // Armed again after the handler, so that this due time replaces whatever the handler may
        // have left in the event. After SWAP_BUFFERS the event is armed as well, but its next run
        // returns at the flushPending test.
        ArmNextCycle();
    }
}

// Forgets a packed command word that is only partly worked off together with its count of
// outstanding parameters, so that nothing from before a reset is joined to the words that follow.
// Both fields have to be cleared together.
void Gfx3D_ResetPackedCommandState() {
    gxFifo.packedCommands = 0;
    gxFifo.paramsRemaining = 0;
}
