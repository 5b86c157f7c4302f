// "PassME": passes the slot-1 card's ROM through to the slot-2 ROM region, the way the adapter
// let unsigned code boot.
#include "addons/slot1.h"
#include "addons/slot2.h"

namespace {
class Slot2PassMe final : public Slot2Device {
  public:
    const Slot2DeviceInfo* Info() const override {
        static const Slot2DeviceInfo info = {"PassME", "PassME (slot-1 ROM mirrored into slot 2)", 0x06};
        return &info;
    }
    u32 ReadWord(int p, u32 a) override {
        const Slot1CardSource& src = Slot1_CardSource();
        if (a >= 0x0A000000 || !src.readWord || !Slot2_AccessAllowed(p, 0, -1)) return 0xFFFFFFFF;
        return src.readWord((a - 0x08000000) & ~3u);
    }
    u16 ReadHalf(int p, u32 a) override { return static_cast<u16>(ReadWord(p, a & ~3u) >> ((a & 2) * 8)); }
    u8 ReadByte(int p, u32 a) override { return static_cast<u8>(ReadWord(p, a & ~3u) >> ((a & 3) * 8)); }
};
} // namespace

std::unique_ptr<Slot2Device> Slot2Device_CreatePassMe() {
    return std::make_unique<Slot2PassMe>();
}
