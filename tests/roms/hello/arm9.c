/* The smallest program: prints from ARM and Thumb state, passes and powers off. */
#include "vltest.h"

int main(void) {
    vl_print("hello from the ARM9 (ARM state)\n");
    vl_print_thumb("hello from the ARM9 (Thumb state)\n");
    return 0;
}
