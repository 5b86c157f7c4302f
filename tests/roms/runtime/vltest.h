/* Runtime of the guest test programs: prints, checks and the end of a run.
 * Verdicts go out as text through the debug-print SWI ("PASS" or "FAIL ...") and into a log
 * in main RAM; the ARM7 then powers the console off through the SPI power-management device. */
#pragma once

typedef unsigned char u8;
typedef unsigned short u16;
typedef unsigned int u32;
typedef unsigned long long u64;
typedef signed char s8;
typedef signed short s16;
typedef signed int s32;
typedef signed long long s64;

#define REG8(a) (*(volatile u8*)(a))
#define REG16(a) (*(volatile u16*)(a))
#define REG32(a) (*(volatile u32*)(a))

/* Shared between the processors, in main RAM (4 MB mirror area, read uncached). */
#define VL_MAILBOX_ADDR 0x027FF000u
#define VL_LOG_ADDR 0x027FE000u
#define VL_LOG_MAGIC 0x474F4C56u /* "VLOG" */
#define VL_LOG_CAPACITY 0xFF0u
#define VL_CMD_POWEROFF 0x46464F50u /* "POFF" */
#define VL_ARM7_READY 0x59445237u   /* "7RDY" */

typedef struct {
    volatile u32 command;   /* ARM9 -> ARM7 */
    volatile u32 arm7State; /* VL_ARM7_READY once the ARM7 runs its loop */
    volatile u32 arg[6];    /* free for the programs */
} VlMailbox;
#define VL_MAILBOX ((VlMailbox*)VL_MAILBOX_ADDR)

/* IO registers the runtime and the programs use. */
#define REG_DISPSTAT 0x04000004u
#define REG_VCOUNT 0x04000006u
#define REG_TM0CNT_L 0x04000100u
#define REG_IPCSYNC 0x04000180u
#define REG_IPCFIFOCNT 0x04000184u
#define REG_IPCFIFOSEND 0x04000188u
#define REG_IPCFIFORECV 0x04100000u
#define REG_SPICNT 0x040001C0u
#define REG_SPIDATA 0x040001C2u
#define REG_IME 0x04000208u
#define REG_IE 0x04000210u
#define REG_IF 0x04000214u
#define REG_POWCNT1 0x04000304u

#define IRQ_VBLANK (1u << 0)
#define IRQ_TIMER0 (1u << 3)
#define IRQ_DMA0 (1u << 8)
#define IRQ_IPCSYNC (1u << 16)
#define IRQ_IPC_RECV (1u << 18)

void vl_print(const char* s);       /* debug-print SWI from ARM state, plus the RAM log */
void vl_print_thumb(const char* s); /* the same SWI issued from Thumb state */
void vl_print_hex(const char* label, u32 value);
/* Records one check; a failing check prints "FAIL <what> got 0x.. want 0x..". */
int vl_check_eq(const char* what, u32 got, u32 want);
int vl_check(int cond, const char* what);
int vl_failures(void);
/* Ends the run: prints PASS (no failed check) or FAIL, then powers the console off. */
void vl_finish(void) __attribute__((noreturn));
void vl_fail(const char* why) __attribute__((noreturn));
void vl_poweroff(void) __attribute__((noreturn));
void vl_exit(int rc) __attribute__((noreturn));
void vl_wait_vcount(u32 line);
void vl_wait_frames(u32 n);

/* ARM7: the loop that answers the ARM9's requests (power-off); programs with their own ARM7
 * code call vl7_poll() from their loops. */
void vl7_service_loop(void) __attribute__((noreturn));
void vl7_poll(void);
void vl7_spi_poweroff(void) __attribute__((noreturn));

void* memcpy(void* dst, const void* src, unsigned n);
void* memset(void* dst, int c, unsigned n);

static inline void vl_irq_disable(void) {
    REG32(REG_IME) = 0;
}
static inline void vl_irq_enable(void) {
    REG32(REG_IME) = 1;
}
