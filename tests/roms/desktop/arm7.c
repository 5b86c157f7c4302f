/* ARM7 side of the desktop program's test picture: plays a 440 Hz square tone on a PSG channel,
 * reads the touch-screen controller over SPI as a game does and leaves the raw position, the pen
 * state and the microphone's level in the mailbox. */
#include "vltest.h"

#define REG_KEYXY 0x04000136u
#define SPI_TOUCH_HOLD (0x8000u | 0x0800u | 0x0200u | 0x0001u)
#define SPI_TOUCH_LAST (0x8000u | 0x0200u | 0x0001u)

static void spi_wait(void) {
    while (REG16(REG_SPICNT) & 0x80) {
    }
}

/* One 12-bit conversion: the command byte, then two bytes holding the value. */
static u32 tsc_read(u32 command) {
    spi_wait();
    REG16(REG_SPICNT) = SPI_TOUCH_HOLD;
    REG16(REG_SPIDATA) = command;
    spi_wait();
    REG16(REG_SPIDATA) = 0;
    spi_wait();
    const u32 high = REG16(REG_SPIDATA) & 0xFF;
    REG16(REG_SPICNT) = SPI_TOUCH_LAST;
    REG16(REG_SPIDATA) = 0;
    spi_wait();
    const u32 low = REG16(REG_SPIDATA) & 0xFF;
    return ((high << 8) | low) >> 3;
}

#define REG_POWCNT2 0x04000304u
#define REG_SOUNDCNT 0x04000500u
#define REG_SOUND8CNT 0x04000480u
#define REG_SOUND8TMR 0x04000488u

int main(void) {
    VL_MAILBOX->arm7State = VL_ARM7_READY;
    /* 440 Hz: 33513982 / 2 / 8 / 4760 cycles of the PSG's eight steps. Half volume, centred,
     * 50 % duty. */
    REG16(REG_POWCNT2) = 1;
    REG16(REG_SOUNDCNT) = 0x807F;
    REG16(REG_SOUND8TMR) = (u16)-4760;
    REG32(REG_SOUND8CNT) = 0x80000000u | (3u << 29) | (3u << 24) | (64u << 16) | 64u;
    for (;;) {
        const u32 down = (REG16(REG_KEYXY) & 0x40) == 0;
        if (down) {
            VL_MAILBOX->arg[0] = tsc_read(0xD0) & 0xFFF; /* X */
            VL_MAILBOX->arg[1] = tsc_read(0x90) & 0xFFF; /* Y */
        }
        VL_MAILBOX->arg[2] = down;
        /* The microphone channel: its 8-bit level in the upper bits of the 12-bit reading. */
        VL_MAILBOX->arg[3] = tsc_read(0xE0) >> 4;
        vl7_poll();
    }
}
