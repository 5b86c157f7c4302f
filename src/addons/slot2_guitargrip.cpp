// "Guitar Grip": four fret buttons read as one active-low byte in the SRAM region.
#include "addons/slot2.h"
#include "addons/slot2_controllers.h"

namespace slot2input {
u8 guitarKeys = 0xFF;
}

namespace {
class Slot2GuitarGrip final : public Slot2Device {
  public:
    const Slot2DeviceInfo* Info() const override {
        static const Slot2DeviceInfo info = {"Guitar Grip", "Guitar Grip for Guitar Hero games", 0x03};
        return &info;
    }
    u8 ReadByte(int p, u32 addr) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return 0xFF;
        if (addr == 0x0A000000) return slot2input::guitarKeys;
        return addr < 0x0A000000 ? ((addr & 1) ? 0xF9 : 0xFF) : 0xFF;
    }
    u16 ReadHalf(int p, u32 addr) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return 0xFFFF;
        // The ROM region reads a fixed pattern by which games recognise the grip.
        return addr < 0x0A000000 ? 0xF9FF : static_cast<u16>(0xFF00 | ReadByte(p, addr));
    }
    u32 ReadWord(int p, u32 addr) override { return ReadHalf(p, addr) | (u32(ReadHalf(p, addr + 2)) << 16); }
};
} // namespace

void GuitarGrip_SetKeys(bool green, bool red, bool yellow, bool blue) {
    u8 v = 0xFF;
    if (green) v &= ~0x40;
    if (red) v &= ~0x20;
    if (yellow) v &= ~0x10;
    if (blue) v &= ~0x08;
    slot2input::guitarKeys = v;
}

std::unique_ptr<Slot2Device> Slot2Device_CreateGuitarGrip() {
    return std::make_unique<Slot2GuitarGrip>();
}
