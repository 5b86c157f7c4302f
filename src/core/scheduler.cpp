#include "core/scheduler.h"
#include "core/io_registers.h"

#include <algorithm>
#include <cstdio>

#include "core/MMU.h"
#include "core/divsqrt.h"
#include "core/dma.h"
#include "core/gxfifo.h"
#include "core/input.h"
#include "core/irq.h"
#include "core/machine.h"
#include "core/settings.h"
#include "core/timers.h"
#include "host/host_interface.h"
#include "utils/emufile.h"

EventScheduler scheduler;
LineState lineState;
FrameSkipState frameSkip;

namespace {
constexpr u32 PENDING_VBLANK = 1u << 0;
constexpr u32 PENDING_VCOUNT = 1u << 2;
constexpr u32 CHUNK51_VERSION = 4;
constexpr u32 CHUNK51_V4_SIZE = 497;

u16 DispStat(int cpu) {
    return ReadLE16(UnitIo(cpu), REG_DISPSTAT);
}
void SetDispStat(int cpu, u16 v) {
    WriteLE16(UnitIo(cpu), REG_DISPSTAT, v);
}

// A line's start in both processors' registers: VCOUNT, DISPSTAT's HBlank and match bits, the
// VCOUNT interrupt owed; then the display DMA.
VL_FORCEINLINE void StartLineCounters() {
    const u16 vcount = (u16)lineState.vcount;
    for (int p = 0; p < 2; p++) {
        WriteLE16(UnitIo(p), REG_VCOUNT, vcount);
        WriteLE16(UnitIo(p), IO_ENGINE_B + REG_VCOUNT, vcount);
        u16 stat = DispStat(p) & ~DISPSTAT_HBLANK;
        const u32 compare =
            ((stat & DISPSTAT_VCOUNT_SETTING_BIT8) << 1) | (stat >> DISPSTAT_VCOUNT_SETTING_SHIFT);
        if (lineState.vcount == compare) {
            stat |= DISPSTAT_VCOUNT_MATCH;
            if (stat & DISPSTAT_VCOUNT_IRQ) lineState.pendingLineIrq[p] |= PENDING_VCOUNT;
        } else {
            stat &= ~DISPSTAT_VCOUNT_MATCH;
        }
        SetDispStat(p, stat);
    }
    TriggerDma(DMA_START_DISPLAY);
    if (lineState.vcount < VISIBLE_LINES) TriggerDma(DMA_START_MAIN_DISPLAY);
}

void Nothing() {}
bool Never() {
    return false;
}
constexpr LineUnits CORE_LINE_UNITS = {
    .startFrameRender = [](bool) {},
    .startLine = Nothing,
    .startFrame = Nothing,
    .arm9Halted = Never,
    .endFrame = [] { FrameSkip_Decide(false, 0); },
    .beginVBlank = Nothing,
    .flushLists = Nothing,
    .drawLine = [](u32) {},
    .soundLine = Nothing,
    .runGeometry = Nothing,
    .wirelessOn = Never,
    .wirelessTick = Nothing,
};
LineUnits lineUnits = CORE_LINE_UNITS;

bool WirelessOn() {
    return lineUnits.wirelessOn();
}

void MovePendingToIf(int cpu, u32 pendingBit, u32 irqBit) {
    if (lineState.pendingLineIrq[cpu] & pendingBit) {
        lineState.pendingLineIrq[cpu] &= ~pendingBit;
        SetIrqFlag(cpu, irqBit);
    }
}

void ScanlinePhase1() {
    RequestReschedule();
    if (lineState.vcount == VISIBLE_LINES) {
        MovePendingToIf(ARMCPU_ARM9, PENDING_VBLANK, IRQ_BIT_VBLANK);
        const bool arm7VBlank = (lineState.pendingLineIrq[ARMCPU_ARM7] & PENDING_VBLANK) != 0;
        MovePendingToIf(ARMCPU_ARM7, PENDING_VBLANK, IRQ_BIT_VBLANK);
        if (arm7VBlank) ApplyCheats(CHEAT_KIND_ACTION_REPLAY);
        TriggerDma(DMA_START_VBLANK);
        for (int p = 0; p < 2; p++) {
            cpuLoadRing[p][cpuLoadRingIndex] = FRAME_CYCLES - idleCycles[p];
            idleCycles[p] = 0;
        }
        cpuLoadRingIndex = (cpuLoadRingIndex + 1) & 15;
    }
    MovePendingToIf(ARMCPU_ARM9, PENDING_VCOUNT, IRQ_BIT_VCOUNT);
    MovePendingToIf(ARMCPU_ARM7, PENDING_VCOUNT, IRQ_BIT_VCOUNT);
}

VL_FORCEINLINE void ScanlinePhase3() {
    const u32 line = lineState.vcount;
    if (line < VISIBLE_LINES) {
        lineUnits.drawLine(line);
        TriggerDma(DMA_START_HBLANK);
    }
    for (int p = 0; p < 2; p++) {
        const u16 stat = DispStat(p) | DISPSTAT_HBLANK;
        SetDispStat(p, stat);
        if (stat & DISPSTAT_HBLANK_IRQ) SetIrqFlag(p, IRQ_BIT_HBLANK);
    }
    lineUnits.soundLine();
}

void EndOfFrame() {
    for (int p = 0; p < 2; p++)
        SetDispStat(p, DispStat(p) & ~DISPSTAT_VBLANK);
    scheduler.frameFinished = 1;
    RequestReschedule();
    lineUnits.endFrame();
}

void BeginVBlank() {
    lineUnits.beginVBlank();
    for (int p = 0; p < 2; p++) {
        const u16 stat = DispStat(p) | DISPSTAT_VBLANK;
        SetDispStat(p, stat);
        if (stat & DISPSTAT_VBLANK_IRQ) lineState.pendingLineIrq[p] |= PENDING_VBLANK;
    }
    lineUnits.flushLists();
    ScheduleGxFifoEvent(GXFIFO_VBLANK_DELAY);
}

// Phase 1 moves the interrupts the line's start raised and starts the VBlank's work; phase 2
// marks nothing. A phase with nothing to do ends no processor run: the item stays where it is
// (savestates keep it as it was), and the phase is passed over when the next one is due.
bool Phase1Idle() {
    return (lineState.pendingLineIrq[0] | lineState.pendingLineIrq[1]) == 0 &&
           lineState.vcount != VISIBLE_LINES;
}

VL_FORCEINLINE u64 ScanlineDueTime() {
    const ScheduledEvent& item = scheduler.scanline;
    switch (item.param & 3) {
    case 1:
        return Phase1Idle() ? item.time + LINE_PHASE_LENGTH[1] + LINE_PHASE_LENGTH[2] : item.time;
    case 2:
        return item.time + LINE_PHASE_LENGTH[2];
    default:
        return item.time;
    }
}

// Passes over the idle phase 1 or phase 2 the item stands at.
VL_FORCEINLINE void SkipIdlePhases(ScheduledEvent& item) {
    if ((item.param & 3) == 1 && Phase1Idle()) {
        item.time += LINE_PHASE_LENGTH[1];
        item.param = 2;
    }
    if ((item.param & 3) == 2) {
        item.time += LINE_PHASE_LENGTH[2];
        item.param = 3;
    }
}

// Runs the phase due and returns the line's next due time (ScanlineDueTime after it).
__attribute__((noinline)) u64 RunScanlinePhase() {
    ScheduledEvent& item = scheduler.scanline;
    SkipIdlePhases(item);
    const u32 phase = item.param & 3;
    switch (phase) {
    case 0:
        StartScanline();
        item.time += LINE_PHASE_LENGTH[0];
        item.param = 1;
        return Phase1Idle() ? item.time + LINE_PHASE_LENGTH[1] + LINE_PHASE_LENGTH[2] : item.time;
    case 1:
        ScanlinePhase1();
        item.time += LINE_PHASE_LENGTH[1];
        item.param = 2;
        return item.time + LINE_PHASE_LENGTH[2];
    case 2:
        item.time += LINE_PHASE_LENGTH[2];
        item.param = 3;
        return item.time;
    default:
        ScanlinePhase3();
        item.time += LINE_PHASE_LENGTH[3];
        item.param = 0;
        return item.time;
    }
}

void SaveInput(EMUFILE& os, const UserInput& in) {
    os.Write(in.buttons, BUTTON_COUNT);
    os.WriteBool32(in.touchDown);
    os.WriteU16(in.touchX);
    os.WriteU16(in.touchY);
    os.WriteU32(in.microphone);
}

bool LoadInput(EMUFILE& is, UserInput& in) {
    u8 buttons[BUTTON_COUNT];
    if (is.Read(buttons, BUTTON_COUNT) != BUTTON_COUNT) return false;
    for (int i = 0; i < BUTTON_COUNT; i++)
        in.buttons[i] = buttons[i] ? 1 : 0;
    bool ok = is.ReadBool32(in.touchDown);
    ok &= is.ReadU16(in.touchX);
    ok &= is.ReadU16(in.touchY);
    ok &= is.ReadU32(in.microphone);
    return ok;
}
} // namespace

