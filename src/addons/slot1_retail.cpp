// Retail game cards: ROM with save memory on the SPI bus ("Retail MC+ROM"), the NAND card, the
// retail card used for development images ("Retail DEBUG"), and "Retail (Auto)", which stands
// for the kind of card the loaded game came on.
#include <cstring>

#include "addons/backup.h"
#include "addons/slot1.h"
#include "addons/slot1_protocol.h"
#include "utils/emufile.h"

namespace {

class Slot1RetailMcRom : public Slot1Device {
  public:
    const Slot1DeviceInfo* Info() const override {
        static const Slot1DeviceInfo info = {"Retail MC+ROM", "Slot1 Retail MC+ROM (standard) card emulation",
                                             0x01};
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

  protected:
    CardProtocol protocol;
};

// The NAND card answers the ROM protocol with the NAND flag in its chip ID; its save area is
// not reached through the SPI bus, so the save memory stays silent.
class Slot1RetailNand final : public Slot1RetailMcRom {
  public:
    Slot1RetailNand() { protocol.chipIdFlags = 0x08; }
    const Slot1DeviceInfo* Info() const override {
        static const Slot1DeviceInfo info = {"Retail NAND", "Slot1 Retail NAND card emulation", 0x02};
        return &info;
    }
    u8 AuxSpiTransfer(int, u8) override { return 0xFF; }
    void AuxSpiRelease(int) override {}
};

// "Retail DEBUG": a retail card for development images; the folder of game files it reads from
// is kept in slot1DebugFolder. It answers the retail protocol from the loaded image.
class Slot1RetailDebug final : public Slot1RetailMcRom {
  public:
    const Slot1DeviceInfo* Info() const override {
        static const Slot1DeviceInfo info = {"Retail DEBUG", "Slot1 Retail DEBUG card emulation", 0x04};
        return &info;
    }
};

// Forwards everything to the concrete device the loaded game needs.
class Slot1RetailAuto final : public Slot1Device {
  public:
    const Slot1DeviceInfo* Info() const override {
        static const Slot1DeviceInfo info = {"Retail (Auto)", "Slot1 Retail card emulation (autodetect)",
                                             0xFE};
        return &info;
    }
    void Connect() override {
        slot1AutoResolvedType = Resolve();
        Target()->Connect();
    }
    void Disconnect() override { Target()->Disconnect(); }
    void WriteCommand(int p, const u8* c) override { Target()->WriteCommand(p, c); }
    void WriteData(int p, u32 v) override { Target()->WriteData(p, v); }
    u32 ReadData(int p) override { return Target()->ReadData(p); }
    void PostBoot(int p) override { Target()->PostBoot(p); }
    u8 AuxSpiTransfer(int p, u8 v) override { return Target()->AuxSpiTransfer(p, v); }
    void AuxSpiRelease(int p) override { Target()->AuxSpiRelease(p); }
    void SaveState(EMUFILE& os) override { Target()->SaveState(os); }
    void LoadState(EMUFILE& is) override { Target()->LoadState(is); }

  private:
    static u32 Resolve() {
        // Games on NAND cards carry a game code starting with 'U' (WarioWare D.I.Y., Jam with
        // the Band); everything else is ROM plus SPI save memory.
        const Slot1CardSource& src = Slot1_CardSource();
        if (src.header && src.header[0x0C] == 'U') return NDS_SLOT1_RETAIL_NAND;
        return NDS_SLOT1_RETAIL_MCROM;
    }
    Slot1Device* Target() const { return slot1List[slot1AutoResolvedType]; }
};

} // namespace

Slot1Device* Slot1Device_CreateRetailMcRom() {
    return new Slot1RetailMcRom();
}
Slot1Device* Slot1Device_CreateRetailNand() {
    return new Slot1RetailNand();
}
Slot1Device* Slot1Device_CreateRetailDebug() {
    return new Slot1RetailDebug();
}
Slot1Device* Slot1Device_CreateRetailAuto() {
    return new Slot1RetailAuto();
}
