#pragma once
// The ARM9 divider (DIVCNT 0x280, DIV_NUMER 0x290, DIV_DENOM 0x298, DIV_RESULT 0x2A0,
// DIVREM_RESULT 0x2A8) and square-root unit (SQRTCNT 0x2B0, SQRT_RESULT 0x2B4, SQRT_PARAM
// 0x2B8). Operands and delivered results live in arm9Io; the pending results are here.
#include "types.h"

constexpr u32 DIV_CYCLES_32 = 36;
constexpr u32 DIV_CYCLES_64 = 68;
constexpr u32 SQRT_CYCLES = 26;

struct DivControl {
    u8 mode = 0; // 0-3
    u8 busy = 0;
    u8 divByZero = 0;
    u16 read() const { return (u16)(mode | (divByZero << 14) | (busy << 15)); }
    void write(u16 value) { mode = value & 3; }
};

struct SqrtControl {
    u8 mode = 0; // 0-1
    u8 busy = 0;
    u16 read() const { return (u16)(mode | (busy << 15)); }
    void write(u16 value) { mode = value & 1; }
};

struct DivSqrtState {
    DivControl divCnt;     // chunk 61
    SqrtControl sqrtCnt;   // chunk 61
    u32 divRunning = 0;    // [MDV1]
    s64 divResult = 0;     // [MDV2]
    s64 divRemainder = 0;  // [MDV3]
    u64 divReadyTime = 0;  // [MDV5]
    u32 sqrtRunning = 0;   // [MSQ1]
    u32 sqrtResult = 0;    // [MSQ2]
    u64 sqrtReadyTime = 0; // [MSQ4]
};
extern DivSqrtState divSqrt;

void DivSqrt_Reset();
void Div_Start();
void Sqrt_Start();
// Bus entry points: a 16-bit control write sets the mode and starts; a 32-bit one only sets it.
void Div_WriteControl16(u16 value);
void Sqrt_WriteControl16(u16 value);
// Scheduler items: deliver the results and clear busy.
void Div_Finish();
void Sqrt_Finish();
// floor(sqrt(a)) digit by digit.
u64 Sqrt_Integer64(u64 a);
