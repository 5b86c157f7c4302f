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

Slot1Device* Slot1Device_CreateNone() {
    return new Slot1None();
}
