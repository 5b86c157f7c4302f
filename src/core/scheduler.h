#pragma once
// The console's hardware sequencer: one item per kind of timed hardware activity, the
// scanline sequencer with its four phases per line, and the frame-skip decision.
#include <string>

#include "core/corestate.h"
#include "types.h"

class EMUFILE;

// Display timing in ARM9 cycles.
constexpr u32 LINE_PHASE_LENGTH[4] = {12, 84, 3108, 1056};
constexpr u32 LINE_CYCLES = 4260;
constexpr u32 LINES_PER_FRAME = 263;
constexpr u32 VISIBLE_LINES = 192;
constexpr u32 FRAME_CYCLES = LINE_CYCLES * LINES_PER_FRAME; // 1,120,380
constexpr u32 WIFI_TICK_CYCLES = 67;
constexpr u32 GXFIFO_VBLANK_DELAY = 784;
constexpr double SOUND_SAMPLES_PER_LINE = 2.802800283799305;

// An item whose due time the scheduler keeps.
struct ScheduledEvent {
    u64 time = 0;
    u32 param = 0;
    bool enabled = false;
    void save(EMUFILE& os) const;
    bool load(EMUFILE& is);
};
// An item whose due time its unit keeps (the one place it lives): the scheduler holds only
// whether it is armed.
struct ArmedFlag {
    bool enabled = false;
};

struct EventScheduler {
    u8 frameFinished = 0;
    // rescheduleRequested is the global of core/corestate.h.
    ScheduledEvent scanline; // param = phase 0-3
    ScheduledEvent wifi;
    ScheduledEvent cardTransfer; // param = processor owning the card bus
    // The divider's and square root's due times are divSqrt's, the DMA channels' their own.
    ArmedFlag gxFifo;    // due at gxFifoDueTime
    ArmedFlag timers[8]; // due at the timer's overflowTime
    u8 timerMask = 0;    // bit i: timers[i].enabled (kept by UpdateTimerEvents and loads)

    // Runs what is due and returns the next event time (NextEventTime after the run).
    u64 ExecuteDueEvents();
    // The frame loop's halted passes over lines, both processors halted: the pass to the line's
    // start due at next (no more than maxPass cycles away) and its events, then, where that start
    // left nothing to take between them, the pass to its HBlank and its events, as the loop's two
    // passes would run them; and so the lines after while the loop's look after a pass (an
    // interrupt to take, stillHalted) would go on. Taken only for a start that can neither wake a
    // processor nor end the passes: nothing else armed, no DMA enabled, none of the frame's lines
    // (0, 192, 261, 262 and the 3D frame's). Returns the next event time.
    struct HaltedLineRun {
        u32 passes = 0; // how many ran (0: none, the loop's own pass is due)
        // The last line ran whole and left nothing else armed: the next line's start is due at the
        // time returned (while nothing runs before the next call).
        bool lineAhead = false;
    };
    u64 RunHaltedLines(u64 next, u32 maxPass, HaltedLineRun& run, bool (*stillHalted)());
    // ExecuteDueEvents' part for the items beside the line sequencer, taken when one is armed.
    u64 ExecuteOtherEvents();
    u64 NextEventTime() const;
    // The next event that can reach the ARM7 (raise its interrupts or change what it reads, as
    // an ARM9 DMA into the IPC registers would): all but the divider, the square root, the
    // geometry FIFO and the ARM9's timers.
    u64 NextArm7EventTime() const;
    void Reset();
    // timerMask anew from the timers' enabled flags.
    void RebuildTimerMask();
};
extern EventScheduler scheduler;

// Line state beside the scheduler.
struct LineState {
    u32 vcount = 0;
    u8 lineRepeatCount = 0;
    u32 pendingLineIrq[2] = {};
    // The sound samples owed and mixed per line are the sound unit's (SpuSampleFraction);
    // the processor-load rings are cpuLoadRing of core/NDSSystem.h.
};
extern LineState lineState;

// What the line sequencer and the event list run of the units above the core, set from above at
// start-up (iomap/); until then nothing runs but the core's own units.
struct LineUnits {
    void (*startFrameRender)(bool skip3D); // the 3D engine's frame, on line 214 or 262
    void (*startLine)();                   // every line: the 2D engines' backlight
    void (*startFrame)();                  // line 0: the capture request latched for the frame
    bool (*arm9Halted)();                  // the extra-VBlank-lines fix repeats only while it runs
    void (*endFrame)();                    // line 262: the ARM7's halt bit 2, the frame-skip decision
    void (*beginVBlank)();                 // line 192: a display capture ends
    void (*flushLists)();                  // line 192: the geometry engine's lists
    void (*drawLine)(u32 line);            // HBlank of a visible line: its picture
    void (*soundLine)();                   // every HBlank: the sound unit's samples
    void (*runGeometry)();                 // the geometry FIFO's item
    bool (*wirelessOn)();
    void (*wirelessTick)(); // every microsecond while the wireless unit is on
};
// Sets every step; one left null keeps the core's own (none, or the decision without a picture).
void Scheduler_SetLineUnits(const LineUnits& units);

void ScheduleGxFifoEvent(u32 cycles);
void ScheduleCardTransfer(int cpu, u32 transferSize);
// The timers' scheduler items after a write of their registers (lagging due times stepped on
// first), and as they are (after a load, whose due times are current).
void UpdateTimerEvents();
void ArmTimerEvents();
void StartScanline();
// Writes the line counter (the ARM7 VCOUNT write and savestate loads); only 0..262 is taken.
bool Scanline_SetVcount(u32 value);

struct FrameSkipState {
    bool skipRequested = false;
    bool skipCurrent = false;
    bool skipPrevious = false;
    u32 lastScreen = 0;
    s32 framesWithoutCapture = 0;
    bool skip2D = false;
    bool skip3D = false;
    bool skipPending = false;
};
extern FrameSkipState frameSkip;

void FrameSkip_Request();
void FrameSkip_Cancel(bool afterCaptureCheck, bool full);
bool FrameSkip_Skip2D();
bool FrameSkip_Skip3D();
// The decision at the end of line 262 (capture: display capture on now; screen: the physical
// screen the main engine drives now).
void FrameSkip_Decide(bool capture, u32 screen);

// Savestate chunk 51 (timestamps, items, input).
void SaveTimingState(EMUFILE& os);
bool LoadTimingState(EMUFILE& is, u32 version);
void SaveInputTimingState(EMUFILE& os);
bool LoadInputTimingState(EMUFILE& is, u32 size);
// Once a savestate's chunks are read: false with the reason when its line counter or its due
// times lie beyond what a running machine reaches (the first frame would never end).
bool Scheduler_CheckLoaded(std::string& error);
