// "Paddle Controller": a rotary position read in the SRAM region, low byte at 0x0A000000.
#include "addons/slot2.h"
#include "addons/slot2_controllers.h"

namespace slot2input {
// Kept outside the device object, so the position can be set before a paddle is created and
// outlives it.
u16 paddleValue = 0;
}

namespace {
class Slot2Paddle final : public Slot2Device {
  public:
    const Slot2DeviceInfo* Info() const override {
        static const Slot2DeviceInfo info = {"Paddle Controller", "Paddle Controller for Arkanoid DS", 0x08};
        return &info;
    }
    // A position of 0x1234 reads 0x34 at the first address and 0x12 at the second. ROM bytes
    // alternate 0xFF and 0xEF to match the halfword pattern 0xEFFF.
    u8 ReadByte(int p, u32 addr) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return 0xFF;
        if (addr == 0x0A000000) return static_cast<u8>(slot2input::paddleValue);
        if (addr == 0x0A000001) return static_cast<u8>(slot2input::paddleValue >> 8);
        return addr < 0x0A000000 ? ((addr & 1) ? 0xEF : 0xFF) : 0xFF;
    }
    u16 ReadHalf(int p, u32 addr) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return 0xFFFF;
        if (addr < 0x0A000000) return 0xEFFF; // the pattern games recognise
        // Joins the two bytes again, so one halfword read at 0x0A000000 returns the whole
        // position.
        return static_cast<u16>(ReadByte(p, addr) | (ReadByte(p, addr + 1) << 8));
    }
    u32 ReadWord(int p, u32 addr) override { return ReadHalf(p, addr) | (u32(ReadHalf(p, addr + 2)) << 16); }
};
} // namespace

void Paddle_SetValue(u16 value) {
    slot2input::paddleValue = value;
}
u16 Paddle_GetValue() {
    return slot2input::paddleValue;
}
// The sum wraps at 16 bits rather than stopping at an end: 2 with a delta of -5 becomes 65533.
void Paddle_AddDelta(s16 delta) {
    slot2input::paddleValue = static_cast<u16>(slot2input::paddleValue + delta);
}

std::unique_ptr<Slot2Device> Slot2Device_CreatePaddle() {
    return std::make_unique<Slot2Paddle>();
}
