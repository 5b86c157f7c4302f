/* Thumb code interrupted by an IRQ: counts loop turns until the handler bumps *counter.
 * Returns the turn count, with bit 31 set if a register kept in the loop was corrupted. */
#include "vltest.h"

u32 thumb_spin_until_irq(volatile u32* counter, u32 start) {
    u32 turns = 0;
    u32 check = 0x5A5A0000u;
    while (*counter == start) {
        ++turns;
        check += 3;
        if (turns > 50000000u) break;
    }
    if (check != 0x5A5A0000u + 3u * turns) turns |= 1u << 31;
    return turns;
}
