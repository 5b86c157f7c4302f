/* A 64 kbit game-card EEPROM (2 address bytes) through AUXSPICNT/AUXSPIDATA, for the programs
 * that use save memory: write enable, page writes with status polling, reads. */
#ifndef VLEEPROM_H
#define VLEEPROM_H
#include "vltest.h"

#define REG_EXMEMCNT 0x04000204u
#define REG_AUXSPICNT 0x040001A0u
#define REG_AUXSPIDATA 0x040001A2u

#define AUXSPI_ENABLE 0x8000u /* slot enable */
#define AUXSPI_SERIAL 0x2000u /* SPI backup mode, not ROM */
#define AUXSPI_HOLD 0x0040u   /* keep the chip selected after the byte */
#define AUXSPI_BUSY 0x0080u

#define EE_WRITE 0x02u
#define EE_READ 0x03u
#define EE_RDSR 0x05u
#define EE_WREN 0x06u
#define EE_STATUS_WIP 0x01u
#define EE_STATUS_WEL 0x02u

#define PAGE 32u

static inline void spiWait(void) {
    for (u32 i = 0; i < 100000u && (REG16(REG_AUXSPICNT) & AUXSPI_BUSY); ++i) {
    }
}

static inline u8 spiByte(u8 v) {
    REG8(REG_AUXSPIDATA) = v;
    spiWait();
    return REG8(REG_AUXSPIDATA);
}

/* Every byte of a command goes out with the chip held selected; turning the slot off ends the
 * command (the chip select drops with the slot enable). */
static inline void spiBegin(void) {
    REG16(REG_AUXSPICNT) = AUXSPI_ENABLE | AUXSPI_SERIAL | AUXSPI_HOLD;
}
static inline void spiEnd(void) {
    REG16(REG_AUXSPICNT) = 0;
}

static inline u8 readStatus(void) {
    spiBegin();
    spiByte(EE_RDSR);
    const u8 s = spiByte(0);
    spiEnd();
    return s;
}

static inline int waitWriteDone(void) {
    for (u32 i = 0; i < 100000u; ++i)
        if (!(readStatus() & EE_STATUS_WIP)) return 1;
    return 0;
}

static inline void readBytes(u32 addr, u8* dst, u32 n) {
    spiBegin();
    spiByte(EE_READ);
    spiByte((u8)(addr >> 8));
    spiByte((u8)addr);
    for (u32 i = 0; i < n; ++i)
        dst[i] = spiByte(0);
    spiEnd();
}

/* Writes in pieces that stay inside one page each, as the chip requires. */
static inline int writeBytes(u32 addr, const u8* src, u32 n) {
    while (n) {
        u32 chunk = PAGE - (addr & (PAGE - 1));
        if (chunk > n) chunk = n;
        spiBegin();
        spiByte(EE_WREN);
        spiEnd();
        if (!vl_check((readStatus() & EE_STATUS_WEL) != 0, "write enable latch set")) return 0;
        spiBegin();
        spiByte(EE_WRITE);
        spiByte((u8)(addr >> 8));
        spiByte((u8)addr);
        for (u32 i = 0; i < chunk; ++i)
            spiByte(src[i]);
        spiEnd();
        if (!vl_check(waitWriteDone(), "write cycle ends")) return 0;
        addr += chunk;
        src += chunk;
        n -= chunk;
    }
    return 1;
}

#endif
