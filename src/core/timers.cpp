/*
 * Derives timer counts from overflow due times instead of ticking them. Control and reload writes
 * set the due time, Timer_ReadCounter turns the cycles left into a count, and Timer_Overflow
 * delivers interrupts and carries into count-up timers. Timers without such effects have no
 * scheduler item, so their due time may lag behind currentTime until Timer_CatchUp steps it on;
 * code that uses it must catch up first.
 */
#include "core/timers.h"

#include <cstdio>

#include "core/corestate.h"
#include "core/irq.h"
#include "core/scheduler.h"

TimerState timers[2][4];

namespace {
constexpr u32 PRESCALER_SHIFT[4] = {1, 7, 9, 11};

u16 ControlOf(int p, int n) {
    return ReadLE16(UnitIo(p), REG_TM0CNT_H + TIMER_STRIDE * n);
}
u32 ModeFromControl(u16 control) {
    return (control & TMCNT_COUNT_UP) ? TIMER_MODE_COUNT_UP : PRESCALER_SHIFT[control & 3];
}
} // namespace

void Timers_Reset() {
    for (auto& cpuTimers : timers)
        for (TimerState& t : cpuTimers)
            t = TimerState{};
}

bool Timer_NeedsEvent(int p, int n) {
    const TimerState& t = timers[p][n];
    if (!t.on || t.mode == TIMER_MODE_COUNT_UP) return false;
    if (ControlOf(p, n) & TMCNT_IRQ) return true;
    return n < 3 && timers[p][n + 1].on && timers[p][n + 1].mode == TIMER_MODE_COUNT_UP;
}

void Timer_CatchUp(int p, int n) {
    TimerState& t = timers[p][n];
    if (!t.on || t.mode == TIMER_MODE_COUNT_UP || t.overflowTime > currentTime) return;
    const u64 period = Timer_Period(t);
    // The due time ends strictly after currentTime, in phase with the old one: due at 1000 with
    // period 100 and the time at 1250, it adds (250 / 100 + 1) * 100 and gives 1300.
    t.overflowTime += ((currentTime - t.overflowTime) / period + 1) * period;
    t.counter = t.reload;
}

void Timers_CatchUp() {
    // Timers the scheduler runs are skipped: stepping them here would swallow an overflow whose
    // interrupt or carry is still to be delivered.
    for (int i = 0; i < 8; i++)
        if (!scheduler.timers[i].enabled) Timer_CatchUp(i >> 2, i & 3);
}

void Timer_WriteReload(int p, int n, u16 value) {
    // The overflows passed so far had the old period.
    if (!scheduler.timers[p * 4 + n].enabled) Timer_CatchUp(p, n);
    timers[p][n].reload = value;
}

void Timer_WriteControl(int p, int n, u16 value) {
    TimerState& t = timers[p][n];
    if (value & TMCNT_START)
        t.counter = t.reload;
    else if (t.on)
        t.counter = Timer_ReadCounter(p, n);
    t.on = value & TMCNT_START;
    t.mode = ModeFromControl(value);
    // A count-up timer has no period of its own; its overflow time is never read.
    if (t.mode != TIMER_MODE_COUNT_UP) t.overflowTime = currentTime + Timer_Period(t);
    WriteLE16(UnitIo(p), REG_TM0CNT_H + TIMER_STRIDE * n, value);
    UpdateTimerEvents();
}

void Timer_ChangeControl(int p, int n, u16 value) {
    TimerState& t = timers[p][n];
    if (!t.on || !(value & TMCNT_START)) return Timer_WriteControl(p, n, value);
    // Running on: the count goes on; a new prescaler counts the rest of this period at its rate.
    const u32 mode = ModeFromControl(value);
    if (mode != t.mode) {
        // Read under the old prescaler, before mode changes. With a count of 0xFFF0 and a new
        // shift of 7, the overflow is then 16 << 7 = 2048 cycles away.
        t.counter = Timer_ReadCounter(p, n);
        t.mode = mode;
        if (mode != TIMER_MODE_COUNT_UP) t.overflowTime = currentTime + ((u64)(0x10000u - t.counter) << mode);
    }
    WriteLE16(UnitIo(p), REG_TM0CNT_H + TIMER_STRIDE * n, value);
    UpdateTimerEvents();
}

u16 Timer_ReadCounter(int p, int n) {
    if (!scheduler.timers[p * 4 + n].enabled) Timer_CatchUp(p, n);
    const TimerState& t = timers[p][n];
    if (t.mode == TIMER_MODE_COUNT_UP || !t.on) return t.counter;
    // The longest period, 65536 << 11 = 134,217,728 cycles, fits the signed difference.
    const s32 diff = (s32)(u32)(t.overflowTime - currentTime);
    if (diff < 0)
        std::printf("NEW EMULOOP BAD NEWS PLEASE REPORT: TIME READ DIFF < 0 (%d) (%d) (%d)\n", diff, n,
                    (int)t.mode);
    const s32 units = diff / (s32)(1u << (t.mode & 15));
    // Reload 0 at the very start of a period leaves 65536 units; the formula below would give -1,
    // which wraps to 65535 instead of 0.
    if (units == 65536) return 0;
    if (units > 65536) {
        std::printf("NEW EMULOOP BAD NEWS PLEASE REPORT: UNITS %d:%d = %d\n", p, n, units);
        return 0;
    }
    return (u16)(65535 - units);
}

void Timer_Overflow(int p, int n) {
    bool first = true;
    for (int i = n; i < 4; i++) {
        TimerState& t = timers[p][i];
        if (!t.on) break;
        if (t.mode == TIMER_MODE_COUNT_UP) {
            const u16 before = t.counter;
            t.counter = (u16)(before + 1);
            // Only a count of 0xFFFF wraps and carries on to the next timer; any other count
            // absorbs the carry.
            if (before != 0xFFFF) break;
        } else {
            // A prescaled timer further up overflows at its own due time, so the carry ends there.
            if (!first) break;
            // Several periods missed at once still give one overflow: step past currentTime.
            const u64 period = Timer_Period(t);
            if (t.overflowTime <= currentTime)
                t.overflowTime += ((currentTime - t.overflowTime) / period + 1) * period;
            first = false;
        }
        t.counter = t.reload;
        if (ControlOf(p, i) & TMCNT_IRQ) SetIrqFlag(p, IRQ_BIT_TIMER0 + i);
    }
}

void Timers_ValidateLoaded() {
    for (int p = 0; p < 2; p++)
        for (int n = 0; n < 4; n++) {
            TimerState& t = timers[p][n];
            // Mode 0 is the reset value of a timer whose control was never written, so it is
            // accepted.
            const bool known = t.mode == 0 || t.mode == 1 || t.mode == 7 || t.mode == 9 || t.mode == 11 ||
                               t.mode == TIMER_MODE_COUNT_UP;
            if (!known) t.mode = ModeFromControl(ControlOf(p, n));
            t.on &= TMCNT_START;
        }
    ArmTimerEvents();
}
