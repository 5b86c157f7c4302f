/*
 * Wires the units together: the bus gets its port tables, while the scheduler, the geometry FIFO
 * and the reset sequence get tables of callbacks. The line helpers adapt the 2D engines to the
 * scheduler's steps and also work without gpuCore. They share captureLatched, set at frame start
 * and consumed at vertical blank.
 */
#include "iomap/iomap.h"

#include "addons/cardcipher.h"
#include "addons/slot1.h"
#include "addons/slot2.h"
#include "core/MMU.h"
#include "core/gxfifo.h"
#include "core/io_registers.h"
#include "core/scheduler.h"
#include "cpu/armcpu.h"
#include "firmware/flash.h"
#include "gfx3d/gfx3d.h"
#include "gpu/display_fifo.h"
#include "gpu/gpu.h"
#include "rtc/rtc.h"
#include "sound/spu.h"
#include "wifi/wifi.h"

namespace {
// The 2D engines' part of the line sequence; without engines the frame-skip decision sees no
// capture.
void DrawLine(u32 line) {
    if (!gpuCore) return;
    if (line == 0) gpuCore->skipFrame = frameSkip.skip2D;
    gpuCore->DrawScanline(line);
}
void StartLine() {
    if (gpuCore) gpuCore->AccumulateBacklight();
}
void StartFrame() {
    // Remembers whether capture was on at frame start, so BeginVBlank does not switch off one
    // enabled during the frame.
    if (gpuCore) gpuCore->captureLatched = (gpuCore->DispCapCnt() & DISPCAPCNT_ENABLE) != 0;
}
void EndFrame() {
    // Done with or without engines; the ARM7's other halt flags are kept.
    arm7Cpu.haltFlags &= ~4u;
    if (gpuCore)
        FrameSkip_Decide((gpuCore->DispCapCnt() & DISPCAPCNT_ENABLE) != 0, (u32)gpuCore->MainEngineScreen());
    else
        FrameSkip_Decide(false, 0);
}
void BeginVBlank() {
    if (gpuCore && gpuCore->captureLatched) {
        // A display capture lasts one frame.
        WriteLE32(mmu.arm9Io, REG_DISPCAPCNT, ReadLE32(mmu.arm9Io, REG_DISPCAPCNT) & ~DISPCAPCNT_ENABLE);
        // Follows the register write, so the enable bit is already clear there.
        gpuCore->mainEngine.LatchCaptureControl();
        gpuCore->captureLatched = false;
        gpuCore->displayRegistersWritten = 1;
    }
}

// The selected slot devices are disconnected and connected again around the reset.
void ReconnectSlotDevices() {
    if (slot1Device) {
        slot1Device->Disconnect();
        slot1Device->Connect();
    }
    if (slot2Device) Slot2_ReconnectAtReset();
}
} // namespace

void IoMap_Install() {
    BusPorts ports;
    IoMap_Arm9Ports(ports.io[ARMCPU_ARM9], ports.slot2[ARMCPU_ARM9]);
    IoMap_Arm7Ports(ports.io[ARMCPU_ARM7], ports.slot2[ARMCPU_ARM7]);
    Mmu_SetBusPorts(ports);
    // The field's address is passed, not its value, so later reads see the instruction address of
    // that moment.
    Mmu_SetArm7InstructionAddress(&arm7Cpu.instructionAddress);

    // The lambdas read the globals at each call, so a wifiLinkManager set after installation is
    // noticed; while it is null, wireless counts as off.
    Scheduler_SetLineUnits({
        .startFrameRender = Gfx3D_StartFrameRender,
        .startLine = StartLine,
        .startFrame = StartFrame,
        .arm9Halted = [] { return arm9Cpu.haltFlags != 0; },
        .endFrame = EndFrame,
        .beginVBlank = BeginVBlank,
        .flushLists = Gfx3D_FlushLists,
        .drawLine = DrawLine,
        .soundLine = Spu_EmulateScanline,
        .runGeometry = Gfx3D_ExecuteFifoCommands,
        .wirelessOn = [] { return wifiLinkManager && wifiLinkManager->IsWirelessEnabled(); },
        .wirelessTick = Wifi_UsecTick,
    });
    GxFifo_SetGeometryStatus({
        .flushPending = Gfx3D_IsFlushPending,
        .stackLevel = Gfx3D_GetStackLevel,
        .clearProjectionStackLevel = Gfx3D_ClearProjectionStackLevel,
    });
    // Only reset powers on the cipher and reconnects the slot devices, in that order; init covers
    // just the display FIFO and the clock.
    Mmu_SetUnitSteps({
        .init =
            [] {
                DispFifo_Clear();
                Rtc_Reset();
            },
        .reset =
            [] {
                DispFifo_Clear();
                KeyTwoCipher_PowerOn();
                Rtc_Reset();
                ReconnectSlotDevices();
            },
        .release =
            [] {
                Firmware_ReleaseChip(&firmwareFlash);
                Slot1_Shutdown();
                Slot2_Shutdown();
            },
    });
}