void ScheduledEvent::save(EMUFILE& os) const {
    os.WriteU64(time);
    os.WriteU32(param);
    os.WriteBool32(enabled);
}

bool ScheduledEvent::load(EMUFILE& is) {
    u64 t;
    u32 p, e;
    if (!is.ReadU64(t) || !is.ReadU32(p) || !is.ReadU32(e)) return false;
    time = t;
    param = p;
    enabled = e != 0;
    return true;
}

namespace {
// The earliest of next and the overflows of the timers in mask.
VL_FORCEINLINE u64 NextTimerOverflow(u32 mask, u64 next) {
    for (u32 m = mask; m; m &= m - 1) {
        const u32 i = static_cast<u32>(__builtin_ctz(m));
        next = std::min(next, ::timers[i >> 2][i & 3].overflowTime);
    }
    return next;
}

// The next of the events that can reach the ARM7, the timers left out.
VL_FORCEINLINE u64 NextArm7EventBesideTimers(const EventScheduler& s) {
    u64 next = ScanlineDueTime();
    if (s.cardTransfer.enabled) next = std::min(next, s.cardTransfer.time);
    // A tick of a switched-off wireless unit never runs, so it is never a next event.
    if (s.wifi.enabled && WirelessOn()) next = std::min(next, s.wifi.time);
    for (u32 m = dmaCheckPendingMask; m; m &= m - 1) {
        const u32 i = static_cast<u32>(__builtin_ctz(m));
        const DmaChannelUnit& ch = dmaChannels[i >> 2][i & 3];
        if (ch.checkPending) next = std::min(next, ch.nextEventTime);
    }
    return next;
}

VL_FORCEINLINE u64 NextDueTime(const EventScheduler& s) {
    u64 next = NextArm7EventBesideTimers(s);
    if (VL_UNLIKELY((divSqrt.divRunning | divSqrt.sqrtRunning) != 0)) {
        if (divSqrt.divRunning) next = std::min(next, divSqrt.divReadyTime);
        if (divSqrt.sqrtRunning) next = std::min(next, divSqrt.sqrtReadyTime);
    }
    if (s.gxFifo.enabled) next = std::min(next, gxFifoDueTime);
    return NextTimerOverflow(s.timerMask, next);
}
} // namespace

