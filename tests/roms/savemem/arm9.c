/* Game-card save memory through AUXSPICNT/AUXSPIDATA, as a 64 kbit EEPROM (2 address bytes):
 * write enable, page writes with status polling, reads. Meant to run twice on one save file:
 * the first run finds blank memory, writes a marker and a pattern and reads them back
 * ("savemem: blank"); the second run must find both ("savemem: found"). Anything else fails. */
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
#define MARKER_ADDR 0x0000u
#define PATTERN_ADDR 0x0110u /* not page aligned: the writes cross page borders */
#define PATTERN_LEN 200u

static const u8 MARKER[4] = {'V', 'L', 'S', 'V'};

static void spiWait(void) {
    for (u32 i = 0; i < 100000u && (REG16(REG_AUXSPICNT) & AUXSPI_BUSY); ++i) {
    }
}

static u8 spiByte(u8 v) {
    REG8(REG_AUXSPIDATA) = v;
    spiWait();
    return REG8(REG_AUXSPIDATA);
}

/* Every byte of a command goes out with the chip held selected; turning the slot off ends the
 * command (the chip select drops with the slot enable). */
static void spiBegin(void) {
    REG16(REG_AUXSPICNT) = AUXSPI_ENABLE | AUXSPI_SERIAL | AUXSPI_HOLD;
}
static void spiEnd(void) {
    REG16(REG_AUXSPICNT) = 0;
}

static u8 readStatus(void) {
    spiBegin();
    spiByte(EE_RDSR);
    const u8 s = spiByte(0);
    spiEnd();
    return s;
}

static int waitWriteDone(void) {
    for (u32 i = 0; i < 100000u; ++i)
        if (!(readStatus() & EE_STATUS_WIP)) return 1;
    return 0;
}

static void readBytes(u32 addr, u8* dst, u32 n) {
    spiBegin();
    spiByte(EE_READ);
    spiByte((u8)(addr >> 8));
    spiByte((u8)addr);
    for (u32 i = 0; i < n; ++i)
        dst[i] = spiByte(0);
    spiEnd();
}

/* Writes in pieces that stay inside one page each, as the chip requires. */
static int writeBytes(u32 addr, const u8* src, u32 n) {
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

static u8 patternByte(u32 i) {
    return (u8)((i * 7u + 0x5Au) ^ (i >> 3));
}

static int checkPattern(const u8* got, const char* what) {
    for (u32 i = 0; i < PATTERN_LEN; ++i) {
        if (got[i] != patternByte(i)) {
            vl_print_hex(what, i);
            return vl_check_eq("pattern byte", got[i], patternByte(i));
        }
    }
    return 1;
}

int main(void) {
    /* The ARM9 owns the game-card slot. */
    REG16(REG_EXMEMCNT) = (u16)(REG16(REG_EXMEMCNT) & ~0x0800u);

    u8 marker[4];
    u8 data[PATTERN_LEN];
    readBytes(MARKER_ADDR, marker, 4);
    readBytes(PATTERN_ADDR, data, PATTERN_LEN);

    int hasMarker = 1, blank = 1;
    for (u32 i = 0; i < 4; ++i) {
        hasMarker &= marker[i] == MARKER[i];
        blank &= marker[i] == 0xFF;
    }
    for (u32 i = 0; i < PATTERN_LEN; ++i)
        blank &= data[i] == 0xFF;

    if (hasMarker) {
        vl_print("savemem: found\n");
        checkPattern(data, "saved pattern differs at ");
        return 0;
    }
    if (!blank) {
        vl_print_hex("savemem: neither blank nor saved, first byte ", marker[0]);
        vl_fail("save memory holds other data");
    }

    vl_print("savemem: blank\n");
    u8 pattern[PATTERN_LEN];
    for (u32 i = 0; i < PATTERN_LEN; ++i)
        pattern[i] = patternByte(i);
    if (!writeBytes(PATTERN_ADDR, pattern, PATTERN_LEN)) return 0;
    if (!writeBytes(MARKER_ADDR, MARKER, 4)) return 0;

    readBytes(PATTERN_ADDR, data, PATTERN_LEN);
    checkPattern(data, "read-back pattern differs at ");
    readBytes(MARKER_ADDR, marker, 4);
    for (u32 i = 0; i < 4; ++i)
        vl_check_eq("marker byte", marker[i], MARKER[i]);
    return 0;
}
