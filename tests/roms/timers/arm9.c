/* The ARM9's timers: counting, prescalers, reload on overflow, count-up cascade, stop and the
 * overflow interrupt flag. */
#include "vltest.h"

#define TM_CNT_L(n) (0x04000100u + 4u * (n))
#define TM_CNT_H(n) (0x04000102u + 4u * (n))
#define TM_ENABLE 0x80u
#define TM_IRQ 0x40u
#define TM_COUNT_UP 0x04u
#define TM_F1 0u
#define TM_F64 1u
#define TM_F256 2u
#define TM_F1024 3u

static void stopAll(void) {
    for (int n = 0; n < 4; ++n)
        REG16(TM_CNT_H(n)) = 0;
}

static void delay(u32 n) {
    for (volatile u32 i = 0; i < n; ++i) {
    }
}

int main(void) {
    stopAll();

    /* A started timer counts up from its reload value. */
    REG16(TM_CNT_L(0)) = 0x1000;
    REG16(TM_CNT_H(0)) = TM_ENABLE | TM_F64;
    const u16 a = REG16(TM_CNT_L(0));
    delay(2000);
    const u16 b = REG16(TM_CNT_L(0));
    vl_check(a >= 0x1000 && a < 0x1100, "timer starts at its reload value");
    vl_check(b > a, "timer counts up");

    /* A stopped timer holds its count; restarting reloads it. */
    REG16(TM_CNT_H(0)) = TM_F64;
    const u16 held = REG16(TM_CNT_L(0));
    delay(2000);
    vl_check_eq("stopped timer holds its count", REG16(TM_CNT_L(0)), held);
    REG16(TM_CNT_L(0)) = 0x0200;
    vl_check_eq("reload write does not change a stopped count", REG16(TM_CNT_L(0)), held);
    REG16(TM_CNT_H(0)) = TM_ENABLE | TM_F1024;
    vl_check(REG16(TM_CNT_L(0)) - 0x0200u < 4u, "restart loads the reload value");
    stopAll();

    /* Prescalers: F/64 runs four times as fast as F/256. */
    REG16(TM_CNT_L(1)) = 0;
    REG16(TM_CNT_L(2)) = 0;
    REG32(TM_CNT_L(1)) = (u32)(TM_ENABLE | TM_F64) << 16;
    REG32(TM_CNT_L(2)) = (u32)(TM_ENABLE | TM_F256) << 16;
    while (REG16(TM_CNT_L(1)) < 8000) {
    }
    const u32 fast = REG16(TM_CNT_L(1)), slow = REG16(TM_CNT_L(2));
    vl_check(slow * 4 + 16 >= fast && slow * 4 <= fast + 16, "F/64 counts 4x as fast as F/256");
    stopAll();

    /* Overflow reloads the count and raises the interrupt flag (IME off: no handler runs). */
    vl_irq_disable();
    REG32(REG_IF) = IRQ_TIMER0;
    REG16(TM_CNT_L(0)) = 0xFF00;
    REG16(TM_CNT_H(0)) = TM_ENABLE | TM_IRQ | TM_F64;
    u32 sawOverflow = 0, belowReload = 0;
    u16 prev = REG16(TM_CNT_L(0));
    for (int i = 0; i < 20000 && !sawOverflow; ++i) {
        const u16 now = REG16(TM_CNT_L(0));
        if (now < 0xFF00) belowReload = 1;
        if (now < prev) sawOverflow = 1;
        prev = now;
    }
    vl_check(sawOverflow, "timer wraps to its reload value");
    vl_check(!belowReload, "count never drops below the reload value");
    vl_check_eq("overflow sets IF timer 0", REG32(REG_IF) & IRQ_TIMER0, IRQ_TIMER0);
    REG32(REG_IF) = IRQ_TIMER0;
    vl_check_eq("writing 1 clears the IF bit", REG32(REG_IF) & IRQ_TIMER0, 0);
    stopAll();

    /* Count-up: timer 1 counts timer 0's overflows, not clock ticks. */
    REG16(TM_CNT_L(0)) = 0xFFF0; /* overflows every 16 ticks */
    REG16(TM_CNT_L(1)) = 0;
    REG16(TM_CNT_H(1)) = TM_ENABLE | TM_COUNT_UP | TM_F1024; /* prescaler ignored with count-up */
    REG16(TM_CNT_H(0)) = TM_ENABLE | TM_F64;
    while (REG16(TM_CNT_L(1)) < 10) {
    }
    REG16(TM_CNT_H(0)) = 0;
    const u16 overflows = REG16(TM_CNT_L(1));
    delay(2000);
    vl_check(overflows >= 10 && overflows < 12, "count-up timer counts overflows");
    vl_check_eq("count-up timer stops with its source", REG16(TM_CNT_L(1)), overflows);
    stopAll();
    return 0;
}
