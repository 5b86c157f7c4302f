#pragma once
// The four 16-bit timers of each processor. Prescaled timers are not ticked: the count is
// derived from the due time of their overflow, which the scheduler runs. The state is held
// here rather than in MmuState; the savestate tags stay with the fields.
#include "core/io_registers.h"
#include "types.h"

constexpr u32 TIMER_MODE_COUNT_UP = 0xFFFF;

struct TimerState {
    u16 counter = 0;      // [MTIM] count of a count-up or stopped timer; else the value at reload
    u32 mode = 0;         // [MTMO] ARM9-cycle shift per tick (1, 7, 9, 11) or 0xFFFF count-up
    u32 on = 0;           // [MTON] control bit 7 (0x80 or 0)
    u32 run = 0;          // [MTRN] saved and restored, always 0
    u16 reload = 0;       // [MTRL]
    u64 overflowTime = 0; // due time of the next overflow (chunk 5)
};
extern TimerState timers[2][4];

void Timers_Reset();
// Whether timer n's overflow does anything beyond starting its next period: it raises an
// interrupt or counts the next timer up. Only then does the scheduler run it; the due time of
// any other running timer is stepped on past the current time where it is read (the count, a
// reload write, a save), to the same time the scheduler's overflows would have left.
bool Timer_NeedsEvent(int p, int n);
// Steps a running prescaled timer's due time past the current time, as its overflows would.
void Timer_CatchUp(int p, int n);
// Timer_CatchUp of every timer the scheduler does not run.
void Timers_CatchUp();
void Timer_WriteReload(int p, int n, u16 value);
void Timer_WriteControl(int p, int n, u16 value);
// A control write that starts the timer only when it is stopped (the start bit going from 0 to
// 1): a running timer left on keeps its count, and its phase unless the prescaler changes.
void Timer_ChangeControl(int p, int n, u16 value);
u16 Timer_ReadCounter(int p, int n);
// The action of timer n's scheduler item.
void Timer_Overflow(int p, int n);
// ARM9 cycles of one full period of a prescaled timer.
VL_FORCEINLINE u64 Timer_Period(const TimerState& t) {
    return (u64)(0x10000u - t.reload) << (t.mode & 15);
}
// Sanitises loaded timer modes (outside data) so no shift can exceed the 64-bit range.
void Timers_ValidateLoaded();
