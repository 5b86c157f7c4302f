/*
 * Echoes the last value written; reset returns it to zero.
 */
#include "core/neighbours/rtc.h"

static u16 rtcRegister = 0;

u16 Rtc_SerialWrite(u16 value) {
    rtcRegister = value;
    return rtcRegister;
}

void Rtc_Reset() {
    rtcRegister = 0;
}
