#pragma once
// The serial real-time clock on the ARM7's RTC register (0x04000138). Until the clock
// subsystem is built the console has a clock that never answers: the register keeps the
// lines as the game drives them and the data line reads back what was written.
#include "types.h"

// Clocks the serial line with the value written to the RTC register; returns the register
// value that a following read of 0x04000138 gives.
u16 Rtc_SerialWrite(u16 value);
void Rtc_Reset();
