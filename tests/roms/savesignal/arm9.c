/* Writes save memory every frame: at each frame's line 192 the frame's number (1, 2, ...) goes
 * to the first and the last four bytes of a 64 kbit EEPROM, so that a complete save file holds
 * one number in both places, that of the last frame that ran. With A held the writes go on until
 * the run is stopped; else the program passes after 30 frames. */
#include "vleeprom.h"
#include "vltest.h"

#define LAST_WORD 0x1FFCu
#define REG_KEYINPUT 0x04000130u
#define KEY_A 0x0001u

int main(void) {
    /* The ARM9 owns the game-card slot. */
    REG16(REG_EXMEMCNT) = (u16)(REG16(REG_EXMEMCNT) & ~0x0800u);
    vl_print("savesignal: writing every frame\n");
    for (u32 frame = 1;; ++frame) {
        while (REG16(REG_VCOUNT) != 192) {
        }
        const u8 bytes[4] = {(u8)frame, (u8)(frame >> 8), (u8)(frame >> 16), (u8)(frame >> 24)};
        if (!writeBytes(0, bytes, 4) || !writeBytes(LAST_WORD, bytes, 4)) return 0;
        if (frame >= 30 && (REG16(REG_KEYINPUT) & KEY_A)) return 0;
        while (REG16(REG_VCOUNT) == 192) {
        }
    }
}
