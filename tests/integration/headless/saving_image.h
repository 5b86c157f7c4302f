#pragma once
// A game that saves: the card image whose code writes its save memory, for the tests of where the
// save goes.
#include "unit/core_system/system_fixture.h"

namespace systest {

// ARM words: the ARM9 takes the card bus and writes three bytes to the card's save memory
// (write enable, then a write at 0x0010), as a game saving would; then it waits.
inline ImageSpec SavingImage() {
    ImageSpec spec;
    constexpr u32 STRB_DATA = 0xE5C14002; // strb r4, [r1, #2]: AUXSPIDATA
    constexpr u32 SELECT = 0xE1C120B0;    // strh r2, [r1]: AUXSPICNT = enable, SPI, hold
    constexpr u32 RELEASE = 0xE1C130B0;   // strh r3, [r1]: AUXSPICNT = 0
    auto send = [](u8 byte) { return std::vector<u32>{0xE3A04000u | byte, STRB_DATA}; };
    spec.arm9Code = {0xE3A01301, 0xE2812F81, 0xE1D230B0, 0xE3C33B02, 0xE1C230B0, // EXMEMCNT bit 11 off
                     0xE2811E1A,                                                 // r1 = AUXSPICNT
                     0xE3A02CA0, 0xE3822040, 0xE3A03000, SELECT};                // r2 = 0xA040, r3 = 0
    for (u8 b : {0x06})
        for (u32 w : send(b))
            spec.arm9Code.push_back(w);
    spec.arm9Code.push_back(RELEASE);
    spec.arm9Code.push_back(SELECT);
    for (u8 b : {0x02, 0x00, 0x10, 0x55, 0x66, 0x77})
        for (u32 w : send(b))
            spec.arm9Code.push_back(w);
    spec.arm9Code.push_back(RELEASE);
    spec.arm9Code.push_back(ARM_B_SELF);
    return spec;
}

} // namespace systest
