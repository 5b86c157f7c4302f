/* A program for a debugger session: a function to break at, a variable to watch, and results a
 * debugger that changed nothing leaves as they are; it passes and powers off on its own. */
#include "arm9_sys.h"
#include "vltest.h"

/* Three slices of a long BIOS service: a CpuSet word fill of 8 cycles a word. */
#define GDB_FILL_WORDS 98304u

volatile u32 gdb_watched;
u32 gdb_fill[GDB_FILL_WORDS];
volatile u32 gdb_calls;
u32 gdb_table[4] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};

__attribute__((noinline)) u32 gdb_break_here(u32 x) {
    gdb_calls++;
    return x * 3 + 1;
}

int main(void) {
    u32 acc = 0;
    for (u32 i = 0; i < 4; i++)
        acc += gdb_break_here(i) + gdb_table[i];
    gdb_watched = acc;
    vl_check_eq("calls", gdb_calls, 4);
    vl_check_eq("watched", gdb_watched, 0xAAAAAAC0u);
    /* Two fills, for watches inside the BIOS service. */
    static const u32 first = 0x5A5A5A5Au, second = 0xC3C3C3C3u;
    bios_cpu_set(&first, gdb_fill, GDB_FILL_WORDS | (1u << 24) | (1u << 26));
    vl_check_eq("first fill", gdb_fill[GDB_FILL_WORDS - 1], first);
    bios_cpu_set(&second, gdb_fill, GDB_FILL_WORDS | (1u << 24) | (1u << 26));
    vl_check_eq("second fill", gdb_fill[0] & gdb_fill[GDB_FILL_WORDS - 1], second);
    return 0;
}
