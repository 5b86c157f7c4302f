/*
 * Builds messages in stack buffers and sends each to both a log in main RAM and a print SWI, while
 * failed checks add to a counter that decides the final verdict. Ending a run differs by
 * processor: the VL_ARM7 build drives the power chip itself, the other posts a mailbox command
 * that the ARM7 has to poll for.
 */
#include "vltest.h"

extern void vl_swi_print_arm(const char* s);
extern void vl_swi_print_thumb(const char* s);

static int failures;
static int checks;

/* GCC may emit calls to memcpy and memset on its own, for instance for array initialisers, so both
   must exist even if no program names them. */
void* memcpy(void* dst, const void* src, unsigned n) {
    u8* d = (u8*)dst;
    const u8* s = (const u8*)src;
    while (n--)
        *d++ = *s++;
    return dst;
}

void* memset(void* dst, int c, unsigned n) {
    u8* d = (u8*)dst;
    while (n--)
        *d++ = (u8)c;
    return dst;
}

static void log_append(const char* s) {
    volatile u32* hdr = (volatile u32*)VL_LOG_ADDR;
    volatile u8* text = (volatile u8*)(VL_LOG_ADDR + 8);
    /* Without the magic word the length is leftover RAM; it is zeroed before the magic makes the
       header valid. */
    if (hdr[0] != VL_LOG_MAGIC) {
        hdr[1] = 0;
        hdr[0] = VL_LOG_MAGIC;
    }
    u32 len = hdr[1];
    while (*s && len < VL_LOG_CAPACITY)
        text[len++] = (u8)*s++;
    /* In a full log the zero replaces the last character, at index 0xFEF, while the stored length
       stays 0xFF0. */
    text[len < VL_LOG_CAPACITY ? len : VL_LOG_CAPACITY - 1] = 0;
    hdr[1] = len;
}

void vl_print(const char* s) {
    log_append(s);
    vl_swi_print_arm(s);
}

void vl_print_thumb(const char* s) {
    log_append(s);
    vl_swi_print_thumb(s);
}

static char* put_str(char* p, const char* s) {
    while (*s)
        *p++ = *s++;
    return p;
}

static char* put_hex(char* p, u32 v) {
    static const char digits[] = "0123456789ABCDEF";
    *p++ = '0';
    *p++ = 'x';
    for (int shift = 28; shift >= 0; shift -= 4)
        *p++ = digits[(v >> shift) & 0xF];
    return p;
}

/* The label may have at most 115 characters: space, ten for the number, newline and terminator
   take 13 of the 128. */
void vl_print_hex(const char* label, u32 value) {
    char buf[128];
    char* p = put_str(buf, label);
    *p++ = ' ';
    p = put_hex(p, value);
    *p++ = '\n';
    *p = 0;
    vl_print(buf);
}

int vl_check_eq(const char* what, u32 got, u32 want) {
    ++checks;
    if (got == want) return 1;
    ++failures;
    char buf[160];
    char* p = put_str(buf, "FAIL ");
    p = put_str(p, what);
    p = put_str(p, " got ");
    p = put_hex(p, got);
    p = put_str(p, " want ");
    p = put_hex(p, want);
    *p++ = '\n';
    *p = 0;
    vl_print(buf);
    return 0;
}

int vl_check(int cond, const char* what) {
    ++checks;
    if (cond) return 1;
    ++failures;
    char buf[160];
    char* p = put_str(buf, "FAIL ");
    p = put_str(p, what);
    *p++ = '\n';
    *p = 0;
    vl_print(buf);
    return 0;
}

int vl_failures(void) {
    return failures;
}

void vl_wait_vcount(u32 line) {
    while (REG16(REG_VCOUNT) != line) {
    }
}

void vl_wait_frames(u32 n) {
    while (n--) {
        vl_wait_vcount(192);
        vl_wait_vcount(193);
    }
}

#ifdef VL_ARM7

void vl_runtime_init(void) {}

void vl7_spi_poweroff(void) {
    /* Power management device, 1 MHz, chip select held for the index byte. */
    while (REG16(REG_SPICNT) & 0x80) {
    }
    REG16(REG_SPICNT) = 0x8000 | 0x0800 | 0x0002;
    REG16(REG_SPIDATA) = 0x00; /* write register 0 */
    while (REG16(REG_SPICNT) & 0x80) {
    }
    /* Hold is dropped before the second byte, so the chip select is released once that byte is
       out. */
    REG16(REG_SPICNT) = 0x8000 | 0x0002;
    REG16(REG_SPIDATA) = 0x40; /* bit 6: system power off */
    while (REG16(REG_SPICNT) & 0x80) {
    }
    for (;;) {
    }
}

void vl7_poll(void) {
    if (VL_MAILBOX->command == VL_CMD_POWEROFF) vl7_spi_poweroff();
}

void vl7_service_loop(void) {
    /* Results meant for the ARM9 must be stored before this if it waits on the ready word. */
    VL_MAILBOX->arm7State = VL_ARM7_READY;
    for (;;)
        vl7_poll();
}

void vl_poweroff(void) {
    vl7_spi_poweroff();
}

#else

void vl_runtime_init(void) {
    volatile u32* hdr = (volatile u32*)VL_LOG_ADDR;
    hdr[1] = 0;
    hdr[0] = VL_LOG_MAGIC;
    /* A leftover power-off command would otherwise end the run at the ARM7's first poll. */
    VL_MAILBOX->command = 0;
}

void vl_poweroff(void) {
    VL_MAILBOX->command = VL_CMD_POWEROFF;
    for (;;) {
    }
}

#endif

void vl_finish(void) {
    if (failures == 0) {
        vl_print("PASS\n");
    } else {
        char buf[64];
        char* p = put_str(buf, "FAIL checks failed: ");
        p = put_hex(p, (u32)failures);
        *p++ = '\n';
        *p = 0;
        vl_print(buf);
    }
    vl_poweroff();
}

void vl_fail(const char* why) {
    char buf[160];
    char* p = put_str(buf, "FAIL ");
    const char* s = why;
    /* Stopping at 150 leaves room for the newline and terminator. */
    while (*s && p < buf + 150)
        *p++ = *s++;
    *p++ = '\n';
    *p = 0;
    vl_print(buf);
    vl_poweroff();
}

void vl_exit(int rc) {
    /* vl_fail never returns, so PASS needs both a zero result and no failed check. */
    if (rc != 0) vl_fail("main returned non-zero");
    vl_finish();
}
