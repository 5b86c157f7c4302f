// "Piano" (Easy Piano): thirteen keys read as one active-low halfword.
#include "addons/slot2.h"
#include "addons/slot2_controllers.h"

namespace slot2input {
u16 pianoKeys = 0xFFFF;
}

namespace {
class Slot2Piano final : public Slot2Device {
  public:
    const Slot2DeviceInfo* Info() const override {
        static const Slot2DeviceInfo info = {"Piano", "Piano for Easy Piano", 0x07};
        return &info;
    }
    u16 ReadHalf(int p, u32 addr) override {
        if (!Slot2_AccessAllowed(p, 0, -1)) return 0xFFFF;
        if (addr == 0x09FFFFFE) return slot2input::pianoKeys;
        return addr < 0x0A000000 ? 0xE7FF : 0xFFFF; // the pattern games recognise
    }
    u8 ReadByte(int p, u32 addr) override {
        return static_cast<u8>(ReadHalf(p, addr & ~1u) >> ((addr & 1) * 8));
    }
    u32 ReadWord(int p, u32 addr) override { return ReadHalf(p, addr) | (u32(ReadHalf(p, addr + 2)) << 16); }
};
} // namespace

void Piano_SetKeys(u16 pressed) {
    // Key n of the mask to its bit in the halfword: B and high C sit at bits 13 and 14.
    static const u8 bitOf[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14};
    u16 v = 0xFFFF;
    for (int k = 0; k < 13; k++)
        if (pressed & (1u << k)) v &= static_cast<u16>(~(1u << bitOf[k]));
    slot2input::pianoKeys = v;
}

std::unique_ptr<Slot2Device> Slot2Device_CreatePiano() {
    return std::make_unique<Slot2Piano>();
}
