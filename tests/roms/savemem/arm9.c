/* Game-card save memory through AUXSPICNT/AUXSPIDATA, as a 64 kbit EEPROM (2 address bytes):
 * write enable, page writes with status polling, reads. Meant to run twice on one save file:
 * the first run finds blank memory, writes a marker and a pattern and reads them back
 * ("savemem: blank"); the second run must find both ("savemem: found"). Anything else fails. */
#include "vleeprom.h"
#include "vltest.h"

#define MARKER_ADDR 0x0000u
#define PATTERN_ADDR 0x0110u /* not page aligned: the writes cross page borders */
#define PATTERN_LEN 200u

static const u8 MARKER[4] = {'V', 'L', 'S', 'V'};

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