namespace {
// Any item beside the line sequencer armed. Most passes find none: the line's phase alone.
VL_FORCEINLINE bool OthersArmed(const EventScheduler& s) {
    return ((u32)s.wifi.enabled | (u32)s.cardTransfer.enabled | (u32)s.gxFifo.enabled | s.timerMask |
            dmaCheckPendingMask | divSqrt.divRunning | divSqrt.sqrtRunning) != 0;
}
} // namespace

// The items beside the line sequencer, in their order, then the next event time.
__attribute__((noinline)) u64 EventScheduler::ExecuteOtherEvents() {
    const u64 now = currentTime;
    if (wifi.enabled && wifi.time <= now) {
        if (WirelessOn()) {
            lineUnits.wirelessTick();
            wifi.time += WIFI_TICK_CYCLES;
        } else {
            // The unit is off: its tick waits without falling behind.
            wifi.time = now + WIFI_TICK_CYCLES;
        }
    }
    if (VL_UNLIKELY((divSqrt.divRunning | divSqrt.sqrtRunning) != 0)) {
        if (divSqrt.divRunning && now >= divSqrt.divReadyTime) Div_Finish();
        if (divSqrt.sqrtRunning && now >= divSqrt.sqrtReadyTime) Sqrt_Finish();
    }
    while (gxFifo.enabled && gxFifoDueTime <= currentTime) {
        gxFifo.enabled = false;
        lineUnits.runGeometry();
    }
    if (cardTransfer.enabled && cardTransfer.time <= now) {
        cardTransfer.enabled = false;
        u8* io = UnitIo(cardTransfer.param & 1);
        WriteLE32(io, REG_ROMCTRL, ReadLE32(io, REG_ROMCTRL) | ROMCTRL_DATA_READY);
        TriggerDma(DMA_START_CARD);
    }
    if (dmaCheckPendingMask)
        for (auto& channels : dmaChannels)
            for (DmaChannelUnit& ch : channels)
                if (ch.checkPending && ch.nextEventTime <= currentTime) ch.Exec();
    // The enabled timers in order, the mask read again after each overflow (which may change it).
    for (u32 i = 0; i < 8; i++) {
        const u32 rest = static_cast<u32>(timerMask) >> i;
        if (!rest) break;
        i += static_cast<u32>(__builtin_ctz(rest));
        const u32 p = i >> 2, n = i & 3;
        if (::timers[p][n].overflowTime <= currentTime) Timer_Overflow((int)p, (int)n);
    }
    return NextDueTime(*this);
}

