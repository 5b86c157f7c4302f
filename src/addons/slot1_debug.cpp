// "Retail DEBUG": the retail card used for development images.
#include "addons/backup.h"
#include "addons/slot1.h"
#include "addons/slot1_protocol.h"
#include "utils/emufile.h"

namespace {

// "Retail DEBUG": a retail card for development images; the folder of game files it reads from
// is kept in slot1DebugFolder. It answers the retail protocol from the loaded image.
class Slot1RetailDebug final : public Slot1Device {
  public:
    const Slot1DeviceInfo* Info() const override {
        static const Slot1DeviceInfo info = {"Retail DEBUG", "Slot1 Retail DEBUG card emulation", 0x04};
        return &info;
    }
    void Connect() override {
        protocol.Reset();
        backupDevice.Reset();
        backupDevice.OpenForCurrentRom();
    }
    void WriteCommand(int, const u8* command) override { protocol.Command(command); }
    u32 ReadData(int) override { return protocol.ReadWord(); }
    void PostBoot(int) override { protocol.EnterMainMode(); }
    u8 AuxSpiTransfer(int, u8 value) override { return backupDevice.SpiTransfer(value); }
    void AuxSpiRelease(int) override { backupDevice.SpiRelease(); }
    void SaveState(EMUFILE& os) override { protocol.SaveState(os); }
    void LoadState(EMUFILE& is) override { protocol.LoadState(is); }

  private:
    CardProtocol protocol;
};

} // namespace

Slot1Device* Slot1Device_CreateRetailDebug() {
    return new Slot1RetailDebug();
}
