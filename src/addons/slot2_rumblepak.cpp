// "Rumble Pak": the actuator follows address line AD1 latched by writes; reads show the halfword
// address with AD1 pulled low, which is how games detect it.
#include "addons/slot2.h"
#include "utils/emufile.h"

namespace {
// Shared by every Rumble Pak object; while it is null the state is still tracked.
void (*rumbleCallback)(bool) = nullptr;

class Slot2RumblePak final : public Slot2Device {
  public:
    const Slot2DeviceInfo* Info() const override {
        static const Slot2DeviceInfo info = {"Rumble Pak", "NDS Rumble Pak (needs a host with rumble)", 0x02};
        return &info;
    }
    // Connecting and disconnecting both switch the motor off, so it cannot keep running for a
    // device that is gone.
    void Connect() override { SetState(false); }
    void Disconnect() override { SetState(false); }
    // Bit 1 of the value decides; the address matters only in being below the SRAM region.
    void WriteHalf(int p, u32 addr, u16 value) override {
        if (addr >= 0x0A000000 || !Slot2_AccessAllowed(p, 0, -1)) return;
        SetState((value & 0x0002) != 0);
    }
    void WriteByte(int p, u32 addr, u8 value) override { WriteHalf(p, addr, value); }
    void WriteWord(int p, u32 addr, u32 value) override { WriteHalf(p, addr, static_cast<u16>(value)); }
    u16 ReadHalf(int p, u32 addr) override {
        if (addr >= 0x0A000000 || !Slot2_AccessAllowed(p, 0, -1)) return 0xFFFF;
        // For 0x08000006 the halfword address ends in 3, and clearing bit 1 gives 0x0001.
        return static_cast<u16>((addr >> 1) & 0xFFFD);
    }
    u8 ReadByte(int p, u32 addr) override {
        return static_cast<u8>(ReadHalf(p, addr & ~1u) >> ((addr & 1) * 8));
    }
    u32 ReadWord(int p, u32 addr) override { return ReadHalf(p, addr) | (u32(ReadHalf(p, addr + 2)) << 16); }
    void SaveState(EMUFILE& os) override {
        os.WriteU32(0);
        os.WriteBool32(on);
    }
    // A failed read or a version other than 0 leaves the motor as it was. Going through SetState
    // tells the host when the loaded state differs.
    void LoadState(EMUFILE& is) override {
        u32 version = 0;
        bool v = false;
        if (is.ReadU32(version) && version == 0 && is.ReadBool32(v)) SetState(v);
    }

  private:
    // The host hears of changes only, so a game may write the same value repeatedly without
    // repeated calls.
    void SetState(bool state) {
        if (state != on && rumbleCallback) rumbleCallback(state);
        on = state;
    }
    bool on = false;
};
} // namespace

void Slot2_SetRumbleCallback(void (*callback)(bool on)) {
    rumbleCallback = callback;
}
std::unique_ptr<Slot2Device> Slot2Device_CreateRumblePak() {
    return std::make_unique<Slot2RumblePak>();
}