u64 EventScheduler::ExecuteDueEvents() {
    u64 due = ScanlineDueTime();
    if (scanline.enabled && due <= currentTime) due = RunScanlinePhase();
    if (VL_UNLIKELY(OthersArmed(*this))) return ExecuteOtherEvents();
    return due;
}

namespace {
// A line start with nothing of the frame's start or end, the VBlank or the 3D frame: its work is
// the line counter's and the 2D engines' backlight.
VL_FORCEINLINE bool PlainLineStart(u32 line) {
    const u32 renderLine = coreSettings.rigorousTiming ? 214 : 262;
    return line - 1 < VISIBLE_LINES - 1 || (line - (VISIBLE_LINES + 1) < 68 && line != renderLine);
}

// An interrupt requested and enabled, as the frame loop looks after a pass.
VL_FORCEINLINE bool IrqRequested() {
    const u32 requested = (irq.iflags[0] & irq.ie[0]) | (irq.iflags[1] & irq.ie[1]);
    return (requested | (irq.ie[0] & IRQ_GXFIFO_MASK)) != 0;
}

// A halted pass's time: both processors idle to end.
VL_FORCEINLINE void HaltedPassTo(u64 end) {
    const u32 idle = (u32)(end - currentTime);
    idleCycles[ARMCPU_ARM9] += idle;
    idleCycles[ARMCPU_ARM7] += idle;
    currentTime = arm9Time = arm7Time = end;
    framePassCount++;
}
} // namespace

