/* A program for a debugger session: a function to break at, a variable to watch, and results a
 * debugger that changed nothing leaves as they are; it passes and powers off on its own. */
#include "vltest.h"

volatile u32 gdb_watched;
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
    return 0;
}
