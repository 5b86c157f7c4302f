/*
 * Resets the SPI devices field by field, not by assigning a new SpiState, so whatever Spi_Reset
 * does not name keeps its value.
 */
#include "core/spi.h"

SpiState spi;

namespace {
constexpr u8 POWER_REGISTER_RESET[5] = {0x0D, 0x00, 0x01, 0x00, 0x03};
} // namespace

void DsiTouchController::Reset() {
    index = 0;
    readMode = 1;
    state = 0;
    second = 0;
    for (u8& r : registers)
        r = 0;
}

void Spi_Reset() {
    spi.spiCnt = 0;
    spi.powerControl = 0;
    spi.powerControlWritten = 0;
    for (int i = 0; i < 5; i++)
        spi.powerRegisters[i] = POWER_REGISTER_RESET[i];
    spi.tscHalfToggle = 1;
    spi.dsiTouch.Reset();
}