u64 EventScheduler::RunHaltedLines(u64 next, u32 maxPass, HaltedLineRun& run, bool (*stillHalted)()) {
    ScheduledEvent& item = scanline;
    const bool lineAhead = run.lineAhead;
    run.passes = 0;
    run.lineAhead = false;
    if (!lineAhead && ((item.param & 3) != 0 || !item.enabled || next != item.time ||
                       next - currentTime > maxPass || OthersArmed(*this)))
        return next;
    // A plain line's start arms nothing and raises no interrupt (a VCOUNT match only owes one to
    // phase 1) with the display DMA off: the look at the items before it holds after it, and so
    // does the look at the interrupts after the first line.
    bool firstLine = true;
    for (;;) {
        if (dmaEnabledMask || !PlainLineStart(lineState.vcount + 1)) return next;
        run.lineAhead = false;
        HaltedPassTo(next);
        // StartScanline for a plain line: the counter steps, the backlight, the registers.
        lineState.vcount += 1;
        lineUnits.startLine();
        StartLineCounters();
        item.time += LINE_PHASE_LENGTH[0];
        item.param = 1;
        run.passes++;
        // The line's interrupts to move at phase 1 (a VCOUNT match) or one to take end the run.
        if ((lineState.pendingLineIrq[0] | lineState.pendingLineIrq[1]) != 0) return item.time;
        if (VL_UNLIKELY(firstLine) && IrqRequested())
            return item.time + LINE_PHASE_LENGTH[1] + LINE_PHASE_LENGTH[2];
        firstLine = false;
        rescheduleRequested.store(0, std::memory_order_relaxed);
        // The idle phases 1 and 2 passed over, as the HBlank's run of the due events does.
        item.time += LINE_PHASE_LENGTH[1] + LINE_PHASE_LENGTH[2];
        item.param = 3;
        HaltedPassTo(item.time);
        ScanlinePhase3();
        item.time += LINE_PHASE_LENGTH[3];
        item.param = 0;
        run.passes++;
        // The sound unit's capture may store anywhere, a register too.
        if (VL_UNLIKELY(OthersArmed(*this))) return ExecuteOtherEvents();
        run.lineAhead = true;
        next = item.time;
        if (IrqRequested()) return next;
        rescheduleRequested.store(0, std::memory_order_relaxed);
        if (!stillHalted()) return next;
    }
}

u64 EventScheduler::NextEventTime() const {
    return NextDueTime(*this);
}

u64 EventScheduler::NextArm7EventTime() const {
    return NextTimerOverflow(timerMask & 0xF0u, NextArm7EventBesideTimers(*this));
}

void EventScheduler::Reset() {
    UpdateTimerEvents();
    rescheduleRequested.store(0, std::memory_order_relaxed);
    frameFinished = 0;
    currentTime = arm9Time = arm7Time = 0;
    scanline.time = 0;
    scanline.param = 0;
    scanline.enabled = true;
    gxFifo.enabled = false;
    // A card transfer of the previous session must not complete in the new one.
    cardTransfer.enabled = false;
    lineState.vcount = LINES_PER_FRAME - 1;
    lineState.lineRepeatCount = 0;
    lineState.pendingLineIrq[0] = lineState.pendingLineIrq[1] = 0;
    if (WirelessOn()) {
        wifi.enabled = true;
        wifi.time = WIFI_TICK_CYCLES;
    } else {
        wifi.enabled = false;
    }
}

void ScheduleGxFifoEvent(u32 cycles) {
    if (!scheduler.gxFifo.enabled) {
        scheduler.gxFifo.enabled = true;
        gxFifoDueTime = currentTime + cycles;
    } else {
        gxFifoDueTime += cycles;
    }
    RequestReschedule();
}

void ScheduleCardTransfer(int cpu, u32 transferSize) {
    const u32 romctrl = ReadLE32(UnitIo(cpu), REG_ROMCTRL);
    const u32 gap = romctrl & ROMCTRL_GAP_MASK;
    u32 delay = (romctrl & ROMCTRL_SLOW_CLOCK) ? gap * 8 + 64 : gap * 5 + 40;
    if (transferSize != 0) delay += 4;
    scheduler.cardTransfer.time = currentTime + 2ull * delay;
    scheduler.cardTransfer.param = (u32)cpu;
    scheduler.cardTransfer.enabled = true;
    RequestReschedule();
}

void EventScheduler::RebuildTimerMask() {
    u8 mask = 0;
    for (int i = 0; i < 8; i++)
        mask = static_cast<u8>(mask | (timers[i].enabled << i));
    timerMask = mask;
}

void ArmTimerEvents() {
    for (int i = 0; i < 8; i++)
        scheduler.timers[i].enabled = Timer_NeedsEvent(i >> 2, i & 3);
    scheduler.RebuildTimerMask();
    RequestReschedule();
}

