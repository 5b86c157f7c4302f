// "None": an empty slot. Every read of the bus floats high.
#include "addons/slot1.h"

namespace {
class Slot1None final : public Slot1Device {
  public:
    const Slot1DeviceInfo* Info() const override {
        static const Slot1DeviceInfo info = {"None", "Slot1 no-card emulation", 0xFF};
        return &info;
    }
};
} // namespace

std::unique_ptr<Slot1Device> Slot1Device_CreateNone() {
    return std::make_unique<Slot1None>();
}
