// "None" (an empty slot: the bus floats high) and "Auto", the table entry that stands for the
// device Slot2_AutoSelectType picks.
#include "addons/slot2.h"

namespace {
class Slot2None final : public Slot2Device {
  public:
    const Slot2DeviceInfo* Info() const override {
        static const Slot2DeviceInfo info = {"None", "Slot2 no-device emulation", 0xFF};
        return &info;
    }
};

class Slot2Auto final : public Slot2Device {
  public:
    const Slot2DeviceInfo* Info() const override {
        static const Slot2DeviceInfo info = {"Auto", "Slot2 autodetect device", 0xFE};
        return &info;
    }
};
} // namespace

std::unique_ptr<Slot2Device> Slot2Device_CreateNone() {
    return std::make_unique<Slot2None>();
}
std::unique_ptr<Slot2Device> Slot2Device_CreateAuto() {
    return std::make_unique<Slot2Auto>();
}