void UpdateTimerEvents() {
    // A timer the scheduler did not run may lag: its due time first past the current time.
    Timers_CatchUp();
    ArmTimerEvents();
}

namespace {
// The line counter's work from the first VBlank line on: the 3D frame's start, the VBlank, the
// frame's end and the extra lines.
void StartLateLine() {
    const u32 renderLine = coreSettings.rigorousTiming ? 214 : 262;
    if (lineState.vcount == renderLine) lineUnits.startFrameRender(frameSkip.skip3D);
    lineUnits.startLine();
    switch (lineState.vcount) {
    case LINES_PER_FRAME:
        lineState.vcount = 0;
        lineUnits.startFrame();
        break;
    case LINES_PER_FRAME - 1:
        if (coreSettings.gameHacks.extraVBlankLines && !lineUnits.arm9Halted() &&
            lineState.lineRepeatCount < 2) {
            lineState.lineRepeatCount += 1;
            lineState.vcount = LINES_PER_FRAME - 2;
        } else {
            EndOfFrame();
        }
        break;
    case LINES_PER_FRAME - 2:
        lineState.lineRepeatCount = 0;
        break;
    case VISIBLE_LINES:
        BeginVBlank();
        break;
    default:
        break;
    }
}
} // namespace

void StartScanline() {
    lineState.vcount += 1;
    if (lineState.vcount < VISIBLE_LINES)
        lineUnits.startLine();
    else
        StartLateLine();
    StartLineCounters();
}

void Scheduler_SetLineUnits(const LineUnits& units) {
    LineUnits u = units;
    const auto keep = [](auto& step, auto own) {
        if (!step) step = own;
    };
    keep(u.startFrameRender, CORE_LINE_UNITS.startFrameRender);
    keep(u.startLine, CORE_LINE_UNITS.startLine);
    keep(u.startFrame, CORE_LINE_UNITS.startFrame);
    keep(u.arm9Halted, CORE_LINE_UNITS.arm9Halted);
    keep(u.endFrame, CORE_LINE_UNITS.endFrame);
    keep(u.beginVBlank, CORE_LINE_UNITS.beginVBlank);
    keep(u.flushLists, CORE_LINE_UNITS.flushLists);
    keep(u.drawLine, CORE_LINE_UNITS.drawLine);
    keep(u.soundLine, CORE_LINE_UNITS.soundLine);
    keep(u.runGeometry, CORE_LINE_UNITS.runGeometry);
    keep(u.wirelessOn, CORE_LINE_UNITS.wirelessOn);
    keep(u.wirelessTick, CORE_LINE_UNITS.wirelessTick);
    lineUnits = u;
}

bool Scanline_SetVcount(u32 value) {
    if (value > LINES_PER_FRAME - 1) return false;
    // Phase 1 is idle or not by the line counter: one already due was idle with the old counter,
    // and one still to come may stop being idle, so the runs look at the next event again.
    ScheduledEvent& item = scheduler.scanline;
    if ((item.param & 3) == 1 && item.time <= currentTime) SkipIdlePhases(item);
    lineState.vcount = value;
    RequestReschedule();
    return true;
}

void FrameSkip_Request() {
    frameSkip.skipRequested = true;
}

void FrameSkip_Cancel(bool afterCaptureCheck, bool full) {
    frameSkip.skipRequested = false;
    if (full || (afterCaptureCheck && frameSkip.framesWithoutCapture > 30)) {
        frameSkip.skip2D = frameSkip.skip3D = frameSkip.skipPending = false;
    }
    if (full) frameSkip.framesWithoutCapture = 0;
}

bool FrameSkip_Skip2D() {
    return frameSkip.skip2D;
}
bool FrameSkip_Skip3D() {
    return frameSkip.skip3D;
}

