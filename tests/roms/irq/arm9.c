/* Interrupts on the ARM9: entry through the BIOS vector to the handler in the DTCM's top word,
 * return to ARM and Thumb code, wake-up from halt (CP15 and BIOS), IME gating, IntrWait and
 * VBlankIntrWait. */
#include "arm9_sys.h"

#define TM0CNT_L 0x04000100u
#define TM0CNT_H 0x04000102u

static volatile u32 irqCount;
static volatile u32 irqSeen;

void irq_handler(void) {
    const u32 f = REG32(REG_IE) & REG32(REG_IF);
    irqSeen |= f;
    REG32(REG_IF) = f;
    REG32(DTCM_IRQ_CHECK) |= f;
    ++irqCount;
}

extern u32 thumb_spin_until_irq(volatile u32* counter, u32 start); /* irq_thumb.thumb.c */

static void startTimer0(u16 reload) {
    REG16(TM0CNT_H) = 0;
    REG16(TM0CNT_L) = reload;
    REG16(TM0CNT_H) = 0x80 | 0x40 | 1; /* enable, IRQ, F/64 */
}

static void stopTimer0(void) {
    REG16(TM0CNT_H) = 0;
}

int main(void) {
    arm9_map_dtcm();
    REG32(DTCM_IRQ_HANDLER) = (u32)irq_handler;
    vl_irq_disable();
    REG32(REG_IE) = 0;
    REG32(REG_IF) = ~0u;

    /* IME off: an IRQ stays pending in IF and no handler runs. */
    REG32(REG_IE) = IRQ_TIMER0;
    startTimer0(0xFF00);
    while (!(REG32(REG_IF) & IRQ_TIMER0)) {
    }
    vl_check_eq("no handler with IME off", irqCount, 0);
    /* Setting IME with the IRQ pending enters the handler at once. */
    stopTimer0();
    vl_irq_enable();
    for (volatile int i = 0; i < 10; ++i) {
    }
    vl_check_eq("pending IRQ taken when IME is set", irqCount, 1);
    vl_check_eq("handler saw timer 0", irqSeen & IRQ_TIMER0, IRQ_TIMER0);
    vl_check_eq("IF acknowledged", REG32(REG_IF) & IRQ_TIMER0, 0);

    /* Halt through CP15 until the timer fires. */
    irqCount = 0;
    startTimer0(0xF000);
    cp15_wait_for_interrupt();
    vl_check_eq("CP15 halt wakes into the handler", irqCount, 1);
    stopTimer0();

    /* Halt through the BIOS. */
    irqCount = 0;
    startTimer0(0xF000);
    bios_halt();
    vl_check_eq("BIOS halt wakes into the handler", irqCount, 1);
    stopTimer0();

    /* Halt wakes on IE & IF even with IME off, without entering the handler. */
    vl_irq_disable();
    irqCount = 0;
    startTimer0(0xF000);
    cp15_wait_for_interrupt();
    vl_check_eq("IME-off halt wakes without the handler", irqCount, 0);
    vl_check_eq("IME-off halt leaves IF set", REG32(REG_IF) & IRQ_TIMER0, IRQ_TIMER0);
    stopTimer0();
    REG32(REG_IF) = IRQ_TIMER0;
    vl_irq_enable();

    /* IntrWait returns only for the requested interrupt. */
    irqCount = 0;
    startTimer0(0xC000);
    bios_intr_wait(1, IRQ_TIMER0);
    vl_check(irqCount >= 1, "IntrWait returns after the timer IRQ");
    vl_check_eq("IntrWait consumed the check flag", REG32(DTCM_IRQ_CHECK) & IRQ_TIMER0, 0);
    stopTimer0();

    /* VBlankIntrWait: three calls return in three consecutive blanks. */
    REG32(REG_IE) = IRQ_VBLANK;
    REG16(REG_DISPSTAT) = (u16)(REG16(REG_DISPSTAT) | 0x0008);
    u32 inBlank = 0;
    for (int i = 0; i < 3; ++i) {
        bios_vblank_intr_wait();
        const u32 line = REG16(REG_VCOUNT);
        inBlank += line >= 192 && line < 263;
    }
    vl_check_eq("VBlankIntrWait returns inside the blank", inBlank, 3);

    /* An IRQ taken in Thumb state returns to Thumb code with its registers intact. */
    REG32(REG_IE) = IRQ_TIMER0;
    irqCount = 0;
    startTimer0(0xE000);
    const u32 spun = thumb_spin_until_irq(&irqCount, 0);
    vl_check_eq("Thumb loop saw the IRQ", spun >> 31, 0);
    vl_check(spun > 0, "Thumb loop ran");
    stopTimer0();

    REG16(REG_DISPSTAT) = (u16)(REG16(REG_DISPSTAT) & ~0x0008);
    vl_irq_disable();
    return 0;
}
