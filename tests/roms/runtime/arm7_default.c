/* ARM7 side of programs that test only the ARM9: answer the power-off request. */
#include "vltest.h"

int main(void) {
    vl7_service_loop();
}