void FrameSkip_Decide(bool capture, u32 screen) {
    FrameSkipState& fs = frameSkip;
    bool decision;
    if (capture && fs.framesWithoutCapture > 30) {
        // The first capture after a long pause is never skipped.
        decision = false;
        fs.skipPending = false;
        fs.skipRequested = false;
        fs.framesWithoutCapture = 0;
    } else {
        if (screen == fs.lastScreen || !fs.skipPrevious || fs.skipCurrent) {
            decision = fs.skipRequested;
        } else {
            decision = false;
            fs.skipRequested = false;
        }
        if (capture)
            fs.framesWithoutCapture = 0;
        else if (fs.framesWithoutCapture <= 9000)
            fs.framesWithoutCapture += 1;
    }
    fs.skipPrevious = fs.skipCurrent;
    fs.skip2D = fs.skipPending;
    fs.lastScreen = screen;
    fs.skipCurrent = decision;
    fs.skipRequested = false;
    fs.skip3D = decision;
    fs.skipPending = decision;
}

namespace {
// The chunk keeps a time, parameter and enabled record for every item; for those whose due time
// lives with their unit it holds zeros and the armed flag.
void SaveArmedRecord(EMUFILE& os, bool enabled) {
    os.WriteU64(0);
    os.WriteU32(0);
    os.WriteBool32(enabled);
}
bool LoadArmedRecord(EMUFILE& is, bool* enabled) {
    u64 time;
    u32 param, e;
    if (!is.ReadU64(time) || !is.ReadU32(param) || !is.ReadU32(e)) return false;
    if (enabled) *enabled = e != 0;
    return true;
}
} // namespace

void SaveTimingState(EMUFILE& os) {
    os.WriteU64(currentTime);
    os.WriteU64(arm9Time);
    os.WriteU64(arm7Time);
    const EventScheduler& s = scheduler;
    s.scanline.save(os);
    SaveArmedRecord(os, false); // divider
    SaveArmedRecord(os, false); // square root
    SaveArmedRecord(os, s.gxFifo.enabled);
    s.cardTransfer.save(os);
    s.wifi.save(os);
    // Armed as a running prescaled timer, whether or not the scheduler runs its overflows.
    for (int i = 0; i < 8; i++) {
        const TimerState& t = ::timers[i >> 2][i & 3];
        SaveArmedRecord(os, t.on && t.mode != TIMER_MODE_COUNT_UP);
    }
    for (int i = 0; i < 8; i++)
        SaveArmedRecord(os, false); // DMA channels
}

bool LoadTimingState(EMUFILE& is, u32 version) {
    u64 now, a9, a7;
    if (!is.ReadU64(now) || !is.ReadU64(a9) || !is.ReadU64(a7)) return false;
    currentTime = now;
    arm9Time = a9;
    arm7Time = a7;
    EventScheduler& s = scheduler;
    bool ok = s.scanline.load(is) && LoadArmedRecord(is, nullptr) && LoadArmedRecord(is, nullptr) &&
              LoadArmedRecord(is, &s.gxFifo.enabled);
    if (ok && version >= 4) ok = s.cardTransfer.load(is);
    if (ok && version >= 1) ok = s.wifi.load(is);
    for (int i = 0; i < 8; i++)
        ok = ok && LoadArmedRecord(is, nullptr);
    // The timers' items from the timers as they are (their chunk may come before or after).
    ArmTimerEvents();
    for (int i = 0; i < 8; i++)
        ok = ok && LoadArmedRecord(is, nullptr);
    // The phase indexes the phase-length table: keep it in range.
    s.scanline.param &= 3;
    return ok;
}

void SaveInputTimingState(EMUFILE& os) {
    os.WriteU32(CHUNK51_VERSION);
    SaveTimingState(os);
    SaveInput(os, appliedInput);
    SaveInput(os, bufferedInput);
    os.WriteBool32(bufferedInputPending);
    for (int i = 0; i < INPUT_BUTTON_COUNT; i++)
        os.WriteU32(turboPhase[i]);
    os.WriteU32(lidClosed);
    os.WriteU8(lidDebounce);
}

