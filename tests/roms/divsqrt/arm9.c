/* The ARM9's divider and square-root units: every mode, division by zero, overflow, busy. */
#include "vltest.h"

#define REG_DIVCNT 0x04000280u
#define REG_DIV_NUMER 0x04000290u
#define REG_DIV_DENOM 0x04000298u
#define REG_DIV_RESULT 0x040002A0u
#define REG_DIVREM_RESULT 0x040002A8u
#define REG_SQRTCNT 0x040002B0u
#define REG_SQRT_RESULT 0x040002B4u
#define REG_SQRT_PARAM 0x040002B8u

/* The u64 fields hold full register contents. Negative values are cast through s64 so that their
   upper words are sign-extended as the unit returns them. */
typedef struct {
    const char* name;
    u32 mode;
    u64 numer, denom, quot, rem;
    u32 divByZero;
} DivCase;

/* Dividing by zero returns the numerator as remainder and a quotient of -1 or +1, opposite in sign
   to the numerator. In 32-bit mode the quotient's upper word is then inverted: 5/0 gives
   0x00000000FFFFFFFF. The flag looks at all 64 denominator bits, so 0x100000000 in 64/32 mode
   divides by a zero low word yet expects flag 0. */
static const DivCase DIV_CASES[] = {
    {"32: 7/-2", 0, 7, (u64)(s64)-2, (u64)(s64)-3, 1, 0},
    {"32: -7/2", 0, (u64)(s64)-7, 2, (u64)(s64)-3, (u64)(s64)-1, 0},
    {"32: 100000/7", 0, 100000, 7, 14285, 5, 0},
    {"32: upper words ignored", 0, 0xDEAD000000000064ull, 0x1234000000000005ull, 20, 0, 0},
    {"32: 5/0", 0, 5, 0, 0x00000000FFFFFFFFull, 5, 1},
    {"32: -5/0", 0, (u64)(s64)-5, 0, 0xFFFFFFFF00000001ull, (u64)(s64)-5, 1},
    {"32: -0x80000000/-1", 0, 0xFFFFFFFF80000000ull, (u64)(s64)-1, 0x0000000080000000ull, 0, 0},
    {"64/32: 0x123456789AB/0x1000", 1, 0x123456789ABull, 0x1000, 0x12345678ull, 0x9AB, 0},
    {"64/32: denominator's upper word ignored", 1, 5, 0x0000000100000000ull, (u64)(s64)-1, 5, 0},
    {"64/32: -2^40/3", 1, (u64)(-(s64)(1ull << 40)), 3, (u64)(-(s64)366503875925ll), (u64)(s64)-1, 0},
    {"64/64: 2^62/2^31+1", 2, 1ull << 62, (1ull << 31) + 1, 2147483647ull, 1, 0},
    {"64/64: -2^63/-1", 2, 0x8000000000000000ull, (u64)(s64)-1, 0x8000000000000000ull, 0, 0},
    {"64/64: 9/0", 2, 9, 0, (u64)(s64)-1, 9, 1},
};

typedef struct {
    u32 mode;
    u64 param;
    u32 root;
} SqrtCase;

/* Roots round down, as 15 giving 3 shows. */
static const SqrtCase SQRT_CASES[] = {
    {0, 0, 0},
    {0, 1, 1},
    {0, 15, 3},
    {0, 16, 4},
    {0, 0xFFFFFFFFull, 0xFFFF},
    {0, 0xFFFFFFFFFFFFFFFFull, 0xFFFF}, /* 32-bit mode takes the low word */
    {1, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFF},
    {1, 1ull << 62, 1u << 31},
    {1, 10000000000ull, 100000},
};

static u64 read64(u32 addr) {
    return (u64)REG32(addr) | ((u64)REG32(addr + 4) << 32);
}

/* Each word written restarts the unit, so a result counts only after the last write and a wait. */
static void write64(u32 addr, u64 v) {
    REG32(addr) = (u32)v;
    REG32(addr + 4) = (u32)(v >> 32);
}

/* Polls busy bit 15 a bounded number of times, so a unit that never finishes yields 0 instead of
   hanging the test. */
static int waitNotBusy(u32 cntAddr) {
    for (int i = 0; i < 100000; ++i)
        if (!(REG16(cntAddr) & 0x8000)) return 1;
    return 0;
}

int main(void) {
    /* The copies below have no bounds check, so the longest case name plus suffix and terminator
       must fit: now 39 + 13 + 1 = 53 bytes. */
    char name[80];
    for (unsigned i = 0; i < sizeof DIV_CASES / sizeof DIV_CASES[0]; ++i) {
        const DivCase* c = &DIV_CASES[i];
        REG16(REG_DIVCNT) = (u16)c->mode;
        write64(REG_DIV_NUMER, c->numer);
        write64(REG_DIV_DENOM, c->denom);
        /* On a timeout the case fails under its own name and the five comparisons are skipped, as
           the results would mean nothing. */
        if (!vl_check(waitNotBusy(REG_DIVCNT), c->name)) continue;
        const u64 q = read64(REG_DIV_RESULT), r = read64(REG_DIVREM_RESULT);
        const char* suffix[] = {" quotient lo", " quotient hi", " remainder lo", " remainder hi",
                                " div0 flag"};
        /* Both 64-bit results are split into words because vl_check_eq is given 32-bit values; bit
           14 of the control register is the division-by-zero flag. */
        const u32 got[] = {(u32)q, (u32)(q >> 32), (u32)r, (u32)(r >> 32), (REG16(REG_DIVCNT) >> 14) & 1};
        const u32 want[] = {(u32)c->quot, (u32)(c->quot >> 32), (u32)c->rem, (u32)(c->rem >> 32),
                            c->divByZero};
        for (int k = 0; k < 5; ++k) {
            char* p = name;
            for (const char* s = c->name; *s; ++s)
                *p++ = *s;
            for (const char* s = suffix[k]; *s; ++s)
                *p++ = *s;
            *p = 0;
            vl_check_eq(name, got[k], want[k]);
        }
    }

    /* A start clears the results and sets busy until the unit is done. */
    REG16(REG_DIVCNT) = 2;
    write64(REG_DIV_NUMER, 1000);
    write64(REG_DIV_DENOM, 10);
    /* This read must directly follow the denominator write; work put in between could let the
       division finish and clear the bit. */
    vl_check_eq("divider busy right after the start", REG16(REG_DIVCNT) & 0x8000, 0x8000);
    waitNotBusy(REG_DIVCNT);
    vl_check_eq("divider result after busy", REG32(REG_DIV_RESULT), 100);

    for (unsigned i = 0; i < sizeof SQRT_CASES / sizeof SQRT_CASES[0]; ++i) {
        const SqrtCase* c = &SQRT_CASES[i];
        REG16(REG_SQRTCNT) = (u16)c->mode;
        write64(REG_SQRT_PARAM, c->param);
        vl_check(waitNotBusy(REG_SQRTCNT), "square root finishes");
        /* The index is a single character, which suits up to ten rows; the nine here give '0' to
           '8'. */
        char* p = name;
        for (const char* s = "sqrt case "; *s; ++s)
            *p++ = *s;
        *p++ = (char)('0' + i);
        *p = 0;
        vl_check_eq(name, REG32(REG_SQRT_RESULT), c->root);
    }
    return 0;
}
