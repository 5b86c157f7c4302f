/* A program for script tests: both screens one colour (upper blue, lower black); every frame it
 * counts in main RAM at 0x02300000 and keeps the key register there at +4; once a word is written
 * at 0x02300010 it prints it ("got 0x...") and passes; run alone, it passes after 240 frames. */
#include "vltest.h"

#define REG_DISPCNT_A 0x04000000u
#define REG_DISPCNT_B 0x04001000u
#define REG_KEYINPUT 0x04000130u
#define MAIN_BACKDROP 0x05000000u
#define SUB_BACKDROP 0x05000400u

#define PROBE ((volatile u32*)0x02300000u)

int main(void) {
    REG32(REG_POWCNT1) = 0x0203u;
    /* Both engines in graphics mode with no layer: the backdrops fill the screens. */
    REG32(REG_DISPCNT_A) = 0x00010000u;
    REG32(REG_DISPCNT_B) = 0x00010000u;
    REG16(MAIN_BACKDROP) = 0x0000u;
    REG16(SUB_BACKDROP) = 0x7C00u;
    PROBE[0] = 0;
    PROBE[4] = 0;
    for (;;) {
        vl_wait_vcount(192);
        PROBE[0] = PROBE[0] + 1;
        PROBE[1] = REG16(REG_KEYINPUT);
        if (PROBE[4]) {
            vl_print_hex("got", PROBE[4]);
            vl_finish();
        }
        if (PROBE[0] == 240) {
            vl_print("no value written\n");
            vl_finish();
        }
        vl_wait_vcount(0);
    }
}