bool LoadInputTimingState(EMUFILE& is, u32 size) {
    u32 version;
    if (!is.ReadU32(version) || version > CHUNK51_VERSION) return false;
    if (version == 3 && size == CHUNK51_V4_SIZE) version = 4;
    frameSkip.skipRequested = false;
    frameSkip.framesWithoutCapture = 0;
    frameSkip.skip2D = frameSkip.skip3D = frameSkip.skipPending = false;
    const bool timingOk = LoadTimingState(is, version);
    if (!timingOk || version < 2) return timingOk;
    const bool appliedOk = LoadInput(is, appliedInput);
    const bool bufferedOk = LoadInput(is, bufferedInput);
    bool pending = bufferedInputPending;
    if (is.ReadBool32(pending)) bufferedInputPending = pending;
    for (int i = 0; i < INPUT_BUTTON_COUNT; i++) {
        u32 phase;
        if (is.ReadU32(phase)) turboPhase[i] = phase & 3;
    }
    if (version >= 3) {
        u32 lid;
        u8 debounce;
        if (is.ReadU32(lid)) lidClosed = lid != 0;
        if (is.ReadU8(debounce)) lidDebounce = debounce;
    }
    return timingOk && appliedOk && bufferedOk;
}

bool Scheduler_CheckLoaded(std::string& error) {
    // A running machine's clock stays far below 2^56 cycles (over 30 years), its processors no
    // more than a frame behind it and its scanline event at most a line ahead; no unit waits more than 2^40
    // cycles (hours) ahead, and none is overdue by more than a frame (those due in steps would
    // take that many passes to catch up).
    constexpr u64 CLOCK_LIMIT = 1ull << 56, AHEAD_LIMIT = 1ull << 40;
    const u64 now = currentTime;
    auto near = [now](u64 t, u64 behind, u64 ahead) { return t + behind >= now && t <= now + ahead; };
    auto refuse = [&error](const std::string& what) {
        error = "the savestate's " + what;
        return false;
    };
    if (lineState.vcount >= LINES_PER_FRAME)
        return refuse("line counter (VCOUNT " + std::to_string(lineState.vcount) +
                      ") is past the last line (" + std::to_string(LINES_PER_FRAME - 1) + ")");
    if (now >= CLOCK_LIMIT) return refuse("clock (" + std::to_string(now) + " cycles) is out of range");
    // A processor in a long BIOS wait runs ahead by up to 2^31 cycles.
    if (!near(arm9Time, FRAME_CYCLES, 1ull << 32) || !near(arm7Time, FRAME_CYCLES, 1ull << 32))
        return refuse("processor clocks are out of range of the system clock");
    const EventScheduler& s = scheduler;
    if (!s.scanline.enabled) return refuse("scanline event is disabled");
    // The ARM9 running alone takes the clock along past the line's end by as much as its step
    // took (a long BIOS service or wait): the line then catches up behind it.
    if (!near(s.scanline.time, 1ull << 32, LINE_CYCLES))
        return refuse("scanline event is due at cycle " + std::to_string(s.scanline.time) +
                      ", more than a line from the clock (" + std::to_string(now) + ")");
    struct Due {
        const char* what;
        bool armed;
        u64 time;
    };
    const Due due[] = {
        {"wireless tick", s.wifi.enabled, s.wifi.time},
        {"card transfer", s.cardTransfer.enabled, s.cardTransfer.time},
        {"geometry FIFO", s.gxFifo.enabled, gxFifoDueTime},
        {"divider", divSqrt.divRunning != 0, divSqrt.divReadyTime},
        {"square root", divSqrt.sqrtRunning != 0, divSqrt.sqrtReadyTime},
    };
    for (const Due& d : due)
        if (d.armed && !near(d.time, FRAME_CYCLES, AHEAD_LIMIT))
            return refuse(std::string(d.what) + " is due at cycle " + std::to_string(d.time) +
                          ", out of range of the clock (" + std::to_string(now) + ")");
    for (int i = 0; i < 8; i++) {
        const DmaChannelUnit& ch = dmaChannels[i >> 2][i & 3];
        if (ch.checkPending && !near(ch.nextEventTime, FRAME_CYCLES, AHEAD_LIMIT))
            return refuse("DMA channel " + std::to_string(i) + " is due at cycle " +
                          std::to_string(ch.nextEventTime) + ", out of range of the clock (" +
                          std::to_string(now) + ")");
    }
    return true;
}
