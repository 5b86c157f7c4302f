/*
 * Models the divider and square-root unit as delayed operations. A start routine computes the
 * answer at once but holds it in divSqrt, zeroes the result registers, sets a ready time and
 * requests a reschedule. The matching finish routine copies the answer into arm9Io and clears
 * busy. Starting again before that replaces the pending answer and its ready time.
 */
#include "core/divsqrt.h"

#include "core/MMU.h"
#include "core/corestate.h"
#include "core/io_registers.h"

DivSqrtState divSqrt;

namespace {
constexpr s64 S64_MIN = (s64)0x8000000000000000ull;
} // namespace

void DivSqrt_Reset() {
    divSqrt = DivSqrtState{};
}

void Div_Start() {
    DivControl& cnt = divSqrt.divCnt;
    cnt.busy = 1;
    cnt.divByZero = 0;
    const u64 numer64 = ReadLE64(mmu.arm9Io, REG_DIV_NUMER);
    const u64 denom64 = ReadLE64(mmu.arm9Io, REG_DIV_DENOM);
    s64 num, den;
    switch (cnt.mode) {
    case 0:
        num = (s32)(u32)numer64;
        den = (s32)(u32)denom64;
        divSqrt.divReadyTime = currentTime + DIV_CYCLES_32;
        break;
    case 2:
        num = (s64)numer64;
        den = (s64)denom64;
        divSqrt.divReadyTime = currentTime + DIV_CYCLES_64;
        break;
    default: // 1 and 3
        num = (s64)numer64;
        den = (s32)(u32)denom64;
        divSqrt.divReadyTime = currentTime + DIV_CYCLES_64;
        break;
    }
    s64 quot, rem;
    if (den == 0) {
        quot = num < 0 ? 1 : -1;
        // Mode 0 flips the upper word: 5 / 0 gives 0x00000000FFFFFFFF, -5 / 0 gives
        // 0xFFFFFFFF00000001.
        if (cnt.mode == 0) quot = (s64)((u64)quot ^ 0xFFFFFFFF00000000ull);
        rem = num;
        // Tests all 64 bits, so in modes other than 2 a zero low word under a nonzero high word
        // leaves the flag clear.
        if (denom64 == 0) cnt.divByZero = 1;
    } else if (cnt.mode == 0 && num == -0x80000000ll && den == -1) {
        quot = 0x80000000ll;
        rem = 0;
    } else if (num == S64_MIN && den == -1) {
        // The true quotient, 2^63, does not fit s64, and the C++ division would be undefined.
        quot = S64_MIN;
        rem = 0;
    } else {
        quot = num / den;
        rem = num % den;
    }
    WriteLE64(mmu.arm9Io, REG_DIV_RESULT, 0);
    WriteLE64(mmu.arm9Io, REG_DIVREM_RESULT, 0);
    divSqrt.divResult = quot;
    divSqrt.divRemainder = rem;
    divSqrt.divRunning = 1;
    RequestReschedule();
}

u64 Sqrt_Integer64(u64 a) {
    u64 r = 0;
    // c walks down the powers of four. For a = 10, c = 4 leaves a = 6, r = 4; c = 1 leaves a = 1,
    // r = 3.
    for (u64 c = 1ull << 62; c != 0; c >>= 2) {
        if (a >= (r | c)) {
            a -= r | c;
            r = (r >> 1) | c;
        } else {
            r >>= 1;
        }
    }
    return r;
}

void Sqrt_Start() {
    divSqrt.sqrtCnt.busy = 1;
    u64 operand = ReadLE64(mmu.arm9Io, REG_SQRT_PARAM);
    // Outside mode 1 the parameter's high word is ignored.
    if (divSqrt.sqrtCnt.mode != 1) operand &= 0xFFFFFFFFull;
    divSqrt.sqrtResult = (u32)Sqrt_Integer64(operand);
    WriteLE32(mmu.arm9Io, REG_SQRT_RESULT, 0);
    divSqrt.sqrtReadyTime = currentTime + SQRT_CYCLES;
    divSqrt.sqrtRunning = 1;
    RequestReschedule();
}

void Div_WriteControl16(u16 value) {
    divSqrt.divCnt.write(value);
    Div_Start();
}

void Sqrt_WriteControl16(u16 value) {
    divSqrt.sqrtCnt.write(value);
    Sqrt_Start();
}

void Div_Finish() {
    WriteLE64(mmu.arm9Io, REG_DIV_RESULT, (u64)divSqrt.divResult);
    WriteLE64(mmu.arm9Io, REG_DIVREM_RESULT, (u64)divSqrt.divRemainder);
    divSqrt.divCnt.busy = 0;
    divSqrt.divRunning = 0;
}

void Sqrt_Finish() {
    WriteLE32(mmu.arm9Io, REG_SQRT_RESULT, divSqrt.sqrtResult);
    divSqrt.sqrtCnt.busy = 0;
    divSqrt.sqrtRunning = 0;
}
