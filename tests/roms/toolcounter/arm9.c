/* The tool windows' test program: both screens one colour (upper blue, lower black); it counts
 * presses of A in the byte at 0x02300000 (the count a RAM search looks for) and keeps the frame
 * count in the word at 0x02300004. It never ends. */
#include "vltest.h"

#define REG_DISPCNT_A 0x04000000u
#define REG_DISPCNT_B 0x04001000u
#define REG_KEYINPUT 0x04000130u
#define MAIN_BACKDROP 0x05000000u
#define SUB_BACKDROP 0x05000400u

#define PRESSES ((volatile u8*)0x02300000u)
#define FRAMES ((volatile u32*)0x02300004u)

int main(void) {
    REG32(REG_POWCNT1) = 0x0203u;
    /* Both engines in graphics mode with no layer: the backdrops fill the screens. */
    REG32(REG_DISPCNT_A) = 0x00010000u;
    REG32(REG_DISPCNT_B) = 0x00010000u;
    REG16(MAIN_BACKDROP) = 0x0000u;
    REG16(SUB_BACKDROP) = 0x7C00u;
    PRESSES[0] = 0;
    FRAMES[0] = 0;
    u32 held = 0;
    for (;;) {
        vl_wait_vcount(192);
        const u32 down = (REG16(REG_KEYINPUT) & 1u) == 0;
        if (down && !held) PRESSES[0] = (u8)(PRESSES[0] + 1);
        held = down;
        FRAMES[0] = FRAMES[0] + 1;
        vl_wait_vcount(0);
    }
}
